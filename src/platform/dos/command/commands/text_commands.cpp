// ECHO, TYPE, CLS, VER, EXIT and REM.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/console/console.h"
#include "platform/dos/child/child_terminal.h"
#include "platform/dos/command/command_processor.h"
#include "platform/dos/command/commands/command_words.h"
#include "platform/dos/command/commands/file_commands.h"
#include "platform/dos/command/commands/file_set.h"
#include "platform/dos/command/commands/handlers.h"
#include "platform/dos/dos.h"
#include "platform/dos/files/host_name.h"
#include "platform/dos/files/pc_text.h"
#include "platform/dos/files/wildcard.h"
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

// Hands the file's bytes up to its first Ctrl-Z to `use`, piece by piece.
// False on a read error.
template <typename Use>
bool readUpToEof(int fd, Use use) {
  char buf[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    std::string_view piece(buf, std::size_t(n));
    const std::size_t eof = piece.find('\x1A');
    use(piece.substr(0, eof));
    if (eof != std::string_view::npos) return true;
  }
}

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

namespace {

// Shows the text of a host file up to its Ctrl-Z; none: "File not found".
void typeFile(CommandContext& ctx, const std::optional<std::string>& host) {
  struct stat st {};
  if (!host || ::stat(host->c_str(), &st) != 0) {
    ctx.line("File not found");
    return;
  }
  if (S_ISDIR(st.st_mode)) {
    ctx.line("Access denied");
    return;
  }
  ReadFd fd(*host);
  if (fd.get() < 0) {
    ctx.line(errno == ENOENT ? "File not found" : "Access denied");
    return;
  }
  // The file is read twice: whether it is UTF-8 throughout decides how every
  // byte of it is shown.
  Utf8Check check;
  if (!readUpToEof(fd.get(), [&](std::string_view piece) { check.feed(piece); })) {
    ctx.line();
    ctx.line("Read fault");
    return;
  }
  const bool utf8 = check.valid();
  if (::lseek(fd.get(), 0, SEEK_SET) != 0) {
    ctx.line("Read fault");
    return;
  }
  TeletypeFilter filter;
  filter.setLoneLfIsNewline(true);
  std::string shown;
  const bool ok = readUpToEof(fd.get(), [&](std::string_view piece) {
    shown.clear();
    filter.feed(utf8 ? std::string(piece) : hostText(piece), shown);
    ctx.print(shown);
  });
  if (!ok) {
    ctx.line();
    ctx.line("Read fault");
  }
}

}  // namespace

void showFileText(CommandContext& ctx, const std::string& hostPath) { typeFile(ctx, hostPath); }

bool cmdType(CommandContext& ctx, const std::string& rest) {
  std::vector<std::string> paths;
  for (std::size_t at = 0; at < rest.size();)
    if (const std::string word = nextWord(rest, at); !word.empty()) paths.push_back(unquoted(word));
  if (paths.empty()) {
    ctx.line("Required parameter missing");
    return true;
  }
  // One name without wildcards is shown as it is; several names, or a
  // pattern, show each file under its name so the texts can be told apart.
  // A host name with blanks may be typed without quotes: the whole of the
  // line names it when such a file is there.
  const std::string whole = unquoted(trimmedText(rest));
  if (paths.size() > 1 && !hasWildcards(whole)) try {
      if (const auto host = ctx.dos.existingHostPath(whole); host && !isHostFolder(*host)) paths = {whole};
    } catch (const RuntimeError&) {
      // not one name: the words are names each
    }
  if (paths.size() == 1 && !hasWildcards(paths[0])) {
    std::optional<std::string> host;
    try {
      host = ctx.dos.existingHostPath(paths[0]);
    } catch (const RuntimeError& e) {
      if (e.number() != err::PathNotFound && e.number() != err::FileNotFound && e.number() != err::BadFileName) {
        ctx.report(e);
        return true;
      }
    }
    typeFile(ctx, host);
    return true;
  }
  for (const std::string& typed : paths) {
    std::vector<std::pair<std::string, std::string>> files;  // shown name, host path
    try {
      const FileSet named = fileSet(ctx.dos, typed);
      if (named.isFolder) {
        ctx.line("Access denied");
        continue;
      }
      for (const std::string& host : matchingFiles(ctx.dos, named))
        files.emplace_back(shownName(named, host), hostFile(named, host));
    } catch (const RuntimeError& e) {
      ctx.report(e);
      continue;
    }
    if (files.empty()) {
      ctx.line("File not found - " + typed);
      continue;
    }
    for (const auto& [name, host] : files) {
      if (ctx.console.breakPressed()) {
        ctx.line("^C");
        ctx.processor.noteBreak();
        return true;
      }
      ctx.line();
      ctx.glyphLine(name);
      ctx.line();
      typeFile(ctx, host);
    }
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
