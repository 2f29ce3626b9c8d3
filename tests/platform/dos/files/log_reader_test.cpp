// The usage-log reader with line ends on every boundary, NULs, Ctrl-Z and long lines.
#include "platform/dos/files/log_reader.h"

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
  // Shared, so that copies of the source go on from one position; the lambda is not mutable and
  // could not move a plain captured counter.
  auto pos = std::make_shared<std::size_t>(0);
  return [bytes = std::move(bytes), piece, pos](char* buf, std::size_t size) {
    // Once all bytes are handed out this is 0, which tells the reader that the source is at its
    // end.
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
  // CR ends a line and an LF right after it is dropped, but any other LF is text: a\nb stays one
  // line. NULs vanish from the text, yet a NUL after the last line end still makes an empty line.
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
      {"a\r\nb\x1A"
       "c\r\n",
       {"a", "b"}},
      {"\x1A"
       "abc\r\n",
       {}},
      {"a\r\n\x1A", {"a"}},
      {"a\r\x1A\r\n", {"a"}},
      {"\xFF\x80 \t\f\r\n", {"\xFF\x80 \t\f"}},
  };
  // Pieces of one byte put CR and LF into separate reads; the largest size leaves the amount to
  // the reader.
  for (const Case& k : cases)
    for (std::size_t piece : {std::size_t(1), std::size_t(2), std::size_t(1) << 20}) {
      LogReader r(sourceOf(k.bytes, piece));
      EXPECT_EQ(linesOf(r), k.lines) << testing::PrintToString(k.bytes) << " in pieces of " << piece;
    }
}

TEST(LogReaderTest, ReadingPastTheEndIs62AndCtrlZStaysTheEnd) {
  LogReader r(
      sourceOf("a\r\n\x1A"
               "b",
               64));
  EXPECT_EQ(r.readLine(), "a");
  // The second round shows that a failed read does not move past the Ctrl-Z to the "b" behind it.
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

// Each read: the text handed out and whether the same line goes on.
using Reads = std::vector<std::pair<std::string, bool>>;

Reads readsOf(LogReader& r) {
  Reads reads;
  while (!r.atEnd()) {
    // Read into a variable first, because lineContinues speaks of the line just read and the order
    // in which call arguments are evaluated is not fixed.
    std::string text = r.readLine();
    reads.emplace_back(std::move(text), r.lineContinues());
  }
  return reads;
}

TEST(LogReaderTest, ALongLineComesInPiecesAndItsEndIsNeverAnExtraLine) {
  constexpr std::size_t piece = LogReader::kPieceBytes;
  const std::string full(piece, 'x');
  const std::string nuls(70000, '\0');  // more than a buffer
  struct Case {
    const char* what;
    std::string bytes;
    Reads reads;
  };
  // A full piece goes on only if more text follows on the same line. NULs are no text, so the
  // reader has to look past all 70000 of them before it can tell. In the buffer case 65535 letters
  // and the CR make 65536 bytes, which leaves the LF as the first byte after 64 KiB.
  const Case cases[] = {
      {"two pieces and a rest",
       full + full + "abc\r\nz",
       {{full, true}, {full, true}, {"abc", false}, {"z", false}}},
      {"exactly one piece, then CR LF", full + "\r\nz", {{full, false}, {"z", false}}},
      {"exactly one piece, NULs, then CR", full + nuls + "\rz", {{full, false}, {"z", false}}},
      {"one piece, NULs, more of the line", full + nuls + "y\r\n", {{full, true}, {"y", false}}},
      {"exactly one piece, then Ctrl-Z",
       full + "\x1A"
              "after",
       {{full, false}}},
      {"exactly one piece at the end", full, {{full, false}}},
      {"a piece split by a CR LF across buffers",
       std::string(65535, 'a') + "\r\n" + full + "b",
       {{std::string(65535, 'a'), false}, {full, true}, {"b", false}}},
      {"a long run of NULs between lines",
       "HEAD\r\n" + nuls + nuls + "TAIL\r\n",
       {{"HEAD", false}, {"TAIL", false}}},
  };
  // Reads of seven bytes make a piece build up over many calls, while the huge size fills whatever
  // the reader asks for; the results must be the same.
  for (const Case& k : cases)
    for (std::size_t size : {std::size_t(7), std::size_t(1) << 30}) {
      LogReader r(sourceOf(k.bytes, size));
      EXPECT_EQ(readsOf(r), k.reads) << k.what << " in pieces of " << size;
    }
}

}  // namespace
}  // namespace pix
