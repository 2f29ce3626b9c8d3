// The screen as an animation: frames for the changes and the cursor's blinks,
// their real durations, long pauses cut short, and a file that every reader
// takes after each frame.
#include "platform/record/cast_recorder.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>

#include "cast_reading.h"
#include "platform/console/cursor_blink.h"
#include "support/shell_run.h"

namespace pix {
namespace {

std::vector<Rgb> shownPicture(const EgaModel& m, bool cursorLitNow) {
  auto px = std::make_unique<std::array<Rgb, EgaModel::Width * EgaModel::Height>>();
  m.render(*px);
  std::vector<Rgb> out(px->begin(), px->end());
  if (cursorLitNow && m.cursorVisible()) {
    const int attr = m.mode() == ScreenMode::Text ? m.cell(m.cursorRow(), m.cursorCol()).attr & 15 : 15;
    for (int y = kCursorFirstLine; y <= kCursorLastLine; ++y)
      for (int x = 0; x < EgaModel::CellW; ++x)
        out[(m.cursorRow() * EgaModel::CellH + y) * 640 + m.cursorCol() * EgaModel::CellW + x] = m.colourOf(attr);
  }
  return out;
}

class Cast : public testing::Test {
 protected:
  Cast() : path_(dir_.path() + "/cast.gif") {
    rec_ = std::make_unique<CastRecorder>(UniqueFd(::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644)), path_);
  }
  void write(int row, const std::string& text, std::uint8_t attr = 0x1E) {
    for (std::size_t i = 0; i < text.size(); ++i) model_.setCell(row, int(i), Cell{std::uint8_t(text[i]), attr});
  }
  std::vector<test::CastFrame> frames() { return test::readCast(path_); }

  test::TempDir dir_;
  std::string path_;
  EgaModel model_;
  std::unique_ptr<CastRecorder> rec_;
};

// Each change is a frame standing for as long as the screen stood, and after
// every look the file is whole: our decoder, gifsicle and ImageMagick read
// it, and after a flush its last frame is the screen.
TEST_F(Cast, EveryChangeIsAFrameOfItsRealDurationAndTheFileIsWholeAfterEach) {
  model_.setCursor(0, 0, false);
  struct Step {
    double t;
    std::string text;
  } steps[] = {{0, "menu"}, {0.5, "form"}, {1.25, "job 10%"}, {1.3, "job 90%"}, {1.97, "done"}};
  std::vector<std::vector<Rgb>> pictures;
  for (const Step& s : steps) {
    write(3, s.text);
    pictures.push_back(shownPicture(model_, false));
    rec_->show(model_, s.t);
    // The newest frame waits for a flush (the Shell waiting) or a later
    // frame; the file is whole all the same.
    ASSERT_EQ(frames().size(), pictures.size() - 1);
    rec_->flush();
    const auto f = frames();
    ASSERT_EQ(f.size(), pictures.size());
    EXPECT_TRUE(f.back().screen == pictures.back());
    // -2: the tool is not installed.
    if (const int n = test::gifsicleFrames(path_); n != -2) {
      EXPECT_EQ(n, int(f.size()));
    }
    if (const int n = test::imageMagickFrames(path_); n != -2) {
      EXPECT_EQ(n, int(f.size()));
    }
  }
  rec_->finish(2.5);
  const auto f = frames();
  ASSERT_EQ(f.size(), 5u);
  const long delays[] = {50, 75, 5, 67, 53};
  for (std::size_t i = 0; i < f.size(); ++i) {
    EXPECT_EQ(f[i].delayCs, delays[i]) << "frame " << i;
    EXPECT_TRUE(f[i].screen == pictures[i]) << "frame " << i;
  }
  // Only what changed is stored: the frames after the first are one row.
  EXPECT_LT(std::filesystem::file_size(path_), 4000u);
}

// Delays are whole centiseconds; the rounding of one is carried into the
// next, so that each frame starts within half a centisecond of its time.
TEST_F(Cast, RoundingNeverAddsUp) {
  for (int i = 0; i < 60; ++i) {
    write(0, std::to_string(i));
    rec_->show(model_, i * 0.013);
  }
  rec_->finish(60 * 0.013);
  const auto f = frames();
  ASSERT_EQ(f.size(), 60u);
  for (int i = 0; i < 60; ++i) EXPECT_LE(std::abs(f[i].startCs - i * 1.3), 0.5 + 1e-9) << "frame " << i;
  EXPECT_EQ(f.back().startCs + f.back().delayCs, 78);
}

// The cursor blinks in the animation as in the window: on and off every 16
// sixtieths of a second, counted from the start.
TEST_F(Cast, TheCursorBlinksAsTheWindowShowsIt) {
  write(2, "C:\\>", 0x07);
  model_.setCursor(2, 4, true);
  rec_->show(model_, 0);
  rec_->finish(1.0);
  const auto f = frames();
  ASSERT_EQ(f.size(), 4u);
  const long starts[] = {0, 27, 53, 80};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(f[i].startCs, starts[i]) << "frame " << i;
    EXPECT_TRUE(f[i].screen == shownPicture(model_, i % 2 == 0)) << "frame " << i;
  }
  EXPECT_EQ(f[3].delayCs, 20);
}

// A screen that stands still longer than the longest pause is cut to it;
// the blinks stop with it, and the next change follows at once.
TEST_F(Cast, LongPausesAreCutToTwoSeconds) {
  write(0, "waiting");
  model_.setCursor(0, 7, true);
  rec_->show(model_, 0);
  write(0, "next   ");
  rec_->show(model_, 30);
  const auto nextPicture = shownPicture(model_, cursorLit(30));
  write(0, "last   ");
  rec_->show(model_, 30.5);
  rec_->finish(40);
  const auto f = frames();
  long blinkFrames = 0;
  for (const auto& fr : f)
    if (fr.startCs < 200) ++blinkFrames;
  EXPECT_EQ(blinkFrames, 8);  // lit at 0, then 7 changes up to 1.87 s
  const test::CastFrame& next = test::frameAt(f, 2.0);
  EXPECT_EQ(next.startCs, 200);
  EXPECT_TRUE(next.screen == nextPicture);
  // The last two frames: "next" from 2.0 s for 0.5 s (blinking), then "last" for two seconds.
  long total = f.back().startCs + f.back().delayCs;
  EXPECT_EQ(total, 200 + 50 + 200);
}

// Changes that stand for no time at all leave no frame: the screen a viewer
// would never see is not in the file, and the one after it takes its place.
TEST_F(Cast, ScreensShownForNoTimeLeaveNoFrame) {
  write(0, "A");
  rec_->show(model_, 0);
  const auto a = shownPicture(model_, false);
  write(0, "B");
  rec_->show(model_, 1.0);
  write(0, "C");
  rec_->show(model_, 1.001);  // B stood for a millisecond
  const auto c = shownPicture(model_, false);
  write(0, "D");
  rec_->show(model_, 2.0);
  const auto d = shownPicture(model_, false);
  write(0, "E");
  rec_->show(model_, 2.5);
  write(0, "D");
  rec_->show(model_, 2.502);  // back to D at once: E never showed
  rec_->finish(3.0);
  const auto f = frames();
  ASSERT_EQ(f.size(), 3u);
  EXPECT_TRUE(f[0].screen == a);
  EXPECT_TRUE(f[1].screen == c);
  EXPECT_TRUE(f[2].screen == d);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(f[i].delayCs, 100) << "frame " << i;
  EXPECT_EQ(rec_->frames(), 3u);
}

// A palette the Shell set shows in its own colours, graphics screen and all.
TEST_F(Cast, TheGraphicsScreenAndAPaletteOfItsOwn) {
  model_.setMode(ScreenMode::Graphics);
  for (int x = 100; x < 300; ++x) model_.setPixel(x, 200, 4);
  rec_->show(model_, 0);
  const auto first = shownPicture(model_, false);
  model_.setPaletteEntry(0, 5);   // magenta background
  model_.setPaletteEntry(4, 38);  // a colour the adapter's default palette lacks
  rec_->show(model_, 0.5);
  rec_->finish(1);
  const auto f = frames();
  ASSERT_EQ(f.size(), 2u);
  EXPECT_TRUE(f[0].screen == first);
  EXPECT_TRUE(f[1].screen == shownPicture(model_, false));
  EXPECT_EQ(f[1].screen[200 * 640 + 150], egaRgb(38));
}

// Every kind of change the screen can take shows in the frame standing at
// its time, wherever on the screen it falls: the recorder looks only at what
// changed, so a change it failed to notice would leave an old picture.
TEST_F(Cast, EveryKindOfChangeShows) {
  struct Change {
    const char* what;
    std::function<void(EgaModel&)> apply;
  } changes[] = {
      {"one cell, last of the screen",
       [](EgaModel& m) {
         m.setCell(24, 79, Cell{'Z', 0x1E});
       }},
      {"one cell's colour only",
       [](EgaModel& m) {
         m.setCell(24, 79, Cell{'Z', 0x4E});
       }},
      {"one cell, first of the screen",
       [](EgaModel& m) {
         m.setCell(0, 0, Cell{0xDB, 0x0C});
       }},
      {"the cursor shows", [](EgaModel& m) { m.setCursor(12, 40, true); }},
      {"the cursor moves to another row", [](EgaModel& m) { m.setCursor(24, 0, true); }},
      {"a text palette entry", [](EgaModel& m) { m.setPaletteEntry(14, 38); }},
      {"the cursor hides", [](EgaModel& m) { m.setCursor(24, 0, false); }},
      {"rows scroll up",
       [](EgaModel& m) {
         m.scrollCellRows(0, 24, Cell{' ', 0x17});
       }},
      {"the graphics mode", [](EgaModel& m) { m.setMode(ScreenMode::Graphics); }},
      {"one pixel, top left", [](EgaModel& m) { m.setPixel(0, 0, 15); }},
      {"one pixel, bottom right", [](EgaModel& m) { m.setPixel(639, 349, 12); }},
      {"a cell of pixels",
       [](EgaModel& m) {
         m.putCell(10, 10, {0xFF, 0x81, 0x81, 0xFF}, 14, 1, false, false);
       }},
      {"the whole screen scrolls", [](EgaModel& m) { m.scrollTextRows(0, 24, 2); }},
      {"a graphics palette entry", [](EgaModel& m) { m.setPaletteEntry(2, 44); }},
      {"the cursor on the graphics screen", [](EgaModel& m) { m.setCursor(3, 3, true); }},
      {"back to text", [](EgaModel& m) { m.setMode(ScreenMode::Text); }},
  };
  write(5, "menu");
  rec_->show(model_, 0);
  std::vector<std::pair<double, std::vector<Rgb>>> expected;
  double t = 0.05;  // never within a centisecond of a blink
  for (const Change& c : changes) {
    t += 0.5;
    c.apply(model_);
    rec_->show(model_, t);
    expected.emplace_back(t, shownPicture(model_, cursorLit(t)));
  }
  rec_->finish(t + 0.5);
  const auto f = frames();
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_TRUE(test::frameAt(f, expected[i].first).screen == expected[i].second) << changes[i].what;
}

// Screens that come back (a menu after a form) are written with the bytes
// they had, as long as their colours are the same: each step's frame is the
// screen, whatever the palette did in between.
TEST_F(Cast, AScreenShownAgainIsTheRightPicture) {
  const auto menu = [](EgaModel& m) {
    for (int r = 0; r < EgaModel::Rows; ++r)
      for (int c = 0; c < EgaModel::Cols; ++c) m.setCell(r, c, Cell{std::uint8_t('A' + (r + c) % 26), 0x1E});
  };
  const auto form = [](EgaModel& m) {
    for (int r = 0; r < EgaModel::Rows; ++r)
      for (int c = 0; c < EgaModel::Cols; ++c) m.setCell(r, c, Cell{std::uint8_t(c % 2 ? '.' : ' '), 0x4F});
  };
  struct Step {
    const char* what;
    std::function<void(EgaModel&)> apply;
  } steps[] = {
      {"the form", form},
      {"the menu again", menu},
      {"the form again", form},
      {"the menu again, its background another colour",
       [&](EgaModel& m) {
         menu(m);
         m.setPaletteEntry(1, 5);
       }},
      {"the form under that palette", form},
      {"the menu, its first palette back",
       [&](EgaModel& m) {
         menu(m);
         m.setPaletteEntry(1, 1);
       }},
      {"the form, its red the menu's yellow",
       [&](EgaModel& m) {
         form(m);
         m.setPaletteEntry(4, m.paletteEntry(14));
       }},
      {"the menu, the palette as it began",
       [&](EgaModel& m) {
         menu(m);
         m.setPaletteEntry(4, 4);
       }},
      // Colours no other attribute shows: the indices stay as they were.
      {"the menu faded a step",
       [](EgaModel& m) {
         m.setPaletteEntry(1, 9);
         m.setPaletteEntry(14, 10);
       }},
      {"the menu faded another step",
       [](EgaModel& m) {
         m.setPaletteEntry(1, 11);
         m.setPaletteEntry(14, 12);
       }},
      {"the form, the colours back, in one step",
       [&](EgaModel& m) {
         form(m);
         m.setPaletteEntry(1, kDefaultPalette[1]);
         m.setPaletteEntry(14, kDefaultPalette[14]);
       }},
      {"the menu after the fade", menu},
      {"the cursor on the menu", [](EgaModel& m) { m.setCursor(10, 10, true); }},
      {"the graphics screen", [](EgaModel& m) { m.setMode(ScreenMode::Graphics); }},
      {"the menu after it",
       [&](EgaModel& m) {
         m.setMode(ScreenMode::Text);
         menu(m);
         m.setCursor(10, 10, true);
       }},
      {"one cell of the menu",
       [](EgaModel& m) {
         m.setCell(24, 79, Cell{'#', 0x1C});
       }},
  };
  menu(model_);
  rec_->show(model_, 0);
  std::vector<std::pair<double, std::vector<Rgb>>> expected;
  double t = 0.05;  // never within a centisecond of a blink
  for (const Step& s : steps) {
    t += 0.4;
    s.apply(model_);
    rec_->show(model_, t);
    // The cursor blinks while a screen stands: both of its looks, twice.
    for (double at = t; at < t + 0.39; at += 0.06) expected.emplace_back(at, shownPicture(model_, cursorLit(at)));
  }
  rec_->finish(t + 0.5);
  const auto f = frames();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const double blink = std::fmod(expected[i].first, kBlinkHalfPeriodSeconds);
    if (blink < 0.015 || blink > kBlinkHalfPeriodSeconds - 0.015) continue;
    EXPECT_TRUE(test::frameAt(f, expected[i].first).screen == expected[i].second)
        << steps[std::min(i / 7, std::size(steps) - 1)].what << " at " << expected[i].first;
  }
}

// Changes at random places and times, some within one centisecond of each
// other (the last of them stands), some undone at once: the frame standing
// at each time is the screen as the model draws it.
TEST_F(Cast, RandomChangesAllShow) {
  std::mt19937 rng(7);
  const auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
  std::vector<std::pair<double, std::vector<Rgb>>> expected;
  double t = 0;
  for (int step = 0; step < 40; ++step) {
    switch (pick(8)) {
      case 0: model_.setMode(pick(2) ? ScreenMode::Graphics : ScreenMode::Text); break;
      case 1: model_.setPaletteEntry(pick(16), std::uint8_t(pick(64))); break;
      case 2: model_.setCursor(pick(25), pick(80), pick(3) == 0); break;
      case 3:
        for (int k = 0; k < 50; ++k) model_.setPixel(pick(640), pick(350), std::uint8_t(pick(16)));
        break;
      case 4: model_.scrollTextRows(pick(12), 12 + pick(13), std::uint8_t(pick(16))); break;
      default:
        for (int k = pick(20), c = pick(60); k >= 0; --k)
          model_.setCell(pick(25), c + k, Cell{std::uint8_t(pick(256)), std::uint8_t(pick(256))});
    }
    if (pick(4) == 0) {
      // Shown for a millisecond, then undone or changed again.
      rec_->show(model_, t);
      model_.setCell(0, 0, Cell{std::uint8_t('a' + pick(3)), 0x07});
      t += 0.001;
    }
    rec_->show(model_, t);
    const double blink = std::fmod(t, kBlinkHalfPeriodSeconds);
    if (blink > 0.015 && blink < kBlinkHalfPeriodSeconds - 0.015)
      expected.emplace_back(t, shownPicture(model_, cursorLit(t)));
    t += 0.03 + 0.01 * pick(30);
  }
  rec_->finish(t);
  const auto f = frames();
  ASSERT_GT(expected.size(), 20u);
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_TRUE(test::frameAt(f, expected[i].first).screen == expected[i].second) << "at " << expected[i].first;
}

// After every flush the file is what a viewer should see so far: each frame
// but the newest with the time it stood, the newest with the open delay,
// whether the flush came after one change or several, after a screen that
// stood for no time, or with nothing new at all.
TEST_F(Cast, AfterEachFlushEveryFrameButTheNewestHasItsDuration) {
  model_.setCursor(0, 0, false);
  // What a change makes of the file: a new frame, the newest frame drawn
  // again (within its centisecond), or the newest frame gone (back to the
  // one before it within its centisecond).
  enum Makes { New, Same, Gone, Nothing };
  struct Step {
    double t;
    const char* text;
    Makes makes;
    bool flush;
  } steps[] = {{0, "A", New, false},          {0.3, "B", New, true},    {0.5, "C", New, false},
               {0.7, "D", New, false},        {0.9, "E", New, true},    {0.9, nullptr, Nothing, true},
               {1.4, "F", New, false},        {1.402, "E", Gone, true}, {2.0, "G", New, true},
               {2.0, nullptr, Nothing, true}, {2.6, "H", New, false},   {2.604, "I", Same, false},
               {3.1, "J", New, true}};
  std::vector<double> starts;  // of the frames the file should hold
  for (const Step& s : steps) {
    if (s.text) {
      write(5, s.text);
      rec_->show(model_, s.t);
    }
    if (s.makes == New) starts.push_back(s.t);
    if (s.makes == Gone) starts.pop_back();
    if (!s.flush) continue;
    rec_->flush();
    const auto f = frames();
    ASSERT_EQ(f.size(), starts.size()) << "at " << s.t;
    for (std::size_t i = 0; i + 1 < f.size(); ++i)
      EXPECT_EQ(f[i].delayCs, std::lround((starts[i + 1] - starts[i]) * 100)) << "frame " << i << " at " << s.t;
    EXPECT_EQ(f.back().delayCs, long(CastRecorder::kLongestPauseSeconds * 100)) << "at " << s.t;
  }
}

}  // namespace
}  // namespace pix
