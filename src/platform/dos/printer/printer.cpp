// LPT1: a file appended to, or a command each print job is piped into; every fault
// as the DOS error number it was.
#include "platform/dos/printer/printer.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/dos/printer/spooler.h"
#include "platform/runtime_error.h"

namespace pix {

namespace {

constexpr std::size_t kWidth = 80;

// The printer's line: CR LF after every full width and at the end.
std::size_t printedSize(std::string_view text) {
  const std::size_t rows = text.empty() ? 1 : (text.size() + kWidth - 1) / kWidth;
  return text.size() + 2 * rows;
}

void appendPrinted(std::string& out, std::string_view text) {
  std::size_t i = 0;
  do {
    const std::size_t n = std::min(kWidth, text.size() - i);
    out.append(text.data() + i, n);
    out += "\r\n";
    i += n;
  } while (i < text.size());
}

int writeError(int e) {
  switch (e) {
    case EPIPE: return err::DeviceFault;
    case ENOSPC:
    case EDQUOT: return err::OutOfPaper;
    case EAGAIN:
    case ETIMEDOUT: return err::DeviceFault;  // a printer that takes nothing is as good as off
    default: return err::DeviceIO;
  }
}

int openError(int e) {
  switch (e) {
    case ENOSPC:
    case EDQUOT: return err::OutOfPaper;
    case EIO: return err::DeviceIO;
    default: return err::DeviceFault;  // nothing there to print on: as a printer that is off
  }
}

// mkdir -p, private to the user as the data folder should be.
void makeFolders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    ::mkdir(path.substr(0, slash).c_str(), 0700);
    if (slash == std::string::npos) break;
  }
}

// How long one wait for a slow device lasts before the printer looks again
// (a named pipe that nobody has opened yet, a spooler still running).
constexpr double kLookAgainSeconds = 0.02;

// Bytes written into a pipe that its reader has not read yet.
unsigned long long unread(int fd) {
  int n = 0;
  return ::ioctl(fd, FIONREAD, &n) == 0 && n > 0 ? static_cast<unsigned long long>(n) : 0;
}

}  // namespace

std::string PrinterSettings::defaultTarget() {
  std::string base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h) {
      home = h;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
      home = pw->pw_dir;
    }
    if (home.empty()) return "";
    base = home + "/.local/share";
  }
  return base + "/pixshell/lpt1.txt";
}

Printer::Clock::time_point Printer::Clock::now() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return time_point(std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec));
}

Printer::Printer(PrinterSettings settings) : settings_(std::move(settings)) {}

Printer::~Printer() { endJob(); }

void Printer::put(const std::string& text) {
  if (settings_.target.empty()) raise(err::DeviceFault);
  if (fault_ != Fault::None) {
    // The lines before the fault are on paper before it shows.
    if (!gathered_.empty())
      if (const int e = writeGathered()) fail(e);
    raise(fault_ == Fault::Off ? err::DeviceFault : err::OutOfPaper);
  }
  if (cancelled_) return;
  if (fd_ < 0) open();
  if (cancelled_) return;
  if (sink_ == Sink::File) {
    const Clock::time_point now = Clock::now();
    gathered_.reserve(gathered_.size() + printedSize(text));
    appendPrinted(gathered_, text);
    gatheredLines_.push_back(Pending{text, gathered_.size()});
    if (now - lastWrite_ >= kGatherWindow || gathered_.size() >= kGatherBytes)
      if (const int e = writeGathered()) fail(e);
    return;
  }
  line_.clear();
  appendPrinted(line_, text);
  if (const int e = writeNow(line_)) {
    if (e == ECANCELED) return;
    fail(e);
  }
  if (sink_ != Sink::Pipe) {
    printed(text);
    return;
  }
  written_ += line_.size();
  pending_.push_back(Pending{text, written_});
  taken();
}

void Printer::open() {
  const std::string& target = settings_.target;
  sink_ = Sink::Direct;
  cancelled_ = false;
  written_ = 0;
  pending_.clear();
  if (target[0] == '|') {
    Spooler s = startSpooler(target.substr(1));
    spooler_ = s.pid;
    spoolerExit_.reset();
    fd_ = s.input.release();
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    sink_ = Sink::Pipe;
    pipeSignal_ = std::make_unique<PipeSignalBlock>();
    return;
  }
  if (target == PrinterSettings::defaultTarget()) makeFolders(target.substr(0, target.rfind('/')));
  if (!openFile()) return;
  struct stat st;
  if (::fstat(fd_, &st) != 0) return;
  if (S_ISREG(st.st_mode)) {
    sink_ = Sink::File;
    lastWrite_ = Clock::now() - kGatherWindow;  // the job's first line goes out at once
  } else if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
    if (S_ISFIFO(st.st_mode)) sink_ = Sink::Pipe;
    pipeSignal_ = std::make_unique<PipeSignalBlock>();
  }
}

bool Printer::openFile() {
  // Without waiting: a named pipe that nobody reads would hold the open
  // for good. It is tried again until a reader comes or the time is up.
  double waited = 0;
  for (;;) {
    fd_ =
        ::open(settings_.target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd_ >= 0) return true;
    if (errno != ENXIO) raise(openError(errno));
    if (waited >= settings_.timeout) raise(err::DeviceFault);
    if (wait_->wait(-1, 0, kLookAgainSeconds) == DeviceWait::Outcome::Cancelled) {
      cancelled_ = true;
      return false;
    }
    waited += kLookAgainSeconds;
  }
}

int Printer::writeGathered() {
  // Lines count as printed as the write takes them whole; those after the
  // point where a full disk stopped it never reached the paper.
  std::string_view rest = gathered_;
  int e = 0;
  while (!rest.empty()) {
    const ssize_t n = ::write(fd_, rest.data(), rest.size());
    if (n > 0) {
      rest.remove_prefix(std::size_t(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      e = n < 0 ? errno : EIO;
      break;
    }
  }
  const std::size_t done = gathered_.size() - rest.size();
  while (!gatheredLines_.empty() && gatheredLines_.front().end <= done) {
    printed(gatheredLines_.front().text);
    gatheredLines_.pop_front();
  }
  gathered_.clear();
  gatheredLines_.clear();
  lastWrite_ = Clock::now();
  return e;
}

int Printer::writeNow(std::string_view bytes) {
  // The timeout counts from the last byte the printer took.
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(std::size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      if (errno == EPIPE && pipeSignal_) pipeSignal_->brokenPipe();
      return errno;
    }
    if (sink_ == Sink::Pipe) taken();
    switch (wait_->wait(fd_, POLLOUT, settings_.timeout)) {
      case DeviceWait::Outcome::Ready: break;
      case DeviceWait::Outcome::TimedOut: return ETIMEDOUT;
      case DeviceWait::Outcome::Cancelled:
        cancelled_ = true;
        finish(Ending::Stopped);
        cancelled_ = true;  // until the Shell ends the job
        return ECANCELED;
    }
  }
  return 0;
}

void Printer::taken() {
  const unsigned long long read = written_ - std::min(written_, unread(fd_));
  while (!pending_.empty() && pending_.front().end <= read) {
    printed(pending_.front().text);
    pending_.pop_front();
  }
}

void Printer::fail(int error) {
  gathered_.clear();
  gatheredLines_.clear();
  finish(error == ETIMEDOUT ? Ending::Stopped : Ending::Failed);
  raise(writeError(error));
}

int Printer::endJob() {
  if (cancelled_ && fd_ < 0) {
    cancelled_ = false;
    return 0;
  }
  return finish(Ending::Done);
}

int Printer::finish(Ending how) {
  int error = 0;
  if (fd_ >= 0) {
    // A full disk met here is the job's failure, told by its end.
    if (!gathered_.empty())
      if (const int e = writeGathered(); e && how == Ending::Done) error = writeError(e);
    if (sink_ == Sink::Pipe && how == Ending::Done) error = drain();
    ::close(fd_);
  }
  fd_ = -1;
  if (spooler_ > 0) {
    const int spooled = awaitSpooler(error ? Ending::Stopped : how);
    if (!error && how == Ending::Done) error = spooled;
  }
  spooler_ = -1;
  spoolerExit_.reset();
  pending_.clear();
  pipeSignal_.reset();
  sink_ = Sink::Direct;
  cancelled_ = false;
  return error;
}

int Printer::drain() {
  // The job is printed once its reader has read it all. A spooler that has
  // ended reads no more: what it left unread is not printed.
  double waited = 0;
  for (;;) {
    taken();
    if (pending_.empty()) return 0;
    if (spooler_ > 0 && spoolerDone()) return 0;
    pollfd p{fd_, POLLOUT, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & POLLERR)) return err::DeviceFault;  // the reader went away
    if (waited >= settings_.timeout) return err::DeviceFault;
    if (wait_->wait(-1, 0, kLookAgainSeconds) == DeviceWait::Outcome::Cancelled) return 0;
    waited += kLookAgainSeconds;
  }
}

bool Printer::spoolerDone() {
  if (!spoolerExit_) spoolerExit_ = spoolerStatus(spooler_);
  return spoolerExit_.has_value();
}

int Printer::awaitSpooler(Ending how) {
  if (how != Ending::Stopped) {
    for (double waited = 0;; waited += kLookAgainSeconds) {
      if (spoolerDone()) return how == Ending::Done && *spoolerExit_ != 0 ? err::DeviceIO : 0;
      const bool late = waited >= settings_.timeout;
      if (late || wait_->wait(-1, 0, kLookAgainSeconds) == DeviceWait::Outcome::Cancelled) {
        stopSpooler(spooler_);
        return how == Ending::Done && late ? err::DeviceFault : 0;
      }
    }
  }
  if (!spoolerDone()) stopSpooler(spooler_);
  return 0;
}

}  // namespace pix
