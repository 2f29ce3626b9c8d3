#pragma once
// The usage log's path, its viewer and its printer, and the line counter they share.
#include <cstdint>
#include <string>

#include "platform/services.h"

namespace pix {
struct ShellContext;

// Where the compressor keeps its usage log. An empty directory gives two
// backslashes in a row; the path is handed to the platform as built.
std::string UsageLogPath(const std::string& ToolDrive, const std::string& ToolDir);

// "1" views the usage log, "3" prints it; any other choice does nothing.
void UsageLogOutput(ShellContext& ctx, const std::string& ToolDrive, const std::string& ToolDir,
                    const std::string& choice);

// The log's lines counted so far in one view or print. Wide enough that no
// log, however long, can overflow it.
using LineCounter = std::int64_t;

// The log paged on the text screen, fifteen lines at a time.
void UsageLogViewer(Services& sys, const std::string& UsageLogPath);

// The log copied to the printer, a form feed after every 65 lines, Esc stops.
void UsageLogPrinter(Services& sys, const std::string& UsageLogPath);

// Column of the progress dot for the line about to be printed, and whether
// the dots of the row are cleared first: the row holds 37 dots, then starts
// again at its first column.
struct DotPlace {
  int column;
  bool clearRow;
};
DotPlace progressDot(LineCounter LineCount);

// Made before the usage log (file 1) is opened: however the view or print
// ends (its last line, Esc, the error trap, F10, even a trap fired right after
// the opening) the log is closed on the way out, so the next one can open it.
// The closing on unwinding goes straight to DOS: a step of the Shell could
// fire a trap or throw while another exception is in flight.
class UsageLogGuard {
 public:
  explicit UsageLogGuard(Services& sys) : sys_(sys) {}
  ~UsageLogGuard() {
    if (open_) sys_.dos().closeAll();
  }
  UsageLogGuard(const UsageLogGuard&) = delete;
  UsageLogGuard& operator=(const UsageLogGuard&) = delete;

  // The activity's own closing step at its end.
  void close() {
    sys_.CloseFiles();
    open_ = false;
  }

 private:
  Services& sys_;
  bool open_ = true;
};

}  // namespace pix
