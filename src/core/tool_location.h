#pragma once
// Where the compressor lives (drive and directory); set at start-up and by the locator.
#include <string>

namespace pix {

// Where the compressor lives. Both empty = not located; a drive with an empty
// directory (the compressor in a root directory) counts as located.
struct ToolLocation {
  std::string ToolDrive;  // one character, no colon
  std::string ToolDir;    // below the drive's root, no leading backslash
  bool located() const { return !ToolDrive.empty() || !ToolDir.empty(); }
};

}  // namespace pix
