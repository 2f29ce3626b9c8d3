#pragma once
// A host program run under a pseudo-terminal: a terminal emulation draws its
// output on the emulated screen from the cursor on, keys that arrive while it
// runs go to it, and its exit status is ignored.
#include <string>
#include <vector>

namespace pix {

class Console;

// How a child ended: its exit status (128 + the signal that killed it), and
// whether Ctrl-C or Ctrl-Break ended it (the caller then goes on as after an
// interrupted program: a batch file asks whether to terminate, as DOS did).
struct ChildEnd {
  int exitCode = 0;
  bool interrupted = false;
};

// How long a child has, after Ctrl-Break's SIGTERM, before SIGKILL.
inline constexpr double kBreakKillSeconds = 2;

// Starts hostPath with argv (argv[0] included) and the environment env
// ("NAME=value" strings) in hostCwd, under a pty of the console's text window,
// and waits for it to end. Never goes through a shell. Returns false when it
// could not be started; once it has, traces "Exec HOSTPATH ARG..." and fills
// `end` when given.
//
// Ctrl-C is a key like any other and reaches the child (its terminal turns it
// into SIGINT unless the child reads it raw). Ctrl-Break is the Shell's, so
// that a child that ignores Ctrl-C can always be ended: SIGTERM to the
// child's process group and the terminal's foreground group, SIGKILL after
// kBreakKillSeconds (real time) to whatever is left, "^C" shown at the
// cursor and `end->interrupted` set. Traces "Break TERM" and, when it comes
// to that, "Break KILL". Keys typed after Ctrl-Break wait for the Shell.
bool runChild(Console& console, const std::string& hostPath, const std::vector<std::string>& argv,
              const std::string& hostCwd, const std::vector<std::string>& env, ChildEnd* end = nullptr);

// What kind of host file this is: a host executable (ELF or "#!"), a DOS
// executable (MZ header), or something else.
enum class ExecutableKind { Host, Dos, Other };
ExecutableKind executableKind(const std::string& hostPath);

}  // namespace pix
