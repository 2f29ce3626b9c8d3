#pragma once
// One line per platform event, "T OP ARGS", for tests and outside checks.
#include <cstdio>
#include <functional>
#include <string>

namespace pix {

class Trace {
 public:
  static Trace& instance();

  // Opens the trace file; an empty path turns tracing off. False (errno
  // set) when the file cannot be written.
  bool open(const std::string& path);
  void setClock(std::function<double()> now) { now_ = std::move(now); }
  bool enabled() const { return file_ != nullptr; }

  // Writes "T OP ARGS" (ARGS omitted when empty); control characters in args
  // appear as <0C>.
  void event(const std::string& op, const std::string& args = "");
  void close();

 private:
  std::FILE* file_ = nullptr;
  std::function<double()> now_;
};

inline void trace(const std::string& op, const std::string& args = "") {
  Trace& t = Trace::instance();
  if (t.enabled()) t.event(op, args);
}

}  // namespace pix
