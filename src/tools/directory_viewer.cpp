// DirectoryViewer: asks a drive and a path, lists it with "dir/w/p/oe" and restores
// the compressor's drive and directory afterwards.
#include "tools/directory_viewer.h"

#include <vector>

#include "core/error_trap.h"
#include "core/shell_context.h"
#include "platform/services.h"
#include "platform/text.h"
#include "screen/colours.h"
#include "screen/dialog_panel.h"
#include "screen/text_box.h"
#include "screen/yes_no_question.h"

namespace pix {

namespace {
// Text boxes show only the low four bits: 21 draws magenta, 44 light red.
constexpr int kMagentaBand = 21;
constexpr int kLightRedBand = 44;

const TextBoxLine kConfirmation{8, 27, kYellow, kMagentaBand, "VIEW A DIRECTORY (y/n)? "};
const std::vector<TextBoxLine> kDrivePrompt = {
    {5, 22, kLightCyan, kLightRedBand, " PIXTRIM SHELL - K.M.Quarn "},
    {6, 25, kYellow, kRed, "ENTER A DRIVE NAME "},
};
constexpr int kDriveRow = 6, kDriveColumn = 44;
const TextBoxLine kCurrentCaption{7, 22, kYellow, kRed, "YOUR CURRENT DIRECTORY "};
constexpr int kCurrentRow = 8, kCurrentColumn = 22;
const TextBoxLine kPathPrompt{9, 22, kYellow, kRed, "ENTER A PATHNAME "};
constexpr int kPathRow = 10, kPathColumn = 22;

const char* const kListing = "dir/w/p/oe";

}  // namespace

void DirectoryViewer(ShellContext& ctx, const std::string& ToolDrive, const std::string& ToolDir) {
  Services& sys = ctx.sys;
  armErrorTrap(ctx);
  sys.ClearScreen();
  const bool view = YesNoQuestion(sys, kConfirmation);
  sys.ClearScreen();
  if (!view) return;

  sys.SetColours(std::nullopt, kBlack);
  DialogPanel(sys, kLargePanel, kRed);
  drawTextBoxes(sys, kDrivePrompt);
  sys.MoveCursor(kDriveRow, kDriveColumn);
  sys.PutLine("_");
  const std::string drive = sys.WaitKey();
  sys.ChangeDrive(drive);
  sys.MoveCursor(kDriveRow, kDriveColumn);
  sys.PutLine(upperCase(drive));
  drawTextBoxes(sys, {kCurrentCaption});
  TextBox(sys, sys.CurrentDir(), kCurrentRow, kCurrentColumn, kYellow, kRed);
  drawTextBoxes(sys, {kPathPrompt});
  sys.MoveCursor(kPathRow, kPathColumn);
  const std::string path = sys.ReadWholeLine();
  sys.ClearScreen();

  sys.ChangeDir(drive + ":" + "\\" + path);
  sys.RunCommand(kListing);
  sys.PutLine("hit key to continue");
  sys.WaitKey();
  sys.ClearScreen();

  // The viewed drive and directory are current now; the compressor is run by
  // its bare name, so its own drive and directory must be current again.
  sys.RunCommand(ToolDrive + ":");
  sys.RunCommand("cd\\" + ToolDir);
}

}  // namespace pix
