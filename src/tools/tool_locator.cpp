// ToolLocator: looks for the compressor in the current directory, else asks for its
// drive and directory and makes them current.
#include "tools/tool_locator.h"

#include <vector>

#include "core/error_trap.h"
#include "core/shell_context.h"
#include "platform/services.h"
#include "platform/text.h"
#include "screen/colours.h"
#include "screen/dialog_panel.h"
#include "screen/placed_text.h"
#include "screen/text_box.h"
#include "screen/yes_no_question.h"

namespace pix {

namespace {

const char* const kToolFile = "pixtrim.exe";

const TextBoxLine kConfirmation{8, 30, kLightCyan, kRed, "GET PIXTRIM.EXE (y/n)? "};
const PlacedText kFound{10, 20, kYellow, "PIXTRIM.EXE IS PRESENT"};
const std::vector<PlacedText> kDriveQuestion = {
    {9, 10, kLightCyan, "What Drive is the directory for pixtrim.exe on ?"},
    {9, 59, kLightCyan, "_"},
};
constexpr int kDriveEchoRow = 9, kDriveEchoColumn = 59;
constexpr int kCurrentRow = 10, kCurrentColumn = 10;
const std::vector<PlacedText> kDirQuestion = {
    {11, 10, kLightCyan, "What directory and/or subdirectory is pixtrim.exe in ? "},
    {12, 10, kLightCyan, "?"},
};
constexpr int kDirInputRow = 12, kDirInputColumn = 12;

}  // namespace

void ToolLocator(ShellContext& ctx, std::string& ToolDrive, std::string& ToolDir) {
  Services& sys = ctx.sys;
  armErrorTrap(ctx);
  sys.ClearScreen();
  if (!YesNoQuestion(sys, kConfirmation)) return;

  if (!sys.FindFile(kToolFile).empty()) {
    ToolDrive = sys.CurrentDir().substr(0, 1);
    ToolDir = lowerCase(sys.CurrentDir(ToolDrive).substr(3));
    sys.ClearScreen();
    sys.Tone(200, 18);  // sounds on through the notice
    sys.MoveCursor(kFound.row, kFound.column);
    sys.PutLine(kFound.text);
    sys.Pause(1);
    return;
  }

  // Each answer goes into ToolLocation the moment it is typed, so what was
  // typed before a failing drive or directory change is kept.
  sys.ClearScreen();
  drawPlacedTexts(sys, kBlue, kDriveQuestion);
  ToolDrive = sys.WaitKey();
  sys.SetColours(kYellow, kBlue);
  sys.MoveCursor(kDriveEchoRow, kDriveEchoColumn);
  sys.PutLine(upperCase(ToolDrive));
  sys.ChangeDrive(ToolDrive);
  sys.MoveCursor(kCurrentRow, kCurrentColumn);
  sys.PutText("Your current directory is ");
  sys.PutLine(sys.CurrentDir());

  do {
    drawPlacedTexts(sys, kBlue, kDirQuestion);
    sys.SetColours(kYellow, kBlue);
    sys.MoveCursor(kDirInputRow, kDirInputColumn);
    ToolDir = sys.ReadWholeLine();
  } while (ToolDir.empty());
  sys.Beep();
  sys.ChangeDir(ToolDrive + ":" + "\\" + ToolDir);
  sys.SetColours(kYellow, kBlue);
  sys.ClearScreen();
}

}  // namespace pix
