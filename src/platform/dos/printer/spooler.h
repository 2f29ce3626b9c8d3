#pragma once
// A print spooler for "|command" printers: a host program started with an
// argument vector (never through a shell) that reads one print job on its
// standard input.
#include <signal.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/unique_fd.h"

namespace pix {

struct Spooler {
  UniqueFd input;  // write end of the pipe into the spooler
  pid_t pid = -1;
};

// Splits `command` on blanks and starts it; its output goes nowhere, so it
// cannot disturb the screen. Raises 25 when it cannot be started.
Spooler startSpooler(const std::string& command);
// The spooler's exit status once it has ended (a signal counts as 128 and
// its number), reaping it; nullopt while it runs. Never waits.
std::optional<int> spoolerStatus(pid_t pid);
// Ends a spooler that is still running (TERM, then KILL after a moment) and
// reaps it.
void stopSpooler(pid_t pid);

// Writes all of `bytes`; returns 0 or the errno of the failing write.
int writeAll(int fd, std::string_view bytes);

// Holds SIGPIPE back from this thread while a print job writes into a pipe,
// so a reader that went away gives EPIPE instead of the signal that would end
// the Shell. Made once per job, not per write: the mask stays up between the
// job's lines. On its end it swallows the signal the job's own write raised
// (never one that was already waiting) before the mask comes off.
class PipeSignalBlock {
 public:
  PipeSignalBlock();
  ~PipeSignalBlock();
  PipeSignalBlock(const PipeSignalBlock&) = delete;
  PipeSignalBlock& operator=(const PipeSignalBlock&) = delete;
  // A write of the job found the reader gone.
  void brokenPipe() { broken_ = true; }

 private:
  sigset_t old_;
  bool pendingBefore_ = false;
  bool broken_ = false;
};

}  // namespace pix
