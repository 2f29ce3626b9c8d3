// The usage log pixtrim.use: its heading, its fixed columns, and reading its lines back.
#include "pixtrim/usage_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <system_error>

namespace pixtrim {

namespace {

// The widths are minimums: an 11-digit size pushes the later columns right instead of being cut.
// With the usual widths the fields and their blanks take 48 bytes, so a job of 32 bytes fills the
// line to kLogWidth.
std::string columnsLine(const std::string& date, const std::string& time, const std::string& method,
                        const std::string& status, const std::string& before, const std::string& after,
                        const std::string& saved, const std::string& job) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%-10s %-5s %-1s %-4s %8s %8s %5s ", date.c_str(), time.c_str(), method.c_str(),
                status.c_str(), before.c_str(), after.c_str(), saved.c_str());
  // The job is joined on outside the buffer, so its length is not limited by buf.
  return buf + job;
}

// A lone "-" stands for a size that is not known; readNumber turns it back into an empty optional.
std::string number(const std::optional<std::uint64_t>& v) { return v ? std::to_string(*v) : "-"; }

bool digits(std::string_view s, std::size_t n) {
  if (s.size() != n) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Checks the shape, not the calendar: 2026-99-99 passes. The length test comes first so that the
// indexing and substr calls after it stay in range.
bool wellFormedDate(std::string_view d) {
  return d.size() == 10 && digits(d.substr(0, 4), 4) && d[4] == '-' && digits(d.substr(5, 2), 2) && d[7] == '-' &&
         digits(d.substr(8, 2), 2);
}

bool wellFormedTime(std::string_view t) {
  return t.size() == 5 && digits(t.substr(0, 2), 2) && t[2] == ':' && digits(t.substr(3, 2), 2);
}

// A missing field arrives empty and is refused, because from_chars finds no digits. A value past
// 64 bits is refused through ec, and "12k" because end stops before the k.
bool readNumber(std::string_view s, std::optional<std::uint64_t>& out) {
  if (s == "-") {
    out.reset();
    return true;
  }
  std::uint64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  out = v;
  return true;
}

// The next blank-separated field of `line` from `at`.
std::string_view field(std::string_view line, std::size_t& at) {
  while (at < line.size() && line[at] == ' ') ++at;
  const std::size_t begin = at;
  while (at < line.size() && line[at] != ' ') ++at;
  return line.substr(begin, at - begin);
}

// Holds the open log and its exclusive lock for as long as the object lives. It cannot be copied,
// since two owners would close the same descriptor.
class LogFile {
 public:
  explicit LogFile(const std::string& path)
      : fd_(::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666)) {
    if (fd_ < 0) fail(path);
    // Processes appending at once take turns: each sees the others' lines
    // whole before it decides whether the log still needs its heading.
    while (::flock(fd_, LOCK_EX) != 0)
      if (errno != EINTR) fail(path);
  }
  // Closing the descriptor also gives up the lock, so the next waiting process can go on.
  ~LogFile() { ::close(fd_); }
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;
  int fd() const { return fd_; }
  // Reads errno, so it has to be called before anything else can change it; a caller without a
  // failed system call sets errno first.
  [[noreturn]] static void fail(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
  }

 private:
  int fd_;
};

}  // namespace

LogEntry logEntry(const std::tm& local, int method, const std::string& status, std::optional<std::uint64_t> before,
                  std::optional<std::uint64_t> after, const std::string& job) {
  return LogEntry{isoDate(local), clockTime(local), method, status, before, after, job};
}

std::string isoDate(const std::tm& t) {
  char buf[48];
  // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 give 2026-12.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  return buf;
}

std::string clockTime(const std::tm& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d", t.tm_hour, t.tm_min);
  return buf;
}

// An empty source would divide by zero, and a larger result would wrap the unsigned subtraction;
// both give "0.0%".
std::string savingText(std::uint64_t before, std::uint64_t after) {
  if (before == 0 || after >= before) return "0.0%";
  // Whole tenths of a percent, rounded down by the integer division: 48213 to 40117 saves 8096,
  // and 8096000 / 48213 is 167, shown as "16.7%".
  const std::uint64_t tenths = (before - after) * 1000 / before;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "%";
}

std::string formatLogLine(const LogEntry& e) {
  const std::string saved = e.before && e.after ? savingText(*e.before, *e.after) : "-";
  return columnsLine(e.date, e.time, std::to_string(e.method), e.status, number(e.before), number(e.after), saved,
                     e.job);
}

std::string logHeading() {
  return columnsLine("DATE", "TIME", "M", "STAT", "BEFORE", "AFTER", "SAVED", "SOURCE -> ARCHIVE");
}

// Looks at the two ends of the heading, so the spacing between the columns does not matter.
bool isLogHeading(std::string_view line) {
  return line.substr(0, 4) == "DATE" && line.find("SOURCE -> ARCHIVE") != std::string_view::npos;
}

// Takes the fields by blanks, not by column, so a line widened by large sizes still reads back.
// Fields a short line lacks come out empty and fail the checks below; the heading fails at its
// date.
std::optional<LogEntry> parseLogLine(std::string_view line) {
  std::size_t at = 0;
  LogEntry e;
  e.date = field(line, at);
  e.time = field(line, at);
  const std::string_view method = field(line, at);
  e.status = field(line, at);
  const std::string_view before = field(line, at), after = field(line, at), saved = field(line, at);
  if (!wellFormedDate(e.date) || !wellFormedTime(e.time)) return std::nullopt;
  if (method.size() != 1 || method[0] < '1' || method[0] > '3') return std::nullopt;
  e.method = method[0] - '0';
  if (e.status != "DONE" && e.status != "SAME" && e.status != "PART" && e.status != "FAIL") return std::nullopt;
  // The saving must be present, but it is not compared with the sizes.
  if (!readNumber(before, e.before) || !readNumber(after, e.after) || saved.empty()) return std::nullopt;
  // A finished job has both sizes, never a larger output.
  if (e.status != "FAIL" && (!e.before || !e.after || *e.after > *e.before)) return std::nullopt;
  while (at < line.size() && line[at] == ' ') ++at;
  // The job is the rest of the line, not one field, because it holds blanks itself.
  e.job = std::string(line.substr(at));
  if (e.job.empty()) return std::nullopt;
  return e;
}

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string cur;
  // Tells an unfinished last line from the end of the text: "a\r\n" gives one line, "a\r\nb" two.
  bool pending = false;  // a line has begun
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == 0x1A) break;
    if (c == '\r' || c == '\n') {
      lines.push_back(cur);
      cur.clear();
      pending = false;
      // Steps over the LF of a pair, which would otherwise count as an empty line.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      continue;
    }
    if (c == '\0') continue;
    cur += c;
    pending = true;
  }
  if (pending) lines.push_back(cur);
  return lines;
}

// The lock taken by LogFile is held to the end of the function, so the size, the last byte and the
// heading decision stay true until the write among processes that take the same lock.
void appendLogLine(const std::string& logPath, const std::string& line) {
  LogFile log(logPath);
  struct stat st {};
  if (::fstat(log.fd(), &st) != 0) LogFile::fail(logPath);
  if (!S_ISREG(st.st_mode)) {
    // fstat succeeded and left no error to report, so one is set for fail.
    errno = EINVAL;
    LogFile::fail(logPath);
  }
  off_t size = st.st_size;
  // Readers stop at a Ctrl-Z: a line after one would never be seen.
  char last = '\n';
  // Walks back over Ctrl-Zs at the end; last is then the final byte kept. A log of nothing but
  // Ctrl-Zs comes down to size 0 and gets a heading like a new one.
  while (size > 0) {
    if (::pread(log.fd(), &last, 1, size - 1) != 1) LogFile::fail(logPath);
    if (last != 0x1A) break;
    --size;
  }
  if (size != st.st_size && ::ftruncate(log.fd(), size) != 0) LogFile::fail(logPath);
  std::string add;
  // Ends a last line that has no line break, so that the new entry does not run on from it.
  if (size > 0 && last != '\n' && last != '\r') add += "\r\n";
  if (size == 0) add += logHeading() + "\r\n";
  add += line + "\r\n";
  // One write: a reader never sees part of a line, and a line the disk had
  // no room for is taken back rather than left half there.
  const ssize_t n = ::write(log.fd(), add.data(), add.size());
  if (n != ssize_t(add.size())) {
    // A short write sets no errno, so a full disk is assumed. The value is saved here because
    // ftruncate may overwrite errno.
    const int e = n < 0 ? errno : ENOSPC;
    // The lock is still held: no other line can have come after the part.
    const bool cut = n > 0 && ::ftruncate(log.fd(), size) != 0;
    // EIO tells that the partial line could not be removed.
    errno = cut ? EIO : e;
    LogFile::fail(logPath);
  }
}

}  // namespace pixtrim
