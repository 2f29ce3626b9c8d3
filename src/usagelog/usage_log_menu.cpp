// UsageLogMenu: view, statistics (through the compressor) or print of the usage log.
#include "usagelog/usage_log_menu.h"

#include <vector>

#include "core/error_trap.h"
#include "core/not_located_notice.h"
#include "core/shell_context.h"
#include "job/command_builder.h"
#include "platform/services.h"
#include "platform/text.h"
#include "screen/colours.h"
#include "screen/dialog_panel.h"
#include "screen/text_box.h"
#include "usagelog/usage_log_output.h"

namespace pix {

namespace {
constexpr int kNoticeTicks = 56;  // longer than the main menu's notice

const std::vector<TextBoxLine> kMenu = {
    {5, 22, kLightCyan, kRed, " PIXTRIM SHELL - K.M.Quarn"},
    {7, 25, kYellow, kRed, "(1) VIEW USAGE LOG "},
    {8, 25, kYellow, kRed, "(2) STATS ON USAGE LOG"},
    {9, 25, kYellow, kRed, "(3) PRINT USAGE LOG "},
    {10, 25, kYellow, kRed, "(a) ABORT  "},
};
}  // namespace

void UsageLogMenu(ShellContext& ctx, const std::string& ToolDrive, const std::string& ToolDir) {
  Services& sys = ctx.sys;
  armErrorTrap(ctx);
  for (;;) {
    for (int i = 0; i < 3; ++i) sys.Beep();
    sys.ClearScreen();
    sys.SetColours(std::nullopt, kBlack);
    DialogPanel(sys, kLargePanel, kRed);
    drawTextBoxes(sys, kMenu);
    const std::string key = sys.WaitKey();
    const std::string choice = lowerCase(key);
    if (choice == "1" || choice == "3") {
      if (ToolDrive.empty() && ToolDir.empty()) {
        NotLocatedNotice(sys, kNoticeTicks);
        continue;
      }
      UsageLogOutput(ctx, ToolDrive, ToolDir, key);
      return;
    }
    if (choice == "2") {
      // Statistics are the compressor's own business: without a located
      // compressor the command processor says what it says.
      BuildCommand(sys, ToolDrive, ToolDir, JobSpec{}, "s", key);
      return;
    }
    if (choice == "a") return;
  }
}

}  // namespace pix
