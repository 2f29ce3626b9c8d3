// pixshell's own arguments: --help and --version answer, anything else is refused.
#include "program_arguments.h"

#include <cerrno>
#include <cstring>
#include <string>

#ifndef PIXSHELL_VERSION
#error "PIXSHELL_VERSION comes from the build"
#endif

namespace pix {

namespace {

// Decides from the command line whether the program starts at all. No arguments gives an empty
// result, meaning go on; otherwise the result is an exit status, 0 for an answer written and 2 for
// a refusal or a failed write. The streams come from the caller: answers go to one, complaints to
// the other.
constexpr const char* kUsage =
    "Usage: pixshell [--help | --version]\n"
    "\n"
    "A full-screen, keyboard-driven menu front end for the GIF compressor pixtrim,\n"
    "as it ran on a DOS PC with an EGA display. Started without arguments, it opens\n"
    "in a window when a display is there, else in the terminal (at least 80x25).\n"
    "\n"
    "Settings come from the environment:\n"
    "  PIXSHELL_CONSOLE  window, terminal or headless\n"
    "  PIXSHELL_DRIVES   DOS drives as host folders, e.g. C=/,D=/mnt/data\n"
    "  PIXSHELL_LPT1     the printer: a file, |command, or empty for none\n"
    "  COMSPEC           the command processor\n"
    "  PIXSHELL_PATH     the DOS PATH to start with, e.g. C:\\TOOLS;D:\\BIN\n"
    "\n"
    "Keys: the letter of a menu item, F10 back to the main menu, q to quit.\n"
    "The manual page tells the rest: man pixshell\n";

// An argument as it may be shown on one line: control characters escaped.
std::string printable(const char* arg) {
  std::string s;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(arg); *p; ++p) {
    // The bytes are read as unsigned, so those from 0x80 up do not look negative and UTF-8 text
    // passes unescaped.
    if (*p < 0x20 || *p == 0x7F) {
      // Room for four characters such as \x1B and the closing zero.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", *p);
      s += hex;
    } else {
      s += char(*p);
    }
  }
  return s;
}

int wrong(std::FILE* err, const std::string& why) {
  std::fprintf(err, "pixshell: %s (pixshell --help tells what it takes)\n", why.c_str());
  return 2;
}

// Help and version are output that a script may read: a failed write is a
// failure, not a success.
int answer(const char* text, std::FILE* out, std::FILE* err) {
  // Cleared so that an older error is not reported as this one's cause.
  errno = 0;
  std::fputs(text, out);
  // fputs may only fill the buffer, so a full disk can first show at the flush; ferror also
  // catches a failure that came before it. EIO serves when errno was left at 0.
  if (std::fflush(out) != 0 || std::ferror(out)) {
    std::fprintf(err, "pixshell: cannot write the answer: %s\n", std::strerror(errno ? errno : EIO));
    return 2;
  }
  return 0;
}

}  // namespace

std::optional<int> answerArguments(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  if (argc <= 1) return std::nullopt;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Every argument is looked at before the count, so "--help --bad" names the unknown one, while
    // "--help --version" gets the message below.
    if (a != "--help" && a != "--version") return wrong(err, "unknown argument \"" + printable(argv[i]) + "\"");
  }
  if (argc > 2) return wrong(err, "--help and --version go alone");
  if (std::string(argv[1]) == "--help") return answer(kUsage, out, err);
  return answer("pixshell " PIXSHELL_VERSION "\n", out, err);
}

}  // namespace pix
