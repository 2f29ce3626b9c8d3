// Starting a host program under a pseudo-terminal and running it to its end, with
// keys passed in and its output drawn; nothing is left running or unreaped.
#include "platform/dos/child/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/console/console.h"
#include "platform/dos/child/child_screen.h"
#include "platform/trace.h"

namespace pix {

namespace {

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// Owns a started child until it has been reaped. Leaving early (an exception
// from the presenter, say) must not leave a running orphan or a zombie behind.
class ChildGuard {
 public:
  explicit ChildGuard(pid_t pid) : pid_(pid) {}
  ChildGuard(const ChildGuard&) = delete;
  ChildGuard& operator=(const ChildGuard&) = delete;
  ~ChildGuard() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      reap();
    }
  }
  // The wait status (kept from when it was reaped).
  int reap() {
    if (pid_ <= 0) return status_;  // reaped already: waitpid(-1) would take any child
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    status_ = status;
    return status;
  }
  // Reaps it when it has ended; never waits.
  bool ended() {
    if (pid_ <= 0) return true;
    int status = 0;
    pid_t r;
    while ((r = ::waitpid(pid_, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (r == 0) return false;
    pid_ = -1;
    if (r > 0) status_ = status;
    return true;
  }

 private:
  pid_t pid_;
  int status_ = 0;
};

// Everything the child needs, built before it starts.
struct ExecPlan {
  std::vector<std::string> envStrings;
  std::vector<char*> argv, envp;

  ExecPlan(const std::vector<std::string>& args, const std::vector<std::string>& env) : envStrings(env) {
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (std::string& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
  }
};

struct SpawnActions {
  posix_spawn_file_actions_t a;
  SpawnActions() { posix_spawn_file_actions_init(&a); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&a); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
};

struct SpawnAttributes {
  posix_spawnattr_t a;
  SpawnAttributes() { posix_spawnattr_init(&a); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&a); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

// A new pty's master, its slave's name and the size the child sees; -1 when
// none could be had.
int openMaster(const struct winsize& ws, std::string& slaveName) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return -1;
  char name[128];
  if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0 ||
      ::ioctl(master, TIOCSWINSZ, &ws) != 0) {
    ::close(master);
    return -1;
  }
  slaveName = name;
  return master;
}

// Starts the program in a session of its own with the pty's slave as its
// controlling terminal and standard files. The child shares the Shell's
// memory until it calls execve (no copy of the page tables, and no page of
// the Shell's left to fault on its next write, as a fork would); the Shell's
// signal dispositions and mask are not the child's business. Returns the
// pid, or -1 when the program could not be started (chdir or execve failed).
pid_t spawnOnPty(const std::string& slaveName, const std::string& hostPath, const std::string& hostCwd,
                 ExecPlan& plan) {
  SpawnActions actions;
  // After setsid, a session leader that opens a terminal without O_NOCTTY
  // takes it as its controlling terminal.
  if (posix_spawn_file_actions_addchdir_np(&actions.a, hostCwd.c_str()) != 0 ||
      posix_spawn_file_actions_addopen(&actions.a, 0, slaveName.c_str(), O_RDWR, 0) != 0 ||
      posix_spawn_file_actions_adddup2(&actions.a, 0, 1) != 0 ||
      posix_spawn_file_actions_adddup2(&actions.a, 0, 2) != 0)
    return -1;
  SpawnAttributes attributes;
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  if (posix_spawnattr_setsigmask(&attributes.a, &none) != 0 ||
      posix_spawnattr_setsigdefault(&attributes.a, &all) != 0 ||
      posix_spawnattr_setflags(&attributes.a,
                               POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) != 0)
    return -1;
  pid_t pid = -1;
  if (::posix_spawn(&pid, hostPath.c_str(), &actions.a, &attributes.a, plan.argv.data(), plan.envp.data()) != 0)
    return -1;
  return pid;
}

void sendAll(int master, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
    if (n > 0)
      done += std::size_t(n);
    else if (n < 0 && errno == EINTR)
      continue;
    else
      return;  // a child that reads no input loses the key, as on a full buffer
  }
}

// Ends a child on Ctrl-Break. Its own process group holds it and what it
// started without job control; the terminal's foreground group is what a
// shell running in it put a job into.
class BreakOff {
 public:
  using Steady = std::chrono::steady_clock;
  BreakOff(pid_t child, int master) : child_(child), master_(master) {}

  bool requested() const { return stage_ != Stage::None; }
  void request() {
    if (requested()) return;
    trace("Break", "TERM");
    signal(SIGTERM);
    stage_ = Stage::Terminated;
    killAt_ = Steady::now() +
              std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(kBreakKillSeconds));
  }
  // Seconds until the next look: SIGKILL's time, or a little while, so that
  // the child's end is seen soon; kForever when no break is under way.
  double nextLook() const {
    if (stage_ == Stage::None) return kForever;
    if (stage_ == Stage::Killed) return kLookAgainSeconds;
    const double left = std::chrono::duration<double>(killAt_ - Steady::now()).count();
    return std::max(0.0, std::min(left, kLookAgainSeconds));
  }
  void tick() {
    if (stage_ == Stage::Terminated && Steady::now() >= killAt_) {
      trace("Break", "KILL");
      signal(SIGKILL);
      stage_ = Stage::Killed;
    }
  }

 private:
  static constexpr double kLookAgainSeconds = 0.05;
  enum class Stage { None, Terminated, Killed };
  void signal(int sig) {
    const pid_t foreground = ::tcgetpgrp(master_);
    if (foreground > 0 && foreground != child_) ::kill(-foreground, sig);
    ::kill(-child_, sig);
    ::kill(child_, sig);  // in case it left its own group
  }
  pid_t child_;
  int master_;
  Stage stage_ = Stage::None;
  Steady::time_point killAt_{};
};

// What the child wrote before it ended, up to the end of the terminal or
// what is there now, whichever comes first; a bounded amount, since what it
// left behind may go on writing.
void drainOutput(int master, ChildScreen& screen) {
  constexpr int kMostReads = 64;
  char buf[16384];
  for (int reads = 0; reads < kMostReads; ++reads) {
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    screen.feed(std::string_view(buf, std::size_t(n)));
  }
}

}  // namespace

bool runChild(Console& console, const std::string& hostPath, const std::vector<std::string>& argv,
              const std::string& hostCwd, const std::vector<std::string>& env, ChildEnd* end) {
  if (argv.empty()) return false;
  ExecPlan plan(argv, env);
  console.present();
  // Keys typed before the program starts stay for the Shell.
  console.presenter().beginChild();

  ChildScreen screen(console);
  struct winsize ws {};
  ws.ws_row = static_cast<unsigned short>(screen.rows());
  ws.ws_col = ChildScreen::kCols;
  std::string slaveName;
  Fd master(openMaster(ws, slaveName));
  if (master.get() < 0) return false;
  const pid_t pid = spawnOnPty(slaveName, hostPath, hostCwd, plan);
  if (pid < 0) return false;
  ChildGuard child(pid);
  std::string started = hostPath;
  for (std::size_t i = 1; i < argv.size(); ++i) started += ' ' + argv[i];
  trace("Exec", started);

  ::fcntl(master.get(), F_SETFL, ::fcntl(master.get(), F_GETFL) | O_NONBLOCK);
  char buf[16384];
  BreakOff breakOff(pid, master.get());
  bool ctrlCSent = false;
  // Once the terminal has closed, the wait is for the child's own end, with
  // the keyboard live: a child that closed its terminal and goes on can
  // still be ended with Ctrl-Break.
  Fd exitWatch;
  bool terminalOpen = true;
  for (;;) {
    if (breakOff.requested()) breakOff.tick();
    // After a break the child's end is enough: something it left behind in
    // another group may hold the terminal open for good.
    if ((breakOff.requested() || !terminalOpen) && child.ended()) {
      if (terminalOpen) drainOutput(master.get(), screen);
      break;
    }
    const double look = breakOff.nextLook();
    Presenter::WakeResult w =
        console.presenter().waitFdOrKey(console.model(), terminalOpen ? master.get() : exitWatch.get(),
                                        std::isinf(look) ? kForever : console.now() + look);
    if (w.wake == Presenter::Wake::Key) {
      if (w.key == keyCtrlBreak) {
        breakOff.request();
      } else if (breakOff.requested()) {
        console.keepKey(w.key);  // typed after the break: for the Shell
        continue;
      } else if (!console.keyTrap().intercept(w.key)) {
        ctrlCSent = ctrlCSent || w.key.ch == 3;
        screen.key(w.key);
      }
    } else if (w.wake == Presenter::Wake::Fd) {
      if (!terminalOpen) continue;  // the child has ended
      ssize_t n = ::read(master.get(), buf, sizeof buf);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {
        // EIO: the child and everything it started closed the terminal.
        terminalOpen = false;
        exitWatch.reset(int(::syscall(SYS_pidfd_open, pid, 0)));
        if (exitWatch.get() < 0) break;  // no way to watch it: wait for it below
        continue;
      }
      screen.feed(std::string_view(buf, std::size_t(n)));
    }
    // Key sequences, and the terminal's answers to what the child asked.
    if (std::string reply = screen.takeInput(); !reply.empty() && terminalOpen) sendAll(master.get(), reply);
  }
  master.reset();
  const int status = child.reap();
  if (end) {
    end->exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 0;
    // The terminal turns Ctrl-C into SIGINT; a program that catches it and
    // leaves says so with the status a shell gives a job ended that way, and
    // one that would not stop may have been killed after the key. A program
    // that read the key as a key (an editor) was not interrupted.
    end->interrupted = breakOff.requested() || (WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) ||
                       (ctrlCSent && (end->exitCode == 128 + SIGINT || WIFSIGNALED(status)));
  }
  screen.finish();
  if (breakOff.requested())
    for (const char c : {'^', 'C', '\r', '\n'}) console.teletype(std::uint8_t(c));
  console.present();
  return true;
}

ExecutableKind executableKind(const std::string& hostPath) {
  Fd fd(::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) return ExecutableKind::Other;
  unsigned char head[4] = {};
  ssize_t n;
  while ((n = ::read(fd.get(), head, sizeof head)) < 0 && errno == EINTR) {
  }
  if (n >= 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') return ExecutableKind::Host;
  if (n >= 2 && head[0] == '#' && head[1] == '!') return ExecutableKind::Host;
  if (n >= 2 && ((head[0] == 'M' && head[1] == 'Z') || (head[0] == 'Z' && head[1] == 'M')))
    return ExecutableKind::Dos;
  return ExecutableKind::Other;
}

}  // namespace pix
