#pragma once
// Failures of platform operations carry the DOS run-time error number; the
// Shell's error trap decides what the user sees.
#include <exception>
#include <string>

namespace pix {

namespace err {
inline constexpr int IllegalFunctionCall = 5;
inline constexpr int OutOfMemory = 7;
inline constexpr int DeviceTimeout = 24;
inline constexpr int DeviceFault = 25;
inline constexpr int OutOfPaper = 27;
inline constexpr int FileNotFound = 53;
inline constexpr int FileAlreadyOpen = 55;
inline constexpr int DeviceIO = 57;
inline constexpr int InputPastEnd = 62;
inline constexpr int BadFileName = 64;
inline constexpr int DeviceUnavailable = 68;
inline constexpr int PermissionDenied = 70;
inline constexpr int DiskNotReady = 71;
inline constexpr int DiskMedia = 72;
inline constexpr int PathFileAccess = 75;
inline constexpr int PathNotFound = 76;
}  // namespace err

// The name of each error number, for the standard report that ends the
// program when no trap handles the error ("Device timeout" for 24).
const char* errorText(int number);

class RuntimeError : public std::exception {
 public:
  explicit RuntimeError(int number);
  int number() const { return number_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  int number_;
  std::string text_;
};

[[noreturn]] inline void raise(int number) { throw RuntimeError(number); }

// The program ends (QUIT, abort at the disk prompt, an unknown error number,
// a fatal report). Deliberately not a std::exception so nothing catches it by
// accident on its way to main.
struct ProgramEnd {
  int status;
};

// The headless key script is used up while the Shell waits for a key.
struct ScriptEnded {};

}  // namespace pix
