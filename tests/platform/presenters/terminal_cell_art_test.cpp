// Cells without a glyph drawn as box lines and blocks in the terminal.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/console/console.h"
#include "platform/console/snapshot.h"
#include "platform/presenters/cell_art.h"
#include "support/fake_presenter.h"

namespace pix {
namespace {

const Rgb black{0, 0, 0}, yellow{0xFF, 0xFF, 0x55}, lightRed{0xFF, 0x55, 0x55}, red{0xAA, 0, 0},
    white{0xFF, 0xFF, 0xFF};

// 14 rows of 8: '.' black, 'y' yellow, 'r' light red, 'R' red, '#' white.
CellPixels picture(const std::vector<std::string>& rows) {
  CellPixels px{};
  EXPECT_EQ(rows.size(), 14u);
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 8; ++x) {
      const char c = rows[y][x];
      px[y * 8 + x] = c == 'y' ? yellow : c == 'r' ? lightRed : c == 'R' ? red : c == '#' ? white : black;
    }
  return px;
}

std::string show(char32_t c) { return utf8(c); }

// A block in one colour on another looks the same as the opposite block with
// the colours swapped.
CellArt asWhiteOnBlack(CellArt a) {
  static const std::vector<std::pair<char32_t, char32_t>> opposite = {
      {U'▀', U'▄'}, {U'▌', U'▐'}, {U'▘', U'▟'}, {U'▝', U'▙'}, {U'▖', U'▜'}, {U'▗', U'▛'}, {U'▚', U'▞'}};
  if (!(a.fg == black && a.bg == white)) return a;
  for (auto [x, y] : opposite) {
    if (a.ch == x) return CellArt{y, white, black};
    if (a.ch == y) return CellArt{x, white, black};
  }
  return a;
}

TEST(TerminalCellArt, ShapesOfOneColourOnAnother) {
  struct Case {
    const char* what;
    char32_t expected;
    std::vector<std::string> rows;
  };
  const std::string e = "........", f = "########";
  const std::vector<Case> cases = {
      {"empty", U' ', {e, e, e, e, e, e, e, e, e, e, e, e, e, e}},
      {"a stray dot", U' ', {e, e, e, e, e, e, "...#....", e, e, e, e, e, e, e}},
      {"full", U' ', {f, f, f, f, f, f, f, f, f, f, f, f, f, f}},
      {"line across the middle", U'─', {e, e, e, e, e, e, f, e, e, e, e, e, e, e}},
      {"line along the top", U'─', {f, e, e, e, e, e, e, e, e, e, e, e, e, e}},
      {"line along the bottom", U'─', {e, e, e, e, e, e, e, e, e, e, e, e, e, f}},
      {"half a line from the middle", U'─', {e, e, e, e, e, e, e, e, e, e, e, e, e, "....####"}},
      {"thick line", U'─', {e, e, e, e, e, f, f, e, e, e, e, e, e, e}},
      {"line down the middle", U'│', std::vector<std::string>(14, "...#....")},
      {"line down the left side", U'│', std::vector<std::string>(14, "#.......")},
      {"two lines across", U'═', {e, e, e, e, e, f, e, f, e, e, e, e, e, e}},
      {"two lines down", U'║', std::vector<std::string>(14, ".#.#....")},
      {"corner down and right",
       U'┌',
       {e, e, e, e, e, e, "...#####", "...#....", "...#....", "...#....", "...#....", "...#....", "...#....",
        "...#...."}},
      {"corner down and left",
       U'┐',
       {e, e, e, e, e, e, "####....", "...#....", "...#....", "...#....", "...#....", "...#....", "...#....",
        "...#...."}},
      {"corner up and right",
       U'└',
       {"...#....", "...#....", "...#....", "...#....", "...#....", "...#....", "...#####", e, e, e, e, e, e, e}},
      {"corner up and left",
       U'┘',
       {"...#....", "...#....", "...#....", "...#....", "...#....", "...#....", "####....", e, e, e, e, e, e, e}},
      {"tee to the right",
       U'├',
       {"...#....", "...#....", "...#....", "...#....", "...#....", "...#....", "...#####", "...#....", "...#....",
        "...#....", "...#....", "...#....", "...#....", "...#...."}},
      {"tee downwards",
       U'┬',
       {e, e, e, e, e, e, f, "...#....", "...#....", "...#....", "...#....", "...#....", "...#....", "...#...."}},
      {"cross",
       U'┼',
       {"...#....", "...#....", "...#....", "...#....", "...#....", "...#....", f, "...#....", "...#....",
        "...#....", "...#....", "...#....", "...#....", "...#...."}},
      {"upper half", U'▀', {f, f, f, f, f, f, f, e, e, e, e, e, e, e}},
      {"lower half", U'▄', {e, e, e, e, e, e, e, f, f, f, f, f, f, f}},
      {"lower part from row 4", U'▄', {e, e, e, e, f, f, f, f, f, f, f, f, f, f}},
      {"left half", U'▌', std::vector<std::string>(14, "####....")},
      {"right half", U'▐', std::vector<std::string>(14, "....####")},
      {"upper left quarter",
       U'▘',
       {"####....", "####....", "####....", "####....", "####....", "####....", "####....", e, e, e, e, e, e, e}},
      {"lower right quarter",
       U'▗',
       {e, e, e, e, e, e, e, "....####", "....####", "....####", "....####", "....####", "....####", "....####"}},
      {"diagonal quarters",
       U'▚',
       {"####....", "####....", "####....", "####....", "####....", "####....", "####....", "....####", "....####",
        "....####", "....####", "....####", "....####", "....####"}},
      {"three quarters",
       U'▛',
       {f, f, f, f, f, f, f, "####....", "####....", "####....", "####....", "####....", "####....", "####...."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CellArt art = asWhiteOnBlack(chooseCellArt(picture(c.rows)));
    EXPECT_EQ(show(art.ch), show(c.expected));
    if (c.expected != U' ') {
      EXPECT_EQ(art.fg, white);
      EXPECT_EQ(art.bg, black);
    }
  }
}

TEST(TerminalCellArt, ColoursOfMixedCells) {
  const std::string e = "........";
  // A dashed outline of two colours over a black background: one line in the
  // brighter of two equally common colours.
  CellArt a = chooseCellArt(picture({e, e, e, e, e, "rryyrryy", e, "yyrryyrr", e, e, e, e, e, e}));
  EXPECT_EQ(show(a.ch), show(U'═'));
  EXPECT_EQ(a.fg, yellow);
  EXPECT_EQ(a.bg, black);
  // The next cell along takes the other colour of the dashes.
  a = chooseCellArt(picture({e, e, e, e, e, "rryyrryy", e, "yyrryyrr", e, e, e, e, e, e}), true);
  EXPECT_EQ(show(a.ch), show(U'═'));
  EXPECT_EQ(a.fg, lightRed);
  // The edge of a red panel: black outside, the outline, red inside. The
  // outline wins over both areas.
  a = chooseCellArt(picture(std::vector<std::string>(14, "....yRRR")));
  EXPECT_EQ(show(a.ch), show(U'│'));
  EXPECT_EQ(a.fg, yellow);
  EXPECT_EQ(a.bg, black);
  // Its top edge, a dash of each colour, with more red than black.
  a = chooseCellArt(picture({e, e, e, e, "yyrryyrr", "RRRRRRRR", "RRRRRRRR", "RRRRRRRR", "RRRRRRRR", "RRRRRRRR",
                             "RRRRRRRR", "RRRRRRRR", "RRRRRRRR", "RRRRRRRR"}),
                    true);
  EXPECT_EQ(show(a.ch), show(U'─'));
  EXPECT_EQ(a.fg, lightRed);
  EXPECT_EQ(a.bg, red);
  // A blank cell takes its one colour as background.
  a = chooseCellArt(picture(std::vector<std::string>(14, "RRRRRRRR")));
  EXPECT_EQ(a, (CellArt{U' ', red, red}));
}

// The Linux console's fonts lack most block elements: such cells take the
// nearest character they have.
TEST(TerminalCellArt, OnlyCharactersTheLinuxConsoleHas) {
  const std::string e = "........", h = "####....", r = "....####", q = "....####";
  const std::vector<std::vector<std::string>> cells = {
      {h, h, h, h, h, h, h, h, h, h, h, h, h, h},  // left half
      {r, r, r, r, r, r, r, r, r, r, r, r, r, r},  // right half
      {"########", "########", "########", "########", "########", "########", "########", e, e, e, e, e, e, e},
      {e, e, e, e, e, e, e, q, q, q, q, q, q, q},  // lower right quarter
  };
  for (const auto& rows : cells) {
    const CellArt full = chooseCellArt(picture(rows));
    const CellArt onConsole = chooseCellArt(picture(rows), false, CellCharset::LinuxConsole);
    EXPECT_FALSE(cellCharsetHas(CellCharset::LinuxConsole, full.ch)) << show(full.ch);
    EXPECT_TRUE(cellCharsetHas(CellCharset::LinuxConsole, onConsole.ch)) << show(onConsole.ch);
  }
  EXPECT_TRUE(cellCharsetHas(CellCharset::LinuxConsole, U'═'));
  EXPECT_TRUE(cellCharsetHas(CellCharset::LinuxConsole, U'▄'));
}

// The main menu's frame and a filled panel, drawn by the console as the
// Shell draws them.
class DrawnScreen : public testing::Test {
 protected:
  void SetUp() override {
    console.SetScreenMode(ScreenMode::Graphics);
    outline(5, 5, 635, 345);
    outline(7, 7, 633, 343);
  }
  void outline(int x1, int y1, int x2, int y2) {
    console.DrawRect(x1, y1, x2, y2, 14, 0xFFFF);
    console.DrawRect(x1, y1, x2, y2, 12, 0xCCCC);
  }
  std::string artAt(int row0, int col0) {
    CellPixels px;
    model.renderCell(row0, col0, px);
    return show(chooseCellArt(px).ch);
  }
  EgaModel model;
  test::FakePresenter presenter;
  Console console{model, presenter};
};

TEST_F(DrawnScreen, TheDoubleDashedFrameReadsAsFrameCharactersOnAllSides) {
  EXPECT_EQ(artAt(0, 0), "╔");
  EXPECT_EQ(artAt(0, 79), "╗");
  EXPECT_EQ(artAt(24, 0), "╚");
  EXPECT_EQ(artAt(24, 79), "╝");
  for (int c = 1; c < 79; ++c) {
    EXPECT_EQ(artAt(0, c), "═") << c;
    EXPECT_EQ(artAt(24, c), "═") << c;
  }
  for (int r = 1; r < 24; ++r) {
    EXPECT_EQ(artAt(r, 0), "║") << r;
    EXPECT_EQ(artAt(r, 79), "║") << r;
  }
  EXPECT_EQ(artAt(12, 40), " ");
}

// Every cell an outline crosses shows it in the outline's colours, yellow
// and light red in turn along each side: the frame, the panels with a fill
// (the yes/no questions, the menus) and the example box without one.
TEST_F(DrawnScreen, OutlinesKeepTheirColoursAndDashesOnEverySide) {
  struct Panel {
    int x1, y1, x2, y2, fill;
  };
  const Panel panels[] = {
      {-1, 0, 0, 0, 0}, {149, 74, 451, 151, 4}, {140, 55, 460, 170, 4}, {10, 175, 625, 245, -1}};
  for (const Panel& p : panels) {
    SCOPED_TRACE(testing::Message() << "panel at " << p.x1 << "," << p.y1);
    if (p.x1 >= 0) {
      console.ClearScreen();
      outline(p.x1, p.y1, p.x2, p.y2);
      if (p.fill >= 0) console.FillRect(p.x1 + 1, p.y1 + 1, p.x2 - 1, p.y2 - 1, p.fill);
    }
    int cells = 0;
    for (int r = 0; r < EgaModel::Rows; ++r)
      for (int c = 0; c < EgaModel::Cols; ++c) {
        CellPixels px;
        model.renderCell(r, c, px);
        if (std::none_of(px.begin(), px.end(), [](Rgb p) { return p == yellow || p == lightRed; })) continue;
        ++cells;
        const CellArt a = chooseCellArt(px, (r + c) % 2 == 1);
        EXPECT_NE(a.ch, U' ') << r << "," << c;
        // In turn, as the cells come along a side.
        EXPECT_EQ(a.fg, (r + c) % 2 == 1 ? lightRed : yellow) << r << "," << c << " " << show(a.ch);
      }
    EXPECT_GT(cells, 80);
  }
}

TEST_F(DrawnScreen, APanelReadsAsAPanel) {
  console.SetScreenMode(ScreenMode::Graphics);
  outline(140, 55, 460, 170);
  console.FillRect(141, 56, 459, 169, 4);
  // Cells 17..57 across, 3..12 down hold the outline.
  for (int c = 17; c <= 57; ++c) {
    EXPECT_NE(artAt(3, c), " ") << "top " << c;
    EXPECT_NE(artAt(12, c), " ") << "bottom " << c;
  }
  for (int r = 4; r <= 11; ++r) {
    EXPECT_NE(artAt(r, 17), " ") << "left " << r;
    EXPECT_NE(artAt(r, 57), " ") << "right " << r;
    for (int c = 18; c <= 56; ++c) {
      CellPixels px;
      model.renderCell(r, c, px);
      EXPECT_EQ(chooseCellArt(px), (CellArt{U' ', red, red})) << r << "," << c;
    }
  }
  EXPECT_EQ(artAt(2, 30), " ");
  EXPECT_EQ(artAt(13, 30), " ");
}

}  // namespace
}  // namespace pix
