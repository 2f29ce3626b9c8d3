#pragma once
// Text read from a file, as a PC would have shown it: host text files are
// UTF-8, those written on a PC hold code page 437 bytes; one rule tells them apart.
#include <string>
#include <string_view>

namespace pix {

// Every byte belongs to a well-formed UTF-8 sequence.
bool isUtf8(std::string_view text);

// The same test over a file read piece by piece: a sequence may be cut
// between two pieces.
class Utf8Check {
 public:
  void feed(std::string_view piece);
  // Whether everything fed was UTF-8, ending with a whole sequence.
  bool valid() const { return valid_ && pending_.empty(); }

 private:
  std::string pending_;  // the start of a sequence the last piece cut
  bool valid_ = true;
};

// A file's text in code page 437: valid UTF-8 as its characters ('?' for
// those code page 437 lacks), anything else as the bytes it holds.
std::string pcText(std::string_view text);

}  // namespace pix
