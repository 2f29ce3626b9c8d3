// The console services on the EGA model: modes, palette, line styles, text and keys.
#include "platform/console/console.h"

#include <gtest/gtest.h>

#include "platform/console/font.h"
#include "platform/runtime_error.h"
#include "support/fake_presenter.h"

namespace pix {
namespace {

using test::FakePresenter;

struct ConsoleTest : ::testing::Test {
  EgaModel model;
  FakePresenter presenter;
  Console con{model, presenter};
  void SetUp() override { con.SetScreenMode(ScreenMode::Graphics); }

  // The attribute of every pixel of a cell (1-based row and column).
  bool cellAll(int row, int col, int attr) {
    for (int y = 0; y < 14; ++y)
      for (int x = 0; x < 8; ++x)
        if (model.pixel((col - 1) * 8 + x, (row - 1) * 14 + y) != attr) return false;
    return true;
  }
  // True when the cell shows glyph `ch` in fg on attribute 0.
  bool cellShows(int row, int col, unsigned char ch, int fg) {
    const Glyph& g = glyph(ch);
    for (int y = 0; y < 14; ++y)
      for (int x = 0; x < 8; ++x) {
        const int want = (g[y] & (0x80 >> x)) ? fg : 0;
        if (model.pixel((col - 1) * 8 + x, (row - 1) * 14 + y) != want) return false;
      }
    return true;
  }
};

TEST_F(ConsoleTest, ModeChangeClearsAndResetsPaletteButTheSameModeKeepsAll) {
  con.SetColours(14, 12);
  con.SetPaletteEntry(1, 38);
  con.MoveCursor(3, 3);
  con.PutText("A");
  EXPECT_EQ(model.paletteEntry(0), 12);
  con.SetScreenMode(ScreenMode::Graphics);  // no change at all
  EXPECT_EQ(model.paletteEntry(0), 12);
  EXPECT_EQ(model.paletteEntry(1), 38);
  EXPECT_TRUE(cellShows(3, 3, 'A', 14));
  con.SetScreenMode(ScreenMode::Text);
  con.SetScreenMode(ScreenMode::Graphics);
  for (int a = 0; a < 16; ++a) EXPECT_EQ(model.paletteEntry(a), kDefaultPalette[a]);
  EXPECT_TRUE(cellAll(3, 3, 0));
  EXPECT_EQ(con.foreground(), 15);
}

TEST_F(ConsoleTest, BackgroundRecoloursEntryZeroAtOnceAndRangesRaise5) {
  con.SetColours(std::nullopt, 39);
  EXPECT_EQ(model.paletteEntry(0), 39);
  EXPECT_EQ(model.colourOf(0), (Rgb{0xFF, 0xAA, 0xAA}));
  for (auto bad : {std::pair{16, 0}, std::pair{1, 64}, std::pair{-1, 0}}) {
    try {
      con.SetColours(bad.first, bad.second);
      FAIL() << bad.first << "," << bad.second;
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number(), 5);
    }
  }
  EXPECT_THROW(con.MoveCursor(26, 1), RuntimeError);
  EXPECT_THROW(con.MoveCursor(1, 81), RuntimeError);
  EXPECT_THROW(con.Tone(36, 1), RuntimeError);
  EXPECT_THROW(con.SetPaletteEntry(16, 0), RuntimeError);
  EXPECT_THROW(con.SetTextWindow(10, 5), RuntimeError);
}

TEST_F(ConsoleTest, LineStyleWalksRoundTheSidesWithoutABreak) {
  con.DrawRect(5, 5, 635, 345, 14, 0xFFFF);
  con.DrawRect(5, 5, 635, 345, 12, 0xCCCC);
  // Top side from the left corner: two red, two yellow, ...
  std::string top;
  for (int x = 5; x < 13; ++x) top += model.pixel(x, 5) == 12 ? 'r' : 'y';
  EXPECT_EQ(top, "rryyrryy");
  // The walk goes on down the right side, back along the bottom and up the
  // left: every side shows pairs, and the perimeter (1940 pixels) closes the
  // pattern exactly at the start.
  auto runs = [&](auto pixelAt, int n) {
    int same = 1, bad = 0;
    for (int i = 1; i < n; ++i) {
      if (pixelAt(i) == pixelAt(i - 1))
        ++same;
      else {
        if (same != 2 && i - same > 0) ++bad;
        same = 1;
      }
    }
    return bad;
  };
  EXPECT_EQ(runs([&](int i) { return model.pixel(635, 5 + i); }, 341), 0);
  EXPECT_EQ(runs([&](int i) { return model.pixel(635 - i, 345); }, 631), 0);
  EXPECT_EQ(runs([&](int i) { return model.pixel(5, 345 - i); }, 341), 0);
  EXPECT_EQ(model.pixel(5, 6), 14);  // last two of the walk are yellow
  EXPECT_EQ(model.pixel(5, 7), 14);
  EXPECT_EQ(model.pixel(5, 8), 12);
  // A zero bit leaves the pixel as it was; the inside is untouched.
  EXPECT_EQ(model.pixel(6, 6), 0);
}

TEST_F(ConsoleTest, FillRectIncludesBothCorners) {
  con.FillRect(141, 56, 459, 169, 4);
  EXPECT_EQ(model.pixel(141, 56), 4);
  EXPECT_EQ(model.pixel(459, 169), 4);
  EXPECT_EQ(model.pixel(140, 56), 0);
  EXPECT_EQ(model.pixel(460, 169), 0);
}

TEST_F(ConsoleTest, BiosWriteXorsGlyphPixelsAndKeepsTheCursor) {
  con.MoveCursor(4, 7);
  con.BiosWriteString(std::string(3, char(219)), 7, 24, 21);  // band: low four bits 5
  EXPECT_TRUE(cellAll(8, 25, 5));
  EXPECT_TRUE(cellAll(8, 27, 5));
  EXPECT_TRUE(cellAll(8, 28, 0));
  con.BiosWriteString("A B", 7, 24, (14 ^ 21) + 128);
  const Glyph& a = glyph('A');
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(model.pixel(24 * 8 + x, 7 * 14 + y), (a[y] & (0x80 >> x)) ? 14 : 5);
  EXPECT_TRUE(cellAll(8, 26, 5));  // the blank keeps the band
  EXPECT_EQ(con.row(), 4);
  EXPECT_EQ(con.column(), 7);
}

TEST_F(ConsoleTest, PutTextWholeCellsAndWrapToANewRowWhenItDoesNotFit) {
  con.SetColours(11, 1);
  con.MoveCursor(22, 38);
  const std::string dir = "C:\\" + std::string(41, 'D');  // 44 characters: one too many
  con.PutLine(dir);
  EXPECT_TRUE(cellAll(22, 38, 0));
  EXPECT_TRUE(cellShows(23, 1, 'C', 11));
  EXPECT_TRUE(cellShows(23, 44, 'D', 11));
  EXPECT_EQ(con.row(), 24);
  con.MoveCursor(5, 38);
  con.PutLine(std::string(43, 'E'));  // fits exactly up to column 80: one line end only
  EXPECT_TRUE(cellShows(5, 80, 'E', 11));
  EXPECT_EQ(con.row(), 6);
  EXPECT_EQ(con.column(), 1);
}

TEST_F(ConsoleTest, PutLineScrollsAtTheWindowsFootOnly) {
  con.SetScreenMode(ScreenMode::Text);
  con.SetColours(11, 1);
  con.MoveCursor(22, 30);
  con.PutLine("STAYS");
  con.SetTextWindow(5, 20);
  EXPECT_EQ(con.row(), 5);
  for (int i = 1; i <= 17; ++i) con.PutLine("line " + std::to_string(i));
  // 17 lines in 16 rows: each line end on the foot scrolls, so rows 5-19
  // hold lines 3-17 and the cursor waits on an empty row 20.
  EXPECT_EQ(model.cell(4, 5).ch, '3');
  EXPECT_EQ(model.cell(18, 6).ch, '7');
  EXPECT_EQ(model.cell(19, 0).ch, ' ');
  EXPECT_EQ(con.row(), 20);
  EXPECT_EQ(model.cell(21, 29).ch, 'S');  // outside the window nothing moved
  EXPECT_EQ(model.cell(4, 0).attr, 0x1B);
  // A 200-character line takes three rows.
  con.PutLine(std::string(200, 'x'));
  EXPECT_EQ(model.cell(16, 0).ch, 'x');
  EXPECT_EQ(model.cell(18, 39).ch, 'x');
  EXPECT_EQ(model.cell(18, 40).ch, ' ');
  EXPECT_EQ(model.cell(19, 0).ch, ' ');
}

TEST_F(ConsoleTest, GraphicsScrollMovesPixelsUpOneTextRow) {
  con.MoveCursor(25, 1);
  con.PutText("Z");
  con.MoveCursor(1, 1);
  con.PutText("A");
  con.MoveCursor(25, 10);
  con.PutLine("");
  EXPECT_TRUE(cellShows(24, 1, 'Z', 15));
  EXPECT_TRUE(cellAll(25, 1, 0));
  EXPECT_TRUE(cellAll(1, 1, 0));  // row 1's A scrolled off the top
}

TEST_F(ConsoleTest, BellInTextBeepsAndNumbersHaveASignPlace) {
  con.MoveCursor(11, 25);
  con.PutText("Error number:");
  con.PutNumber(53);
  EXPECT_TRUE(cellShows(11, 38, ' ', 15));
  EXPECT_TRUE(cellShows(11, 39, '5', 15));
  EXPECT_TRUE(cellShows(11, 40, '3', 15));
  EXPECT_EQ(con.row(), 12);
  con.PutLine("\a");
  EXPECT_EQ(presenter.beeps.size(), 1u);
  EXPECT_EQ(con.row(), 13);
}

TEST_F(ConsoleTest, ToneReturnsAtOnceAndTheNextSoundWaitsForIt) {
  con.Tone(50, 56);
  EXPECT_DOUBLE_EQ(presenter.clock, 0);
  con.Pause(2);
  EXPECT_DOUBLE_EQ(presenter.clock, 2);
  con.Beep();
  ASSERT_EQ(presenter.beeps.size(), 1u);
  EXPECT_NEAR(presenter.beeps[0], 56 / 18.2, 1e-9);
  con.Beep();
  EXPECT_NEAR(presenter.beeps[1], 56 / 18.2 + Console::kBeepSeconds, 1e-9);
}

TEST_F(ConsoleTest, PauseEndsOnAKeyThatStaysUnread) {
  presenter.type(0.5, "q");
  con.Pause(2);
  EXPECT_DOUBLE_EQ(presenter.clock, 0.5);
  EXPECT_EQ(con.WaitKey(), "q");
}

TEST_F(ConsoleTest, PollAndWaitReportKeysWithoutCharacters) {
  presenter.press(0, Key{0, scan::Up});
  presenter.press(0, Key{0, scan::Up});
  EXPECT_EQ(con.PollKey(), std::string("\0H", 2));
  EXPECT_EQ(con.WaitKey(), std::string(1, '\0'));
  EXPECT_EQ(con.PollKey(), "");
}

TEST_F(ConsoleTest, ReadFieldTrimsQuotesAndRedoesFromStart) {
  struct Case {
    const char* typed;
    const char* value;
    bool redo;
  };
  const Case cases[] = {
      {"  pics\\gifs  ", "pics\\gifs", false},
      {"", "", false},
      {"\"a, b \"", "a, b ", false},
      {"cat,dog", "", true},
      {"\"abc\" x", "", true},
      {"\"open", "open", false},
  };
  for (const Case& c : cases) {
    presenter.type(0, c.typed);
    presenter.press(0, keyEnter);
    if (c.redo) {
      presenter.type(0, "ok");
      presenter.press(0, keyEnter);
    }
    con.MoveCursor(6, 22);
    const std::string v = con.ReadField();
    EXPECT_EQ(v, c.redo ? "ok" : c.value) << c.typed;
    EXPECT_TRUE(cellShows(6, 22, '?', 15));
    if (c.redo) {
      EXPECT_TRUE(cellShows(7, 1, 'R', 15)) << c.typed;
    }
    con.ClearScreen();
  }
}

TEST_F(ConsoleTest, LineEditKeys) {
  presenter.type(0, "cta");
  presenter.press(0, Key{0, scan::Left});
  presenter.press(0, Key{0, scan::Left});
  presenter.type(0, "a");
  presenter.press(0, Key{0, scan::End});
  presenter.press(0, Key{8, scan::Backspace});
  presenter.type(0, "t");
  presenter.press(0, keyEnter);
  con.MoveCursor(12, 12);
  EXPECT_EQ(con.ReadWholeLine(), "catt");
  EXPECT_EQ(con.row(), 13);
  // Esc clears what was typed; blanks are kept by the whole-line read.
  presenter.type(0, "junk");
  presenter.press(0, keyEsc);
  presenter.type(0, "  x ");
  presenter.press(0, keyEnter);
  EXPECT_EQ(con.ReadWholeLine(), "  x ");
  EXPECT_TRUE(cellAll(13, 5, 0));  // "junk" erased
}

TEST_F(ConsoleTest, KeyTrapTakesF10FiresOnceAndRemembersWhileResting) {
  KeyTrap& trap = con.keyTrap();
  presenter.press(0, keyF10);
  presenter.type(0, "q");
  EXPECT_EQ(con.WaitKey(), std::string(1, '\0'));  // not armed: F10 is a plain key
  EXPECT_EQ(con.WaitKey(), "q");
  trap.arm();
  presenter.press(0, keyF10);
  presenter.type(0, "q");
  EXPECT_EQ(con.WaitKey(), "q");  // F10 taken; the next key is read
  EXPECT_TRUE(trap.firing());
  trap.fired();
  presenter.press(0, keyF10);  // resting: taken and remembered
  presenter.type(0, "z");
  EXPECT_EQ(con.WaitKey(), "z");
  EXPECT_FALSE(trap.firing());
  trap.arm();
  EXPECT_TRUE(trap.firing());
  trap.fired();
  trap.arm();
  EXPECT_FALSE(trap.firing());
}

TEST_F(ConsoleTest, F10EndsAPauseAndTakesALineEditAway) {
  con.keyTrap().arm();
  presenter.press(0.25, keyF10);
  con.Pause(1);
  EXPECT_DOUBLE_EQ(presenter.clock, 0.25);
  EXPECT_TRUE(con.keyTrap().firing());
  con.keyTrap().fired();
  con.keyTrap().arm();
  presenter.type(1, "abc");
  presenter.press(1, keyF10);
  EXPECT_EQ(con.editLine(255), std::nullopt);
}

}  // namespace
}  // namespace pix
