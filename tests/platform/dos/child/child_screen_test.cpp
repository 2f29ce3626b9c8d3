// The terminal a child program runs in, fed bytes directly: where its output
// lands in the console's cells and pixels, in which colours, and what its
// keys send.
#include "platform/dos/child/child_screen.h"

#include <gtest/gtest.h>

#include "platform/console/console.h"
#include "support/fake_presenter.h"

namespace pix {
namespace {

// The console refers to the model and the presenter, so it is declared after them: it is built
// last and destroyed first.
struct Screen {
  EgaModel model;
  test::FakePresenter presenter;
  Console console{model, presenter};

  // Rows count from 1 as in the console, while the model's cells count from 0. A blank row gives
  // an empty string, because find_last_not_of returns npos and npos + 1 is 0.
  std::string row(int r) const {
    std::string s;
    for (int c = 0; c < EgaModel::Cols; ++c) s += char(model.cell(r - 1, c).ch);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  std::uint8_t attr(int r, int c) const { return model.cell(r - 1, c - 1).attr; }
};

// Rows 1 and 2 hold earlier output; the program starts on row 3.
void earlierOutput(Console& console) {
  // Each PutLine ends its line, which leaves the cursor at the start of row 3.
  console.PutLine("first line");
  console.PutLine("second line");
}

TEST(ChildScreen, SequencesLandInTheCellsAVtTerminalWouldShow) {
  struct Case {
    const char* what;
    std::string output;
    std::vector<std::pair<int, std::string>> rows;  // row -> text
  };
  // Only the rows a case lists are compared. In the erasing case, "abcdef" leaves the cursor in
  // column 7, three steps back make it 4, and clearing from there leaves "abc". In the region case
  // the line feed on row 4 scrolls rows 2 to 4 alone, so "last" moves to row 3 and row 1 stays.
  // Characters code page 437 lacks become "?", and a wide one also keeps its second cell, as a
  // blank.
  const Case cases[] = {
      {"plain text from the cursor on",
       "plain\r\nnext",
       {{1, "first line"}, {2, "second line"}, {3, "plain"}, {4, "next"}}},
      {"absolute move", "\x1b[5;10HX", {{3, ""}, {5, "         X"}}},
      {"back and erase to the end of line", "abcdef\x1b[3D\x1b[K", {{3, "abc"}}},
      {"delete characters", "abcdef\r\x1b[2C\x1b[2P", {{3, "abef"}}},
      {"insert characters", "abcdef\r\x1b[2C\x1b[2@", {{3, "ab  cdef"}}},
      {"erase the screen", "\x1b[2J", {{1, ""}, {2, ""}}},
      {"erase above", "\x1b[1J", {{1, ""}, {2, ""}}},
      {"insert a line", "\x1b[2;1H\x1b[L", {{1, "first line"}, {2, ""}, {3, "second line"}}},
      {"delete a line", "\x1b[1;1H\x1b[M", {{1, "second line"}, {2, ""}}},
      {"scrolling region", "\x1b[2;4r\x1b[4;1Hlast\n", {{1, "first line"}, {3, "last"}, {4, ""}}},
      {"reverse index at the top", "\x1b[1;1H\x1bM", {{1, ""}, {2, "first line"}, {3, "second line"}}},
      {"line wrap", std::string(85, 'w'), {{3, std::string(80, 'w')}, {4, "wwwww"}}},
      {"tab stops", "a\tb", {{3, "a       b"}}},
      {"code page 437 from UTF-8",
       "caf\xc3\xa9 \xe2\x94\x80\xe2\x95\x90 \xe2\x82\xac",
       {{3, "caf\x82 \xc4\xcd ?"}}},
      {"a wide character takes two cells", "\xe4\xb8\xad|", {{3, "? |"}}},
      {"line-drawing set", "\x1b(0lqk\x1b(B", {{3, "\xda\xc4\xbf"}}},
  };
  for (const Case& c : cases) {
    Screen s;
    earlierOutput(s.console);
    ChildScreen child(s.console);
    child.feed(c.output);
    child.finish();
    for (const auto& [r, text] : c.rows) EXPECT_EQ(s.row(r), text) << c.what << ", row " << r;
  }
}

TEST(ChildScreen, ScrollingAtTheBottomMovesOnlyTheWindow) {
  Screen s;
  s.console.PutLine("above the window");
  s.console.SetTextWindow(5, 10);
  ChildScreen child(s.console);
  // The child's screen is the text window, rows 5 to 10, and not the whole display.
  EXPECT_EQ(child.rows(), 6);
  for (int i = 1; i <= 9; ++i) child.feed("line " + std::to_string(i) + "\r\n");
  child.finish();
  EXPECT_EQ(s.row(1), "above the window");
  EXPECT_EQ(s.row(4), "");
  EXPECT_EQ(s.row(5), "line 5");
  EXPECT_EQ(s.row(9), "line 9");
  EXPECT_EQ(s.row(10), "");
  EXPECT_EQ(s.console.row(), 10);
  EXPECT_EQ(s.console.column(), 1);
}

TEST(ChildScreen, ColoursMapToTheSixteenAttributes) {
  struct Case {
    const char* sgr;
    std::uint8_t attr;
  };
  // An attribute holds the foreground in its low four bits, the background in the next three and
  // blink in the top one. ANSI and the PC swap the red and blue bits, so 34;43 gives foreground 1
  // and background 6, 0x61. A bright background has no bit of its own: 105 falls back to plain
  // magenta, 5, giving 0x57.
  const Case cases[] = {
      {"", 0x07},
      {"\x1b[31m", 0x04},     // ANSI red is the PC's 4
      {"\x1b[34;43m", 0x61},  // blue on yellow (brown)
      {"\x1b[1;31m", 0x0C},   // bold as bright
      {"\x1b[91m", 0x0C},
      {"\x1b[38;5;21m", 0x01},  // 256 colours: the nearest
      {"\x1b[38;5;231m", 0x0F},
      {"\x1b[48;5;196m", 0x47},
      {"\x1b[38;2;255;255;85m", 0x0E},  // 24-bit: the nearest
      {"\x1b[38;2;0;170;170m", 0x03},
      {"\x1b[7m", 0x70},    // reverse
      {"\x1b[105m", 0x57},  // no bright backgrounds on the text screen
      {"\x1b[5m", 0x87},    // blink
      {"\x1b[4;3m", 0x07},  // underline and italic: not on an EGA
      {"\x1b[31;1m\x1b[0m", 0x07},
  };
  for (const Case& c : cases) {
    Screen s;
    ChildScreen child(s.console);
    child.feed(std::string(c.sgr) + "x");
    // The message leaves out the leading escape character so that a failure prints as readable
    // text; the empty case has nothing to skip.
    EXPECT_EQ(int(s.attr(1, 1)), int(c.attr)) << c.sgr + (c.sgr[0] ? 1 : 0);
  }
}

TEST(ChildScreen, DefaultColoursAreTheConsoles) {
  Screen s;
  // Yellow on blue is 1 * 16 + 14 = 0x1E. Codes 39 and 49 each bring back one half of it and 0
  // brings back both, where a terminal with fixed defaults would return to 0x07.
  s.console.SetColours(14, 1);
  ChildScreen child(s.console);
  child.feed("a\x1b[31mb\x1b[39mc\x1b[42md\x1b[49me\x1b[0m\x1b[Kf");
  EXPECT_EQ(int(s.attr(1, 1)), 0x1E);
  EXPECT_EQ(int(s.attr(1, 2)), 0x14);
  EXPECT_EQ(int(s.attr(1, 3)), 0x1E);
  EXPECT_EQ(int(s.attr(1, 4)), 0x2E);
  EXPECT_EQ(int(s.attr(1, 5)), 0x1E);
  EXPECT_EQ(int(s.attr(1, 40)), 0x1E);  // erased in the default background
}

TEST(ChildScreen, AlternateScreenGivesBackWhatWasThere) {
  // A program may leave the alternate screen itself or end while still in it; in the second case
  // finish() has to restore the earlier contents.
  for (bool leavesItself : {true, false}) {
    Screen s;
    earlierOutput(s.console);
    ChildScreen child(s.console);
    child.feed("$ ");
    child.feed("\x1b[?1049h\x1b[H\x1b[2JFULL SCREEN\x1b[25;1Hstatus");
    EXPECT_EQ(s.row(1), "FULL SCREEN");
    EXPECT_EQ(s.row(3), "");
    if (leavesItself) child.feed("\x1b[?1049l");
    child.finish();
    EXPECT_EQ(s.row(1), "first line") << leavesItself;
    EXPECT_EQ(s.row(3), "$") << leavesItself;
    EXPECT_EQ(s.row(25), "") << leavesItself;
    if (leavesItself) {
      // The saved cursor comes back too: "$ " took two columns, so it stands in the third.
      EXPECT_EQ(s.console.column(), 3);
    }
  }
}

TEST(ChildScreen, ThePendingWrapOfAFullLineGoesBothWays) {
  // A full line leaves the cursor past the last column: the program's first
  // character goes to the next line, and so does the Shell's after it.
  Screen s;
  s.console.PutText(std::string(80, 'a'));
  {
    // The inner scope ends the child's screen before the console is written to directly again.
    ChildScreen child(s.console);
    child.feed(std::string(79, 'b'));
    child.feed("c");
    child.finish();
  }
  EXPECT_EQ(s.row(1), std::string(80, 'a'));
  EXPECT_EQ(s.row(2), std::string(79, 'b') + "c");
  EXPECT_EQ(s.console.row(), 2);
  // Column 81 stands for a full line whose wrap is still to come; the next character, and not the
  // end of the program, moves to row 3.
  EXPECT_EQ(s.console.column(), 81);
  s.console.teletype('d');
  EXPECT_EQ(s.row(3), "d");
}

TEST(ChildScreen, TheGraphicsScreenGetsTheGlyphsTheTeletypeDrew) {
  // The same output through the console's own teletype is the oracle.
  Screen child, oracle;
  for (Screen* s : {&child, &oracle}) {
    s->console.SetScreenMode(ScreenMode::Graphics);
    s->console.SetColours(14, 1);
    s->console.MoveCursor(10, 8);
    s->console.PutLine("THE TIME IT TAKES");
    // Starting on row 24 makes the last two line feeds scroll, so the glyphs drawn earlier have to
    // move as pixels too.
    s->console.MoveCursor(24, 1);
  }
  {
    ChildScreen screen(child.console);
    screen.feed("Compressing 50%\rCompressing 100%\r\n");
    screen.feed("\x1b[31mdone\x1b[0m\r\nline\r\nlast");
    screen.finish();
  }
  auto put = [&](const std::string& text) {
    for (char c : text) oracle.console.teletype(std::uint8_t(c));
  };
  // The 50% line is left out here because the 100% line, one character longer, covers it entirely.
  // A trace of the old text left in the child's pixels would show up as a difference.
  put("Compressing 100%\r\n");
  oracle.console.SetColours(4, std::nullopt);
  put("done");
  oracle.console.SetColours(14, std::nullopt);
  put("\r\nline\r\nlast");
  // ASSERT stops at the first differing pixel; EXPECT could report every pixel of the screen.
  for (int y = 0; y < EgaModel::Height; ++y)
    for (int x = 0; x < EgaModel::Width; ++x)
      ASSERT_EQ(int(child.model.pixel(x, y)), int(oracle.model.pixel(x, y))) << x << "," << y;
  EXPECT_EQ(child.console.row(), 25);
  EXPECT_EQ(child.console.column(), 5);
}

TEST(ChildScreen, KeysSendTheTerminalsSequences) {
  struct Case {
    Key key;
    std::string bytes;
  };
  // A key with a character sends it, in UTF-8 where code page 437 goes beyond ASCII. With a
  // character of 0 or 0xE0 the scan code decides: Ctrl adds "1;5" to the sequence, Alt puts an
  // escape before the character, and an unknown code sends nothing. The Alt-1 string is split
  // because the digit would otherwise join the hexadecimal escape.
  const Case cases[] = {
      {Key{'a', 0x1E}, "a"},
      {Key{'Z', 0x2C}, "Z"},
      {keyEnter, "\r"},
      {Key{8, scan::Backspace}, "\x7f"},
      {Key{8, 0x23}, "\x08"},  // Ctrl-H is not the Backspace key
      {keyEsc, "\x1b"},
      {Key{9, scan::Tab}, "\t"},
      {Key{0, scan::Tab}, "\x1b[Z"},  // Shift-Tab
      {Key{3, 0x2E}, "\x03"},         // Ctrl-C
      {Key{0x82, 0}, "\xc3\xa9"},
      {Key{0, scan::Up}, "\x1b[A"},
      {Key{0xE0, scan::Left}, "\x1b[D"},
      {Key{0, scan::Home}, "\x1b[H"},
      {Key{0, scan::End}, "\x1b[F"},
      {Key{0, scan::Ins}, "\x1b[2~"},
      {Key{0, scan::Del}, "\x1b[3~"},
      {Key{0, scan::PgUp}, "\x1b[5~"},
      {Key{0, scan::PgDn}, "\x1b[6~"},
      {Key{0, scan::function(1)}, "\x1bOP"},
      {Key{0, scan::function(5)}, "\x1b[15~"},
      {Key{0, scan::function(12)}, "\x1b[24~"},
      {Key{0, 0x77}, "\x1b[1;5H"},  // Ctrl-Home
      {Key{0, 0x73}, "\x1b[1;5D"},  // Ctrl-Left
      {Key{0, 0x5E}, "\x1b[1;5P"},  // Ctrl-F1
      {Key{0, 0x2D}, "\x1bx"},      // Alt-X
      {Key{0, 0x78},
       "\x1b"
       "1"},  // Alt-1
      {Key{0, 0xFF}, ""},
  };
  Screen s;
  ChildScreen child(s.console);
  for (const Case& c : cases) {
    child.key(c.key);
    // takeInput also empties what it returns, so each case sees the bytes of its own key alone.
    EXPECT_EQ(child.takeInput(), c.bytes) << int(c.key.ch) << "/" << int(c.key.scan);
  }
  // A full-screen program that asks for application cursor keys gets them.
  child.feed("\x1b[?1h");
  child.key(Key{0, scan::Up});
  EXPECT_EQ(child.takeInput(), "\x1bOA");
}

TEST(ChildScreen, AnswersQueriesAndRingsTheBell) {
  Screen s;
  earlierOutput(s.console);
  ChildScreen child(s.console);
  child.feed("ab\x1b[6n");
  // The answer goes out by the same way as keys. It gives row, then column, from 1: "ab" on row 3
  // leaves the cursor in column 3.
  EXPECT_EQ(child.takeInput(), "\x1b[3;3R");
  child.feed("\a");
  EXPECT_EQ(s.presenter.beeps.size(), 1u);
}

}  // namespace
}  // namespace pix
