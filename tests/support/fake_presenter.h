/*
 * Stands in for a real presenter with a clock that moves only when nextKey() is called, so timing
 * tests need no waiting. Queued keys are taken from the front alone, so type() and press() must be
 * called in time order. Tones and beeps are just recorded for the test to compare.
 */
#pragma once
// A presenter for unit tests of the console: a virtual clock and keys that
// arrive at given times.
#include <deque>
#include <vector>

#include "platform/console/presenter.h"
#include "platform/runtime_error.h"

namespace pix::test {

class FakePresenter : public Presenter {
 public:
  struct Timed {
    double at;
    Key key;
  };
  std::deque<Timed> keys;
  double clock = 0;
  std::vector<std::pair<double, int>> tones;  // start, hertz
  std::vector<double> beeps;

  void type(double at, const std::string& text) {
    for (unsigned char c : text) keys.push_back({at, Key{c, 0}});
  }
  void press(double at, Key k) { keys.push_back({at, k}); }

  double now() override { return clock; }
  void present(EgaModel&) override {}
  std::optional<Key> nextKey(EgaModel&, double deadline, bool asking) override {
    if (!keys.empty() && keys.front().at <= deadline && asking) {
      // A key that was due earlier must not turn the clock back.
      clock = std::max(clock, keys.front().at);
      Key k = keys.front().key;
      keys.pop_front();
      return k;
    }
    // Without a usable key an endless wait could not finish, so it ends the script instead.
    if (deadline == kForever) throw ScriptEnded{};
    clock = std::max(clock, deadline);
    return std::nullopt;
  }
  WakeResult waitFdOrKey(EgaModel&, int, double) override { return {Wake::Fd, {}}; }
  void tone(double start, int hertz, double) override { tones.push_back({start, hertz}); }
  void beep(double start) override { beeps.push_back(start); }
};

}  // namespace pix::test
