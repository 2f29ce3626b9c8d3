// Writing changed cells to the terminal in few bytes.
#include <gtest/gtest.h>

#include <random>

#include "platform/presenters/term_screen.h"
#include "terminal_emulator.h"

namespace pix {
namespace {

// Each test edits a grid of wanted cells and asks the writer for the bytes that bring the terminal
// from what it last wrote to that grid. Some tests compare these bytes exactly; others play them
// into a small terminal emulator and compare the screen that results. The writer takes whatever it
// returned as shown, so each update must be fed to the emulator before expectShown can hold.
const Rgb black{0, 0, 0}, white{0xFF, 0xFF, 0xFF}, blue{0, 0, 0xAA}, yellow{0xFF, 0xFF, 0x55};

class Writer : public testing::Test {
 protected:
  ScreenWriter writer{ColourDepth::TrueColour, "\x1b[?25l", "\x1b[?25h"};
  TermCells want{};
  test::MiniTerminal term;

  // The first update draws the whole black screen, so the tests see only the bytes for their own
  // changes.
  void SetUp() override {
    want.fill(CellArt{U' ', black, black});
    term.feed(writer.update(want, {}));
  }
  void put(int row, int col, const std::u32string& text, Rgb fg, Rgb bg) {
    for (char32_t c : text) want[row * kTermCols + col++] = CellArt{c, fg, bg};
  }
  // Cells are compared in canonical form, as a blank's foreground cannot be seen. A failed ASSERT
  // leaves only this function, so a caller in a loop has to check for it.
  void expectShown(TermCursor cursor) {
    for (int i = 0; i < kTermCols * kTermRows; ++i)
      ASSERT_EQ(canonical(term.cells[i]), canonical(want[i]))
          << "row " << i / kTermCols << " col " << i % kTermCols;
    EXPECT_EQ(term.cursorShown, cursor.visible);
    if (cursor.visible) {
      EXPECT_EQ(term.row, cursor.row);
      EXPECT_EQ(term.col, cursor.col);
    }
  }
};

TEST_F(Writer, WhatIsShownIsWrittenNoMore) {
  expectShown({});
  EXPECT_EQ(writer.update(want, {}), "");
  put(3, 10, U"Hello", white, black);
  // One move, one colour, the run.
  EXPECT_EQ(writer.update(want, {}), "\x1b[4;11H\x1b[38;2;255;255;255mHello");
  EXPECT_EQ(writer.update(want, {}), "");
  // The same characters written again in the same places change nothing.
  put(3, 10, U"Hello", white, black);
  EXPECT_EQ(writer.update(want, {}), "");
  // A blank's foreground does not show.
  want[0] = CellArt{U' ', yellow, black};
  EXPECT_EQ(writer.update(want, {}), "");
}

TEST_F(Writer, ShortHopsRewriteTheCellsBetweenLongOnesMove) {
  put(3, 10, U"Hello", white, black);
  writer.update(want, {});
  put(3, 10, U"J", white, black);
  put(3, 12, U"L", white, black);
  put(3, 30, U"X", white, black);
  // Rewriting the e takes one byte, fewer than any move. After the L the cursor is at column 13,
  // and 30 - 13 = 17 columns are hopped.
  EXPECT_EQ(writer.update(want, {}), "\x1b[4;11HJeL\x1b[17CX");
  // Cells between in other colours are hopped over, not rewritten.
  put(5, 0, U"ab", white, blue);
  put(5, 3, U"c", yellow, black);
  writer.update(want, {});
  put(5, 0, U"A", white, blue);
  put(5, 4, U"D", white, blue);
  EXPECT_EQ(writer.update(want, {}), "\x1b[6H\x1b[38;2;255;255;255;48;2;0;0;170mA\x1b[3CD");
}

TEST_F(Writer, TheCursorShowsWhereTheModelSaysOnlyWhenAsked) {
  const TermCursor at{5, 6, true};
  EXPECT_EQ(writer.update(want, at), "\x1b[6;7H\x1b[?25h");
  EXPECT_EQ(writer.update(want, at), "");
  // Writing a cell moves the terminal's cursor: it is put back.
  put(0, 0, U"x", white, black);
  EXPECT_EQ(writer.update(want, at), "\x1b[1H\x1b[38;2;255;255;255mx\x1b[6;7H");
  EXPECT_EQ(writer.update(want, {5, 6, false}), "\x1b[?25l");
  // A hidden cursor's position does not matter, so moving it sends nothing.
  EXPECT_EQ(writer.update(want, {9, 9, false}), "");
}

TEST_F(Writer, AnySequenceOfChangesEndsInTheWantedScreen) {
  // The fixed seed gives the same changes in each run, so a failure can be repeated.
  std::mt19937 rng(7);
  const std::vector<Rgb> colours = {black, white, blue, yellow};
  const std::u32string chars = U"  ab═║╔▀▄▐é─";
  auto pick = [&](std::size_t n) { return std::size_t(rng() % n); };
  for (int round = 0; round < 300; ++round) {
    // Every tenth round changes up to 1999 runs of cells, the others at most 39, so both near-full
    // redraws and sparse updates occur.
    const int changes = int(pick(round % 10 == 0 ? 2000 : 40));
    for (int k = 0; k < changes; ++k) {
      const int at = int(pick(kTermCols * kTermRows));
      const int run = 1 + int(pick(12));
      const CellArt c{chars[pick(chars.size())], colours[pick(4)], colours[pick(4)]};
      for (int i = at; i < std::min(at + run, kTermCols * kTermRows); ++i) want[i] = c;
    }
    if (round % 37 == 0) {
      // Another program scribbled on the terminal.
      writer.forget();
      // Without forget, the writer would skip cells it believes are already right, and these
      // question marks would stay.
      term.cells.fill(CellArt{U'?', white, blue});
      term.feed("\x1b[3;3H");
    }
    const TermCursor cursor{int(pick(kTermRows)), int(pick(kTermCols)), pick(2) == 0};
    term.feed(writer.update(want, cursor));
    expectShown(cursor);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace pix
