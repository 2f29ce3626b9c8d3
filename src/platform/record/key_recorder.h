#pragma once
// Writes the keys of a session as a key script while they arrive, so that the
// headless console can replay it. Each key reaches the file at once: a session
// that ends abruptly keeps every key it took.
#include <cstdint>
#include <string>

#include "platform/console/key.h"
#include "platform/unique_fd.h"

namespace pix {

class KeyRecorder {
 public:
  // Pauses shorter than this are typing, not waiting: no wait line.
  static constexpr double kShortestPauseSeconds = 0.2;

  // fd: a new, empty regular file open for writing.
  KeyRecorder(UniqueFd fd, std::string path);
  // A session that ends in the middle of typed characters still leaves a
  // file whose last line is ended.
  ~KeyRecorder();
  KeyRecorder(const KeyRecorder&) = delete;
  KeyRecorder& operator=(const KeyRecorder&) = delete;

  // A key the Shell took at time t (seconds of the console's clock). Throws
  // std::runtime_error when the file cannot be written.
  void key(const Key& key, double t);

 private:
  // Puts the unfinished line of typed characters at the end of the file.
  void writeRun();
  void endRun();
  void writeLine(const std::string& line);
  void put(const std::string& bytes, std::uint64_t at);

  UniqueFd fd_;
  std::string path_;
  std::uint64_t end_ = 0;      // where the line being typed starts
  std::uint64_t written_ = 0;  // bytes of the file
  std::string run_;            // characters typed one after another, UTF-8
  std::size_t runKeys_ = 0;
  bool firstIsSpace_ = false;
  double lastKey_ = 0;     // when the last key came
  double scriptTime_ = 0;  // the time the waits written so far add up to
};

}  // namespace pix
