// The teletype filter: what a child's bytes show as on the screen.
#include "platform/dos/child/child_terminal.h"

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
      {"\x1b]0;window title\x07"
       "after",
       "after"},
      {"\x1b]2;title\x1b\\after", "after"},
      {"\x1bP1$r0m\x1b\\ok", "ok"},
      {"\x1b(Bx\x1b"
       "7y\x1b"
       "8",
       "xy"},
      {"\x1b[12\r;4Hz", "\rz"},                  // a control inside a sequence still acts
      {"\x1b[31\x18m", "m"},                     // CAN abandons the sequence
      {"\x01\x02\x0c\x7fok", "ok"},              // other controls show nothing
      {"caf\xc3\xa9", "caf\x82"},                // e acute in code page 437
      {"\xe2\x94\x80\xe2\x95\x90", "\xc4\xcd"},  // box drawing
      {"\xe2\x82\xac", "?"},                     // the euro sign has no code page 437 form
      {"\xf0\x9f\x98\x80!", "?!"},               // neither has an emoji
      {"\xff\xc3(",
       "?"
       "?("},                 // malformed UTF-8
      {"\xc0\xaf", "??"},     // an overlong form
      {"\xe2\x80\xa2", "?"},  // the bullet sits at code 7, which would ring
      {"\xe2\x99\xaa", "?"},  // the note sits at code 13, which would return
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
  EXPECT_EQ(whole,
            "AB\x82"
            "C");
}

TEST(ChildTerminalFilter, LoneLineFeedsOfHostTextFiles) {
  EXPECT_EQ(filtered("a\nb\r\nc\n\n", true), "a\r\nb\r\nc\r\n\r\n");
  EXPECT_EQ(filtered("a\nb", false), "a\nb");
}

}  // namespace
}  // namespace pix
