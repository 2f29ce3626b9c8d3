// The event trace (PIXSHELL_TRACE): one line per platform event with its time.
#include "platform/trace.h"

namespace pix {

// Keeps one trace for the whole process, made at first use, and flushes every line so that an
// abrupt end loses none already written. Events without an open file are dropped; without a clock
// their time is 0.000.
Trace& Trace::instance() {
  static Trace t;
  return t;
}

bool Trace::open(const std::string& path) {
  close();
  if (path.empty()) return true;
  file_ = std::fopen(path.c_str(), "w");
  return file_ != nullptr;
}

void Trace::event(const std::string& op, const std::string& args) {
  if (!file_) return;
  std::string line;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f ", now_ ? now_() : 0.0);
  line = buf + op;
  if (!args.empty()) {
    line += ' ';
    for (unsigned char c : args) {
      // A newline becomes <0A>, so arguments cannot split an event's line.
      if (c < 0x20 || c == 0x7F) {
        std::snprintf(buf, sizeof buf, "<%02X>", c);
        line += buf;
      } else {
        line += char(c);
      }
    }
  }
  line += '\n';
  std::fputs(line.c_str(), file_);
  std::fflush(file_);
}

void Trace::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

}  // namespace pix
