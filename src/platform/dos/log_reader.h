#pragma once
// Reads the usage log line by line: CR LF or a lone CR ends a line, Ctrl-Z
// or the end of the file ends the text, a last line without a line end still
// counts, an LF not after a CR stays in the line, NUL is dropped. Only the
// current line is held.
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
  explicit LogReader(ByteSource source);
  bool atEnd();            // no data left, or Ctrl-Z next
  std::string readLine();  // 62 when at the end

 private:
  int peek();  // next byte or -1
  void fill();
  // The first CR, Ctrl-Z or NUL at or after `from`, or the end of the data.
  std::size_t nextDecision(std::size_t from) const;
  ByteSource source_;
  std::vector<char> buf_;
  std::size_t pos_ = 0, len_ = 0;
  bool eof_ = false;
};

}  // namespace pix
