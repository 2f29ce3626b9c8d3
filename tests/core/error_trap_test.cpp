// The error trap, entered from a small test activity that raises each number.
#include "core/error_trap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "core/restart.h"
#include "core/shell_context.h"
#include "support/machine.h"

namespace pix {
namespace {

using test::Machine;

enum class Outcome { Restart, End, Retried };

// Runs one step that fails `failures` times with `number`, then succeeds.
Outcome raiseFrom(Machine& m, int number, int failures = 1000) {
  armErrorTrap(m.ctx);
  int attempts = 0;
  try {
    m.sys.step([&] {
      if (attempts++ < failures) raise(number);
    });
    return Outcome::Retried;
  } catch (const RestartPoint&) {
    return Outcome::Restart;
  } catch (const ProgramEnd& e) {
    EXPECT_EQ(e.status, 0);
    return Outcome::End;
  }
}

TEST(ErrorTrap, KnownNumbersShowTheirMessageSoundPauseAndRestart) {
  struct Case {
    int number;
    int row, column;
    const char* message;
    const char* second;  // the second line at row 13, column 15, or nullptr
    double pause;
  };
  const Case cases[] = {
      {53, 12, 25, "Directory not found", nullptr, 2},
      {57, 12, 25, "Disk I/O error: possibly bad disk media", nullptr, 2},
      {68, 12, 25, "Please use an existing drive.", nullptr, 2},
      {75, 12, 15, "You probably specified a file instead of a directory",
       "or the file is not in your current directory", 3},
      {64, 12, 15, "You probably specified a file instead of a directory",
       "or the file is not in your current directory", 3},
      {76, 12, 25, "INVALID PATH", nullptr, 2},
      {25, 12, 25, "Please turn on the printer", nullptr, 2},
      {27, 12, 25, "Please put paper in the printer", nullptr, 2},
  };
  for (const Case& c : cases) {
    Machine m("");
    EXPECT_EQ(raiseFrom(m, c.number), Outcome::Restart) << c.number;
    char number[32];
    std::snprintf(number, sizeof number, "Error number: %d ", c.number);
    EXPECT_EQ(m.row(11).substr(24, std::strlen(number)), number) << c.number;
    EXPECT_EQ(m.row(12).substr(c.column - 1, std::string(c.message).size()), c.message) << c.number;
    if (c.second) {
      EXPECT_EQ(m.row(13).substr(14, std::string(c.second).size()), c.second);
    }
    // The tone waits for the trap's beep, then sounds on through the pause.
    EXPECT_NEAR(m.presenter.now(), Console::kBeepSeconds + c.pause, 1e-9) << c.number;
    // Yellow on red.
    EXPECT_EQ(m.model.colourOf(0), (Rgb{0xAA, 0, 0}));
  }
}

TEST(ErrorTrap, AKeyEndsThePauseAndWaitsForTheMainMenu) {
  Machine m("wait 0.5\nq\n");
  EXPECT_EQ(raiseFrom(m, 53), Outcome::Restart);
  EXPECT_NEAR(m.presenter.now(), 0.5, 1e-9);
  EXPECT_EQ(m.sys.WaitKey(), "q");
}

TEST(ErrorTrap, UnknownNumbersEndTheProgram) {
  for (int n : {5, 7, 24, 55, 62, 70, 72}) {
    Machine m("");
    EXPECT_EQ(raiseFrom(m, n), Outcome::End) << n;
    EXPECT_EQ(m.model.mode(), ScreenMode::Text);  // the start-up mode is back
  }
}

TEST(ErrorTrap, DiskNotReadyAsksAndRetriesTheFailedStep) {
  Machine m("snap prompt\nx\n<F1>\n");
  // Fails twice: two prompts, two keys (a key without a character counts).
  EXPECT_EQ(raiseFrom(m, 71, 2), Outcome::Retried);
  EXPECT_EQ(m.row(12).substr(24, 50), "Please put a disk in the drive and press a key, or");
  EXPECT_EQ(m.row(13).substr(0, 21), "press Enter to abort:");
  // No tone and no pause: only the second beep waited for the first.
  EXPECT_EQ(m.presenter.now(), Console::kBeepSeconds);
}

TEST(ErrorTrap, EnterAtTheDiskPromptEndsTheProgram) {
  Machine m("<Enter>\n");
  EXPECT_EQ(raiseFrom(m, 71), Outcome::End);
}

TEST(ErrorTrap, TheSameScreenOnTheTextScreen) {
  Machine m("");
  m.console.SetScreenMode(ScreenMode::Text);
  EXPECT_EQ(raiseFrom(m, 76), Outcome::Restart);
  EXPECT_EQ(m.model.cell(11, 24).ch, 'I');
  EXPECT_EQ(m.model.cell(11, 24).attr, 0x4E);
  EXPECT_EQ(m.model.cell(0, 0).attr, 0x4E);
}

TEST(ErrorTrap, WithoutATrapOrInsideItTheErrorGoesOn) {
  {
    Machine m("");
    EXPECT_THROW(m.sys.step([] { raise(68); }), RuntimeError);
  }
  {
    // A failure while the trap runs: the trap's own Tone fails here.
    Machine m("");
    m.sys.armErrorTrap([&m](const RuntimeError&) { m.sys.Tone(1, 1); });
    try {
      m.sys.step([] { raise(53); });
      FAIL();
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number(), 5);
    }
  }
}

TEST(ErrorTrap, F10NeverFiresWhileTheTrapRuns) {
  Machine m("<F10>\nx\n");
  m.sys.armKeyTrap(MenuKeyHandler);
  armErrorTrap(m.ctx);
  int attempts = 0;
  // The disk prompt reads F10 (taken by the key trap) and x; the trap's
  // firing waits until the failed step has run again.
  EXPECT_THROW(m.sys.step([&] {
    if (attempts++ == 0) raise(71);
  }),
               RestartPoint);
  EXPECT_EQ(attempts, 2);
}

}  // namespace
}  // namespace pix
