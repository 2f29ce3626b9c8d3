// The plain wait for a device to take data, used where no console keeps keys live.
#include "platform/dos/printer/device_wait.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <thread>

namespace pix {

DeviceWait::Outcome PlainDeviceWait::wait(int fd, short events, double seconds) {
  if (fd < 0) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    return Outcome::TimedOut;
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    const double left = std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count();
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, left <= 0 ? 0 : int(std::ceil(left * 1000)));
    if (n > 0) return Outcome::Ready;
    if (n == 0) return Outcome::TimedOut;
    if (errno != EINTR) return Outcome::Ready;  // let the caller's next write tell what is wrong
  }
}

}  // namespace pix
