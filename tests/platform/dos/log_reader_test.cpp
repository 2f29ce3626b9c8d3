/*
 * Feeds LogReader from strings in memory and checks how it cuts bytes into lines and where it sees
 * the end. sourceOf hands the bytes out in pieces, and linesOf drains the reader, asking atEnd
 * before each readLine because a read past the end throws. The same bytes must give the same lines
 * whatever the piece size.
 */
#include "platform/dos/log_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/runtime_error.h"

namespace pix {
namespace {

using namespace std::string_literals;

// Hands out `bytes` in pieces of at most `piece` bytes (and never more than
// asked for), so that line ends can fall on any boundary.
ByteSource sourceOf(std::string bytes, std::size_t piece) {
  // Held by shared_ptr so that copies of the returned function advance one common read position.
  auto pos = std::make_shared<std::size_t>(0);
  return [bytes = std::move(bytes), piece, pos](char* buf, std::size_t size) {
    const std::size_t n = std::min({size, piece, bytes.size() - *pos});
    std::memcpy(buf, bytes.data() + *pos, n);
    *pos += n;
    return n;
  };
}

std::vector<std::string> linesOf(LogReader& r) {
  std::vector<std::string> lines;
  while (!r.atEnd()) lines.push_back(r.readLine());
  return lines;
}

TEST(LogReaderTest, LineEndsCtrlZAndNulAsDosReadThem) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  // CR ends a line and swallows an LF right after it; any other LF is text. NUL is dropped, yet
  // one after the last CR LF still makes an empty last line. Literals are split after \x1A because
  // the hex escape would take a following "c" as another digit.
  const Case cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"a\nb\r\nc", {"a\nb", "c"}},
      {"\n\r\n", {"\n"}},
      {"\r\n", {""}},
      {"\r\n\r\n", {"", ""}},
      {"\r\n\n", {"", "\n"}},
      {"last", {"last"}},
      {"a\0b\r\n\0"s, {"ab", ""}},
      {"a\r\nb\x1A" "c\r\n", {"a", "b"}},
      {"\x1A" "abc\r\n", {}},
      {"a\r\n\x1A", {"a"}},
      {"a\r\x1A\r\n", {"a"}},
      {"\xFF\x80 \t\f\r\n", {"\xFF\x80 \t\f"}},
  };
  for (const Case& k : cases)
    for (std::size_t piece : {std::size_t(1), std::size_t(2), std::size_t(1) << 20}) {
      LogReader r(sourceOf(k.bytes, piece));
      EXPECT_EQ(linesOf(r), k.lines) << testing::PrintToString(k.bytes) << " in pieces of " << piece;
    }
}

TEST(LogReaderTest, ReadingPastTheEndIs62AndCtrlZStaysTheEnd) {
  LogReader r(sourceOf("a\r\n\x1A" "b", 64));
  EXPECT_EQ(r.readLine(), "a");
  // The second round shows that a failed read changes nothing: the "b" behind Ctrl-Z stays out of
  // reach.
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(r.atEnd());
    try {
      r.readLine();
      ADD_FAILURE() << "read past the end";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number(), err::InputPastEnd);
    }
  }
}

TEST(LogReaderTest, LinesLongerThanABufferAndACrLfSplitAcrossTwo) {
  constexpr std::size_t chunk = 64 * 1024;
  const std::string first(chunk - 1, 'x');  // its CR is the last byte of the first chunk
  const std::string longLine(3 * chunk + 17, 'y');
  // The huge piece size leaves each read's length to the reader. The CR lies at offset 65535, its
  // LF at 65536.
  LogReader r(sourceOf(first + "\r\n" + longLine + "\r\nz", std::size_t(1) << 30));
  EXPECT_EQ(r.readLine(), first);
  EXPECT_EQ(r.readLine(), longLine);  // no empty line from the LF after the boundary
  EXPECT_EQ(r.readLine(), "z");
  EXPECT_TRUE(r.atEnd());
}

}  // namespace
}  // namespace pix
