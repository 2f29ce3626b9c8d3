#include "platform/dos/log_reader.h"

#include "platform/runtime_error.h"

namespace pix {

namespace {
constexpr std::size_t kChunk = 64 * 1024;
constexpr char kCtrlZ = 0x1A;
}  // namespace

LogReader::LogReader(ByteSource source) : source_(std::move(source)), buf_(kChunk) {}

void LogReader::fill() {
  if (eof_ || pos_ < len_) return;
  pos_ = 0;
  len_ = source_(buf_.data(), buf_.size());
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

std::string LogReader::readLine() {
  if (atEnd()) raise(err::InputPastEnd);
  std::string line;
  for (;;) {
    fill();
    if (pos_ >= len_) return line;  // a last line without a line end
    // Copy the run up to the next byte that needs a decision in one go.
    std::size_t i = pos_;
    while (i < len_ && buf_[i] != '\r' && buf_[i] != kCtrlZ && buf_[i] != '\0') ++i;
    line.append(buf_.data() + pos_, i - pos_);
    pos_ = i;
    if (pos_ >= len_) continue;
    const char c = buf_[pos_];
    if (c == '\0') {
      ++pos_;
      continue;
    }
    if (c == kCtrlZ) return line;  // left in place: the text ends here
    ++pos_;                        // the CR
    if (peek() == '\n') ++pos_;
    return line;
  }
}

}  // namespace pix
