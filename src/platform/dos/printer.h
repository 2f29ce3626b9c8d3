#pragma once
// LPT1: a host file to append to, "|command" to pipe each print job into, or
// nothing (no printer, 68).
#include <sys/types.h>

#include <string>

namespace pix {

struct PrinterSettings {
  // Host file path, "|command", or "" for no printer.
  std::string target;
  static std::string defaultTarget();  // a file in the user's data folder
};

class Printer {
 public:
  enum class Fault { None, Off, NoPaper };  // injected: 25 / 27
  explicit Printer(PrinterSettings settings);
  ~Printer();
  // The text and CR LF; CR LF inserted after every 80 characters.
  void put(const std::string& text);
  // Ends the current print job (closes a spooler pipe and waits for the
  // spooler, closes a file). Never fails.
  void endJob();
  void setFault(Fault f) { fault_ = f; }

 private:
  void open();
  void write(const std::string& bytes);
  PrinterSettings settings_;
  int fd_ = -1;        // the file or the spooler's input, while a job is open
  pid_t spooler_ = -1;  // the spooler of the current job
  Fault fault_ = Fault::None;
};

}  // namespace pix
