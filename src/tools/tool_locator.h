#pragma once
// The compressor locator of the main menu's * item; it writes ToolLocation in place.
#include <string>

namespace pix {
struct ShellContext;
class Services;

// Finds the compressor or asks where it is; writes ToolLocation in place.
void ToolLocator(ShellContext& ctx, std::string& ToolDrive, std::string& ToolDir);

}  // namespace pix
