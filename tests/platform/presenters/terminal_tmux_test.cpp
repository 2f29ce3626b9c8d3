// The real Shell in a real terminal: pixshell in a tmux pane of 80x25,
// compared with the headless console's reading of the same key script.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/record/cast_reading.h"
#include "support/shell_run.h"

extern char** environ;

namespace pix {
namespace {

// Runs a program and returns its standard output. A program that leaves a
// server behind (tmux new-session) gets no pipe to hold open.
std::string capture(const std::vector<std::string>& argv, int* status = nullptr, bool output = true) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output)
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  else
    for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  std::string out;
  char buf[4096];
  for (ssize_t n; rc == 0 && (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, std::size_t(n));
  ::close(fds[0]);
  int st = -1;
  if (rc == 0) ::waitpid(pid, &st, 0);
  if (status) *status = st;
  return out;
}

bool haveTmux() {
  int status = -1;
  capture({"tmux", "-V"}, &status);
  return status == 0;
}

// A line as its code points, padded with blanks to 80.
std::u32string cells(const std::string& line) {
  std::u32string out;
  for (std::size_t i = 0; i < line.size();) {
    const auto lead = std::uint8_t(line[i]);
    const std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t cp = len == 1 ? lead : len == 2 ? (lead & 0x1F) : len == 3 ? (lead & 0x0F) : (lead & 0x07);
    for (std::size_t k = 1; k < len && i + k < line.size(); ++k)
      cp = (cp << 6) | (std::uint8_t(line[i + k]) & 0x3F);
    out += cp;
    i += len;
  }
  out.resize(80, U' ');
  return out;
}

std::vector<std::u32string> screenCells(const std::vector<std::string>& lines) {
  std::vector<std::u32string> out;
  for (const auto& l : lines) out.push_back(cells(l));
  out.resize(25, std::u32string(80, U' '));
  return out;
}

class ShellInTmux : public testing::Test {
 protected:
  void SetUp() override {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    socket_ = dir_.path() + "/tmux.sock";
    work_ = dir_.mkdir("work");
  }
  void TearDown() override {
    if (!socket_.empty()) capture({"tmux", "-S", socket_, "kill-server"});
  }

  std::vector<std::string> tmux(std::vector<std::string> args, int* status = nullptr, bool output = true) {
    args.insert(args.begin(), {"tmux", "-u", "-S", socket_});
    std::istringstream in(capture(args, status, output));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }

  // pixshell in a pane of 80x25; the pane's shell notes the terminal's
  // modes before and after, and pixshell's exit status.
  // `term`: the TERM pixshell is given (else the pane's own); `rows`: the
  // pane's height.
  void start(const std::string& term = "", int rows = 25) {
    const std::string d = dir_.path();
    const std::string script = "stty -a > " + d + "/before.txt; sh -c 'echo $$ > " + d +
                               "/pid.txt; exec env PIXSHELL_CONSOLE=terminal PIXSHELL_LPT1=" + d + "/lpt1 " +
                               extraEnv_ + (term.empty() ? "" : "TERM=" + term + " ") + PIXSHELL_BINARY +
                               "'; echo $? > " + d + "/status.tmp; stty -a > " + d + "/after.txt; mv " + d +
                               "/status.tmp " + d + "/status.txt; exec sleep 600";
    int status = -1;
    tmux({"new-session", "-d", "-x", "80", "-y", std::to_string(rows), "-c", work_, "sh", "-c", script}, &status,
         false);
    ASSERT_EQ(status, 0) << "tmux did not start";
  }

  std::vector<std::u32string> pane() { return screenCells(tmux({"capture-pane", "-p", "-N"})); }

  // Waits (with a limit against a hang, not as a measure) until the pane
  // shows what is asked for and has stopped changing: tmux may show a
  // screen half drawn.
  std::vector<std::u32string> paneWhen(const std::function<bool(const std::vector<std::u32string>&)>& ok) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::vector<std::u32string> p, previous;
    do {
      previous = p;
      p = pane();
      if (ok(p) && p == previous) return p;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < limit);
    ADD_FAILURE() << "the pane never showed what was expected";
    return p;
  }

  static std::function<bool(const std::vector<std::u32string>&)> showing(const std::string& text) {
    const std::u32string want = cells(text).substr(0, cells(text).find_last_not_of(U' ') + 1);
    return [want](const std::vector<std::u32string>& p) {
      for (const auto& l : p)
        if (l.find(want) != std::u32string::npos) return true;
      return false;
    };
  }

  // Every cell the headless console reads as a glyph shows that glyph.
  void expectSameGlyphs(const std::vector<std::u32string>& shown, const test::Snapshot& headless) {
    ASSERT_TRUE(headless.ok());
    const auto want = screenCells(headless.lines);
    int compared = 0;
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c) {
        if (want[r][c] == U'\uFFFD') continue;
        ++compared;
        EXPECT_EQ(std::uint32_t(shown[r][c]), std::uint32_t(want[r][c])) << "row " << r + 1 << " column " << c + 1;
      }
    EXPECT_GT(compared, 1000);
  }

  std::string waitForFile(const std::string& name) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (::access((dir_.path() + "/" + name).c_str(), R_OK) != 0) {
      if (std::chrono::steady_clock::now() > limit) {
        ADD_FAILURE() << name << " never came";
        return {};
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return test::readFile(dir_.path() + "/" + name);
  }

  test::TempDir dir_;
  std::string socket_, work_;
  std::string extraEnv_;  // more settings for pixshell: "NAME=VALUE "...
};

bool isFrame(char32_t c) { return std::u32string(U"═║╔╗╚╝─│┌┐└┘├┤┬┴┼").find(c) != std::u32string::npos; }

TEST_F(ShellInTmux, ShowsWhatTheHeadlessConsoleReadsAndGivesTheTerminalBackOnTerm) {
  test::ShellOptions options;
  options.cwd = work_;
  options.script = "snap menu\ng\nsnap popup\nn\nsnap again\n";
  const test::ShellRun headless = test::runShell(options);
  ASSERT_EQ(headless.status, 3) << headless.stderrText;

  start();
  auto menu = paneWhen(showing("press (key) for choice"));
  expectSameGlyphs(menu, headless.snap("menu"));
  // The double dashed frame: frame characters all round.
  for (int c = 0; c < 80; ++c) {
    EXPECT_TRUE(isFrame(menu[0][c])) << "top, column " << c + 1;
    EXPECT_TRUE(isFrame(menu[24][c])) << "bottom, column " << c + 1;
  }
  for (int r = 0; r < 25; ++r) {
    EXPECT_TRUE(isFrame(menu[r][0])) << "left, row " << r + 1;
    EXPECT_TRUE(isFrame(menu[r][79])) << "right, row " << r + 1;
  }

  // Alt+q and Alt+g reach the Shell as keys without a character: nothing.
  tmux({"send-keys", "M-q", "M-g", "g"});
  auto popup = paneWhen(showing("VIEW A DIRECTORY"));
  expectSameGlyphs(popup, headless.snap("popup"));
  tmux({"send-keys", "n"});
  auto again = paneWhen(showing("press (key) for choice"));
  expectSameGlyphs(again, headless.snap("again"));

  const std::string pid = waitForFile("pid.txt");
  ASSERT_FALSE(pid.empty());
  ASSERT_EQ(::kill(std::stoi(pid), SIGTERM), 0);
  const std::string status = waitForFile("status.txt");
  EXPECT_EQ(status, "143\n");  // ended by SIGTERM
  EXPECT_EQ(test::readFile(dir_.path() + "/after.txt"), test::readFile(dir_.path() + "/before.txt"));
  // Back on the pane's own screen.
  auto after = pane();
  EXPECT_FALSE(showing("press (key) for choice")(after));
}

// Descriptions with padding, without colours, with eight: the screen reads
// the same and no padding junk shows.
TEST_F(ShellInTmux, EveryCommonTerminalShowsTheSameGlyphs) {
  test::ShellOptions options;
  options.cwd = work_;
  options.script = "snap menu\n";
  const test::ShellRun headless = test::runShell(options);
  for (const char* term : {"vt100", "linux", "xterm-16color"}) {
    SCOPED_TRACE(term);
    socket_ = dir_.path() + "/tmux-" + term + ".sock";  // a server of its own
    start(term);
    auto menu = paneWhen(showing("press (key) for choice"));
    expectSameGlyphs(menu, headless.snap("menu"));
    for (const auto& line : menu) EXPECT_EQ(line.find(U"$<"), std::u32string::npos);
    tmux({"kill-server"});
  }
}

// A pane of 80x24 cannot grow (tmux ignores the request): then, and only
// then, the message shows.
// At the DOS prompt: a bracketed paste types its text (Enter for its line
// end, nothing for its control characters), and Ctrl-\ is Ctrl-Break, which
// ends a program that ignores Ctrl-C and leaves the Shell running.
TEST_F(ShellInTmux, PasteTypesAtThePromptAndCtrlBackslashEndsAProgram) {
  start();
  paneWhen(showing("press (key) for choice"));
  tmux({"send-keys", "d"});
  paneWhen(showing("WORK>"));
  tmux({"set-buffer", "echo pasted R\u00e9sum\u00e9 \u20ac\x03\x1b!\r\n"});
  tmux({"paste-buffer", "-p"});
  paneWhen(showing("pasted R\u00e9sum\u00e9 ?!"));
  // A pasted line that starts a program: the lines after it are the Shell's,
  // typed at the prompt once the program has ended.
  tmux({"set-buffer", "sh -c \"sleep 0.3; echo child\"\recho after\r"});
  tmux({"paste-buffer", "-p"});
  paneWhen([](const std::vector<std::u32string>& p) {
    bool child = false;
    for (const auto& l : p) {
      child = child || l.substr(0, 5) == U"child";
      if (child && l.substr(0, 5) == U"after") return true;  // the echo's output, below the child's
    }
    return false;
  });

  tmux({"send-keys", "-l", "sh -c \"trap '' INT; echo stuck; exec sleep 60\""});
  tmux({"send-keys", "Enter"});
  paneWhen(showing("stuck"));
  tmux({"send-keys", "C-c"});
  tmux({"send-keys", "C-\\"});
  // "^C" under the program's line, then the prompt again below.
  auto stuckRow = [](const std::vector<std::u32string>& p) {
    for (int r = 0; r < 22; ++r)
      if (p[r].substr(0, 5) == U"stuck") return r;
    return -1;
  };
  const auto ended = paneWhen([&](const std::vector<std::u32string>& p) {
    const int r = stuckRow(p);
    return r >= 0 && p[r + 3].find(U"WORK>") != std::u32string::npos;
  });
  ASSERT_GE(stuckRow(ended), 0);
  EXPECT_EQ(ended[stuckRow(ended) + 1].substr(0, 2), U"^C");
  // The Shell still runs and takes keys.
  tmux({"send-keys", "-l", "echo alive"});
  tmux({"send-keys", "Enter"});
  paneWhen(showing("alive"));
  EXPECT_EQ(::access((dir_.path() + "/status.txt").c_str(), F_OK), -1);  // pixshell has not ended
}

TEST_F(ShellInTmux, TooFewRowsAsksThenSaysSo) {
  start("", 24);
  paneWhen(showing("Please enlarge the terminal to 80x25 (it is 80x24)"));
}

// A session in the terminal, recorded: its key script replays headless to
// the screen the terminal showed last, and the animation is whole after the
// session was ended by a signal.
TEST_F(ShellInTmux, ARecordedSessionReplaysHeadlessToTheSameScreen) {
  const std::string keys = dir_.path() + "/session.keys", cast = dir_.path() + "/session.gif";
  extraEnv_ = "PIXSHELL_RECORD=" + keys + " PIXSHELL_CAST=" + cast + " ";
  start();
  paneWhen(showing("press (key) for choice"));
  auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(400)); };
  tmux({"send-keys", "g"});
  paneWhen(showing("VIEW A DIRECTORY"));
  pause();
  tmux({"send-keys", "y"});
  paneWhen(showing("ENTER A DRIVE NAME"));
  tmux({"send-keys", "c"});
  paneWhen(showing("YOUR CURRENT DIRECTORY"));
  pause();
  // An unknown directory: the error trap's message, then the menu again.
  tmux({"send-keys", "-l", " no such#dir"});
  tmux({"send-keys", "Enter"});
  paneWhen(showing("press (key) for choice"));
  pause();
  tmux({"send-keys", "n"});
  const auto last = paneWhen(showing("PRESS ANY KEY TO RESUME"));
  pause();

  const std::string pid = waitForFile("pid.txt");
  ASSERT_FALSE(pid.empty());
  ASSERT_EQ(::kill(std::stoi(pid), SIGTERM), 0);
  EXPECT_EQ(waitForFile("status.txt"), "143\n");

  const std::string script = test::readFile(keys);
  EXPECT_NE(script.find("text  no such#dir\n<Enter>\n"), std::string::npos) << script;
  test::ShellOptions replay;
  replay.cwd = work_;
  replay.script = script;
  const test::ShellRun headless = test::runShell(replay);
  ASSERT_EQ(headless.status, 3) << headless.stderrText;
  expectSameGlyphs(last, headless.snap("final"));

  std::vector<test::CastFrame> frames;
  ASSERT_NO_THROW(frames = test::readCast(cast));
  EXPECT_GE(frames.size(), 5u);
  EXPECT_TRUE(test::sameButCursor(frames.back().screen, headless.snap("final").pixels));
}

}  // namespace
}  // namespace pix
