// Start-up (screen mode, colours, the compressor in the current directory) and the
// main loop with its restart point.
#include "core/shell.h"

#include "core/main_menu.h"
#include "core/restart.h"
#include "core/shell_context.h"
#include "platform/services.h"
#include "platform/text.h"

namespace pix {

void Shell::startUp() {
  sys_.ClearScreen();
  tool_ = ToolLocation{};
  sys_.SetScreenMode(ScreenMode::Graphics);
  sys_.SetColours(14, 12);
  if (!sys_.FindFile("pixtrim.exe").empty()) {
    const std::string here = sys_.CurrentDir();
    tool_.ToolDrive = here.substr(0, 1);
    tool_.ToolDir = lowerCase(here.substr(3));
  } else if (!installedDrive_.empty() && !sys_.FindFile(installedDrive_ + ":\\pixtrim.exe").empty()) {
    // Started from a desktop menu or anywhere else: the compressor that was
    // installed with the Shell, so that a job can run at once.
    tool_.ToolDrive = installedDrive_;
  }
}

void Shell::run() {
  startUp();
  ShellContext ctx{sys_, tool_};
  for (;;) {
    try {
      MainMenu(ctx);
    } catch (const RestartPoint&) {
      // An abandoned activity may have had the usage log open.
      sys_.dos().closeAll();
    }
  }
}

}  // namespace pix
