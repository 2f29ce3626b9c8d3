/*
 * Prints lines to a host file or into a command, one job at a time. The first line put opens the
 * target, and fd_ and spooler_ then hold the job until endJob or a failed write closes it; the
 * next line opens a new one. System errors are turned into DOS error numbers and raised to the
 * caller of put.
 */
#include "platform/dos/printer.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/dos/spooler.h"
#include "platform/runtime_error.h"

namespace pix {

namespace {

constexpr std::size_t kWidth = 80;

// The printer's line: CR LF after every full width and at the end.
std::string printedLine(const std::string& text) {
  std::string out;
  std::size_t i = 0;
  // The body runs once even for empty text, which prints a bare CR LF. 80 characters make one row
  // and 81 make two, with no empty row after a full one.
  do {
    const std::size_t n = std::min(kWidth, text.size() - i);
    out.append(text, i, n);
    out += "\r\n";
    i += n;
  } while (i < text.size());
  return out;
}

int writeError(int e) {
  switch (e) {
    case EPIPE: return err::DeviceFault;
    case ENOSPC:
    case EDQUOT: return err::OutOfPaper;
    case EAGAIN:
    case ETIMEDOUT: return err::DeviceTimeout;
    default: return err::DeviceIO;
  }
}

int openError(int e) {
  switch (e) {
    case ENOSPC:
    case EDQUOT: return err::OutOfPaper;
    case EAGAIN:
    case ETIMEDOUT: return err::DeviceTimeout;
    case EIO: return err::DeviceIO;
    default: return err::DeviceUnavailable;  // nothing there to print on
  }
}

// mkdir -p, private to the user as the data folder should be.
void makeFolders(const std::string& path) {
  // The search starts at 1 to pass over the root slash. When no slash is left, substr takes the
  // whole path, so the last folder is made before the loop ends. Results of mkdir are ignored: a
  // folder may already exist, and a real failure shows when the file is opened.
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    ::mkdir(path.substr(0, slash).c_str(), 0700);
    if (slash == std::string::npos) break;
  }
}

}  // namespace

std::string PrinterSettings::defaultTarget() {
  std::string base;
  // A relative XDG_DATA_HOME is ignored, as if it were not set.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h) {
      home = h;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
      home = pw->pw_dir;
    }
    // An empty target means no printer, so put raises DeviceUnavailable.
    if (home.empty()) return "";
    base = home + "/.local/share";
  }
  return base + "/pixshell/lpt1.txt";
}

Printer::Printer(PrinterSettings settings) : settings_(std::move(settings)) {}

Printer::~Printer() { endJob(); }

void Printer::put(const std::string& text) {
  if (settings_.target.empty()) raise(err::DeviceUnavailable);
  if (fault_ == Fault::Off) raise(err::DeviceFault);
  if (fault_ == Fault::NoPaper) raise(err::OutOfPaper);
  if (fd_ < 0) open();
  write(printedLine(text));
}

void Printer::open() {
  const std::string& target = settings_.target;
  if (target[0] == '|') {
    Spooler s = startSpooler(target.substr(1));
    spooler_ = s.pid;
    // The descriptor now belongs to fd_, and endJob closes it.
    fd_ = s.input.release();
    return;
  }
  if (target == PrinterSettings::defaultTarget()) makeFolders(target.substr(0, target.rfind('/')));
  fd_ = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) raise(openError(errno));
}

void Printer::write(const std::string& bytes) {
  // Straight to the device, no buffer: a failure shows on the line that
  // caused it and every earlier line has already gone out.
  if (const int e = writeAllQuietly(fd_, bytes)) {
    // The job is closed before raising, so the next put opens the target afresh. The error is
    // already held in e, which closing cannot change.
    endJob();
    raise(writeError(e));
  }
}

void Printer::endJob() {
  // The pipe is closed before the wait, because a command reading to the end of its input would
  // otherwise never finish. Both fields go back to -1, so a second call, such as the destructor's,
  // does nothing.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (spooler_ > 0) finishSpooler(spooler_);
  spooler_ = -1;
}

}  // namespace pix
