#pragma once
// The memory report activity of the main menu's # item.
#include <string>

namespace pix {
struct ShellContext;
class Services;

// The memory report command on the graphics screen.
void MemoryReport(Services& sys);

}  // namespace pix
