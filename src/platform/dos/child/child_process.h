#pragma once
// A host program run under a pseudo-terminal: a terminal emulation draws its
// output on the emulated screen from the cursor on, keys that arrive while it
// runs go to it, and its exit status is ignored.
#include <string>
#include <vector>

namespace pix {

class Console;

// How a child program run went. Tests as false when it could not be started.
struct ChildRun {
  bool started = false;
  // Ctrl-Break ended it: the caller goes on as after an interrupted program
  // (a batch file asks whether to terminate, as DOS did).
  bool interrupted = false;
  explicit operator bool() const { return started; }
};

// How long a child has, after Ctrl-Break's SIGTERM, before SIGKILL.
inline constexpr double kBreakKillSeconds = 2;

// Starts hostPath with argv (argv[0] included) and the environment env
// ("NAME=value" strings) in hostCwd, under a pty of the console's text window,
// and waits for it to end. Never goes through a shell. Not started: traces
// nothing; once started, traces "Exec HOSTPATH ARG...".
//
// Ctrl-C is a key like any other and reaches the child (its terminal turns it
// into SIGINT unless the child reads it raw). Ctrl-Break is the Shell's, so
// that a child that ignores Ctrl-C can always be ended: SIGTERM to the
// child's process group and the terminal's foreground group, SIGKILL after
// kBreakKillSeconds (real time) to whatever is left, "^C" shown at the
// cursor and the run reported as interrupted. Traces "Break TERM" and, when
// it comes to that, "Break KILL". Keys typed after Ctrl-Break are dropped.
ChildRun runChild(Console& console, const std::string& hostPath, const std::vector<std::string>& argv,
                  const std::string& hostCwd, const std::vector<std::string>& env);

// What kind of host file this is: a host executable (ELF or "#!"), a DOS
// executable (MZ header), or something else.
enum class ExecutableKind { Host, Dos, Other };
ExecutableKind executableKind(const std::string& hostPath);

}  // namespace pix
