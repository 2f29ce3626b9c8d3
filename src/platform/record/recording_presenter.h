#pragma once
// Stands between the console and its presenter and keeps the session: the
// keys it takes as a key script, the screen as an animated GIF. Everything
// else goes straight through.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/presenter.h"
#include "platform/record/cast_recorder.h"
#include "platform/record/key_recorder.h"

namespace pix {

class RecordingPresenter : public Presenter {
 public:
  // Either recorder may be missing.
  RecordingPresenter(std::unique_ptr<Presenter> inner, std::unique_ptr<KeyRecorder> keys,
                     std::unique_ptr<CastRecorder> cast);
  // Ends the animation's last frame now.
  ~RecordingPresenter() override;

  double now() override { return inner_->now(); }
  void present(EgaModel& model) override;
  std::optional<Key> nextKey(EgaModel& model, double deadline, bool asking) override;
  WakeResult waitFdOrKey(EgaModel& model, int fd, double deadline) override;
  void beginChild() override {
    flushCast();
    inner_->beginChild();
  }
  void tone(double start, int hertz, double seconds) override { inner_->tone(start, hertz, seconds); }
  void beep(double start) override { inner_->beep(start); }
  void suspend() override {
    flushCast();
    inner_->suspend();
  }
  void resume() override { inner_->resume(); }

  // What went wrong with a recording file: the session went on without it.
  const std::vector<std::string>& problems() const { return problems_; }
  // Finishes the files; the problems are known after it.
  void close();

 private:
  void look(EgaModel& model);
  // What the cast needs before a wait with this deadline: nothing (no time
  // passes, or nothing to write), its newest frame written, or the
  // presenter asked first whether the wait ends at once.
  enum class BeforeWait { Nothing, Write, AskThenWrite };
  BeforeWait beforeWait(double deadline);
  // The cast's newest frame into its file: the Shell leaves the screen as it is.
  void flushCast();
  void took(const Key& key);

  std::unique_ptr<Presenter> inner_;
  std::unique_ptr<KeyRecorder> keys_;
  std::unique_ptr<CastRecorder> cast_;
  std::vector<std::string> problems_;
};

// Opens a recording file that must not exist yet. Throws std::invalid_argument
// with one line naming the setting.
UniqueFd createRecordFile(const std::string& setting, const std::string& path);

}  // namespace pix
