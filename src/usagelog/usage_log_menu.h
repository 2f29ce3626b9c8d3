#pragma once
// The usage log menu of the main menu's s item.
#include <string>

namespace pix {
struct ShellContext;
class Services;

// View, statistics or print of the usage log.
void UsageLogMenu(ShellContext& ctx, const std::string& ToolDrive, const std::string& ToolDir);

}  // namespace pix
