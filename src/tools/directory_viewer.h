#pragma once
// The directory listing activity of the main menu's g item.
#include <string>

namespace pix {
struct ShellContext;
class Services;

// Lists any directory through the command processor, then restores the
// compressor's drive and directory.
void DirectoryViewer(ShellContext& ctx, const std::string& ToolDrive, const std::string& ToolDir);

}  // namespace pix
