// Terminal key bytes decoded, in tables of cases for each kind of terminal.
#include <gtest/gtest.h>

#include "platform/presenters/term_keys.h"
#include "platform/presenters/terminal_tty.h"

namespace pix {
namespace {

// Keys that type no character, such as arrows, function keys and Alt with a letter, have character
// 0 and are told apart by scan code alone.
constexpr Key noChar(std::uint8_t s) { return Key{0, s}; }

// One call of decodeKey: the bytes waiting, and what must come back. With final set no more bytes
// are to be expected, so an unfinished sequence has to be settled; the rows with it expect Got or
// Skip and not NeedMore.
struct Case {
  std::string bytes;
  bool final;
  Decoded::Status status;
  Key key;
  // How many bytes to take off the front. It is 0 for NeedMore, so that the same bytes can be
  // tried again once more have arrived, and above 0 otherwise, so that a caller always gets
  // further.
  std::size_t consumed;
};

// Runs every row against the same key map, which lets one table serve the built-in sequences and
// another those of a terminal's description.
void expectCases(const KeyMap& map, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // PrintToString escapes control bytes, so a failing row can be read and does not send its
    // escape sequence to the tester's own terminal.
    SCOPED_TRACE(testing::PrintToString(c.bytes) + (c.final ? " final" : ""));
    const Decoded d = decodeKey(c.bytes, map, c.final);
    EXPECT_EQ(d.status, c.status);
    EXPECT_EQ(d.consumed, c.consumed);
    // The key has a meaning only for Got; the {} in the other rows is a filler and is not
    // compared.
    if (c.status == Decoded::Got) {
      // As ints, so that a failure prints numbers and not raw characters.
      EXPECT_EQ(int(d.key.ch), int(c.key.ch));
      EXPECT_EQ(int(d.key.scan), int(c.key.scan));
    }
  }
}

constexpr auto G = Decoded::Got, S = Decoded::Skip, N = Decoded::NeedMore;

// Both CR and LF are Enter, and both 0x7F and 0x08 are Backspace, as terminals differ in what they
// send. Ctrl with a letter keeps that letter's scan code: Ctrl+Q is character 17 with 0x10, the
// code Alt+q has too.
TEST(TerminalKeys, PlainBytesAndControlKeys) {
  expectCases(KeyMap{}, {
                            {"a", false, G, {'a', 0x1E}, 1},
                            {"A", false, G, {'A', 0x1E}, 1},
                            {"1", false, G, {'1', 0x02}, 1},
                            {"!", false, G, {'!', 0x02}, 1},
                            {"0", false, G, {'0', 0x0B}, 1},
                            {"/", false, G, {'/', 0x35}, 1},
                            {"\\", false, G, {'\\', 0x2B}, 1},
                            {"\x1c", false, G, keyCtrlBreak, 1},  // Ctrl-\: the terminal's
                                                                  // Ctrl-Break
                            {"~", false, G, {'~', 0x29}, 1},
                            {" ", false, G, {' ', 0x39}, 1},
                            {"\r", false, G, keyEnter, 1},
                            {"\n", false, G, keyEnter, 1},
                            {"\x7f", false, G, {8, 0x0E}, 1},
                            {"\x08", false, G, {8, 0x0E}, 1},
                            {"\t", false, G, {9, 0x0F}, 1},
                            {"\x03", false, G, {3, 0x2E}, 1},   // Ctrl+C
                            {"\x11", false, G, {17, 0x10}, 1},  // Ctrl+Q
                            {"\x1a", false, G, {26, 0x2C}, 1},  // Ctrl+Z
                            {"ab", false, G, {'a', 0x1E}, 1},   // one key at a time
                        });
}

// An empty map leaves only the built-in sequences. ESC alone is ambiguous: it may be the Esc key
// or the start of a sequence, so it is NeedMore until final says nothing follows. Then just the
// ESC is consumed: "\x1b[" gives Esc with 1 byte taken, and the '[' is left to decode as a key of
// its own. Modifiers are dropped, so "\x1b[1;5A" is a plain Up. A well-formed but unknown sequence
// such as "\x1b[99~" is skipped whole, or its tail would arrive as typed characters.
TEST(TerminalKeys, EscapeSequencesWithoutADescription) {
  expectCases(KeyMap{}, {
                            {"\x1b", false, N, {}, 0},
                            {"\x1b", true, G, keyEsc, 1},
                            {"\x1b[", false, N, {}, 0},
                            {"\x1b[", true, G, keyEsc, 1},  // ESC then '[' typed
                            {"\x1b[1;5", false, N, {}, 0},
                            {"\x1bO", false, N, {}, 0},
                            {"\x1b[A", false, G, noChar(scan::Up), 3},
                            {"\x1bOB", false, G, noChar(scan::Down), 3},
                            {"\x1b[C", false, G, noChar(scan::Right), 3},
                            {"\x1bOD", false, G, noChar(scan::Left), 3},
                            {"\x1b[1;5A", false, G, noChar(scan::Up), 6},  // with Ctrl held
                            {"\x1b[H", false, G, noChar(scan::Home), 3},
                            {"\x1bOF", false, G, noChar(scan::End), 3},
                            {"\x1b[1~", false, G, noChar(scan::Home), 4},
                            {"\x1b[4~", false, G, noChar(scan::End), 4},
                            {"\x1b[7~", false, G, noChar(scan::Home), 4},
                            {"\x1b[2~", false, G, noChar(scan::Ins), 4},
                            {"\x1b[3~", false, G, noChar(scan::Del), 4},
                            {"\x1b[5~", false, G, noChar(scan::PgUp), 4},
                            {"\x1b[6~", false, G, noChar(scan::PgDn), 4},
                            {"\x1bOP", false, G, noChar(0x3B), 3},
                            {"\x1bOS", false, G, noChar(0x3E), 3},
                            {"\x1b[11~", false, G, noChar(0x3B), 5},
                            {"\x1b[15~", false, G, noChar(0x3F), 5},
                            {"\x1b[17~", false, G, noChar(0x40), 5},
                            {"\x1b[21~", false, G, noChar(0x44), 5},
                            {"\x1b[23~", false, G, noChar(0x85), 5},
                            {"\x1b[24~", false, G, noChar(0x86), 5},
                            {"\x1b[3;2~", false, G, noChar(scan::Del), 6},
                            {"\x1b[[A", false, G, noChar(0x3B), 4},  // Linux console F1
                            {"\x1b[[E", false, G, noChar(0x3F), 4},
                            {"\x1b[[", false, N, {}, 0},
                            {"\x1bOM", false, G, keyEnter, 3},  // keypad in application mode
                            {"\x1bOq", false, G, {'1', 0x02}, 3},
                            {"\x1b[99~", false, S, {}, 5},
                            {"\x1b[?1;2c", false, S, {}, 7},  // a device report
                            {"\x1bOz", false, S, {}, 3},
                            {"\x1bx", false, G, noChar(0x2D), 2},  // Alt+x
                            {"\x1bQ", false, G, noChar(0x10), 2},  // Alt+Shift+q
                            {"\x1b"
                             "1",
                             false, G, noChar(0x78), 2},
                            {"\x1b"
                             "0",
                             false, G, noChar(0x81), 2},
                            {"\x1b-", false, G, keyEsc, 1},  // Alt with another key: Esc, then the key
                            {"\x1b\x1b[A", false, G, keyEsc, 1},
                            {"\x1b[A\x1b[B", false, G, noChar(scan::Up), 3},
                        });
}

// Characters found in code page 437 come back as their code there with scan code 0: é is 130. One
// it lacks is skipped in full, three bytes for €. Broken input loses just the bad byte, so in
// "\xc3x" the x is still there for the next call. A character cut short waits for its rest unless
// final is set.
TEST(TerminalKeys, Utf8CharactersBecomeCodePage437) {
  expectCases(KeyMap{}, {
                            {"\xc3\xa9", false, G, {130, 0}, 2},      // é
                            {"\xc3\x84", false, G, {142, 0}, 2},      // Ä
                            {"\xe2\x96\x88", false, G, {219, 0}, 3},  // █
                            {"\xc3", false, N, {}, 0},
                            {"\xe2\x96", false, N, {}, 0},
                            {"\xc3", true, S, {}, 1},
                            {"\xe2\x82\xac", false, S, {}, 3},  // € has no code
                            {"\xe2\x98\xba", false, S, {}, 3},  // ☺ would pose as Ctrl+A
                            {"\x80", false, S, {}, 1},
                            {"\xc3x", false, S, {}, 1},
                            {"\xff", false, S, {}, 1},
                        });
}

// The first two sequences also have built-in meanings, '1' on the keypad and F1 on the Linux
// console, and the map must override them. Sequences it does not hold, such as "\x1bOA", still
// fall back to the built-in ones.
TEST(TerminalKeys, TheDescriptionWinsAndSingleBytesKeepTheirMeaning) {
  KeyMap map;
  map.add("\x1bOq", noChar(scan::function(5)));
  map.add("\x1b[[A", noChar(scan::Home));
  map.add("\x1b[1;2Q", noChar(scan::function(12)));
  map.add("\x7f", noChar(scan::Del));
  map.add("", noChar(scan::Ins));
  // Five were added, but the single byte and the empty string are not kept. A binding for 0x7F
  // would otherwise turn Backspace into Del.
  EXPECT_EQ(map.bindings().size(), 3u);
  // "\x1b[1;2" is the beginning of a described sequence, so it waits for more; with final set it
  // falls back to Esc and one byte, as without a description.
  expectCases(map, {
                       {"\x1bOq", false, G, noChar(0x3F), 3},
                       {"\x1b[[A", false, G, noChar(scan::Home), 4},
                       {"\x1b[1;2Q", false, G, noChar(0x86), 6},
                       {"\x1b[1;2", false, N, {}, 0},
                       {"\x1b[1;2", true, G, keyEsc, 1},
                       {"\x7f", false, G, {8, 0x0E}, 1},
                       {"\x1bOA", false, G, noChar(scan::Up), 3},  // not described: still known
                   });
}

// Reads the terminfo entries installed on the machine running the test, so those named here have
// to be there. Each ASSERT_TRUE stops the test if one cannot be loaded, since the checks after it
// would be looking at the capabilities of the terminal before.
TEST(TerminalKeys, DescriptionOfARealTerminal) {
  TermCaps caps;
  std::string why;
  ASSERT_TRUE(loadTermCaps("xterm-256color", nullptr, -1, caps, &why)) << why;
  expectCases(caps.keys, {
                             {"\x1bOA", false, G, noChar(scan::Up), 3},
                             {"\x1bOP", false, G, noChar(0x3B), 3},
                             {"\x1b[15~", false, G, noChar(0x3F), 5},
                             {"\x1b[24~", false, G, noChar(0x86), 5},
                             {"\x1b[3~", false, G, noChar(scan::Del), 4},
                             {"\x1b[6~", false, G, noChar(scan::PgDn), 4},
                         });
  EXPECT_NE(caps.enter.find("\x1b[?1049h"), std::string::npos);  // alternate screen
  EXPECT_NE(caps.enter.find("\x1b[?1h"), std::string::npos);     // keypad transmit
  EXPECT_NE(caps.leave.find("\x1b[?1049l"), std::string::npos);
  // With no COLORTERM value given, the depth comes from the description's 256 colours.
  EXPECT_EQ(caps.depth, ColourDepth::Palette256);

  // The same description again: only the COLORTERM value differs, and it raises the depth.
  ASSERT_TRUE(loadTermCaps("xterm-256color", "truecolor", -1, caps, &why));
  EXPECT_EQ(caps.depth, ColourDepth::TrueColour);
  // What each description says it has: colours, padding, fonts, a window.
  ASSERT_TRUE(loadTermCaps("xterm", nullptr, -1, caps, &why));
  EXPECT_EQ(caps.depth, ColourDepth::Basic8);
  EXPECT_TRUE(caps.canResize);
  ASSERT_TRUE(loadTermCaps("xterm-16color", nullptr, -1, caps, &why));
  EXPECT_EQ(caps.depth, ColourDepth::Basic16);
  ASSERT_TRUE(loadTermCaps("vt100", nullptr, -1, caps, &why));
  EXPECT_EQ(caps.depth, ColourDepth::None);
  EXPECT_EQ(caps.clear.find('$'), std::string::npos) << caps.clear;  // "$<50>" padding is the library's
  EXPECT_EQ(caps.reverse.find('$'), std::string::npos) << caps.reverse;
  // Going home has to come directly before the clear, because "\x1b[J" erases only from the cursor
  // to the end of the screen.
  EXPECT_NE(caps.clear.find("\x1b[H\x1b[J"), std::string::npos);
  ASSERT_TRUE(loadTermCaps("linux", nullptr, -1, caps, &why));
  EXPECT_EQ(caps.depth, ColourDepth::Basic8);
  EXPECT_EQ(caps.charset, CellCharset::LinuxConsole);
  EXPECT_FALSE(caps.canResize);

  // Loading can fail for different reasons, and the message has to tell them apart: a missing
  // description mentions terminfo, a terminal that is described but too limited mentions the
  // cursor.
  EXPECT_FALSE(loadTermCaps("no-such-terminal-xyz", nullptr, -1, caps, &why));
  EXPECT_NE(why.find("terminfo"), std::string::npos) << why;
  EXPECT_FALSE(loadTermCaps("", nullptr, -1, caps, &why));
  EXPECT_FALSE(loadTermCaps("dumb", nullptr, -1, caps, &why));  // cannot place the cursor
  EXPECT_NE(why.find("cursor"), std::string::npos) << why;
}

// A paste is read in two stages. decodeKey recognises the start marker and consumes only its 6
// bytes, leaving "abc"; from then on decodePaste takes the bytes as text until the end marker.
// Keys are not decoded in between, so an escape sequence in the pasted text cannot act as a key.
TEST(TerminalKeys, ABracketedPasteIsTextUpToItsEndMarker) {
  expectCases(KeyMap{}, {
                            {"\x1b[200~abc", false, Decoded::Paste, {}, 6},
                            {"\x1b[200", false, N, {}, 0},
                            {"\x1b[201~", false, S, {}, 6},  // an end without a start: no key
                        });
  struct PasteCase {
    std::string bytes;
    // The two differ only when the end marker was found: consumed then includes its 6 bytes, as in
    // 3 + 6 = 9. Without it both stop at the same place, and the bytes after that have to be
    // offered again together with the next ones.
    std::size_t text, consumed;
    bool ended;
  };
  // What is held back is a tail whose meaning depends on the next bytes: part of a possible end
  // marker, a cut character, or a CR. If the CR were passed on at once, a CR LF split between two
  // reads would become two Enters. Once the end marker follows, no LF can come and the CR counts
  // as text, giving length 3.
  const PasteCase cases[] = {
      {"abc\x1b[201~x", 3, 9, true},
      {"a\x1b[2J\x1b[201~", 5, 11, true},  // an escape inside is text, dropped later
      {"abc", 3, 3, false},
      {"abc\x1b[20", 3, 3, false},  // maybe the end marker: wait for it
      {"abc\x1b", 3, 3, false},
      {"ab\xC3", 2, 2, false},  // a character cut in two
      {"ab\xE2\x82", 2, 2, false},
      {"ab\xC3\xA9", 4, 4, false},
      {"ab\r", 2, 2, false},  // an LF may follow
      {"ab\r\x1b[201~", 3, 9, true},
  };
  for (const PasteCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    const PasteText p = decodePaste(c.bytes);
    EXPECT_EQ(p.textLength, c.text);
    EXPECT_EQ(p.consumed, c.consumed);
    EXPECT_EQ(p.ended, c.ended);
  }
}

}  // namespace
}  // namespace pix
