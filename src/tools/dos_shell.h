#pragma once
#include <string>

namespace pix {
struct ShellContext;
class Services;

// The interactive command processor on the text screen until EXIT.
void DosShell(Services& sys);

}  // namespace pix
