// Tones rendered as square waves: pitch, length and no gaps between them.
#include "platform/presenters/square_wave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace pix {
namespace {

constexpr int kRate = 48000;

std::vector<std::int16_t> render(const std::vector<ToneEvent>& tones, double from, double seconds) {
  std::vector<std::int16_t> out(std::size_t(std::lround(seconds * kRate)), 1234);
  synthesize(tones, from, kRate, out);
  return out;
}

int signChanges(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
  int n = 0;
  for (std::size_t i = from + 1; i < to; ++i)
    if ((s[i] > 0) != (s[i - 1] > 0) && s[i] != 0 && s[i - 1] != 0) ++n;
  return n;
}

// Index range of the samples that sound (not zero).
std::pair<std::size_t, std::size_t> soundingSpan(const std::vector<std::int16_t>& s) {
  std::size_t first = s.size(), last = 0;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s[i] != 0) {
      first = std::min(first, i);
      last = i + 1;
    }
  return {first, last};
}

TEST(SquareWave, FrequencyLevelsAndLength) {
  struct Case {
    int hertz;
    double seconds;
  };
  for (Case c :
       {Case{37, 1.0}, Case{50, 0.5}, Case{440, 0.25}, Case{800, 0.25}, Case{5000, 0.1}, Case{15000, 0.05}}) {
    SCOPED_TRACE(c.hertz);
    const auto s = render({{0.1, c.hertz, c.seconds}}, 0.0, 0.1 + c.seconds + 0.1);
    // Two changes of sign per cycle.
    const double expected = 2.0 * c.hertz * c.seconds;
    EXPECT_NEAR(signChanges(s, 0, s.size()), expected, 2.0);
    for (std::int16_t v : s) EXPECT_TRUE(v == 0 || v == kToneAmplitude || v == -kToneAmplitude) << v;
    auto [first, last] = soundingSpan(s);
    EXPECT_NEAR(double(first), 0.1 * kRate, 1.0);
    EXPECT_NEAR(double(last - first), c.seconds * kRate, 1.0);
    // Half the time high, half low.
    int high = 0;
    for (std::size_t i = first; i < last; ++i) high += s[i] > 0;
    EXPECT_NEAR(double(high) / double(last - first), 0.5, 0.02);
  }
}

TEST(SquareWave, SilenceBetweenAndAroundTones) {
  // A beep, a gap of 0.1 s, a low tone: nothing sounds outside them.
  const std::vector<ToneEvent> tones = {{0.0, 800, 0.25}, {0.35, 50, 0.2}};
  const auto s = render(tones, 0.0, 0.7);
  auto silent = [&](double a, double b) {
    for (std::size_t i = std::size_t(a * kRate) + 1; i < std::size_t(b * kRate) - 1; ++i)
      if (s[i] != 0) return false;
    return true;
  };
  EXPECT_TRUE(silent(0.25, 0.35));
  EXPECT_TRUE(silent(0.55, 0.7));
  EXPECT_NEAR(signChanges(s, 0, std::size_t(0.25 * kRate)), 2 * 800 * 0.25, 2.0);
  EXPECT_NEAR(signChanges(s, std::size_t(0.35 * kRate), std::size_t(0.55 * kRate)), 2 * 50 * 0.2, 2.0);
}

TEST(SquareWave, BuffersJoinWithoutAClick) {
  // The audio thread asks for short buffers; their concatenation must be the
  // same wave as one long buffer, even far from time zero.
  const std::vector<ToneEvent> tones = {{3600.013, 440, 0.5}};
  const double from = 3600.0;
  const auto whole = render(tones, from, 0.6);
  std::vector<std::int16_t> pieces;
  for (int k = 0; k * 1024 < int(whole.size()); ++k) {
    std::vector<std::int16_t> buf(1024);
    synthesize(tones, from + double(k * 1024) / kRate, kRate, buf);
    pieces.insert(pieces.end(), buf.begin(), buf.end());
  }
  pieces.resize(whole.size());
  EXPECT_EQ(pieces, whole);
}

TEST(SquareWave, ATonePartlyPlayedStartsInPhase) {
  // A buffer that begins inside a tone carries on the tone's own wave.
  const std::vector<ToneEvent> tones = {{0.0, 1000, 1.0}};
  const auto whole = render(tones, 0.0, 0.5);
  std::vector<std::int16_t> late(2400);
  synthesize(tones, 0.25, kRate, late);
  EXPECT_TRUE(std::equal(late.begin(), late.end(), whole.begin() + 12000));
}

TEST(SquareWave, LastStartedToneWinsAnOverlap) {
  const std::vector<ToneEvent> tones = {{0.0, 100, 1.0}, {0.5, 2000, 0.1}};
  const auto s = render(tones, 0.0, 1.0);
  EXPECT_NEAR(signChanges(s, std::size_t(0.5 * kRate) + 1, std::size_t(0.6 * kRate) - 1), 2 * 2000 * 0.1, 3.0);
  // The earlier tone sounds again for the rest of its time.
  EXPECT_NEAR(signChanges(s, std::size_t(0.6 * kRate) + 1, s.size()), 2 * 100 * 0.4, 3.0);
}

TEST(SquareWave, WhatTheRateCannotCarryIsSilent) {
  // Top of the console's range, and zero-length tones.
  for (const ToneEvent& e : {ToneEvent{0.0, 32767, 0.5}, ToneEvent{0.0, 24000, 0.5}, ToneEvent{0.1, 800, 0.0}}) {
    const auto s = render({e}, 0.0, 0.5);
    EXPECT_EQ(soundingSpan(s).second, 0u) << e.hertz;
  }
  const auto s = render({{0.0, 23999, 0.1}}, 0.0, 0.1);
  EXPECT_GT(soundingSpan(s).second, 0u);
}

}  // namespace
}  // namespace pix
