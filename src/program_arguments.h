#pragma once
// The program's own arguments. The Shell reads none; the program answers
// --help and --version as any command-line tool does, before anything opens.
#include <cstdio>
#include <optional>

namespace pix {

// The exit status when the arguments were answered here (help, version or a
// wrong argument: one line on `err`, status 2); nothing when there are none
// and the Shell is to start.
std::optional<int> answerArguments(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

}  // namespace pix
