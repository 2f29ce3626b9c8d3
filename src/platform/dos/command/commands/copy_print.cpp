// COPY to PRN or LPT1: each source's text, line by line, to the printer as
// one print job, with DOS's words when the printer fails.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/dos/command/commands/command_words.h"
#include "platform/dos/command/commands/file_commands.h"
#include "platform/dos/dos.h"
#include "platform/dos/files/pc_text.h"
#include "platform/runtime_error.h"
#include "platform/unique_fd.h"

namespace pix {

namespace {

// A host file's bytes up to its first Ctrl-Z.
std::string fileText(const std::string& hostPath) {
  UniqueFd in(::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!in) raise(dosErrorForErrno(errno, true));
  std::string text;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(in.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) raise(err::DeviceIO);
    if (n == 0) break;
    text.append(buf, std::size_t(n));
  }
  if (const std::size_t eof = text.find('\x1A'); eof != std::string::npos) text.resize(eof);
  return text;
}

std::string printerFailure(int number) {
  switch (number) {
    case err::DeviceFault: return "Not ready error writing device PRN";
    case err::OutOfPaper: return "Printer out of paper error writing device PRN";
    default: return "Write fault error writing device PRN";
  }
}

}  // namespace

bool isPrinterName(const std::string& typed) {
  for (const char* name : {"PRN", "PRN:", "LPT1", "LPT1:"})
    if (sameText(typed, name)) return true;
  return false;
}

bool printFiles(CommandContext& ctx, const std::vector<std::string>& hostPaths) {
  std::string text;
  try {
    for (const std::string& path : hostPaths) text += pcText(fileText(path));
  } catch (const RuntimeError& e) {
    ctx.line(fileFailure(e.number()));
    return false;
  }
  int failure = 0;
  try {
    // The printer takes code page 437 lines; a last line without its end still prints.
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(at, end - at);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      ctx.dos.PrinterPut(line);
      at = end + 1;
    }
  } catch (const RuntimeError& e) {
    failure = e.number();
  }
  if (const int ended = ctx.dos.printer().endJob(); failure == 0) failure = ended;
  if (failure == 0) return true;
  ctx.line(printerFailure(failure));
  return false;
}

}  // namespace pix
