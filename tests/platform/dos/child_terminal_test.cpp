#include "platform/dos/child_terminal.h"

#include <gtest/gtest.h>

namespace pix {
namespace {

std::string filtered(std::string_view in, bool loneLf = false) {
  TeletypeFilter f;
  f.setLoneLfIsNewline(loneLf);
  std::string out;
  f.feed(in, out);
  return out;
}

TEST(ChildTerminalFilter, KeepsWhatATeletypeShows) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"plain text\r\n", "plain text\r\n"},
      {"a\bb\tc\a", "a\bb\tc\a"},
      {"\x1b[1;31mred\x1b[0m", "red"},
      {"\x1b[2J\x1b[H\x1b[?25lx", "x"},
      {"\x1b]0;window title\x07" "after", "after"},
      {"\x1b]2;title\x1b\\after", "after"},
      {"\x1bP1$r0m\x1b\\ok", "ok"},
      {"\x1b(Bx\x1b" "7y\x1b" "8", "xy"},
      {"\x1b[12\r;4Hz", "\rz"},         // a control inside a sequence still acts
      {"\x1b[31\x18m", "m"},             // CAN abandons the sequence
      {"\x01\x02\x0c\x7fok", "ok"},     // other controls show nothing
      {"caf\xc3\xa9", "caf\x82"},        // e acute in code page 437
      {"\xe2\x94\x80\xe2\x95\x90", "\xc4\xcd"},  // box drawing
      {"\xe2\x82\xac", "?"},             // the euro sign has no code page 437 form
      {"\xf0\x9f\x98\x80!", "?!"},       // neither has an emoji
      {"\xff\xc3(", "?" "?("},              // malformed UTF-8
      {"\xc0\xaf", "??"},                // an overlong form
      {"\xe2\x80\xa2", "?"},             // the bullet sits at code 7, which would ring
      {"\xe2\x99\xaa", "?"},             // the note sits at code 13, which would return
  };
  for (const Case& c : cases) EXPECT_EQ(filtered(c.in), c.out) << c.in;
}

TEST(ChildTerminalFilter, SequencesSplitAcrossReadsAreStillSwallowed) {
  const std::string in = "A\x1b[1;3\xc3\xa9mB\x1b]0;t\x07\xc3\xa9\x1b[0mC";
  const std::string whole = filtered(in);
  for (std::size_t cut = 0; cut <= in.size(); ++cut) {
    TeletypeFilter f;
    std::string out;
    f.feed(std::string_view(in).substr(0, cut), out);
    f.feed(std::string_view(in).substr(cut), out);
    EXPECT_EQ(out, whole) << "cut at " << cut;
  }
  EXPECT_EQ(whole, "AB\x82" "C");
}

TEST(ChildTerminalFilter, LoneLineFeedsOfHostTextFiles) {
  EXPECT_EQ(filtered("a\nb\r\nc\n\n", true), "a\r\nb\r\nc\r\n\r\n");
  EXPECT_EQ(filtered("a\nb", false), "a\nb");
}

TEST(ChildTerminalKeys, BytesATerminalSends) {
  struct Case {
    Key key;
    std::string bytes;
  };
  const Case cases[] = {
      {Key{'a', 0x1E}, "a"},
      {Key{'Z', 0x2C}, "Z"},
      {keyEnter, "\r"},
      {Key{8, scan::Backspace}, "\x7f"},
      {Key{8, 0x23}, "\x08"},  // Ctrl-H is not the Backspace key
      {keyEsc, "\x1b"},
      {Key{9, scan::Tab}, "\t"},
      {Key{3, 0x2E}, "\x03"},
      {Key{0x82, 0}, "\xc3\xa9"},
      {Key{0, scan::Up}, "\x1b[A"},
      {Key{0, scan::Down}, "\x1b[B"},
      {Key{0, scan::Right}, "\x1b[C"},
      {Key{0, scan::Left}, "\x1b[D"},
      {Key{0xE0, scan::Left}, "\x1b[D"},
      {Key{0, scan::Home}, "\x1b[H"},
      {Key{0, scan::End}, "\x1b[F"},
      {Key{0, scan::Ins}, "\x1b[2~"},
      {Key{0, scan::Del}, "\x1b[3~"},
      {Key{0, scan::PgUp}, "\x1b[5~"},
      {Key{0, scan::PgDn}, "\x1b[6~"},
      {Key{0, scan::function(1)}, "\x1bOP"},
      {Key{0, scan::function(4)}, "\x1bOS"},
      {Key{0, scan::function(5)}, "\x1b[15~"},
      {Key{0, scan::function(10)}, "\x1b[21~"},
      {Key{0, scan::function(12)}, "\x1b[24~"},
      {Key{0, 0x77}, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(keyBytes(c.key), c.bytes) << int(c.key.ch) << "/" << int(c.key.scan);
}

}  // namespace
}  // namespace pix
