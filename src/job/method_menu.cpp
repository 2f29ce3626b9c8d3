// MethodMenu and MethodNotes: the pop-up of the three methods and the page of advice
// on them, both as tables of text boxes.
#include "job/method_menu.h"

#include <vector>

#include "core/error_trap.h"
#include "core/shell_context.h"
#include "job/job_form.h"
#include "platform/text.h"
#include "screen/dialog_panel.h"
#include "screen/text_box.h"

namespace pix {

namespace {
// Lets the user pick a compression method and hands the key to JobForm, or shows a page of advice
// first. MethodMenu and MethodNotes call each other: the notes end by opening a new menu, and a
// choice made there ends the outer calls too. The option letter passes through both unchanged.
const std::vector<TextBoxLine> kMenu = {
    {5, 22, 11, 4, " PIXTRIM SHELL - K.M.Quarn"},    {7, 25, 14, 4, "(1) MAXIMUM COMPRESSION"},
    {8, 25, 14, 4, "(2) LESS COMPRESSION"},          {9, 25, 14, 4, "(3) LEAST COMPRESSION"},
    {10, 25, 14, 4, "(n) COMPRESSION METHOD NOTES"}, {11, 25, 14, 4, "(a) ABORT  "},
};
const std::vector<TextBoxLine> kNotes = {
    {5, 20, 11, 1, " PIXTRIM SHELL - KMQuarn"},
    {7, 20, 14, 1, "FOR MOST IMAGES, THE OUTPUT IMAGES ARE"},
    {8, 20, 14, 1, "ALMOST IDENTICAL TO THE SOURCE IMAGES."},
    {9, 20, 14, 1, "FOR IMAGES WITH DETAIL TEXTURE, M2 AND"},
    {10, 20, 14, 1, "M3 WILL RESERVE BETTER QUALITY OF THE "},
    {11, 20, 14, 1, "ORIGINAL IMAGES."},
};
}  // namespace

void MethodMenu(ShellContext& ctx, const std::string& optionLetter) {
  Services& sys = ctx.sys;
  armErrorTrap(ctx);
  // Only a key that matches no choice comes round again, with three beeps and a full redraw.
  for (;;) {
    for (int i = 0; i < 3; ++i) sys.Beep();
    sys.ClearScreen();
    sys.SetColours(std::nullopt, 0);
    DialogPanel(sys, kLargePanel, 4);
    drawTextBoxes(sys, kMenu);
    const std::string typed = sys.WaitKey();
    // Lower case lets "A" and "N" work as well.
    const std::string choice = lowerCase(typed);
    if (choice == "1" || choice == "2" || choice == "3") {
      JobForm(ctx, optionLetter, ctx.tool.ToolDrive, ctx.tool.ToolDir, typed);
      // The menu is not shown again after the form, even when the user left it early.
      return;
    }
    if (choice == "a") return;
    if (choice == "n") {
      MethodNotes(ctx, optionLetter);
      // The notes have already run a menu of their own, so looping here would show another after
      // the user had finished.
      return;
    }
  }
}

void MethodNotes(ShellContext& ctx, const std::string& optionLetter) {
  Services& sys = ctx.sys;
  sys.ClearScreen();
  sys.SetColours(std::nullopt, 0);
  sys.SetPaletteEntry(1, 12);
  DialogPanel(sys, kLargePanel, 1);
  drawTextBoxes(sys, kNotes);
  sys.MoveCursor(23, 25);
  sys.PutLine("PRESS ANY KEY TO RESUME ");
  sys.WaitKey();
  MethodMenu(ctx, optionLetter);
}

}  // namespace pix
