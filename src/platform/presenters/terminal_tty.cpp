// The terminal's modes and terminfo capabilities, set at start and given back at the end.
#include "platform/presenters/terminal_tty.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <curses.h>
#include <term.h>

namespace pix {

namespace {

std::string* padded = nullptr;
int collect(int c) {
  if (padded) padded->push_back(char(c));
  return c;
}

// A string of the description as the terminal must be sent it: its padding
// ("$<5>") turned by the library into what this terminal needs, often
// nothing at all.
std::string cap(const char* name) {
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  std::string out;
  padded = &out;
  tputs(s, 1, collect);
  padded = nullptr;
  return out;
}

// Key sequences are matched as the terminal sends them, padding and all
// never being part of them.
std::string keyCap(const char* name) {
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  return s;
}

constexpr const char* kBracketedPasteOn = "\x1b[?2004h";
constexpr const char* kBracketedPasteOff = "\x1b[?2004l";

// Everything a signal handler needs, fixed before any handler can run:
// only write(), tcsetattr(), sigaction() and raise() are called from them.
struct AsyncState {
  int in = -1, out = -1, wake = -1;
  termios saved{};
  char leave[512] = {};
  std::size_t leaveLength = 0;
  volatile sig_atomic_t taken = 0;
};
AsyncState g;

constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previousFatal[3], previousWinch, previousTstp, previousCont;

void giveBackAsync() {
  if (!g.taken) return;
  g.taken = 0;
  std::size_t done = 0;
  while (done < g.leaveLength) {
    const ssize_t n = ::write(g.out, g.leave + done, g.leaveLength - done);
    if (n > 0)
      done += std::size_t(n);
    else if (n < 0 && errno == EINTR)
      continue;
    else
      break;
  }
  ::tcsetattr(g.in, TCSADRAIN, &g.saved);
}

void notify(char event) {
  if (g.wake >= 0) {
    const ssize_t n = ::write(g.wake, &event, 1);
    (void)n;  // a full pipe already holds a wake-up
  }
}

void onFatal(int sig) {
  const int e = errno;
  giveBackAsync();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  // Delivered with the default action once this handler returns, so that the
  // exit status names the signal.
  ::raise(sig);
  errno = e;
}

void onWinch(int) {
  const int e = errno;
  notify('W');
  errno = e;
}

void onCont(int) {
  const int e = errno;
  notify('C');
  errno = e;
}

void onTstp(int) {
  const int e = errno;
  giveBackAsync();
  // SIGSTOP rather than the default action of SIGTSTP, which the kernel drops
  // for a process group without a job-control parent: the terminal has been
  // given back, so the stop must happen.
  ::raise(SIGSTOP);  // continues here on SIGCONT
  errno = e;
}

void atExit() { giveBackAsync(); }

void install(int sig, void (*handler)(int), struct sigaction* previous) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(sig, &sa, previous);
}

}  // namespace

bool writeAll(int fd, const std::string& s) {
  std::size_t done = 0;
  while (done < s.size()) {
    const ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n > 0)
      done += std::size_t(n);
    else if (n < 0 && errno == EINTR)
      continue;
    else
      return false;
  }
  return true;
}

bool loadTermCaps(const char* term, const char* colorterm, int fd, TermCaps& caps, std::string* whyNot) {
  caps = TermCaps{};
  if (term == nullptr || *term == '\0') {
    if (whyNot) *whyNot = "TERM is not set";
    return false;
  }
  int err = 0;
  if (setupterm(term, fd, &err) != OK) {
    if (whyNot)
      *whyNot = err == 0 ? "TERM=" + std::string(term) + " is not known to terminfo"
                         : "the terminfo database cannot be found";
    return false;
  }
  const std::string cup = cap("cup");
  caps.clear = cap("clear");
  caps.hideCursor = cap("civis");
  caps.showCursor = cap("cnorm");
  const std::string smcup = cap("smcup"), rmcup = cap("rmcup"), smkx = cap("smkx"), rmkx = cap("rmkx");
  const std::string sgr0 = cap("sgr0");
  const bool rgb = tigetflag("RGB") > 0 || tigetflag("Tc") > 0;
  const int colours = tigetnum("colors");
  const bool hasSetaf = !cap("setaf").empty() || !cap("setf").empty();

  struct Named {
    const char* name;
    Key key;
  };
  const Named named[] = {
      {"kcuu1", Key{0, scan::Up}},    {"kcud1", Key{0, scan::Down}}, {"kcub1", Key{0, scan::Left}},
      {"kcuf1", Key{0, scan::Right}}, {"khome", Key{0, scan::Home}}, {"kend", Key{0, scan::End}},
      {"kich1", Key{0, scan::Ins}},   {"kdch1", Key{0, scan::Del}},  {"kpp", Key{0, scan::PgUp}},
      {"knp", Key{0, scan::PgDn}},
  };
  for (const Named& n : named) caps.keys.add(keyCap(n.name), n.key);
  for (int f = 1; f <= 12; ++f)
    caps.keys.add(keyCap(("kf" + std::to_string(f)).c_str()), Key{0, scan::function(f)});
  caps.reverse = cap("rev");

  TERMINAL* t = set_curterm(nullptr);
  if (t) del_curterm(t);

  if (cup.empty()) {
    if (whyNot) *whyNot = "TERM=" + std::string(term) + " cannot place the cursor";
    return false;
  }
  if (caps.clear.empty()) caps.clear = "\x1b[H\x1b[2J";
  caps.resetColours = sgr0.empty() ? "\x1b[0m" : sgr0;
  // Bracketed paste: a paste comes framed, so that it can be told from
  // typing (terminals that do not know the mode ignore it).
  caps.enter = smcup + smkx + caps.hideCursor + kBracketedPasteOn;
  caps.leave = sgr0 + caps.showCursor + rmkx + kBracketedPasteOff + rmcup;
  caps.depth = colourDepthFor(colorterm, rgb, colours);
  // A colour terminal without a way to set colours is none.
  if (caps.depth != ColourDepth::TrueColour && !hasSetaf) caps.depth = ColourDepth::None;
  const std::string name(term);
  // The Linux console's fonts have the line characters but few blocks, and
  // its window cannot be resized; terminals that emulate xterm's can.
  const bool linuxConsole = name == "linux" || name.starts_with("linux-") || name.starts_with("linux+");
  if (linuxConsole)
    caps.charset = CellCharset::LinuxConsole;
  else
    caps.canResize = true;
  return true;
}

TtySession::TtySession(int inFd, int outFd, const TermCaps& caps)
    : in_(inFd), out_(outFd), enter_(caps.enter), leave_(caps.leave) {
  g.in = inFd;
  g.out = outFd;
  g.leaveLength = std::min(caps.leave.size(), sizeof g.leave);
  std::memcpy(g.leave, caps.leave.data(), g.leaveLength);
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) == 0) g.wake = wake_[1];
}

TtySession::~TtySession() {
  giveBack();
  if (handlers_) {
    for (int i = 0; i < 3; ++i) ::sigaction(kFatalSignals[i], &previousFatal[i], nullptr);
    ::sigaction(SIGWINCH, &previousWinch, nullptr);
    ::sigaction(SIGTSTP, &previousTstp, nullptr);
    ::sigaction(SIGCONT, &previousCont, nullptr);
  }
  g.wake = -1;
  if (wake_[0] >= 0) ::close(wake_[0]);
  if (wake_[1] >= 0) ::close(wake_[1]);
}

bool TtySession::taken() const { return g.taken != 0; }

bool TtySession::take(std::string* whyNot) {
  // Taken already (back from a stop that left the modes alone, or someone
  // reset them meanwhile): the raw modes and the screen are set again.
  termios current{};
  if (::tcgetattr(in_, g.taken ? &current : &g.saved) != 0) {
    if (whyNot) *whyNot = std::string("cannot read the terminal modes: ") + std::strerror(errno);
    return false;
  }
  termios raw = g.saved;
  raw.c_lflag &= ~tcflag_t(ECHO | ICANON | ISIG | IEXTEN);
  raw.c_iflag &= ~tcflag_t(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(in_, TCSADRAIN, &raw) != 0) {
    if (whyNot) *whyNot = std::string("cannot set the terminal modes: ") + std::strerror(errno);
    return false;
  }
  if (!handlers_) {
    static bool atExitRegistered = false;
    if (!atExitRegistered) std::atexit(atExit);
    atExitRegistered = true;
    for (int i = 0; i < 3; ++i) install(kFatalSignals[i], onFatal, &previousFatal[i]);
    install(SIGWINCH, onWinch, &previousWinch);
    install(SIGTSTP, onTstp, &previousTstp);
    install(SIGCONT, onCont, &previousCont);
    handlers_ = true;
  }
  g.taken = 1;
  writeAll(out_, enter_);
  return true;
}

void TtySession::alsoOnLeave(const std::string& bytes) {
  sigset_t all, old;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &old);
  const std::string leave = leave_ + bytes;
  g.leaveLength = std::min(leave.size(), sizeof g.leave);
  std::memcpy(g.leave, leave.data(), g.leaveLength);
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

void TtySession::giveBack() {
  // A handler must not give the terminal back at the same time.
  sigset_t all, old;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &old);
  giveBackAsync();
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

TtyEvents TtySession::drainEvents() {
  TtyEvents ev;
  char buf[64];
  for (;;) {
    const ssize_t n = ::read(wake_[0], buf, sizeof buf);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (buf[i] == 'W') ev.resized = true;
      if (buf[i] == 'C') ev.continued = true;
    }
  }
  return ev;
}

void TtySession::size(int& cols, int& rows) const {
  winsize ws{};
  if (::ioctl(out_, TIOCGWINSZ, &ws) != 0) ws = winsize{};
  cols = ws.ws_col;
  rows = ws.ws_row;
}

}  // namespace pix
