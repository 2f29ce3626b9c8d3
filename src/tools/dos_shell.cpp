// DosShell: the interactive command processor on the text screen until EXIT.
#include "tools/dos_shell.h"

#include "platform/services.h"

namespace pix {

void DosShell(Services& sys) {
  sys.SetScreenMode(ScreenMode::Text);
  sys.ClearScreen();
  sys.PutLine("'Type EXIT at the operating system prompt to exit");
  // The interactive command processor keeps the screen until EXIT; the main
  // menu's frame brings the graphics screen back with its default palette.
  sys.RunCommand("");
}

}  // namespace pix
