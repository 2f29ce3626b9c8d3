#pragma once
// LPT1: a host file to append to, "|command" to pipe each print job into, or
// nothing. No printer, a spooler that cannot be started and a printer that
// takes no data for `timeout` seconds are all a device fault (25), never a
// hang: the Shell's error trap knows that number and goes on.
#include <sys/types.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/printer/device_wait.h"

namespace pix {

class PipeSignalBlock;

struct PrinterSettings {
  // Host file path, "|command", or "" for no printer.
  std::string target;
  // How long a printer may take no data (or a spooler go on after its job)
  // before it counts as switched off.
  double timeout = kDefaultTimeoutSeconds;
  static constexpr double kDefaultTimeoutSeconds = 5;
  static std::string defaultTarget();  // a file in the user's data folder
};

class Printer {
 public:
  enum class Fault { None, Off, NoPaper };  // injected: 25 / 27
  explicit Printer(PrinterSettings settings);
  ~Printer();
  // The text and CR LF; CR LF inserted after every 80 characters. A failure
  // is raised by the put whose line met it, with every earlier line printed;
  // into a file, lines gathered for one write meet a full disk together, so
  // the put that writes them raises it, and only the lines that reached the
  // file whole count as printed.
  // Esc while the printer is waited for cancels the job: nothing more of it
  // is printed until it ends.
  void put(const std::string& text);
  // Ends the current print job: writes what it still holds, waits for a
  // pipe's reader to take it, closes the pipe and waits for the spooler.
  // Never throws; returns 0, or the job's failure: 25 when the reader or the
  // spooler did not finish within the timeout (a spooler is then stopped) or
  // the reader went away before it took the job, 57 for a spooler that
  // exited with a failure, 27 when the disk filled up under the last lines.
  int endJob();
  void setFault(Fault f) { fault_ = f; }
  // Where the waits for a slow device go (the console's, so keys stay live);
  // without one the printer waits on the real clock.
  void setWait(DeviceWait* wait) { wait_ = wait ? wait : &plainWait_; }
  // Told each line (the put's text) once it counts as printed: written to a
  // file, taken by a device, or read out of the pipe by its reader.
  void onPrinted(std::function<void(const std::string&)> f) { printed_ = std::move(f); }

  // Lines that follow one another more closely than this are gathered into
  // one write; a line after a quieter spell goes out at once.
  static constexpr std::chrono::milliseconds kGatherWindow{20};
  // Most bytes gathered before they are written.
  static constexpr std::size_t kGatherBytes = 64 * 1024;

 private:
  // A clock of a few milliseconds' grain is enough to tell a quiet spell,
  // and reading it costs a fraction of the precise one, once per line.
  struct Clock {
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<Clock, duration>;
    static time_point now();
  };
  // Where the job's bytes go. Only a regular file gathers lines; they count
  // as printed once written, so a full disk met by the gathered write leaves
  // uncounted the lines it did not take. Nothing is claimed on the disk ahead
  // of the lines: a short print takes no more room than its bytes.
  // Devices and pipes get each line as it comes; a pipe's lines count as
  // printed only once its reader has read them.
  enum class Sink { File, Direct, Pipe };
  // How a job ends: as the Shell ends it, after a failed write, or stopped
  // (timed out or cancelled), when a spooler is not waited for.
  enum class Ending { Done, Failed, Stopped };
  // A line in a pipe that its reader has not taken yet.
  struct Pending {
    std::string text;
    unsigned long long end;  // bytes into the job (a file: into the gathered bytes) where it ends
  };
  void open();
  bool openFile();
  int writeGathered();
  // 0 when written; else the errno of the write, ETIMEDOUT, or ECANCELED.
  int writeNow(std::string_view bytes);
  void taken();
  int finish(Ending how);
  int drain();
  int awaitSpooler(Ending how);
  bool spoolerDone();  // the spooler has exited (its status kept)
  void printed(const std::string& text) {
    if (printed_) printed_(text);
  }
  [[noreturn]] void fail(int error);

  PrinterSettings settings_;
  PlainDeviceWait plainWait_;
  DeviceWait* wait_ = &plainWait_;
  std::function<void(const std::string&)> printed_;
  int fd_ = -1;                     // the file or the spooler's input, while a job is open
  pid_t spooler_ = -1;              // the spooler of the current job
  std::optional<int> spoolerExit_;  // its exit status, once it has ended
  Fault fault_ = Fault::None;
  Sink sink_ = Sink::Direct;
  bool cancelled_ = false;                       // Esc stopped the job: the rest of it is dropped
  std::unique_ptr<PipeSignalBlock> pipeSignal_;  // while a job writes into a pipe
  std::string line_;                             // the printed form of one put
  std::string gathered_;                         // bytes not yet written
  std::deque<Pending> pending_;                  // in the pipe, not yet read
  std::deque<Pending> gatheredLines_;            // the lines of gathered_
  unsigned long long written_ = 0;               // bytes of the job into the pipe
  Clock::time_point lastWrite_;
};

}  // namespace pix
