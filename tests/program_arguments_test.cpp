// The program's arguments as a user types them: --help and --version answer
// and open nothing; anything else is refused on one line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/shell_run.h"

// Spawns the built program with chosen arguments and a headless environment, then checks its exit
// status, its two output streams and the files it left. Each case goes through run(), which fills
// an Answer from files in the test's TempDir. openedNothing() then looks in that same folder, so
// it has to follow run(), which creates the snaps folder it inspects.
extern char** environ;

namespace pix {
namespace {

struct Answer {
  // Stays -1 when the spawn itself fails, which matches none of the statuses expected below.
  int status = -1;
  std::string out, err;
};

// Runs the program with arguments and settings that would start a headless
// session, so that anything it opened would leave a trace or a snapshot.
Answer run(const test::TempDir& dir, std::vector<std::string> args, const std::string& outPath = "",
           const std::string& console = "headless") {
  std::vector<std::string> env;
  // Inherited PIXSHELL_ settings are dropped, so the caller's environment cannot change a result
  // or clash with the three entries added next.
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("PIXSHELL_", 0) != 0) env.emplace_back(*e);
  env.push_back("PIXSHELL_CONSOLE=" + console);
  env.push_back("PIXSHELL_SNAPDIR=" + dir.mkdir("snaps"));
  env.push_back("PIXSHELL_TRACE=" + dir.path() + "/trace");
  // These pointers lead into the strings of env, so env must not grow or change from here until
  // the spawn.
  std::vector<char*> envp;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);

  const std::string out = outPath.empty() ? dir.path() + "/out" : outPath, err = dir.path() + "/err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string binary = PIXSHELL_BINARY;
  std::vector<char*> argv = {binary.data()};
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Answer a;
  pid_t pid;
  if (posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    // A death by signal becomes 128 plus its number, so an abort (signal 6) reads as 134 and
    // cannot pass for status 2.
    a.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  // A caller's own outPath is not read back: /dev/full yields endless zero bytes, so reading it
  // would not finish.
  if (outPath.empty()) a.out = test::readFile(out);
  a.err = test::readFile(err);
  return a;
}

bool openedNothing(const test::TempDir& dir) {
  // is_empty throws if the folder does not exist, which is why run() creates it beforehand.
  return !std::filesystem::exists(dir.path() + "/trace") && std::filesystem::is_empty(dir.path() + "/snaps");
}

TEST(ProgramArguments, HelpAndVersionAnswerOnStandardOutputAndOpenNothing) {
  {
    test::TempDir dir;
    const Answer a = run(dir, {"--version"});
    EXPECT_EQ(a.status, 0);
    // regex_match must cover the whole output, so a second line or a missing final newline fails.
    EXPECT_TRUE(std::regex_match(a.out, std::regex("pixshell [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << a.out;
    EXPECT_EQ(a.err, "");
    EXPECT_TRUE(openedNothing(dir));
  }
  {
    test::TempDir dir;
    const Answer a = run(dir, {"--help"});
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.out.rfind("Usage: pixshell [--help | --version]\n", 0), 0u) << a.out;
    for (const char* setting : {"PIXSHELL_CONSOLE", "PIXSHELL_DRIVES", "PIXSHELL_LPT1", "COMSPEC", "man pixshell"})
      EXPECT_NE(a.out.find(setting), std::string::npos) << setting;
    EXPECT_EQ(a.err, "");
    EXPECT_TRUE(openedNothing(dir));
  }
}

TEST(ProgramArguments, AnswerBeforeTheSettingsAreRead) {
  // A setting that would stop the program does not stop its help.
  test::TempDir dir;
  for (const char* arg : {"--help", "--version"}) {
    // "nonsense" takes the place of "headless" as the console setting.
    const Answer a = run(dir, {arg}, "", "nonsense");
    EXPECT_EQ(a.status, 0) << arg << ": " << a.err;
    EXPECT_EQ(a.err, "") << arg;
  }
}

TEST(ProgramArguments, AnyOtherArgumentIsStatusTwoWithOneLine) {
  const struct {
    std::vector<std::string> args;
    std::string named;  // what the line quotes
  } cases[] = {
      {{"-h"}, "\"-h\""},
      {{"help"}, "\"help\""},
      {{""}, "\"\""},
      {{"--help", "--version"}, "--help and --version go alone"},
      {{"--version", "--version"}, "--help and --version go alone"},
      {{"--help", "extra"}, "\"extra\""},
      {{"line\nbreak\x1b[2J"}, "\"line\\x0Abreak\\x1B[2J\""},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    const Answer a = run(dir, c.args);
    EXPECT_EQ(a.status, 2) << c.named;
    EXPECT_EQ(a.out, "") << c.named;
    // Has to stop the test here: on an empty string find() gives npos and size() - 1 wraps round
    // to the same value, so the one-line check below would pass.
    ASSERT_FALSE(a.err.empty()) << c.named;
    EXPECT_EQ(a.err.find('\n'), a.err.size() - 1) << "one line: " << a.err;
    EXPECT_EQ(a.err.rfind("pixshell: ", 0), 0u) << a.err;
    EXPECT_NE(a.err.find(c.named), std::string::npos) << a.err;
    EXPECT_TRUE(openedNothing(dir)) << c.named;
  }
}

TEST(ProgramArguments, AnAnswerThatCannotBeWrittenIsAFailure) {
  for (const char* arg : {"--help", "--version"}) {
    test::TempDir dir;
    // /dev/full opens normally but refuses each write for lack of space, so the failure shows only
    // once the answer is written out.
    const Answer a = run(dir, {arg}, "/dev/full");
    EXPECT_EQ(a.status, 2) << arg;
    EXPECT_NE(a.err.find("No space left on device"), std::string::npos) << a.err;
  }
}

}  // namespace
}  // namespace pix
