#pragma once
// The DOS shell activity of the main menu's d item.
#include <string>

namespace pix {
struct ShellContext;
class Services;

// The interactive command processor on the text screen until EXIT.
void DosShell(Services& sys);

}  // namespace pix
