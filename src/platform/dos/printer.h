#pragma once
// LPT1: a host file to append to, "|command" to pipe each print job into, or
// nothing (no printer, 68).
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace pix {

class PipeSignalBlock;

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
  // The text and CR LF; CR LF inserted after every 80 characters. A failure
  // is raised by the put whose line met it, with every earlier line printed.
  void put(const std::string& text);
  // Ends the current print job (writes what it still holds, closes a spooler
  // pipe and waits for the spooler, closes a file). Never fails.
  void endJob();
  void setFault(Fault f) { fault_ = f; }

  // Lines that follow one another more closely than this are gathered into
  // one write; a line after a quieter spell goes out at once.
  static constexpr std::chrono::milliseconds kGatherWindow{20};
  // Most bytes gathered before they are written.
  static constexpr std::size_t kGatherBytes = 64 * 1024;
  // Room claimed on the disk at a time, ahead of the gathered lines.
  static constexpr off_t kReserveBytes = 256 * 1024;

 private:
  // A clock of a few milliseconds' grain is enough to tell a quiet spell,
  // and reading it costs a fraction of the precise one, once per line.
  struct Clock {
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<Clock, duration>;
    static time_point now();
  };
  // Where the job's bytes go. Only a regular file gathers lines, and only
  // into room already claimed on its disk: a full disk is then found by the
  // claim, before the line is taken, and from there every line is written on
  // its own so that the line that does not fit is the one that reports.
  // Devices and pipes get each line as it comes.
  enum class Sink { File, Direct };
  void open();
  void gather(std::string_view bytes);
  bool claim(std::size_t more);
  int writeGathered();
  void writeNow(std::string_view bytes);
  [[noreturn]] void fail(int error);

  PrinterSettings settings_;
  int fd_ = -1;         // the file or the spooler's input, while a job is open
  pid_t spooler_ = -1;  // the spooler of the current job
  Fault fault_ = Fault::None;
  Sink sink_ = Sink::Direct;
  std::unique_ptr<PipeSignalBlock> pipeSignal_;  // while a job writes into a pipe
  std::string line_;                             // the printed form of one put
  std::string gathered_;                         // bytes not yet written
  off_t end_ = 0;                                // where the gathered bytes land
  off_t claimedEnd_ = 0;                         // the file's disk room reaches here
  Clock::time_point lastWrite_;
};

}  // namespace pix
