// Tones as square-wave samples for the window's sound.
#include "platform/presenters/square_wave.h"

#include <cmath>

namespace pix {

void synthesize(std::span<const ToneEvent> tones, double firstSample, int sampleRate,
                std::span<std::int16_t> out) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    // Each sample's time is computed afresh, and its place in a tone is a
    // whole sample count, so the wave is the same however the stream is cut
    // into buffers and does not drift over a long run.
    const double t = firstSample + double(i) / sampleRate;
    const ToneEvent* sounding = nullptr;
    long long index = 0;
    for (const ToneEvent& e : tones) {
      // The end is rounded as the next tone's start would be, so a tone
      // that starts where another ends takes over at the very next sample.
      const long long n = std::llround((t - e.start) * sampleRate);
      if (n < 0 || std::llround((t - e.end()) * sampleRate) >= 0) continue;
      if (!sounding || e.start >= sounding->start) {
        sounding = &e;
        index = n;
      }
    }
    if (!sounding || sounding->hertz <= 0 || 2LL * sounding->hertz >= sampleRate) {
      out[i] = 0;
      continue;
    }
    // High for the first half of each cycle, in exact integer phase.
    const long long phase = (index * sounding->hertz) % sampleRate;
    out[i] = 2 * phase < sampleRate ? kToneAmplitude : std::int16_t(-kToneAmplitude);
  }
}

}  // namespace pix
