#pragma once
// The PC speaker as samples: one voice, a square wave at a set frequency for a
// set time. The audio thread turns the tone schedule into sound through here,
// so the sound can be checked without a sound card.
#include <cstdint>
#include <span>

namespace pix {

struct ToneEvent {
  double start = 0;  // presenter seconds
  int hertz = 0;
  double seconds = 0;
  double end() const { return start + seconds; }
};

// Loud enough to hear over a desktop, far from clipping when the mixer adds
// other programs' sound.
inline constexpr std::int16_t kToneAmplitude = 6000;

// Fills out[i] with the speaker's sound at time firstSample + i / sampleRate.
// The speaker has one voice: where tones overlap, the one started last sounds
// (as reprogramming the timer does). A frequency the sample rate cannot carry
// (at or above half of it) is silent rather than folded into an audible one.
void synthesize(std::span<const ToneEvent> tones, double firstSample, int sampleRate, std::span<std::int16_t> out);

}  // namespace pix
