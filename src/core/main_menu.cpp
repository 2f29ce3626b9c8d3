// The main menu as a table of rows (key text, label, colour), drawn inside the
// screen frame with the current directory below it.
#include "core/main_menu.h"

#include <vector>

#include "core/shell_context.h"
#include "screen/placed_text.h"
#include "screen/screen_frame.h"

namespace pix {

namespace {
constexpr int kBackground = 12;

// The sixteen rows: key text at column 20, label at column 25.
struct MenuRow {
  int row;
  const char* keyText;
  const char* label;
};
const std::vector<MenuRow> kRows = {
    {5, " (g) ", "GET DIRECTORY "},
    {6, " (9) ", "REPLACE GIF87A HDR WITH GIFF89A HDR "},
    {7, " (b) ", "NO BACKUP .BAK FILE OF ORIGINAL "},
    {8, " (h) ", "NO PIXTRIM HEADER TO OUTPUT FILE"},
    {9, " (i) ", "IGNORE PIXTRIM HDR IN ORIGINAL  "},
    {10, " (l) ", "NO USAGE LOG TO PIXTRIM.USE  "},
    {11, " (m) ", "USE METHOD 1,2 OR 3 (default = 1) "},
    {12, " (o) ", "OVERWRITE OUTPUT IF IT EXISTS "},
    {13, " (s) ", "VIEW/PRINT/STATISTICS ON USAGE LOG "},
    {14, " (t) ", "TEXT MODE ONLY -no graphic display "},
    {15, " (u) ", "UPDATE TO CURRENT TIME/DATE "},
    {16, " (d) ", "DOS SHELL            "},
    {17, " (#) ", "TOTAL MEMORY"},
    {18, " (n) ", "NOTES & INSTRUCTIONS"},
    {19, " (*) ", "GET PIXTRIM.EXE"},
    {20, " (q)  ", "QUIT"},
};

std::vector<PlacedText> menuTexts() {
  std::vector<PlacedText> t = {{2, 29, 10, " PIXTRIM SHELL "}, {3, 28, 10, " SELECT ACTIVITY "}};
  for (const auto& r : kRows) t.push_back({r.row, 20, 14, r.keyText});
  // QUIT first: it covers the last blank of " (q)  ".
  t.push_back({20, 25, 11, "QUIT"});
  for (const auto& r : kRows)
    if (r.row <= 18) t.push_back({r.row, 25, 11, r.label});
  t.push_back({19, 25, 12, "GET PIXTRIM.EXE"});
  t.push_back({22, 25, 11, "current dir: "});
  return t;
}
}  // namespace

void MainMenu(ShellContext& ctx) {
  Services& sys = ctx.sys;
  static const std::vector<PlacedText> texts = menuTexts();
  ScreenFrame(sys);
  drawPlacedTexts(sys, kBackground, texts);
  sys.SetColours(15, kBackground);
  sys.MoveCursor(22, 38);
  sys.PutLine(sys.CurrentDir());
  // Later texts cover the trailing blanks of earlier ones.
  drawPlacedTexts(sys, kBackground,
                  {{23, 25, 15, " press "}, {23, 31, 14, " (key)  "}, {23, 37, 15, " for choice"}});
  std::string key;
  MenuDispatcher(ctx, key);
}

}  // namespace pix
