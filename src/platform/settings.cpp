// Reading the environment's settings once at start, each checked; a bad one ends the
// program with one line.
#include "platform/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/dos/files/program_alias.h"
#include "platform/dos/files/search_path.h"
#include "platform/text.h"
#include "platform/unique_fd.h"

namespace pix {

namespace {
// Gathers the environment into one Settings value and checks the two inputs of the headless
// console. The drive map is read before the DOS path, because the host's PATH is translated
// through it, and the compressor's extra drive comes last. Names of script, snapshot, trace and
// recording files are only copied here, so a bad one does not show until it is used. A refused
// setting leaves as std::invalid_argument.
const char* env(const char* name) { return std::getenv(name); }

// The folder must not be empty, since back() needs a character; the caller tests that first. "/"
// gives "/pixtrim" and "/opt" gives "/opt/pixtrim", without a doubled slash.
bool holdsCompressor(const std::string& folder) {
  const std::string sep = folder.back() == '/' ? "" : "/";
  return hostExecutable(folder + sep + "pixtrim.exe") || hostExecutable(folder + sep + "pixtrim");
}

[[noreturn]] void refuse(const std::string& setting, const std::string& why) {
  throw std::invalid_argument(setting + ": " + why);
}
}  // namespace

std::string readKeyScript(const std::string& path) {
  const std::string setting = "PIXSHELL_KEYS";
  // A terminal or a device like /dev/zero would be read for ever.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) refuse(setting, "cannot read " + path + ": " + std::strerror(errno));
  if (S_ISDIR(st.st_mode)) refuse(setting, path + " is a folder, not a key script");
  // The kind is tested before the open, because opening a device can itself block or have effects.
  // A FIFO passes, and its open then waits until something opens it for writing.
  if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode)) refuse(setting, path + " is a device, not a key script");
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) refuse(setting, "cannot read " + path + ": " + std::strerror(errno));
  std::string text;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    // A signal that interrupts the read is no failure: the same read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) refuse(setting, "cannot read " + path + ": " + std::strerror(errno));
    if (n == 0) return text;
    // A pipe has no size to ask for beforehand, so the limit is tested on each block before it is
    // appended. Exactly 16777216 bytes pass; one more is refused.
    if (text.size() + std::size_t(n) > kLongestKeyScriptBytes)
      refuse(setting, path + " is longer than " + std::to_string(kLongestKeyScriptBytes >> 20) + " MB");
    text.append(buf, std::size_t(n));
  }
}

void checkSnapshotFolder(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) refuse("PIXSHELL_SNAPDIR", path + ": " + std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) refuse("PIXSHELL_SNAPDIR", path + " is not a folder");
  // Creating a file in a folder needs both rights: write to add the entry, search to reach it.
  if (::access(path.c_str(), W_OK | X_OK) != 0)
    refuse("PIXSHELL_SNAPDIR", "cannot write into " + path + ": " + std::strerror(errno));
}

Settings Settings::fromEnvironment(const std::string& programFolder) {
  Settings s;
  if (const char* c = env("PIXSHELL_CONSOLE"); c && *c) {
    const std::string v = c;
    if (v == "window")
      s.console = ConsoleKind::Window;
    else if (v == "terminal")
      s.console = ConsoleKind::Terminal;
    else if (v == "headless")
      s.console = ConsoleKind::Headless;
    else
      throw std::invalid_argument("PIXSHELL_CONSOLE must be window, terminal or headless, not \"" + v + "\"");
  }
  // The pointer is kept because null also decides below whether a compressor drive may be added. A
  // variable set to nothing counts as the user's choice and goes to the parser, not to the
  // default.
  const char* drives = env("PIXSHELL_DRIVES");
  try {
    s.drives = DriveMap::parse(drives ? drives : "C=/");
  } catch (const std::invalid_argument& e) {
    throw std::invalid_argument(std::string("PIXSHELL_DRIVES: ") + e.what());
  }
  const char* lpt = env("PIXSHELL_LPT1");
  // An empty value is kept as the target and means no printer; only an unset variable gets the
  // default.
  s.printer.target = lpt ? lpt : PrinterSettings::defaultTarget();
  if (const char* t = env("PIXSHELL_LPT1_TIMEOUT"); t && *t) {
    char* end = nullptr;
    const double seconds = std::strtod(t, &end);
    // "30s" stops at the s and is refused. The range is written as a negated test so that "nan",
    // for which every comparison is false, is refused too.
    if (*end != '\0' || !(seconds > 0 && seconds <= 3600))
      throw std::invalid_argument(
          "PIXSHELL_LPT1_TIMEOUT must be a number of seconds above 0, at most 3600, not \"" + std::string(t) +
          "\"");
    s.printer.timeout = seconds;
  }
  if (const char* c = env("COMSPEC")) s.comspec = c;
  if (const char* p = env("PIXSHELL_PATH"))
    s.dosPath = upperCase(p);  // as the PATH command writes it
  else if (const char* host = env("PATH"))
    s.dosPath = dosSearchPath(s.drives, host);
  // After the PATH: the program's folder keeps the name it has on drive C there.
  if (!drives && !programFolder.empty() && holdsCompressor(programFolder)) {
    // Starts at index 3, letter D, and takes the first free one: with only C mapped, the folder
    // becomes D. If no letter is free, compressorDrive stays 0.
    for (int i = 'D' - 'A'; i < 26 && !s.compressorDrive; ++i)
      if (!s.drives.folder[i]) {
        s.drives.folder[i] = programFolder;
        s.compressorDrive = char('A' + i);
      }
  }
  if (const char* k = env("PIXSHELL_KEYS")) s.keysFile = k;
  if (const char* d = env("PIXSHELL_SNAPDIR")) s.snapDir = d;
  if (const char* t = env("PIXSHELL_TRACE")) s.traceFile = t;
  if (const char* r = env("PIXSHELL_RECORD")) s.recordFile = r;
  if (const char* c = env("PIXSHELL_CAST")) s.castFile = c;
  return s;
}

}  // namespace pix
