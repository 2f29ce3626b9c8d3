// Whole sessions of the real program, recorded: the animation shows at each
// moment what the headless snapshots show then, the key script replays to the
// same screen, and every way the session ends leaves valid files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "cast_reading.h"
#include "platform/presenters/key_script.h"
#include "support/shell_run.h"

extern char** environ;

namespace pix {
namespace {

namespace fs = std::filesystem;

// Every reader takes the file, and it holds at least `least` frames.
void expectValidCast(const std::string& path, std::size_t least) {
  std::vector<test::CastFrame> frames;
  ASSERT_NO_THROW(frames = test::readCast(path)) << path;
  EXPECT_GE(frames.size(), least);
  if (const int n = test::gifsicleFrames(path); n != -2) {
    EXPECT_EQ(n, int(frames.size()));
  }
  if (const int n = test::imageMagickFrames(path); n != -2) {
    EXPECT_EQ(n, int(frames.size()));
  }
}

// Snapshots at chosen moments, no pause longer than two seconds: the frame
// standing at each moment is the snapshot (a cursor aside, which snapshots do
// not draw), and the animation lasts as long as the session.
TEST(SessionCast, TheFrameAtEachMomentIsTheSnapshotOfThatMoment) {
  test::TempDir dir;
  const std::string cast = dir.path() + "/session.gif";
  test::ShellOptions o;
  o.cwd = dir.mkdir("work");
  o.env["PIXSHELL_CAST"] = cast;
  o.script =
      "wait 0.4\nsnap menu\nn\nwait 1.1\nsnap notes\n<Esc>\nwait 0.7\nsnap back\ng\nwait 0.5\nsnap popup\n"
      "y\nwait 1.3\nsnap drive\ntext c\nwait 0.9\nsnap typed\n";
  const test::ShellRun run = test::runShell(o);
  ASSERT_EQ(run.status, 3) << run.stderrText;
  expectValidCast(cast, 6);
  const auto frames = test::readCast(cast);
  struct Moment {
    const char* snap;
    double t;
  } moments[] = {{"menu", 0.4}, {"notes", 1.5}, {"back", 2.2}, {"popup", 2.7}, {"drive", 4.0}, {"typed", 4.9}};
  double since = 0;  // each screen stands from the key after the snapshot before it
  for (const Moment& m : moments) {
    SCOPED_TRACE(m.snap);
    const test::Snapshot s = run.snap(m.snap);
    ASSERT_TRUE(s.ok());
    // It came within 10 ms of its key and stood until the next one.
    EXPECT_TRUE(test::sameButCursor(test::frameAt(frames, since + 0.01).screen, s.pixels));
    EXPECT_TRUE(test::sameButCursor(test::frameAt(frames, m.t - 0.01).screen, s.pixels));
    since = m.t;
  }
  EXPECT_EQ(frames.back().startCs + frames.back().delayCs, 490);
  EXPECT_TRUE(test::sameButCursor(frames.back().screen, run.snap("final").pixels));
}

// Typed text, pauses, named keys: the recorded script, replayed headless,
// ends in the same screen; the file it replaces is never written over.
TEST(SessionRecord, TheRecordedKeysReplayToTheSameScreen) {
  test::TempDir dir;
  const std::string keys = dir.path() + "/session.keys";
  test::ShellOptions o;
  o.cwd = dir.mkdir("work");
  o.env["PIXSHELL_RECORD"] = keys;
  // An unknown directory on the way: the error trap's tone and pause.
  o.script =
      "wait 0.6\ng\nwait 0.3\ny\nc\nwait 1.2\ntext  sam#ple\n<Backspace>\n<Left>\nwait 0.3\n<Enter>\n"
      "wait 0.5\n<Esc>\nwait 0.4\nn\n<PgDn>\n<Alt-x>\n";
  const test::ShellRun first = test::runShell(o);
  ASSERT_EQ(first.status, 3) << first.stderrText;
  const std::string recorded = test::readFile(keys);
  EXPECT_EQ(recorded,
            "wait 0.6\ng\nwait 0.3\ntext yc\nwait 1.2\ntext  sam#ple\n<Backspace>\n<Left>\nwait 0.3\n<Enter>\n"
            "wait 0.5\n<Esc>\nwait 0.4\nn\n<PgDn>\n<Alt-x>\n");

  test::ShellOptions replay;
  replay.cwd = o.cwd;  // the same folder: the screen names it
  replay.script = recorded;
  const test::ShellRun second = test::runShell(replay);
  ASSERT_EQ(second.status, 3) << second.stderrText;
  EXPECT_EQ(second.snap("final").lines, first.snap("final").lines);
  EXPECT_TRUE(second.snap("final").pixels == first.snap("final").pixels);

  // The same file again: refused before start-up, and kept as it was.
  const test::ShellRun refused = test::runShell(o);
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.stderrText, "pixshell: PIXSHELL_RECORD: " + keys + " exists already; it is not overwritten\n");
  EXPECT_EQ(test::readFile(keys), recorded);
}

// However the session ends, both files are complete: the key script replays
// and every reader takes the animation.
TEST(SessionCast, EveryWayOutLeavesValidFiles) {
  struct Case {
    const char* what;
    std::string script;
    int status;
  } cases[] = {
      {"QUIT", "wait 0.5\nn\nwait 0.5\n<Esc>\nwait 0.5\nq\n", 0},
      {"the error trap ends it", "wait 0.5\ng\nwait 0.5\ny\nwait 0.5\n<Enter>\n", 0},
      {"the console fails", "wait 0.5\nn\nwait 0.5\nsnap " + std::string(300, 'n') + "\n", 2},
      {"the script is used up", "wait 0.5\nn\nwait 0.5\n", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    test::ShellOptions o;
    o.cwd = dir.mkdir("work");
    o.env["PIXSHELL_CAST"] = dir.path() + "/out.gif";
    o.env["PIXSHELL_RECORD"] = dir.path() + "/out.keys";
    o.script = c.script;
    const test::ShellRun run = test::runShell(o);
    EXPECT_EQ(run.status, c.status) << run.stderrText;
    expectValidCast(dir.path() + "/out.gif", 2);
    EXPECT_NO_THROW(parseKeyScript(test::readFile(dir.path() + "/out.keys")));
  }
}

pid_t spawnShell(const std::vector<std::string>& extraEnv, const std::string& cwd) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("PIXSHELL_", 0) != 0) env.emplace_back(*e);
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> envp;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string binary = PIXSHELL_BINARY;
  char* argv[] = {binary.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// A signal while a program runs: the animation so far is a valid file that
// ends on the screen as it stood, and the keys so far replay.
TEST(SessionCast, ASignalLeavesValidFiles) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    test::TempDir dir;
    const std::string keys = dir.write("in.keys", "d\nwait 0.5\ntext sleep 30\n<Enter>\n");
    const std::string cast = dir.path() + "/out.gif", record = dir.path() + "/out.keys";
    const pid_t pid = spawnShell({"PIXSHELL_CONSOLE=headless", "PIXSHELL_KEYS=" + keys, "PIXSHELL_CAST=" + cast,
                                  "PIXSHELL_RECORD=" + record, "PIXSHELL_LPT1="},
                                 dir.mkdir("work"));
    ASSERT_GT(pid, 0);
    // Until the program runs: the Exec shows on the screen as the typed line.
    for (int i = 0; i < 200 && test::readFile(record).find("<Enter>") == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(::kill(pid, sig), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig);
    expectValidCast(cast, 2);
    EXPECT_EQ(test::readFile(record), "d\nwait 0.5\ntext sleep 30\n<Enter>\n");
  }
}

}  // namespace
}  // namespace pix
