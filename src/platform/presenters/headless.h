#pragma once
// The headless console: keys and actions from a script on a virtual clock,
// snapshots into a folder. Nothing is shown and no test ever sleeps.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/presenter.h"
#include "platform/dos/printer/printer.h"
#include "platform/presenters/key_script.h"

namespace pix {

struct ScriptActions {
  std::function<void(char)> eject, insert;
  std::function<void(Printer::Fault)> printer;
};

class HeadlessPresenter : public Presenter {
 public:
  // snapDir "" writes no snapshots.
  HeadlessPresenter(std::vector<ScriptItem> script, std::string snapDir, ScriptActions actions);

  // How long a child program may stay silent, once no key can reach it any
  // more, before the run is ended.
  static constexpr double kSilenceSeconds = 60;
  // A peek at a running program waits until its output has paused this long
  // (real time), or at most kPeekLongestSeconds once it is due.
  static constexpr double kPeekQuietSeconds = 0.3;
  static constexpr double kPeekLongestSeconds = 3;

  double now() override { return now_; }
  void present(EgaModel&) override {}
  std::optional<Key> nextKey(EgaModel& model, double deadline, bool asking) override;
  WakeResult waitFdOrKey(EgaModel& model, int fd, double deadline) override;
  void beginChild() override {
    childSince_ = now_;
    silentSince_.reset();
    peekDue_.reset();
  }
  void tone(double, int, double) override {}
  void beep(double) override {}

  // For tests: the silence allowed a child program (seconds of real time).
  void setSilenceLimit(double seconds) { silenceLimit_ = seconds; }

 private:
  using Steady = std::chrono::steady_clock;
  const ScriptItem* head() const { return next_ < script_.size() ? &script_[next_] : nullptr; }
  void runAction(EgaModel& model, const ScriptItem& item);
  bool peekReady(int fd);
  [[noreturn]] void end(EgaModel& model);
  WakeResult busyKey(EgaModel& model);

  std::vector<ScriptItem> script_;
  std::size_t next_ = 0;
  std::string snapDir_;
  ScriptActions actions_;
  double now_ = 0;
  double childSince_ = -1;  // keys of this time or earlier arrived before the child
  double silenceLimit_ = kSilenceSeconds;
  std::optional<Steady::time_point> silentSince_;  // while a child program runs
  std::optional<Steady::time_point> peekDue_;      // when the peek at the head came due
  std::optional<Steady::time_point> busySince_;    // the last look for a key while the platform works
  Steady::time_point busyStart_;                   // when that work began
};

}  // namespace pix
