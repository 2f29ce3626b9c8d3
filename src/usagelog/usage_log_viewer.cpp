// UsageLogViewer: the log paged on the text screen, fifteen lines at a time, or
// "NOTHING TO REPORT" when there is none.
#include "usagelog/usage_log_output.h"

#include "platform/services.h"
#include "screen/colours.h"

namespace pix {

namespace {
constexpr int kNothingBackground = 44;  // full red with blue at one third
constexpr int kLinesPerPage = 15;
constexpr int kWindowTop = 5, kWindowBottom = 20;

void nothingToReport(Services& sys) {
  sys.ClearScreen();
  sys.MoveCursor(12, 30);
  sys.SetColours(kRed, kNothingBackground);
  sys.Tone(100, 36);  // sounds on through the notice
  sys.PutLine(" NOTHING TO REPORT ");
  sys.Pause(2);
}
}  // namespace

void UsageLogViewer(Services& sys, const std::string& UsageLogPath) {
  if (sys.FindFile(UsageLogPath).empty()) {
    nothingToReport(sys);
    return;
  }
  sys.ClearScreen();
  sys.SetScreenMode(ScreenMode::Text);
  sys.SetColours(kLightCyan, kBlue);
  // Below the window: stays in place while the log scrolls.
  sys.MoveCursor(22, 30);
  sys.PutLine("PRESS KEY TO CONTINUE");
  sys.SetTextWindow(kWindowTop, kWindowBottom);

  UsageLogGuard log(sys);
  sys.OpenLog(UsageLogPath);
  LineCounter LineCount = 0;
  while (!sys.AtLogEnd()) {
    // A very long line comes in pieces of whole rows: one after the other
    // they fill the rows the line would, and only one is ever held.
    std::string line = sys.ReadLogLine();
    for (; sys.LogLineContinues(); line = sys.ReadLogLine()) sys.PutText(line);
    sys.PutLine(line);
    ++LineCount;
    if (LineCount % kLinesPerPage == 0) sys.WaitKey();
  }
  sys.WaitKey();
  log.close();
}

}  // namespace pix
