#pragma once
// The environment a child program starts with.
#include <map>
#include <string>
#include <vector>

namespace pix {

class Dos;

// The host's own variables; TERM naming the terminal the child runs in (the
// pty tells its size, so COLUMNS and LINES go); then the DOS variables over
// them (in UTF-8), with PATH as the host folders the DOS PATH names, then the
// host's own PATH folders not among them, so that host programs still find
// theirs. "NAME=value" strings, as execve takes them.
std::vector<std::string> childEnvironment(Dos& dos, const std::map<std::string, std::string>& dosEnv,
                                          const char* const* hostEnv);

}  // namespace pix
