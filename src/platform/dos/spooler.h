#pragma once
// A print spooler for "|command" printers: a host program started with an
// argument vector (never through a shell) that reads one print job on its
// standard input.
#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/dos/unique_fd.h"

namespace pix {

struct Spooler {
  UniqueFd input;  // write end of the pipe into the spooler
  pid_t pid = -1;
};

// Splits `command` on blanks and starts it; its output goes nowhere, so it
// cannot disturb the screen. Raises 68 when it cannot be started.
Spooler startSpooler(const std::string& command);
// Waits for the spooler to end.
void finishSpooler(pid_t pid);

// Writes all of `bytes`; returns 0 or the errno of the failing write. A
// reader that went away gives EPIPE instead of the signal that would end the
// Shell.
int writeAllQuietly(int fd, std::string_view bytes);

}  // namespace pix
