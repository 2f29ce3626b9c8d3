// Text boxes and dialog panels drawn on the EGA model.
#include "screen/text_box.h"

#include <gtest/gtest.h>

#include "screen/dialog_panel.h"
#include "support/machine.h"

namespace pix {
namespace {

using test::Machine;

// The text has 11 characters, so from column 25 the band covers columns 25 to 35, and columns 24
// and 36 must stay black.
TEST(TextBox, BandAsLongAsTheTextTrailingBlanksIncluded) {
  Machine m;
  TextBox(m.sys, "(a) ABORT  ", 11, 25, 14, 4);
  for (int col = 25; col < 36; ++col) EXPECT_FALSE(m.cellAll(11, col, 0)) << col;
  EXPECT_TRUE(m.cellAll(11, 34, 4));  // the trailing blanks are red cells
  EXPECT_TRUE(m.cellAll(11, 35, 4));
  EXPECT_TRUE(m.cellAll(11, 36, 0));
  EXPECT_TRUE(m.cellAll(11, 24, 0));
  EXPECT_EQ(m.row(11).substr(24, 11), "(a) ABORT  ");
}

TEST(TextBox, OnlyTheLowFourBitsOfEachColourReachTheScreen) {
  struct Case {
    int fg, bg, shownFg, shownBg;
  };
  // 21 is 16 + 5 and shows as 5; 44 is 32 + 12 and shows as 12. The last two cases are below 16
  // and pass unchanged.
  for (const Case& c : {Case{14, 21, 14, 5}, Case{11, 44, 11, 12}, Case{14, 4, 14, 4}, Case{11, 1, 11, 1}}) {
    Machine m;
    TextBox(m.sys, "W", 5, 22, c.fg, c.bg);
    int fg = 0, bg = 0, other = 0;
    for (int y = 0; y < 14; ++y)
      for (int x = 0; x < 8; ++x) {
        // Cells count from 1 and pixels from 0, so row 5, column 22 starts at x = 168, y = 56.
        const int a = m.model.pixel(21 * 8 + x, 4 * 14 + y);
        ++(a == c.shownFg ? fg : a == c.shownBg ? bg : other);
      }
    EXPECT_GT(fg, 0) << c.fg << "/" << c.bg;
    // The strokes of the W fill less than half of the cell, so swapped colours would fail here.
    EXPECT_GT(bg, fg) << c.fg << "/" << c.bg;
    EXPECT_EQ(other, 0) << c.fg << "/" << c.bg;
  }
}

TEST(TextBox, LeavesTheCursorAndDrawsNothingForAnEmptyText) {
  Machine m;
  m.sys.MoveCursor(23, 25);
  TextBox(m.sys, "", 5, 22, 11, 4);
  // These 26 characters fill columns 22 to 47, the range the loop below skips.
  TextBox(m.sys, " PIXTRIM SHELL - K.M.Quarn", 5, 22, 11, 4);
  for (int col = 1; col <= 80; ++col)
    if (col < 22 || col > 47) {
      EXPECT_TRUE(m.cellAll(5, col, 0)) << col;
    }
  // The line must land at row 23, column 25, where the cursor stood before both boxes were drawn.
  m.sys.PutLine("PRESS ANY KEY TO RESUME ");
  EXPECT_EQ(m.row(23).substr(24, 24), "PRESS ANY KEY TO RESUME ");
}

TEST(DialogPanel, OutlineFillAndNoFill) {
  Machine m;
  // A patch drawn first, inside the coming panel, shows whether a panel without a fill colour
  // leaves its interior alone.
  m.sys.FillRect(200, 100, 210, 110, 9);
  DialogPanel(m.sys, kQuestionPanel, std::nullopt);
  EXPECT_EQ(m.model.pixel(205, 105), 9);  // the inside kept what was there
  EXPECT_EQ(m.model.pixel(149, 74), 12);
  EXPECT_EQ(m.model.pixel(151, 74), 14);
  DialogPanel(m.sys, kLargePanel, 4);
  EXPECT_EQ(m.model.pixel(141, 56), 4);
  EXPECT_EQ(m.model.pixel(459, 169), 4);
  EXPECT_EQ(m.model.pixel(140, 55), 12);
  EXPECT_NE(m.model.pixel(460, 100), 4);  // the outline is not filled over
}

}  // namespace
}  // namespace pix
