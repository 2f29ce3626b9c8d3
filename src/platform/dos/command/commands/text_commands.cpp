#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <string>

#include "platform/console/console.h"
#include "platform/dos/child/child_terminal.h"
#include "platform/dos/command/command_processor.h"
#include "platform/dos/command/commands/handlers.h"
#include "platform/dos/dos.h"
#include "platform/runtime_error.h"

namespace pix {

namespace {

bool sameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string trimmed(std::string_view s) {
  const std::size_t begin = s.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  const std::size_t end = s.find_last_not_of(" \t");
  return std::string(s.substr(begin, end - begin + 1));
}

class ReadFd {
 public:
  explicit ReadFd(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)) {}
  ReadFd(const ReadFd&) = delete;
  ReadFd& operator=(const ReadFd&) = delete;
  ~ReadFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

bool cmdEcho(CommandContext& ctx, const std::string& rest) {
  // "ECHO." is DOS's way to print an empty line.
  if (!rest.empty() && rest[0] == '.') {
    ctx.line(std::string_view(rest).substr(1));
    return true;
  }
  const std::string word = trimmed(rest);
  if (word.empty())
    ctx.line(ctx.processor.echo() ? "ECHO is on" : "ECHO is off");
  else if (sameWord(word, "ON"))
    ctx.processor.setEcho(true);
  else if (sameWord(word, "OFF"))
    ctx.processor.setEcho(false);
  else
    ctx.line(rest);
  return true;
}

bool cmdType(CommandContext& ctx, const std::string& rest) {
  const std::string name = unquoted(trimmed(rest));
  if (name.empty()) {
    ctx.line("Required parameter missing");
    return true;
  }
  std::optional<std::string> host;
  try {
    host = ctx.dos.existingHostPath(name);
  } catch (const RuntimeError& e) {
    if (e.number() != err::PathNotFound && e.number() != err::FileNotFound && e.number() != err::BadFileName) {
      ctx.report(e);
      return true;
    }
  }
  struct stat st {};
  if (!host || ::stat(host->c_str(), &st) != 0) {
    ctx.line("File not found");
    return true;
  }
  if (S_ISDIR(st.st_mode)) {
    ctx.line("Access denied");
    return true;
  }
  ReadFd fd(*host);
  if (fd.get() < 0) {
    ctx.line(errno == ENOENT ? "File not found" : "Access denied");
    return true;
  }
  TeletypeFilter filter;
  filter.setLoneLfIsNewline(true);
  std::string shown;
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ctx.line();
      ctx.line("Read fault");
      return true;
    }
    if (n == 0) break;
    std::string_view chunk(buf, std::size_t(n));
    const std::size_t eof = chunk.find('\x1A');
    shown.clear();
    filter.feed(chunk.substr(0, eof), shown);
    ctx.print(shown);
    if (eof != std::string_view::npos) break;
  }
  return true;
}

bool cmdCls(CommandContext& ctx, const std::string&) {
  ctx.console.ClearScreen();
  return true;
}

bool cmdVer(CommandContext& ctx, const std::string&) {
  ctx.line();
  ctx.line("pixshell built-in command processor, version 1.0");
  ctx.line();
  return true;
}

bool cmdExit(CommandContext&, const std::string&) { return false; }

bool cmdRem(CommandContext&, const std::string&) { return true; }

}  // namespace pix
