#pragma once
// The real Shell in the terminal presenter, on an 80x25 pty that a benchmark
// reads as a terminal would. The environment it starts with is the caller's,
// less what would send it elsewhere (a display, a printer, a trace), plus
// the settings given.
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// A setting to give the Shell; no value takes the variable away.
using Setting = std::pair<const char*, std::optional<std::string>>;

class ShellOnPty {
 public:
  explicit ShellOnPty(const std::vector<Setting>& settings = {}) {
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      setenv("PIXSHELL_CONSOLE", "terminal", 1);
      setenv("TERM", "xterm-256color", 1);
      setenv("PIXSHELL_LPT1", "", 1);
      unsetenv("PIXSHELL_TRACE");
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      for (const auto& [name, value] : settings) {
        if (value)
          setenv(name, value->c_str(), 1);
        else
          unsetenv(name);
      }
      execl(PIXSHELL_BINARY, PIXSHELL_BINARY, static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~ShellOnPty() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  ShellOnPty(const ShellOnPty&) = delete;
  ShellOnPty& operator=(const ShellOnPty&) = delete;

  bool ok() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  int fd() const { return master_; }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
};

}  // namespace bench
