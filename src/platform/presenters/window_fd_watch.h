#pragma once
// Wakes the window's event wait when a file descriptor becomes readable: a
// helper thread polls the descriptor and posts an SDL event, so one wait
// covers the window, the keyboard and a child program's output.
#include <SDL.h>

#include <thread>

namespace pix {

class FdWatch {
 public:
  FdWatch();  // throws std::system_error when the stop pipe cannot be made
  ~FdWatch();
  FdWatch(const FdWatch&) = delete;
  FdWatch& operator=(const FdWatch&) = delete;

  // Starts watching fd; one watch at a time.
  void start(int fd);
  // Stops and joins the helper. After this no event of this watch arrives.
  void stop();
  // Whether the event is the readable signal of the current watch (events
  // left over from an earlier watch are not).
  bool isSignal(const SDL_Event& e) const;

 private:
  Uint32 eventType_ = 0;
  int stopPipe_[2] = {-1, -1};
  int generation_ = 0;
  std::thread thread_;
};

}  // namespace pix
