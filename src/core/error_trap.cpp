// The program-wide error trap: the table of DOS error numbers the Shell knows,
// each with its message and whether it retries, restarts or ends the program.
#include "core/error_trap.h"

#include <vector>

#include "core/restart.h"
#include "core/shell_context.h"
#include "platform/runtime_error.h"
#include "platform/services.h"

namespace pix {

namespace {
struct MessageLine {
  int row, column;  // column 0: no cursor placement, the line follows the last
  const char* text;
};
struct TrapRow {
  std::vector<int> numbers;
  std::vector<MessageLine> lines;
  int pauseSeconds;
};

const std::vector<TrapRow> kTable = {
    {{53}, {{12, 25, "Directory not found"}}, 2},
    {{57}, {{12, 25, "Disk I/O error: possibly bad disk media"}}, 2},
    {{68}, {{12, 25, "Please use an existing drive."}}, 2},
    {{75, 64},
     {{12, 15, "You probably specified a file instead of a directory"},
      {13, 15, "or the file is not in your current directory"}},
     3},
    {{76}, {{12, 25, "INVALID PATH"}}, 2},
    {{25}, {{12, 25, "Please turn on the printer"}}, 2},
    {{27}, {{12, 25, "Please put paper in the printer"}}, 2},
};

const TrapRow* findRow(int number) {
  for (const auto& r : kTable)
    for (int n : r.numbers)
      if (n == number) return &r;
  return nullptr;
}
}  // namespace

void armErrorTrap(ShellContext& ctx) {
  Services& sys = ctx.sys;
  sys.armErrorTrap([&sys](const RuntimeError& e) { ErrorTrap(sys, e); });
}

void ErrorTrap(Services& sys, const RuntimeError& error) {
  sys.ClearScreen();
  sys.SetColours(14, 4);
  sys.PutLine("\a");  // the standard beep: the bell and a new line
  const int number = error.number();
  sys.ClearScreen();
  sys.MoveCursor(11, 25);
  sys.PutText("Error number:");
  sys.PutNumber(number);

  if (number == err::DiskNotReady) {
    sys.MoveCursor(12, 25);
    sys.PutLine("Please put a disk in the drive and press a key, or");
    sys.PutLine("press Enter to abort:");
    if (sys.WaitKey() == "\r") sys.EndProgram(0);
    return;  // the failed step runs again
  }
  const TrapRow* row = findRow(number);
  if (!row) sys.EndProgram(0);
  for (const auto& line : row->lines) {
    sys.MoveCursor(line.row, line.column);
    sys.PutLine(line.text);
  }
  sys.Tone(50, 36);
  sys.Pause(row->pauseSeconds);
  throw RestartPoint{};
}

}  // namespace pix
