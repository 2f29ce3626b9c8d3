#pragma once
// The desktop window presenter. Declared here, apart from window.h, so that
// its own tests can reach the window and present at a chosen time.
#include <SDL.h>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>

#include "platform/console/presenter.h"
#include "platform/presenters/window_audio.h"
#include "platform/presenters/window_canvas.h"
#include "platform/presenters/window_fd_watch.h"

namespace pix {

class WindowPresenter final : public Presenter {
 public:
  // Takes the window; SDL's video is initialised.
  explicit WindowPresenter(SDL_Window* window);
  ~WindowPresenter() override;

  double now() override;
  void present(EgaModel& model) override { presentAt(model, now()); }
  std::optional<Key> nextKey(EgaModel& model, double deadline, bool asking) override;
  WakeResult waitFdOrKey(EgaModel& model, int fd, double deadline) override;
  // Keys typed (or pasted) before a child starts are the Shell's: they wait
  // until it asks for a key again.
  void beginChild() override;
  void tone(double start, int hertz, double seconds) override;
  void beep(double start) override;

  // present() as it would look at time t (the cursor's blink).
  void presentAt(EgaModel& model, double t);
  SDL_Window* window() const { return window_; }
  Box pictureBox() const { return canvas_->pictureBox(); }

 private:
  // Handles one event: keys go to pending_, a closed window throws
  // CloseRequested.
  void handle(const SDL_Event& e);
  // Types what SDL handed over (and frees it); null is nothing to paste.
  void paste(char* text);
  void drainEvents();
  // Waits for one event until time `until` (presenter seconds); false when
  // none came.
  bool waitEvent(SDL_Event& e, double until);
  // The earliest time something must be done without an event: the
  // deadline, the cursor's next blink, closing the idle sound device.
  double wakeTime(const EgaModel& model, double deadline);
  void toggleFullScreen();
  // The display's bell, where the window has one (X11).
  void ringBell();

  SDL_Window* window_;
  std::chrono::steady_clock::time_point start_;
  std::unique_ptr<WindowCanvas> canvas_;
  std::unique_ptr<WindowAudio> audio_;
  std::unique_ptr<FdWatch> fdWatch_;
  std::deque<Key> pending_;
  std::deque<Key> heldForShell_;  // keys that came before the running child
  std::uint8_t pendingScan_ = 0;  // of the last key-down, for its text
  bool textIsKey_ = true;         // false: the last key-down was the key already
  std::uint64_t shownVersion_ = 0;
  bool shownCursor_ = false;
  bool shownOnce_ = false;
  bool redraw_ = true;
};

}  // namespace pix
