// The terminal presenter on a real pty: modes taken and given back, what it writes.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <regex>

#include "platform/console/console.h"
#include "platform/presenters/terminal.h"
#include "platform/presenters/terminal_open.h"
#include "support/fake_presenter.h"
#include "terminal_pty.h"

namespace pix {
namespace {

// Drives a presenter opened on the slave side of a pseudo-terminal and checks the bytes it writes,
// the keys it makes of typed bytes and the terminal modes it leaves behind. Most tests change the
// model, call present or nextKey, then drain pty.output(), so each drain holds just what was
// written since the one before. Size changes and signals are taken up while nextKey waits, which
// is why it is also called where no key is expected. The tests of deadly and stopping signals run
// the presenter in a forked child and watch it from the parent through the same pty.
std::size_t count(const std::string& s, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + what.size())) ++n;
  return n;
}

// One cell per byte with no wrapping, so the text must fit in the row and is not UTF-8. In the
// attribute the high four bits are the background and the low four the foreground: 0x1E is 14,
// yellow, on 1, blue.
void putText(EgaModel& model, int row0, int col0, const std::string& text, std::uint8_t attr = 0x1E) {
  for (char c : text) model.setCell(row0, col0++, Cell{std::uint8_t(c), attr});
}

// The presenters are locals of the test bodies, so they are destroyed, and write their leaving
// sequences, before the fixture closes the pty.
class TerminalOnPty : public testing::Test {
 protected:
  // ASSERT macros need a void function, so a failed open is reported here and the null pointer
  // still goes back to the test.
  std::unique_ptr<Presenter> open(const char* term = "xterm-256color", const char* colorterm = "truecolor") {
    std::string why;
    auto p = openTerminalPresenterOn(TerminalSetup{pty.slave, pty.slave, term, colorterm}, &why);
    EXPECT_TRUE(p) << why;
    return p;
  }
  test::Pty pty;
  EgaModel model;
};

TEST_F(TerminalOnPty, TakesTheTerminalAndGivesItBackAsItWas) {
  const termios before = pty.modes();
  // On a terminal already raw, the later checks for raw and restored modes would prove nothing.
  ASSERT_FALSE(test::isRaw(before));
  auto p = open();
  const std::string taking = pty.output();
  EXPECT_NE(taking.find("\x1b[?1049h"), std::string::npos);    // alternate screen
  EXPECT_NE(taking.find("\x1b[?1h\x1b="), std::string::npos);  // keypad transmit
  EXPECT_NE(taking.find("\x1b[?25l"), std::string::npos);
  EXPECT_TRUE(test::isRaw(pty.modes()));
  // isRaw does not look at IEXTEN, so it is checked on its own.
  EXPECT_FALSE(pty.modes().c_lflag & IEXTEN);
  p.reset();
  const std::string leaving = pty.output();
  EXPECT_NE(leaving.find("\x1b[?1049l"), std::string::npos);
  EXPECT_NE(leaving.find("\x1b[?25h"), std::string::npos);
  EXPECT_NE(leaving.find("\x1b[?1l"), std::string::npos);
  EXPECT_TRUE(test::sameModes(pty.modes(), before));
}

TEST_F(TerminalOnPty, OnlyChangedCellsAreWritten) {
  auto p = open();
  // Drains the opening sequences, so that what is read next is the frame alone.
  pty.output();
  putText(model, 2, 10, "Hello, terminal");
  p->present(model);
  const std::string first = pty.output();
  EXPECT_NE(first.find("Hello, terminal"), std::string::npos);
  // 80 x 25 is 2000 cells of at least a byte each. The upper limit of four bytes a cell leaves no
  // room for a move or a colour sequence per cell.
  EXPECT_GE(first.size(), 2000u);  // every cell, once
  EXPECT_LT(first.size(), 8000u);

  p->present(model);
  EXPECT_EQ(pty.output(), "");

  // Cells drawn again as they were change nothing on the terminal.
  model.setMode(ScreenMode::Text);
  putText(model, 2, 10, "Hello, terminal");
  // Makes sure the model does report a change, so the silence below comes from comparing cells and
  // not from having nothing to look at.
  ASSERT_TRUE(model.damaged());
  p->present(model);
  EXPECT_EQ(pty.output(), "");

  putText(model, 2, 10, "J");
  p->present(model);
  // One cursor move, the background (the pen ended on a black cell), the cell.
  EXPECT_EQ(pty.output(), "\x1b[3;11H\x1b[48;2;0;0;170mJ");
}

TEST_F(TerminalOnPty, GraphicsCellsShowAsGlyphsAndFrameCharacters) {
  test::FakePresenter fake;
  // The console draws into the fixture's model and the fake only fills the place of its presenter;
  // the real one opens later on the same model.
  Console console(model, fake);
  console.SetScreenMode(ScreenMode::Graphics);
  console.SetColours(14, 1);
  // A cell is 8 by 14 pixels, so both rectangles run through the outermost cells: 5 and 7 fall in
  // cell 0, 635 and 633 in column 79, 345 and 343 in row 24. Each is drawn solid in yellow and
  // then dashed in light red, so a border cell holds two colours besides the blue.
  console.DrawRect(5, 5, 635, 345, 14, 0xFFFF);
  console.DrawRect(5, 5, 635, 345, 12, 0xCCCC);
  console.DrawRect(7, 7, 633, 343, 14, 0xFFFF);
  console.DrawRect(7, 7, 633, 343, 12, 0xCCCC);
  console.MoveCursor(5, 20);
  console.PutLine("Main menu");
  auto p = open();
  pty.output();
  p->present(model);
  const std::string out = pty.output();
  EXPECT_NE(out.find("Main menu"), std::string::npos);
  EXPECT_EQ(count(out, "╔") + count(out, "╗") + count(out, "╚") + count(out, "╝"), 4u);
  // Without the corners, the top and bottom have 80 - 2 = 78 cells each and the sides 25 - 2 = 23
  // each.
  EXPECT_EQ(count(out, "═"), 2u * 78);
  EXPECT_EQ(count(out, "║"), 2u * 23);
  // Light red and yellow on blue, exactly.
  EXPECT_NE(out.find("48;2;0;0;170"), std::string::npos);
  EXPECT_NE(out.find("38;2;255;255;85"), std::string::npos);
  EXPECT_LT(out.size(), 8000u);
}

TEST_F(TerminalOnPty, ColoursFromThePaletteWhenTheTerminalHasNoTrueColour) {
  putText(model, 0, 0, "x", 0x1C);
  auto p = open("xterm-256color", nullptr);
  p->present(model);
  std::string out = pty.output();
  // The nearest entries of the 256-colour cube: 203 is 255,95,95 for the light red 255,85,85, and
  // 19 is 0,0,175 for the blue 0,0,170.
  EXPECT_NE(out.find("38;5;203"), std::string::npos);
  EXPECT_NE(out.find("48;5;19"), std::string::npos);
  EXPECT_EQ(out.find("38;2;"), std::string::npos);
  p.reset();
  // The next presenter has drawn nothing yet, so the whole model is marked as changed for it.
  model.markAll();
  p = open("xterm", nullptr);
  p->present(model);
  out = pty.output();
  // The model and the terminal number colours differently: blue is 1 in the attribute but 4 in 44,
  // and light red 12 is red, 31, plus bold.
  EXPECT_NE(out.find("\x1b[1;31;44mx"), std::string::npos);  // eight colours: bright is bold
  p.reset();
  model.markAll();
  p = open("xterm-16color", nullptr);
  p->present(model);
  out = pty.output();
  EXPECT_NE(out.find("\x1b[91;44mx"), std::string::npos);
}

// A terminal without colours: the cells whose background stands out from
// the screen's show in reverse video, the rest plain; no colour is sent.
TEST_F(TerminalOnPty, WithoutColoursPanelsShowInReverseVideo) {
  putText(model, 0, 0, "ab", 0x1C);  // light red on blue: stands out
  putText(model, 0, 2, "cd", 0x07);  // on the screen's black
  auto p = open("vt100", nullptr);
  p->present(model);
  std::string out = pty.output();
  EXPECT_EQ(out.find("$<"), std::string::npos);  // padding is the library's: a few NULs at most
  // Padding NULs may fall between a sequence and its text, which would break the matches below.
  std::erase(out, '\0');
  EXPECT_NE(out.find("\x1b[7mab"), std::string::npos) << out;
  EXPECT_TRUE(std::regex_search(out, std::regex("\x1b\\[m\x0f?cd"))) << out;  // sgr0, shift-in
  // Matches a sequence ending in 30 to 37 or 40 to 47; reverse video, a lone 7, does not match.
  EXPECT_FALSE(std::regex_search(out, std::regex("\x1b\\[[0-9;]*[34][0-7]m"))) << "a colour was sent";
}

TEST_F(TerminalOnPty, TheCursorShowsInTextModeWhereTheModelHasIt) {
  auto p = open();
  model.setCursor(4, 9, true);
  p->present(model);
  const std::string shown = pty.output();
  // Drawing the cells moves the cursor too, so the last such move is taken, and nothing but the
  // showing may follow it.
  const std::size_t at = shown.rfind("\x1b[5;10H");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(shown.substr(at), "\x1b[5;10H\x1b[?12l\x1b[?25h");
  model.setCursor(4, 9, false);
  p->present(model);
  EXPECT_EQ(pty.output(), "\x1b[?25l");
}

TEST_F(TerminalOnPty, KeysAsTheyAreTyped) {
  auto p = open();
  // A key is a character and a scan code; the character is 0 for keys that type none, such as the
  // arrows. The two UTF-8 bytes of é become the single code page 437 character 130. A lone escape
  // byte is also how the longer sequences begin, so it counts as Esc only when nothing follows.
  struct Case {
    std::string typed;
    Key key;
  } cases[] = {
      {"q", {'q', 0x10}},    {"\r", keyEnter},        {"\x1b[A", {0, scan::Up}},
      {"\x1bOP", {0, 0x3B}}, {"\x1b[21~", {0, 0x44}}, {"\x1b[24~", {0, 0x86}},
      {"\x7f", {8, 0x0E}},   {"\xc3\xa9", {130, 0}},  {"\x1b", keyEsc},
  };
  for (const Case& c : cases) {
    pty.type(c.typed);
    // The deadline is a point in time on the presenter's own clock, not a duration.
    const std::optional<Key> k = p->nextKey(model, p->now() + 10, true);
    ASSERT_TRUE(k) << testing::PrintToString(c.typed);
    EXPECT_EQ(*k, c.key) << testing::PrintToString(c.typed);
  }
  // Several keys in one read come one by one.
  pty.type("ab\x1b[B");
  EXPECT_EQ(p->nextKey(model, p->now() + 10, true), (Key{'a', 0x1E}));
  EXPECT_EQ(p->nextKey(model, p->now() + 10, true), (Key{'b', 0x30}));
  EXPECT_EQ(p->nextKey(model, p->now() + 10, true), (Key{0, scan::Down}));
  // Nothing typed: the deadline, and no key lost to it.
  EXPECT_EQ(p->nextKey(model, p->now() + 0.02, true), std::nullopt);
  EXPECT_EQ(p->nextKey(model, p->now(), true), std::nullopt);
  pty.type("z");
  EXPECT_EQ(p->nextKey(model, p->now() + 10, true), (Key{'z', 0x2C}));
}

TEST_F(TerminalOnPty, WaitsForAChildAndKeysTogether) {
  auto p = open();
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  Presenter::WakeResult r = p->waitFdOrKey(model, fds[0], p->now() + 0.02);
  EXPECT_EQ(r.wake, Presenter::Wake::Deadline);
  ASSERT_EQ(::write(fds[1], "x", 1), 1);
  r = p->waitFdOrKey(model, fds[0], p->now() + 10);
  EXPECT_EQ(r.wake, Presenter::Wake::Fd);
  char c;
  // The byte is taken out, or the pipe would stay readable while the next wait is meant to report
  // the key.
  ASSERT_EQ(::read(fds[0], &c, 1), 1);
  pty.type("k");
  r = p->waitFdOrKey(model, fds[0], p->now() + 10);
  EXPECT_EQ(r.wake, Presenter::Wake::Key);
  EXPECT_EQ(r.key, (Key{'k', 0x25}));
  ::close(fds[1]);
  r = p->waitFdOrKey(model, fds[0], p->now() + 10);
  EXPECT_EQ(r.wake, Presenter::Wake::Fd);  // the child's end closed
  ::close(fds[0]);
}

TEST_F(TerminalOnPty, KeysTypedBeforeAChildStartsAreTheShells) {
  auto p = open();
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pty.type("ab");
  pollfd arrived{pty.slave, POLLIN, 0};
  // Waits until the typed bytes have reached the slave side, so that they surely come before
  // beginChild.
  ASSERT_EQ(::poll(&arrived, 1, 20000), 1);
  p->beginChild();
  pty.type("c");
  Presenter::WakeResult r = p->waitFdOrKey(model, fds[0], p->now() + 10);
  EXPECT_EQ(r.wake, Presenter::Wake::Key);
  EXPECT_EQ(r.key, (Key{'c', 0x2E}));
  // The held a and b do not wake a wait on the child; nextKey hands them out below, ahead of the
  // later d.
  EXPECT_EQ(p->waitFdOrKey(model, fds[0], p->now() + 0.02).wake, Presenter::Wake::Deadline);
  pty.type("d");
  EXPECT_EQ(p->nextKey(model, p->now() + 10, true), (Key{'a', 0x1E}));
  EXPECT_EQ(p->nextKey(model, p->now() + 10, true), (Key{'b', 0x30}));
  EXPECT_EQ(p->nextKey(model, p->now() + 10, true), (Key{'d', 0x20}));
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST_F(TerminalOnPty, TheBellRings) {
  auto p = open();
  pty.output();
  p->beep(p->now());
  EXPECT_EQ(pty.output(), "\a");
  p->tone(p->now(), 440, 0.5);
  EXPECT_EQ(pty.output(), "");
}

TEST(TerminalSmall, AsksToBeEnlargedAndRedrawsOnceItIs) {
  test::Pty pty(60, 20);
  EgaModel model;
  // Row 12, column 30 lies inside 60x20, so its absence below shows that the message replaces the
  // picture, not that the text was cut off.
  putText(model, 12, 30, "Centre");
  std::string why;
  auto p = openTerminalPresenterOn(TerminalSetup{pty.slave, pty.slave, "xterm-256color", "truecolor"}, &why);
  ASSERT_TRUE(p) << why;
  p->present(model);
  // First it asks the terminal to take 80x25; this one does not, and after
  // a moment the message shows.
  EXPECT_NE(pty.output().find("\x1b[8;25;80t"), std::string::npos);
  EXPECT_EQ(p->nextKey(model, p->now() + 0.5, true), std::nullopt);
  const std::string asked = pty.output();
  EXPECT_NE(asked.find("Please enlarge the terminal to 80x25"), std::string::npos);
  EXPECT_EQ(asked.find("Centre"), std::string::npos);

  pty.resize(100, 30);
  ::raise(SIGWINCH);  // the pty's process group is not this one
  // The redraw happens inside the wait, with no new call of present, and a resize is not returned
  // as a key.
  EXPECT_EQ(p->nextKey(model, p->now() + 0.02, true), std::nullopt);
  const std::string redrawn = pty.output();
  EXPECT_NE(redrawn.find("\x1b[H\x1b[2J"), std::string::npos);
  EXPECT_NE(redrawn.find("Centre"), std::string::npos);
  EXPECT_GE(redrawn.size(), 2000u);

  pty.resize(79, 25);
  ::raise(SIGWINCH);
  EXPECT_EQ(p->nextKey(model, p->now() + 0.02, true), std::nullopt);
  EXPECT_NE(pty.output().find("Please enlarge"), std::string::npos);
}

// An 80x24 terminal that does as asked: no message, the screen drawn, and
// its own size back at the end.
TEST(TerminalSmall, An80x24TerminalIsAskedFor25RowsAndGivenItsSizeBack) {
  test::Pty pty(80, 24);
  EgaModel model;
  putText(model, 24, 30, "Bottom");
  std::string why;
  auto p = openTerminalPresenterOn(TerminalSetup{pty.slave, pty.slave, "xterm-256color", "truecolor"}, &why);
  ASSERT_TRUE(p) << why;
  p->present(model);
  EXPECT_NE(pty.output().find("\x1b[8;25;80t"), std::string::npos);
  // The pty does not act on the request, so the test plays the terminal that does.
  pty.resize(80, 25);
  ::raise(SIGWINCH);
  EXPECT_EQ(p->nextKey(model, p->now() + 0.5, true), std::nullopt);
  const std::string shown = pty.output();
  EXPECT_EQ(shown.find("Please enlarge"), std::string::npos);
  EXPECT_NE(shown.find("Bottom"), std::string::npos);
  p.reset();
  EXPECT_NE(pty.output().find("\x1b[8;24;80t"), std::string::npos);
}

TEST(TerminalOpen, NeedsATerminalItKnows) {
  test::Pty pty;
  std::string why;
  EXPECT_FALSE(openTerminalPresenterOn(TerminalSetup{pty.slave, pty.slave, "no-such-terminal", nullptr}, &why));
  EXPECT_NE(why.find("terminfo"), std::string::npos) << why;
  EXPECT_FALSE(openTerminalPresenterOn(TerminalSetup{pty.slave, pty.slave, nullptr, nullptr}, &why));
  EXPECT_NE(why.find("TERM"), std::string::npos) << why;

  // Standard input that is not a terminal.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const int savedIn = ::dup(0);
  ::dup2(fds[0], 0);
  // Only the bool is kept: a presenter opened by mistake is gone before standard input is put
  // back.
  const bool opened = bool(openTerminalPresenter(&why));
  ::dup2(savedIn, 0);
  ::close(savedIn);
  ::close(fds[0]);
  ::close(fds[1]);
  EXPECT_FALSE(opened);
  EXPECT_EQ(why, "standard input is not a terminal");
}

// In a child process: the presenter on the pty, waiting for a key, until
// the signal arrives.
pid_t startWaitingChild(test::Pty& pty) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pty.master);
    std::string why;
    EgaModel model;
    auto p = openTerminalPresenterOn(TerminalSetup{pty.slave, pty.slave, "xterm-256color", nullptr}, &why);
    if (!p) ::_exit(99);
    putText(model, 0, 0, "waiting");
    p->present(model);
    ::write(pty.slave, "<ready>", 7);
    // With no deadline, only a signal should end this wait. Codes 98 and 99 are plain exits, which
    // the parent tells from death by a signal.
    p->nextKey(model, kForever, true);
    ::_exit(98);
  }
  return pid;
}

TEST(TerminalSignals, TheTerminalIsGivenBackAndTheStatusTellsTheSignal) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    test::Pty pty;
    const termios before = pty.modes();
    const pid_t pid = startWaitingChild(pty);
    ASSERT_GT(pid, 0);
    EXPECT_NE(pty.readUntil("<ready>").find("waiting"), std::string::npos);
    EXPECT_TRUE(test::isRaw(pty.modes()));
    ::kill(pid, sig);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    // The parent's own slave descriptor keeps the pty open, so output and modes can still be read
    // after the child has died.
    EXPECT_NE(pty.output().find("\x1b[?1049l"), std::string::npos);
    EXPECT_TRUE(test::sameModes(pty.modes(), before));
  }
}

TEST(TerminalSignals, AStopGivesTheTerminalBackAndContinuingTakesItAgain) {
  test::Pty pty;
  const termios before = pty.modes();
  const pid_t pid = startWaitingChild(pty);
  ASSERT_GT(pid, 0);
  pty.readUntil("<ready>");
  ::kill(pid, SIGTSTP);
  int status = 0;
  // WUNTRACED makes waitpid return for a stopped child, not only for an ended one.
  ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(status)) << status;
  EXPECT_NE(pty.output().find("\x1b[?1049l"), std::string::npos);
  EXPECT_TRUE(test::sameModes(pty.modes(), before));

  ::kill(pid, SIGCONT);
  const std::string back = pty.readUntil("waiting");  // drawn again in full
  EXPECT_NE(back.find("\x1b[?1049h"), std::string::npos);
  EXPECT_TRUE(test::isRaw(pty.modes()));
  ::kill(pid, SIGTERM);
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(test::sameModes(pty.modes(), before));
}

}  // namespace
}  // namespace pix
