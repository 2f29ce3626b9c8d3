// The headless presenter: keys at their time, actions once the Shell asks, the end.
#include "platform/presenters/headless.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/runtime_error.h"
#include "support/shell_run.h"

namespace pix {
namespace {

namespace fs = std::filesystem;

class HeadlessTest : public ::testing::Test {
 protected:
  HeadlessPresenter make(const std::string& script, bool snapshots = true) {
    ScriptActions a;
    a.eject = [this](char d) { events.push_back(std::string("eject ") + d); };
    a.insert = [this](char d) { events.push_back(std::string("insert ") + d); };
    a.printer = [this](Printer::Fault f) { events.push_back("printer " + std::to_string(int(f))); };
    return HeadlessPresenter(parseKeyScript(script), snapshots ? dir.path() : "", a);
  }
  bool snapped(const std::string& name) const {
    return fs::exists(dir.path() + "/" + name + ".png") && fs::exists(dir.path() + "/" + name + ".txt");
  }
  std::string firstLine(const std::string& name) const {
    std::ifstream in(dir.path() + "/" + name + ".txt");
    std::string line;
    std::getline(in, line);
    return line.substr(0, line.find(' '));
  }
  void show(const std::string& word) {
    for (int c = 0; c < 80; ++c)
      model.setCell(0, c, Cell{std::uint8_t(c < int(word.size()) ? word[c] : ' '), 0x07});
  }

  test::TempDir dir;
  EgaModel model;
  std::vector<std::string> events;
};

TEST_F(HeadlessTest, KeysArriveAtTheirTime) {
  HeadlessPresenter p = make("a\nwait 2\nb\nwait 1\nc");
  EXPECT_EQ(p.now(), 0);
  EXPECT_EQ(p.nextKey(model, 0, true), (Key{'a', 0x1E}));  // a poll sees an arrived key
  EXPECT_EQ(p.nextKey(model, 0, true), std::nullopt);      // ... but not one still to come
  EXPECT_EQ(p.now(), 0);
  EXPECT_EQ(p.nextKey(model, 1.5, true), std::nullopt);  // a pause runs to its end
  EXPECT_EQ(p.now(), 1.5);
  EXPECT_EQ(p.nextKey(model, kForever, true), (Key{'b', 0x30}));  // a wait moves on to the key
  EXPECT_EQ(p.now(), 2);
  EXPECT_EQ(p.nextKey(model, 10, true), (Key{'c', 0x2E}));  // a pause ends early for a key
  EXPECT_EQ(p.now(), 3);
  EXPECT_EQ(p.nextKey(model, 4, true), std::nullopt);  // used up: a pause still runs on
  EXPECT_EQ(p.now(), 4);
  EXPECT_EQ(p.nextKey(model, 4, true), std::nullopt);  // and so does a poll
}

TEST_F(HeadlessTest, TheClockNeverGoesBack) {
  HeadlessPresenter p = make("wait 1\na\nb");
  EXPECT_EQ(p.nextKey(model, 5, false), std::nullopt);
  EXPECT_EQ(p.now(), 5);
  EXPECT_EQ(p.nextKey(model, 2, true), (Key{'a', 0x1E}));  // arrived long ago
  EXPECT_EQ(p.now(), 5);
  EXPECT_EQ(p.nextKey(model, 3, true), (Key{'b', 0x30}));
  EXPECT_EQ(p.now(), 5);
}

TEST_F(HeadlessTest, WhileOnlyTimePassesNothingIsHandedOutOrRun) {
  HeadlessPresenter p = make("snap early\neject A\na\nwait 1\nb");
  EXPECT_EQ(p.nextKey(model, 2, false), std::nullopt);  // a tone's wait
  EXPECT_EQ(p.now(), 2);
  EXPECT_FALSE(snapped("early"));
  EXPECT_TRUE(events.empty());
  show("ASKING");
  EXPECT_EQ(p.nextKey(model, kForever, true), (Key{'a', 0x1E}));
  EXPECT_EQ(firstLine("early"), "ASKING");
  EXPECT_EQ(events, std::vector<std::string>{"eject A"});
  EXPECT_EQ(p.nextKey(model, kForever, true), (Key{'b', 0x30}));
  EXPECT_EQ(p.now(), 2);
}

TEST_F(HeadlessTest, ActionsWaitForTheKeysBeforeThemAndForTheirTime) {
  HeadlessPresenter p = make("a\nsnap one\nprinter nopaper\nb\nwait 1\nsnap two\ninsert c\nwait 1\nprinter on");
  show("FIRST");
  EXPECT_EQ(p.nextKey(model, kForever, true), (Key{'a', 0x1E}));
  EXPECT_FALSE(snapped("one"));  // taken only when the Shell asks again
  show("SECOND");
  EXPECT_EQ(p.nextKey(model, kForever, true), (Key{'b', 0x30}));
  EXPECT_EQ(firstLine("one"), "SECOND");
  EXPECT_EQ(events, std::vector<std::string>{"printer 2"});

  show("THIRD");
  EXPECT_EQ(p.nextKey(model, 0.5, true), std::nullopt);  // not yet its time
  EXPECT_FALSE(snapped("two"));
  show("FOURTH");
  EXPECT_EQ(p.nextKey(model, 1.5, true), std::nullopt);  // its time comes within the pause
  EXPECT_EQ(firstLine("two"), "FOURTH");
  EXPECT_EQ(events, (std::vector<std::string>{"printer 2", "insert C"}));
  EXPECT_EQ(p.now(), 1.5);
  EXPECT_FALSE(snapped("final"));

  show("LAST");
  EXPECT_THROW(p.nextKey(model, kForever, true), ScriptEnded);
  EXPECT_EQ(events.back(), "printer 0");
  EXPECT_EQ(p.now(), 2);
  EXPECT_EQ(firstLine("final"), "LAST");
}

TEST_F(HeadlessTest, WithoutASnapshotFolderNothingIsWritten) {
  HeadlessPresenter p = make("snap one", false);
  EXPECT_THROW(p.nextKey(model, kForever, true), ScriptEnded);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

struct Pipe {
  int fd[2];
  Pipe() { EXPECT_EQ(pipe(fd), 0); }
  ~Pipe() {
    close(fd[0]);
    close(fd[1]);
  }
};

TEST_F(HeadlessTest, AChildProgramGetsKeysAndOutputWakes) {
  Pipe out;
  HeadlessPresenter p = make("y\nwait 0.02\nn");
  auto w = p.waitFdOrKey(model, out.fd[0], kForever);
  EXPECT_EQ(w.wake, Presenter::Wake::Key);
  EXPECT_EQ(w.key, (Key{'y', 0x15}));

  ASSERT_EQ(write(out.fd[1], "x", 1), 1);
  EXPECT_EQ(p.waitFdOrKey(model, out.fd[0], kForever).wake, Presenter::Wake::Fd);
  char c;
  ASSERT_EQ(read(out.fd[0], &c, 1), 1);

  // Silence: the clock follows real time until the next key is due.
  w = p.waitFdOrKey(model, out.fd[0], kForever);
  EXPECT_EQ(w.wake, Presenter::Wake::Key);
  EXPECT_EQ(w.key, (Key{'n', 0x31}));
  EXPECT_GE(p.now(), 0.02);

  const double t = p.now();
  EXPECT_EQ(p.waitFdOrKey(model, out.fd[0], t + 0.01).wake, Presenter::Wake::Deadline);
  EXPECT_GE(p.now(), t + 0.01);
}

TEST_F(HeadlessTest, ASilentChildWithNoKeyToComeEndsTheRun) {
  Pipe out;
  HeadlessPresenter p = make("");
  p.setSilenceLimit(0);
  show("CHILD");
  EXPECT_THROW(p.waitFdOrKey(model, out.fd[0], kForever), ScriptEnded);
  EXPECT_EQ(firstLine("final"), "CHILD");
}

TEST_F(HeadlessTest, KeysBehindAnActionDoNotReachAChild) {
  Pipe out;
  HeadlessPresenter p = make("snap during\ny");
  p.setSilenceLimit(0);
  EXPECT_THROW(p.waitFdOrKey(model, out.fd[0], kForever), ScriptEnded);
  EXPECT_FALSE(snapped("during"));
  EXPECT_TRUE(snapped("final"));
}

TEST_F(HeadlessTest, APeekLooksAtARunningChildOnceItsOutputHasPaused) {
  Pipe out;
  HeadlessPresenter p = make("peek during\ny");
  show("BEFORE");
  ASSERT_EQ(write(out.fd[1], "x", 1), 1);
  // The peek is due, but output on its way is taken in first.
  EXPECT_EQ(p.waitFdOrKey(model, out.fd[0], kForever).wake, Presenter::Wake::Fd);
  char c;
  ASSERT_EQ(read(out.fd[0], &c, 1), 1);
  show("AFTER");
  EXPECT_FALSE(snapped("during"));
  // Then the peek, and the key behind it goes to the child.
  const auto w = p.waitFdOrKey(model, out.fd[0], kForever);
  EXPECT_EQ(w.wake, Presenter::Wake::Key);
  EXPECT_EQ(w.key, (Key{'y', 0x15}));
  EXPECT_EQ(firstLine("during"), "AFTER");
}

}  // namespace
}  // namespace pix
