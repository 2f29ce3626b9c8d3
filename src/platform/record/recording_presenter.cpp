// The presenter wrapper that feeds the key recorder and the cast, passing all else through.
#include "platform/record/recording_presenter.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace pix {

RecordingPresenter::RecordingPresenter(std::unique_ptr<Presenter> inner, std::unique_ptr<KeyRecorder> keys,
                                       std::unique_ptr<CastRecorder> cast)
    : inner_(std::move(inner)), keys_(std::move(keys)), cast_(std::move(cast)) {}

RecordingPresenter::~RecordingPresenter() {
  try {
    close();
  } catch (...) {
  }
}

void RecordingPresenter::close() {
  if (cast_) {
    try {
      cast_->finish(inner_->now());
    } catch (const std::exception& e) {
      problems_.push_back(std::string("PIXSHELL_CAST: ") + e.what());
    }
    cast_.reset();
  }
  keys_.reset();
}

void RecordingPresenter::look(EgaModel& model) {
  if (!cast_) return;
  try {
    cast_->show(model, inner_->now());
  } catch (const std::runtime_error& e) {
    // A full disk ends the recording, not the session.
    problems_.push_back(std::string("PIXSHELL_CAST: ") + e.what() + "; the recording stopped there");
    cast_.reset();
  }
}

RecordingPresenter::BeforeWait RecordingPresenter::beforeWait(double deadline) {
  // The cast's newest frame is written before the Shell waits, so that the
  // file shows what the user looks at. A wait that ends at once (a key typed
  // ahead, output of a child already there, a poll for Ctrl-Break) shows the
  // screen for no time: what is drawn next takes the frame's place, and
  // writing it first would only encode it twice. So the presenter is asked
  // first without waiting, and the frame written only when nothing is there.
  // A frame of a line or two (the cursor's blink) is cheaper to encode
  // twice than the presenter is to ask twice.
  if (!cast_ || !cast_->unwritten() || deadline <= inner_->now()) return BeforeWait::Nothing;
  return cast_->unwrittenIsSmall() ? BeforeWait::Write : BeforeWait::AskThenWrite;
}

void RecordingPresenter::flushCast() {
  if (!cast_) return;
  try {
    cast_->flush();
  } catch (const std::runtime_error& e) {
    problems_.push_back(std::string("PIXSHELL_CAST: ") + e.what() + "; the recording stopped there");
    cast_.reset();
  }
}

void RecordingPresenter::took(const Key& key) {
  if (!keys_) return;
  try {
    keys_->key(key, inner_->now());
  } catch (const std::runtime_error& e) {
    problems_.push_back(std::string("PIXSHELL_RECORD: ") + e.what() + "; the recording stopped there");
    keys_.reset();
  }
}

void RecordingPresenter::present(EgaModel& model) {
  inner_->present(model);
  look(model);
}

std::optional<Key> RecordingPresenter::nextKey(EgaModel& model, double deadline, bool asking) {
  look(model);
  std::optional<Key> k;
  switch (beforeWait(deadline)) {
    case BeforeWait::AskThenWrite:
      k = inner_->nextKey(model, inner_->now(), asking);
      if (!k) flushCast();
      break;
    case BeforeWait::Write: flushCast(); break;
    case BeforeWait::Nothing: break;
  }
  if (!k) k = inner_->nextKey(model, deadline, asking);
  if (k) took(*k);
  return k;
}

Presenter::WakeResult RecordingPresenter::waitFdOrKey(EgaModel& model, int fd, double deadline) {
  look(model);
  std::optional<WakeResult> w;
  switch (beforeWait(deadline)) {
    case BeforeWait::AskThenWrite:
      // Without a descriptor the presenter only looks for keys while the
      // Shell works on: no look ahead.
      if (fd >= 0) {
        w = inner_->waitFdOrKey(model, fd, inner_->now());
        if (w->wake == Wake::Deadline) w.reset();
      }
      if (!w) flushCast();
      break;
    case BeforeWait::Write: flushCast(); break;
    case BeforeWait::Nothing: break;
  }
  if (!w) w = inner_->waitFdOrKey(model, fd, deadline);
  if (w->wake == Wake::Key) took(w->key);
  return *w;
}

UniqueFd createRecordFile(const std::string& setting, const std::string& path) {
  if (path.empty()) throw std::invalid_argument(setting + " names no file");
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644));
  if (!fd) {
    if (errno == EEXIST)
      throw std::invalid_argument(setting + ": " + path + " exists already; it is not overwritten");
    throw std::invalid_argument(setting + ": cannot create " + path + ": " + std::strerror(errno));
  }
  return fd;
}

}  // namespace pix
