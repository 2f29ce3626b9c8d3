// UsageLogPrinter: the log copied to LPT1 with form feeds every 65 lines and a row
// of progress dots on the screen.
#include "usagelog/usage_log_output.h"

#include <string>

#include "platform/services.h"
#include "screen/colours.h"

namespace pix {

namespace {
constexpr int kViolet = 21;
constexpr int kWorkingRow = 10;
constexpr int kFirstDotColumn = 44;
constexpr int kDotsPerRow = 80 - kFirstDotColumn + 1;
constexpr int kLinesPerPage = 65;
const std::string kEsc = "\x1b";
const std::string kFormFeed = "\x0c";
}  // namespace

DotPlace progressDot(LineCounter LineCount) {
  // Column 44 + LineCount would leave the screen from the 38th line on and
  // stop the copy with an error; the dots start the row again instead.
  const LineCounter onRow = LineCount % kDotsPerRow;
  return {kFirstDotColumn + int(onRow), onRow == 0 && LineCount > 0};
}

void UsageLogPrinter(Services& sys, const std::string& UsageLogPath) {
  if (sys.FindFile(UsageLogPath).empty()) return;
  sys.ClearScreen();
  sys.SetTextWindow();
  sys.SetColours(kYellow, kViolet);
  sys.MoveCursor(kWorkingRow, 30);
  sys.PutLine("......working");

  UsageLogGuard log(sys);
  sys.OpenLog(UsageLogPath);
  static const std::string kNoDots(kDotsPerRow, ' ');
  LineCounter LineCount = 0;
  while (!sys.AtLogEnd()) {
    // One key a line: Esc stops before the line is read, others are dropped.
    if (sys.PollKey() == kEsc) break;
    const DotPlace dot = progressDot(LineCount);
    if (dot.clearRow) {
      sys.MoveCursor(kWorkingRow, kFirstDotColumn);
      sys.PutText(kNoDots);
    }
    sys.MoveCursor(kWorkingRow, dot.column);
    sys.PutText(".");
    // A very long line comes in pieces of whole printer rows; it still
    // counts as one line.
    std::string line = sys.ReadLogLine();
    for (; sys.LogLineContinues(); line = sys.ReadLogLine()) sys.PrinterPut(line);
    sys.PrinterPut(line);
    ++LineCount;
    if (LineCount % kLinesPerPage == 0) sys.PrinterPut(kFormFeed);
  }
  log.close();
}

}  // namespace pix
