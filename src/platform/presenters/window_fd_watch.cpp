// Waking the window's event loop when a child's output arrives.
#include "platform/presenters/window_fd_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace pix {

FdWatch::FdWatch() {
  eventType_ = SDL_RegisterEvents(1);
  if (eventType_ == Uint32(-1)) throw std::system_error(ENOSPC, std::generic_category(), "SDL_RegisterEvents");
  if (pipe2(stopPipe_, O_CLOEXEC | O_NONBLOCK) != 0)
    throw std::system_error(errno, std::generic_category(), "pipe2");
}

FdWatch::~FdWatch() {
  stop();
  ::close(stopPipe_[0]);
  ::close(stopPipe_[1]);
}

void FdWatch::start(int fd) {
  stop();
  ++generation_;
  thread_ = std::thread([fd, gen = generation_, type = eventType_, stopFd = stopPipe_[0]] {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    for (;;) {
      const int n = poll(fds, 2, -1);
      if (n < 0 && errno == EINTR) continue;
      // A poll failure reports the fd as ready too: the reader then sees the
      // error itself rather than waiting for ever.
      if (n < 0 || fds[0].revents) {
        SDL_Event e{};
        e.type = type;
        e.user.code = gen;
        SDL_PushEvent(&e);
        return;
      }
      if (fds[1].revents) return;
    }
  });
}

void FdWatch::stop() {
  if (!thread_.joinable()) return;
  const char byte = 1;
  (void)!write(stopPipe_[1], &byte, 1);
  thread_.join();
  char drain[16];
  while (read(stopPipe_[0], drain, sizeof drain) > 0) {
  }
}

bool FdWatch::isSignal(const SDL_Event& e) const { return e.type == eventType_ && e.user.code == generation_; }

}  // namespace pix
