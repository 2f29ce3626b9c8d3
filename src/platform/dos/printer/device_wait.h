#pragma once
// How the printer waits for a device that does not take data: a little at a
// time, with the keyboard live, so that a printer that never becomes ready
// is a timeout and the user can stop waiting for it with Esc.
#include <poll.h>

namespace pix {

class DeviceWait {
 public:
  enum class Outcome {
    Ready,      // fd has one of the events
    TimedOut,   // the seconds passed (with fd < 0: only time was asked for)
    Cancelled,  // the user stopped it (Esc, which stays for the Shell to read)
  };
  virtual ~DeviceWait() = default;
  // Waits up to `seconds` for `events` (POLLIN, POLLOUT) on fd, or, with fd
  // < 0, for that much time to pass.
  virtual Outcome wait(int fd, short events, double seconds) = 0;
};

// Waits with poll() and the real clock, no keys: for a printer without a
// console (tools, tests).
class PlainDeviceWait : public DeviceWait {
 public:
  Outcome wait(int fd, short events, double seconds) override;
};

}  // namespace pix
