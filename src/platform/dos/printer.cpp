#include "platform/dos/printer.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/dos/spooler.h"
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
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    ::mkdir(path.substr(0, slash).c_str(), 0700);
    if (slash == std::string::npos) break;
  }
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
  if (settings_.target.empty()) raise(err::DeviceUnavailable);
  if (fault_ != Fault::None) {
    // The lines before the fault are on paper before it shows.
    if (!gathered_.empty())
      if (const int e = writeGathered()) fail(e);
    raise(fault_ == Fault::Off ? err::DeviceFault : err::OutOfPaper);
  }
  if (fd_ < 0) open();
  if (sink_ == Sink::File && claim(printedSize(text))) {
    const Clock::time_point now = Clock::now();
    appendPrinted(gathered_, text);
    if (now - lastWrite_ >= kGatherWindow || gathered_.size() >= kGatherBytes)
      if (const int e = writeGathered()) fail(e);
    return;
  }
  line_.clear();
  appendPrinted(line_, text);
  writeNow(line_);
}

void Printer::open() {
  const std::string& target = settings_.target;
  sink_ = Sink::Direct;
  if (target[0] == '|') {
    Spooler s = startSpooler(target.substr(1));
    spooler_ = s.pid;
    fd_ = s.input.release();
    pipeSignal_ = std::make_unique<PipeSignalBlock>();
    return;
  }
  if (target == PrinterSettings::defaultTarget()) makeFolders(target.substr(0, target.rfind('/')));
  fd_ = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) raise(openError(errno));
  struct stat st;
  if (::fstat(fd_, &st) != 0) return;
  if (S_ISREG(st.st_mode)) {
    sink_ = Sink::File;
    end_ = claimedEnd_ = st.st_size;
    lastWrite_ = Clock::now() - kGatherWindow;  // the job's first line goes out at once
  } else if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
    pipeSignal_ = std::make_unique<PipeSignalBlock>();
  }
}

bool Printer::claim(std::size_t more) {
  const off_t need = end_ + off_t(gathered_.size() + more);
  if (need <= claimedEnd_) return true;
  // Room that stays claimed past the end when the job ends is claimed again
  // by the next job, so it never grows beyond one claim.
  const off_t upTo = need + kReserveBytes;
  int r;
  while ((r = ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, end_, upTo - end_)) != 0 && errno == EINTR) {
  }
  if (r != 0) {
    // A full disk, or one that cannot claim room: from here each line is
    // written as it comes, after the lines gathered into the earlier claim.
    if (!gathered_.empty())
      if (const int e = writeGathered()) fail(e);
    sink_ = Sink::Direct;
    return false;
  }
  claimedEnd_ = upTo;
  return true;
}

int Printer::writeGathered() {
  const int e = writeAll(fd_, gathered_);
  // Appending lands at the file's end, which another writer may have moved.
  const off_t at = ::lseek(fd_, 0, SEEK_CUR);
  end_ = at >= 0 ? at : end_ + off_t(gathered_.size());
  gathered_.clear();
  lastWrite_ = Clock::now();
  return e;
}

void Printer::writeNow(std::string_view bytes) {
  if (const int e = writeAll(fd_, bytes)) {
    if (e == EPIPE && pipeSignal_) pipeSignal_->brokenPipe();
    fail(e);
  }
}

void Printer::fail(int error) {
  gathered_.clear();
  endJob();
  raise(writeError(error));
}

void Printer::endJob() {
  if (fd_ >= 0) {
    // Gathered lines lie in claimed room, so no full disk can stop them here,
    // where nothing could report it.
    if (!gathered_.empty()) writeGathered();
    ::close(fd_);
  }
  fd_ = -1;
  if (spooler_ > 0) finishSpooler(spooler_);
  spooler_ = -1;
  pipeSignal_.reset();
  sink_ = Sink::Direct;
}

}  // namespace pix
