// pixshell in a window, driven through the X server as a person would, shows
// what the headless console's snapshots of the same keys show.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/presenters/window_layout.h"
#include "platform/record/cast_reading.h"
#include "support/shell_run.h"
#include "window_xvfb.h"

#include <X11/Xlib.h>

namespace pix {
namespace {

std::string output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

int shellValue(const std::string& text, const std::string& name) {
  const std::size_t at = text.find(name + "=");
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + name.size() + 1);
}

class PixshellWindow {
 public:
  // errors: a file for its standard error ("" = the test's own);
  // extra: variables set for it, "NAME=value".
  explicit PixshellWindow(const std::string& cwd, const std::string& errors = "",
                          const std::vector<std::string>& extra = {}) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string kv = *e;
      if (kv.rfind("ASAN_OPTIONS=", 0) == 0) continue;
      bool replaced = false;
      for (const std::string& x : extra) replaced |= kv.rfind(x.substr(0, x.find('=') + 1), 0) == 0;
      if (!replaced) env.push_back(kv);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    env.push_back("PIXSHELL_CONSOLE=window");
    // The display libraries leave blocks behind at exit that the leak
    // checker of a sanitizer build would turn into a failing status.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0");
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    if (!errors.empty())
      posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string binary = PIXSHELL_BINARY;
    char* argv[] = {binary.data(), nullptr};
    if (posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~PixshellWindow() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }
  void signal(int sig) {
    if (pid_ > 0) kill(pid_, sig);
  }
  // The exit status once the program has ended (within the time), else -1.
  int waitExit(double seconds) {
    for (int i = 0; i < int(seconds * 20); ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      usleep(50000);
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
};

TEST(PixshellInAWindow, ShowsWhatTheHeadlessSnapshotsShow) {
  if (!testing::onPath("Xvfb") || !testing::onPath("xdotool") || !testing::onPath("xwd"))
    GTEST_SKIP() << "needs Xvfb, xdotool and xwd";
  if (access(PIXSHELL_BINARY, X_OK) != 0) GTEST_SKIP() << "pixshell is not built";

  test::TempDir dir;
  test::ShellOptions opts;
  opts.cwd = dir.path();
  opts.script = "snap menu\nn\nsnap notes\n<Esc>\nq\n";
  const test::ShellRun headless = test::runShell(opts);
  ASSERT_EQ(headless.status, 0) << headless.stderrText;
  const test::Snapshot menu = headless.snap("menu"), notes = headless.snap("notes");
  ASSERT_TRUE(menu.ok() && notes.ok());

  testing::SystemLibraryAllocations quiet;  // popen and the X tools' pipes
  testing::Xvfb server;
  ASSERT_FALSE(server.display().empty());
  PixshellWindow shell(dir.path());
  ASSERT_TRUE(shell.started());

  const std::string id = output("timeout 30 xdotool search --sync --onlyvisible --name '^pixshell$' | head -1");
  ASSERT_FALSE(id.empty()) << "no pixshell window appeared";
  const std::string geometry = output("xdotool getwindowgeometry --shell " + id);
  const int wx = shellValue(geometry, "X"), wy = shellValue(geometry, "Y");
  const int ww = shellValue(geometry, "WIDTH"), wh = shellValue(geometry, "HEIGHT");
  const Box box = pictureBox({ww, wh});

  // Waits for the screen to show the picture; `cursorCells` cells may differ
  // (the window blinks a cursor that snapshots do not show).
  auto showsSoon = [&](const test::Snapshot& want, long cursorCells) {
    const long cellArea = long(box.w / 80 + 2) * long(box.h / 25 + 2);
    testing::PictureDiff d;
    for (int attempt = 0; attempt < 100; ++attempt) {
      const testing::Grab g = testing::grabScreen();
      if (g.pixels.empty()) break;
      d = testing::comparePicture(g, want.pixels, wx + box.x, wy + box.y, box.w, box.h, wx, wy, wx + ww, wy + wh);
      if (d.outside <= cursorCells * cellArea && d.marginLit == 0) return true;
      usleep(100000);
    }
    ADD_FAILURE() << "screen differs: " << d.outside << " pixels out of " << d.total << ", margin " << d.marginLit;
    return false;
  };
  auto keys = [&](const std::string& args) {
    const std::string cmd =
        "xdotool mousemove " + std::to_string(wx + 10) + " " + std::to_string(wy + 10) + " key --delay 30 " + args;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  };

  EXPECT_TRUE(showsSoon(menu, 0));
  keys("n");
  EXPECT_TRUE(showsSoon(notes, 1));
  keys("Escape q");
  EXPECT_EQ(shell.waitExit(20), 0);
}

// A session in the window, typed through the X server and recorded: the key
// script replays headless to the screen the window showed last, and the
// animation is whole after a signal ended the session.
TEST(PixshellInAWindow, ARecordedSessionReplaysHeadlessToTheSameScreen) {
  if (!testing::onPath("Xvfb") || !testing::onPath("xdotool") || !testing::onPath("xwd"))
    GTEST_SKIP() << "needs Xvfb, xdotool and xwd";
  if (access(PIXSHELL_BINARY, X_OK) != 0) GTEST_SKIP() << "pixshell is not built";

  test::TempDir dir;
  test::ShellOptions opts;
  opts.cwd = dir.mkdir("work");
  opts.script = "snap menu\nn\nsnap notes\n";
  const test::ShellRun headless = test::runShell(opts);
  ASSERT_EQ(headless.status, 3) << headless.stderrText;
  const test::Snapshot menu = headless.snap("menu"), notes = headless.snap("notes");

  const std::string keys = dir.path() + "/session.keys", cast = dir.path() + "/session.gif";
  testing::SystemLibraryAllocations quiet;
  testing::Xvfb server;
  ASSERT_FALSE(server.display().empty());
  setenv("PIXSHELL_RECORD", keys.c_str(), 1);
  setenv("PIXSHELL_CAST", cast.c_str(), 1);
  PixshellWindow shell(opts.cwd);
  unsetenv("PIXSHELL_RECORD");
  unsetenv("PIXSHELL_CAST");
  ASSERT_TRUE(shell.started());

  const std::string id = output("timeout 30 xdotool search --sync --onlyvisible --name '^pixshell$' | head -1");
  ASSERT_FALSE(id.empty()) << "no pixshell window appeared";
  const std::string geometry = output("xdotool getwindowgeometry --shell " + id);
  const int wx = shellValue(geometry, "X"), wy = shellValue(geometry, "Y");
  const int ww = shellValue(geometry, "WIDTH"), wh = shellValue(geometry, "HEIGHT");
  const Box box = pictureBox({ww, wh});
  auto showsSoon = [&](const test::Snapshot& want, long cursorCells) {
    const long cellArea = long(box.w / 80 + 2) * long(box.h / 25 + 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
      const testing::Grab g = testing::grabScreen();
      if (g.pixels.empty()) break;
      const testing::PictureDiff d =
          testing::comparePicture(g, want.pixels, wx + box.x, wy + box.y, box.w, box.h, wx, wy, wx + ww, wy + wh);
      if (d.outside <= cursorCells * cellArea && d.marginLit == 0) return true;
      usleep(100000);
    }
    return false;
  };
  auto xdotool = [&](const std::string& args) {
    const std::string cmd =
        "xdotool mousemove " + std::to_string(wx + 10) + " " + std::to_string(wy + 10) + " " + args;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  };

  ASSERT_TRUE(showsSoon(menu, 0));
  xdotool("key --delay 400 g y c");
  usleep(400000);
  // An unknown directory: the error trap's message, then the menu again.
  xdotool("type --delay 30 ' no such#dir'");
  xdotool("key Return");
  usleep(300000);
  ASSERT_TRUE(showsSoon(menu, 0));
  xdotool("key n");
  ASSERT_TRUE(showsSoon(notes, 1));
  usleep(300000);
  // The window takes SIGTERM as a close: the session ends as QUIT ends it.
  shell.signal(SIGTERM);
  EXPECT_EQ(shell.waitExit(20), 0);

  std::ifstream in(keys);
  const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(script.find("text  no such#dir\n<Enter>\n"), std::string::npos) << script;
  test::ShellOptions replay;
  replay.cwd = opts.cwd;
  replay.script = script;
  const test::ShellRun again = test::runShell(replay);
  ASSERT_EQ(again.status, 3) << again.stderrText;
  EXPECT_EQ(again.snap("final").lines, notes.lines);
  EXPECT_TRUE(again.snap("final").pixels == notes.pixels);

  std::vector<test::CastFrame> frames;
  ASSERT_NO_THROW(frames = test::readCast(cast));
  EXPECT_GE(frames.size(), 5u);
  EXPECT_TRUE(test::sameButCursor(frames.back().screen, notes.pixels));
}

// The window manager's close, as it sends it: the program ends as QUIT does.
TEST(PixshellInAWindow, ClosingTheWindowIsQuit) {
  if (!testing::onPath("Xvfb") || !testing::onPath("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
  if (access(PIXSHELL_BINARY, X_OK) != 0) GTEST_SKIP() << "pixshell is not built";
  test::TempDir dir;
  testing::SystemLibraryAllocations quiet;
  testing::Xvfb server;
  ASSERT_FALSE(server.display().empty());
  Display* d = XOpenDisplay(server.display().c_str());
  ASSERT_NE(d, nullptr);
  for (int round = 0; round < 3; ++round) {
    PixshellWindow shell(dir.path());
    ASSERT_TRUE(shell.started());
    const std::string id = output("timeout 30 xdotool search --sync --onlyvisible --name '^pixshell$' | head -1");
    ASSERT_FALSE(id.empty()) << "no pixshell window appeared";
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = ::Window(std::stoul(id));
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, e.xclient.window, False, NoEventMask, &e);
    XFlush(d);
    EXPECT_EQ(shell.waitExit(20), 0) << "round " << round;
  }
  XCloseDisplay(d);
}

bool appears(const std::string& path, double seconds) {
  for (int i = 0; i < int(seconds * 20); ++i) {
    if (access(path.c_str(), F_OK) == 0) return true;
    usleep(50000);
  }
  return false;
}

// Pastes from the clipboard (Shift+Insert, Ctrl+Shift+V) and from the primary
// selection (middle click) type at the DOS prompt; Ctrl+Pause ends a program
// that ignores Ctrl-C and the Shell goes on.
TEST(PixshellInAWindow, PastesTypeAtThePromptAndCtrlPauseEndsAProgram) {
  if (!testing::onPath("Xvfb") || !testing::onPath("xdotool") || !testing::onPath("xsel"))
    GTEST_SKIP() << "needs Xvfb, xdotool and xsel";
  if (access(PIXSHELL_BINARY, X_OK) != 0) GTEST_SKIP() << "pixshell is not built";
  test::TempDir dir;
  testing::SystemLibraryAllocations quiet;
  testing::Xvfb server;
  ASSERT_FALSE(server.display().empty());
  const std::string trace = dir.path() + "/trace.txt";
  setenv("PIXSHELL_TRACE", trace.c_str(), 1);
  PixshellWindow shell(dir.path());
  unsetenv("PIXSHELL_TRACE");
  ASSERT_TRUE(shell.started());
  const std::string id = output("timeout 30 xdotool search --sync --onlyvisible --name '^pixshell$' | head -1");
  ASSERT_FALSE(id.empty()) << "no pixshell window appeared";
  const std::string geometry = output("xdotool getwindowgeometry --shell " + id);
  const std::string inside =
      std::to_string(shellValue(geometry, "X") + 40) + " " + std::to_string(shellValue(geometry, "Y") + 40);
  auto run = [](const std::string& cmd) { ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd; };
  auto keys = [&](const std::string& k) { run("xdotool mousemove " + inside + " key --delay 30 " + k); };
  // xsel serves the selection from a process of its own until the server
  // goes; the paste waits until that process has taken the selection.
  auto select = [&](const char* which, const std::string& text) {
    run("printf '" + text + "' | xsel " + which + " -i");
    run(std::string("for i in $(seq 100); do [ \"$(xsel ") + which + " -o)\" = \"$(printf '" + text +
        "')\" ] && exit 0; sleep 0.05; done; exit 1");
  };

  keys("d");
  const std::string d = dir.path();
  select("-b", "touch from-clipboard\\r\\n");
  keys("shift+Insert");
  EXPECT_TRUE(appears(d + "/from-clipboard", 20));
  select("-b", "touch ctrl-shift-v\\n");
  keys("ctrl+shift+v");
  EXPECT_TRUE(appears(d + "/ctrl-shift-v", 20));
  select("-p", "touch from-primary\\n");
  run("xdotool mousemove " + inside + " click 2");
  EXPECT_TRUE(appears(d + "/from-primary", 20));
  // A pasted line that starts a program: the line after it is typed at the
  // prompt once the program has ended, not into the program.
  select("-b", "sh -c \"sleep 0.3; touch child\"\\ntouch after-child\\n");
  keys("shift+Insert");
  EXPECT_TRUE(appears(d + "/after-child", 20));

  dir.write("hung", "#!/bin/sh\ntrap '' INT\ntouch stuck\nexec sleep 60\n", true);
  select("-b", "hung\\n");
  keys("shift+Insert");
  ASSERT_TRUE(appears(d + "/stuck", 20));
  keys("ctrl+c ctrl+Pause");
  select("-b", "touch after-break\\n");
  keys("shift+Insert");
  EXPECT_TRUE(appears(d + "/after-break", 20));
  EXPECT_NE(output("grep -c '^[0-9.]* Break TERM$' " + trace), "0\n");
  keys("e x i t Return q");
  EXPECT_EQ(shell.waitExit(20), 0);
}

// On a machine without a sound card (as this one under Xvfb, when no sound
// device is there) a beep rings the display's bell, and neither SDL nor the
// sound libraries it tries write a word on the user's terminal.
TEST(PixshellInAWindow, NoSoundDeviceLeavesStderrEmpty) {
  if (!testing::onPath("Xvfb") || !testing::onPath("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
  if (access(PIXSHELL_BINARY, X_OK) != 0) GTEST_SKIP() << "pixshell is not built";
  test::TempDir dir;
  testing::SystemLibraryAllocations quiet;
  testing::Xvfb server;
  ASSERT_FALSE(server.display().empty());
  const std::string errors = dir.path() + "/stderr", trace = dir.path() + "/trace";
  // The sound driver SDL picks by itself, as on a user's machine.
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  const std::string savedDriver = driver ? driver : "";
  unsetenv("SDL_AUDIODRIVER");
  {
    PixshellWindow shell(dir.path(), errors,
                         {"PIXSHELL_TRACE=" + trace, "PIXSHELL_LPT1=", "PIXSHELL_DRIVES=C=" + dir.path()});
    ASSERT_TRUE(shell.started());
    ASSERT_FALSE(output("timeout 30 xdotool search --sync --onlyvisible --name '^pixshell$' | head -1").empty());
    // The locator's question beeps; n goes back to the menu, q quits.
    output("xdotool key asterisk; sleep 0.5; xdotool key n; sleep 0.5; xdotool key q");
    EXPECT_EQ(shell.waitExit(20), 0);
  }
  if (driver) setenv("SDL_AUDIODRIVER", savedDriver.c_str(), 1);
  EXPECT_NE(output("cat '" + trace + "'").find(" Beep\n"), std::string::npos);
  EXPECT_EQ(output("cat '" + errors + "'"), "");
}

// A display that cannot be opened is named in one line, with nothing from
// the libraries that tried it.
TEST(PixshellInAWindow, AnUnreachableDisplayIsOneLine) {
  test::ShellOptions opts;
  opts.env = {{"PIXSHELL_CONSOLE", "window"}, {"DISPLAY", ":99"}};
  opts.script = "q\n";
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("XDG_RUNTIME_DIR");
  unsetenv("SDL_VIDEODRIVER");
  const test::ShellRun run = test::runShell(opts);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.stderrText, "pixshell: cannot open a window: cannot open the display :99\n");
}

}  // namespace
}  // namespace pix
