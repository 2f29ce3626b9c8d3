#pragma once
// The source and archive form of one compression job.
#include <string>

namespace pix {
struct ShellContext;
class Services;

// The source and archive form of one compression job; it ends in the
// command builder, the main menu or the error trap.
void JobForm(ShellContext& ctx, const std::string& optionLetter, const std::string& ToolDrive,
             const std::string& ToolDir, const std::string& MethodDigit);

}  // namespace pix
