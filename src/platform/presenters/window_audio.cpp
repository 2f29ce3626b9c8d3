#include "platform/presenters/window_audio.h"

#include <algorithm>
#include <cmath>

namespace pix {

WindowAudio::WindowAudio(std::function<double()> clock) : clock_(std::move(clock)) {
  // No sound is no reason to go without the window.
  available_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

WindowAudio::~WindowAudio() {
  close();
  if (available_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool WindowAudio::open() {
  if (device_ || !available_) return device_ != 0;
  SDL_AudioSpec want{}, have{};
  want.freq = 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  want.callback = &WindowAudio::callback;
  want.userdata = this;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (!device_) {
    available_ = false;  // no device now will mean none later: stay quiet
    return false;
  }
  rate_ = have.freq;
  lag_ = double(have.samples) / have.freq;
  {
    std::lock_guard lock(mutex_);
    streaming_ = false;
  }
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void WindowAudio::close() {
  if (!device_) return;
  SDL_CloseAudioDevice(device_);  // waits for the callback to finish
  device_ = 0;
}

void WindowAudio::play(ToneEvent tone) {
  if (tone.seconds <= 0) return;
  {
    std::lock_guard lock(mutex_);
    tones_.push_back(tone);
  }
  lastEnd_ = std::max(lastEnd_, tone.end());
  open();
}

void WindowAudio::idle(double now) {
  if (device_ && now >= lastEnd_ + kKeepOpen) {
    close();
    std::lock_guard lock(mutex_);
    tones_.clear();
  }
}

double WindowAudio::nextIdleWork() const { return device_ ? lastEnd_ + kKeepOpen : INFINITY; }

void WindowAudio::callback(void* self, Uint8* stream, int len) {
  static_cast<WindowAudio*>(self)->fill(reinterpret_cast<std::int16_t*>(stream), len / 2);
}

void WindowAudio::fill(std::int16_t* out, int count) {
  const double now = clock_();
  std::lock_guard lock(mutex_);
  // The sample clock runs a buffer behind the presenter's, so a tone that
  // starts now is still ahead of the samples being made and sounds whole.
  // After a stall (or at the start) it is set again from the clock; a tone
  // waiting to start when the stream begins is not cut short either.
  const double wanted = now - lag_;
  if (!streaming_ || std::fabs(nextSample_ - wanted) > 4 * lag_) {
    nextSample_ = wanted;
    for (const ToneEvent& e : tones_)
      if (e.end() > wanted) nextSample_ = std::min(nextSample_, e.start);
    streaming_ = true;
  }
  std::erase_if(tones_, [this](const ToneEvent& e) { return e.end() <= nextSample_; });
  synthesize(tones_, nextSample_, rate_, std::span(out, std::size_t(count)));
  nextSample_ += double(count) / rate_;
}

}  // namespace pix
