// The session's keys written as a key script as they arrive, with waits and text runs.
#include "platform/record/key_recorder.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/console/font.h"
#include "platform/presenters/key_script.h"
#include "platform/text.h"

namespace pix {

KeyRecorder::KeyRecorder(UniqueFd fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}

KeyRecorder::~KeyRecorder() {
  try {
    endRun();
  } catch (const std::exception&) {
    // The keys before it are in the file; a full disk at the end loses only the line's end.
  }
}

void KeyRecorder::put(const std::string& bytes, std::uint64_t at) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd_.get(), bytes.data() + done, bytes.size() - done, off_t(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(n < 0 ? errno : ENOSPC));
    done += std::size_t(n);
  }
  // The line being typed only ever grows: nothing is left behind it.
  written_ = at + bytes.size();
}

void KeyRecorder::writeRun() {
  // One key alone is a line of its own character; a blank would not survive
  // an editor that trims lines, so it goes by its name.
  std::string line;
  if (runKeys_ == 1)
    line = firstIsSpace_ ? "<Space>" : run_;
  else
    line = "text " + run_;
  put(line, end_);
}

void KeyRecorder::endRun() {
  if (runKeys_ == 0) return;
  writeRun();
  put("\n", written_);
  end_ = written_;
  run_.clear();
  runKeys_ = 0;
}

void KeyRecorder::writeLine(const std::string& line) {
  endRun();
  put(line + "\n", end_);
  end_ = written_;
}

void KeyRecorder::key(const Key& key, double t) {
  if (t - lastKey_ > kShortestPauseSeconds) {
    // The wait counts from where the script's clock stands, so that rounding
    // to tenths never adds up over a long session.
    const double wait = std::round((t - scriptTime_) * 10) / 10;
    if (wait > 0) {
      char buf[48];
      std::snprintf(buf, sizeof buf, "wait %.1f", wait);
      writeLine(buf);
      scriptTime_ += wait;
    }
  }
  lastKey_ = t;

  if (key.ch == 0) {
    const std::string name = keyScriptName(key);
    char buf[80];
    // A key that a script has no word for is left as a note for the reader.
    if (name.empty())
      std::snprintf(buf, sizeof buf, "# a key of scan code %02X that a script cannot give", key.scan);
    writeLine(name.empty() ? buf : name);
    return;
  }
  // Enter, Esc, Tab, Backspace and Ctrl-C go by name, whichever key gave
  // them; every other character, control characters included, as its glyph.
  if (key.ch != ' ') {
    const std::string name = keyScriptName(keyForCharacter(key.ch));
    if (!name.empty()) {
      writeLine(name);
      return;
    }
  }
  if (runKeys_ == 0) firstIsSpace_ = key.ch == ' ';
  run_ += utf8(cp437ToUnicode(key.ch));
  ++runKeys_;
  writeRun();
}

}  // namespace pix
