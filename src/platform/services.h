#pragma once
// The platform services as the Shell calls them. Every operation is
// one step: between steps the F10 trap may fire, and a failing step goes to
// the armed error handler, which either returns (the step runs again from its
// beginning) or leaves by an exception of its own. Without an armed handler,
// or inside it, a failure ends the program with the standard report.
#include <functional>
#include <optional>
#include <string>
#include <type_traits>

#include "platform/console/console.h"
#include "platform/dos/command/command_processor.h"
#include "platform/dos/dos.h"
#include "platform/runtime_error.h"

namespace pix {

class Services {
 public:
  using ErrorHandler = std::function<void(const RuntimeError&)>;
  using TrapHandler = std::function<void()>;

  Services(Console& console, Dos& dos, CommandProcessor& processor);

  // Arms the error trap: from now on failures go to the handler. Arming
  // again changes nothing.
  void armErrorTrap(const ErrorHandler& handler);
  bool errorTrapArmed() const { return static_cast<bool>(errorHandler_); }
  bool inErrorTrap() const { return inHandler_; }
  // Arms the F10 key trap with its handler and turns it on.
  void armKeyTrap(const TrapHandler& handler);

  // Ends the program: files closed, the start-up screen mode back, status.
  [[noreturn]] void EndProgram(int status = 0);

  // Console
  void SetScreenMode(ScreenMode m) {
    step([&] { con_.SetScreenMode(m); });
  }
  void ClearScreen() {
    step([&] { con_.ClearScreen(); });
  }
  void SetColours(std::optional<int> fg, std::optional<int> bg) {
    step([&] { con_.SetColours(fg, bg); });
  }
  void SetPaletteEntry(int attr, int value) {
    step([&] { con_.SetPaletteEntry(attr, value); });
  }
  void MoveCursor(int row, int col) {
    step([&] { con_.MoveCursor(row, col); });
  }
  void PutText(const std::string& s) {
    step([&] { con_.PutText(s); });
  }
  void PutLine(const std::string& s) {
    step([&] { con_.PutLine(s); });
  }
  void PutNumber(int n) {
    step([&] { con_.PutNumber(n); });
  }
  void DrawRect(int x1, int y1, int x2, int y2, int attr, std::uint16_t style) {
    step([&] { con_.DrawRect(x1, y1, x2, y2, attr, style); });
  }
  void FillRect(int x1, int y1, int x2, int y2, int attr) {
    step([&] { con_.FillRect(x1, y1, x2, y2, attr); });
  }
  void Interrupt10(Registers& regs) {
    step([&] { con_.Interrupt10(regs); });
  }
  std::string WaitKey() {
    return step([&] { return con_.WaitKey(); });
  }
  std::string PollKey() {
    return step([&] { return con_.PollKey(); });
  }
  std::string ReadField() {
    return step([&] { return con_.ReadField(); });
  }
  std::string ReadWholeLine() {
    return step([&] { return con_.ReadWholeLine(); });
  }
  void SetTextWindow(int top, int bottom) {
    step([&] { con_.SetTextWindow(top, bottom); });
  }
  void SetTextWindow() {
    step([&] { con_.SetTextWindow(); });
  }
  void Beep() {
    step([&] { con_.Beep(); });
  }
  void Tone(int hertz, int ticks) {
    step([&] { con_.Tone(hertz, ticks); });
  }
  void Pause(double seconds) {
    step([&] { con_.Pause(seconds); });
  }

  // DOS
  std::string FindFile(const std::string& pattern) {
    return step([&] { return dos_.FindFile(pattern); });
  }
  std::string CurrentDir() {
    return step([&] { return dos_.CurrentDir(); });
  }
  std::string CurrentDir(const std::string& d) {
    return step([&] { return dos_.CurrentDir(d); });
  }
  void ChangeDrive(const std::string& t) {
    step([&] { dos_.ChangeDrive(t); });
  }
  void ChangeDir(const std::string& p) {
    step([&] { dos_.ChangeDir(p); });
  }
  void RunCommand(const std::string& line) {
    step([&] { proc_.RunCommand(line); });
  }
  void OpenLog(const std::string& p) {
    step([&] { dos_.OpenLog(p); });
  }
  bool AtLogEnd() {
    return step([&] { return dos_.AtLogEnd(); });
  }
  std::string ReadLogLine() {
    return step([&] { return dos_.ReadLogLine(); });
  }
  bool LogLineContinues() {
    return step([&] { return dos_.LogLineContinues(); });
  }
  void CloseFiles() {
    step([&] { dos_.CloseFiles(); });
  }
  void PrinterPut(const std::string& t) {
    step([&] { dos_.PrinterPut(t); });
  }

  // A step of the Shell's own: runs f under both traps.
  template <class F>
  auto step(F&& f) -> std::invoke_result_t<F&> {
    betweenSteps();
    for (;;) {
      try {
        if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
          f();
          betweenSteps();
          return;
        } else {
          auto result = f();
          betweenSteps();
          return result;
        }
      } catch (const RuntimeError& e) {
        handleError(e);  // returns only to retry
      }
    }
  }

  Console& console() { return con_; }
  Dos& dos() { return dos_; }

 private:
  void betweenSteps();
  void handleError(const RuntimeError& e);

  Console& con_;
  Dos& dos_;
  CommandProcessor& proc_;
  ErrorHandler errorHandler_;
  TrapHandler trapHandler_;
  bool inHandler_ = false;
};

}  // namespace pix
