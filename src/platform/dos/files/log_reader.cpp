// Reading the usage log line by line as DOS did: CR LF or LF, Ctrl-Z ends it, NULs
// skipped, sparse holes passed over, long lines in whole rows.
#include "platform/dos/files/log_reader.h"

#include <algorithm>
#include <cstring>

#include "platform/runtime_error.h"

namespace pix {

namespace {
constexpr std::size_t kChunkBytes = 64 * 1024;
constexpr char kCtrlZ = 0x1A;
}  // namespace

LogReader::LogReader(ByteSource source) : source_(std::move(source)), buf_(kChunkBytes) {}

void LogReader::fill() {
  if (eof_ || pos_ < len_) return;
  pos_ = 0;
  len_ = source_(buf_.data(), buf_.size());
  cr_.known = ctrlZ_.known = nul_.known = false;
  if (len_ == 0) eof_ = true;
}

int LogReader::peek() {
  fill();
  return pos_ < len_ ? static_cast<unsigned char>(buf_[pos_]) : -1;
}

bool LogReader::atEnd() {
  const int c = peek();
  return c < 0 || c == kCtrlZ;
}

std::size_t LogReader::find(NextByte& next, char c, std::size_t from) {
  // Each kind is searched for once per occurrence, so a buffer full of NULs
  // costs one pass, not one pass per NUL.
  if (!next.known || next.at < from) {
    const void* hit = std::memchr(buf_.data() + from, c, len_ - from);
    next.at = hit ? std::size_t(static_cast<const char*>(hit) - buf_.data()) : len_;
    next.known = true;
  }
  return next.at;
}

std::size_t LogReader::nextDecision(std::size_t from) {
  return std::min({find(cr_, '\r', from), find(ctrlZ_, kCtrlZ, from), find(nul_, '\0', from)});
}

void LogReader::skipNuls() {
  for (;;) {
    fill();
    while (pos_ < len_ && buf_[pos_] == '\0') ++pos_;
    if (pos_ < len_ || eof_) return;
  }
}

std::string LogReader::readLine() {
  if (atEnd()) raise(err::InputPastEnd);
  std::string line;
  continues_ = false;
  for (;;) {
    fill();
    if (pos_ >= len_) return line;  // a last line without a line end
    // Copy the run up to the next byte that needs a decision in one go.
    const std::size_t i = std::min(nextDecision(pos_), pos_ + (kPieceBytes - line.size()));
    line.append(buf_.data() + pos_, i - pos_);
    pos_ = i;
    if (line.size() == kPieceBytes) {
      // A full piece: the line goes on unless its end comes next. A line
      // end here belongs to this piece, or the next read would find an
      // empty line in it.
      skipNuls();
      const int c = peek();
      if (c == '\r') {
        ++pos_;
        if (peek() == '\n') ++pos_;
      } else {
        continues_ = c >= 0 && c != kCtrlZ;
      }
      return line;
    }
    if (pos_ >= len_) continue;
    const char c = buf_[pos_];
    if (c == '\0') {
      skipNuls();
      continue;
    }
    if (c == kCtrlZ) return line;  // left in place: the text ends here
    ++pos_;                        // the CR
    if (peek() == '\n') ++pos_;
    return line;
  }
}

}  // namespace pix
