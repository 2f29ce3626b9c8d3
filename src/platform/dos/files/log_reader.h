#pragma once
// Reads the usage log line by line: CR LF or a lone CR ends a line, Ctrl-Z
// or the end of the file ends the text, a last line without a line end still
// counts, an LF not after a CR stays in the line, NUL is dropped. Only the
// current line is held, and of a line longer than kPieceBytes only one piece, so
// a log of any shape is read in bounded memory.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pix {

// A small byte source: fills up to `size` bytes, returns how many (0 at end).
// Throws RuntimeError on a failing device.
using ByteSource = std::function<std::size_t(char* buf, std::size_t size)>;

class LogReader {
 public:
  // The most of one line handed out at a time: whole rows of the 80-column
  // screen and printer, so pieces shown or printed one after the other fill
  // the same rows as the whole line would.
  static constexpr std::size_t kPieceBytes = 80 * 1024;

  explicit LogReader(ByteSource source);
  bool atEnd();  // no data left, or Ctrl-Z next
  // The next line, or the next kPieceBytes bytes of a longer one. 62 at the end.
  std::string readLine();
  // The last readLine gave a piece and more of the same line follows.
  bool lineContinues() const { return continues_; }

 private:
  // Where the next byte of one kind lies in the buffer (len_ when none),
  // found once and kept until the reading passes it.
  struct NextByte {
    std::size_t at = 0;
    bool known = false;
  };
  int peek();  // next byte or -1
  void fill();
  std::size_t find(NextByte& next, char c, std::size_t from);
  // The first CR, Ctrl-Z or NUL at or after `from`, or the end of the data.
  std::size_t nextDecision(std::size_t from);
  // Drops the NULs at the reading position, across refills.
  void skipNuls();
  ByteSource source_;
  std::vector<char> buf_;
  std::size_t pos_ = 0, len_ = 0;
  NextByte cr_, ctrlZ_, nul_;
  bool eof_ = false;
  bool continues_ = false;
};

}  // namespace pix
