#pragma once
#include <string>

namespace pix {
struct ShellContext;
class Services;

// Finds the compressor or asks where it is; writes ToolLocation in place.
void ToolLocator(ShellContext& ctx, std::string& ToolDrive, std::string& ToolDir);

}  // namespace pix
