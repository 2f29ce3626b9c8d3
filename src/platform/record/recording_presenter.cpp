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

void RecordingPresenter::look(EgaModel& model, bool waiting) {
  if (!cast_) return;
  try {
    cast_->show(model, inner_->now());
    // What the user looks at while the Shell waits is in the file.
    if (waiting) cast_->flush();
  } catch (const std::runtime_error& e) {
    // A full disk ends the recording, not the session.
    problems_.push_back(std::string("PIXSHELL_CAST: ") + e.what() + "; the recording stopped there");
    cast_.reset();
  }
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
  look(model, false);
}

std::optional<Key> RecordingPresenter::nextKey(EgaModel& model, double deadline, bool asking) {
  look(model, true);
  std::optional<Key> k = inner_->nextKey(model, deadline, asking);
  if (k) took(*k);
  return k;
}

Presenter::WakeResult RecordingPresenter::waitFdOrKey(EgaModel& model, int fd, double deadline) {
  look(model, true);
  const WakeResult w = inner_->waitFdOrKey(model, fd, deadline);
  if (w.wake == Wake::Key) took(w.key);
  return w;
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
