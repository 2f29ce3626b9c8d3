// The window's sound: tones and beeps scheduled on the clock and played as a square wave.
#include "platform/presenters/window_audio.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>

namespace pix {

namespace {

extern "C" void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// ALSA writes every step of failing to find a sound card to stderr (eight
// lines over the terminal the Shell may be drawn on) while SDL tries it. Its
// library is loaded here first and kept, so SDL's load of it gets this one,
// with its reports going nowhere; SDL still learns the failure.
void quietenAlsa() {
  static void* const alsa = [] {
    void* library = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library) return library;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(::dlsym(library, "snd_lib_error_set_handler")))
      set(&ignoreAlsaError);
    return library;
  }();
  (void)alsa;
}

}  // namespace

WindowAudio::WindowAudio(std::function<double()> clock, std::function<void()> bell)
    : clock_(std::move(clock)), bell_(std::move(bell)) {
  quietenAlsa();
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
  // Two buffers: a sound asked for a moment after the one before it ended
  // (the program woke a little late) is still ahead of the samples made.
  lag_ = 2.0 * have.samples / have.freq;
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
  const double askedEnd = tone.end();
  {
    std::lock_guard lock(mutex_);
    // Sounds are played on the device's sample clock. One that comes too
    // late for its start (the samples of that moment are made already) is
    // moved to the next sample rather than cut, and those joined to it move
    // with it; after a silence the schedule is on time again.
    if (tone.start > lastEnd_) shift_ = 0;
    tone.start += shift_;
    if (streaming_ && tone.start < nextSample_) {
      shift_ += nextSample_ - tone.start;
      tone.start = nextSample_;
    }
    tones_.push_back(tone);
  }
  lastEnd_ = std::max(lastEnd_, askedEnd);
  if (!open()) {
    // Nothing will play them: kept, they would pile up for the whole run.
    std::lock_guard lock(mutex_);
    tones_.clear();
  }
}

void WindowAudio::beep(ToneEvent tone) {
  play(tone);
  if (!device_ && bell_) bells_.push_back(tone.start);
  idle(clock_());
}

void WindowAudio::idle(double now) {
  while (!bells_.empty() && bells_.front() <= now) {
    bells_.pop_front();
    bell_();
  }
  if (device_ && now >= lastEnd_ + kKeepOpenSeconds) {
    close();
    std::lock_guard lock(mutex_);
    tones_.clear();
  }
}

double WindowAudio::nextIdleWork() const {
  const double bell = bells_.empty() ? INFINITY : bells_.front();
  return std::min(bell, device_ ? lastEnd_ + kKeepOpenSeconds : INFINITY);
}

void WindowAudio::callback(void* self, Uint8* stream, int len) {
  static_cast<WindowAudio*>(self)->fill(reinterpret_cast<std::int16_t*>(stream), len / 2);
}

void WindowAudio::fill(std::int16_t* out, int count) {
  const double now = clock_();
  std::lock_guard lock(mutex_);
  // The sample clock runs two buffers behind the presenter's, so a tone that
  // starts now is still ahead of the samples being made and sounds whole.
  // It counts samples from there on, so sounds keep their lengths whatever
  // the moments the device asks at; only after a long stall (or at the
  // start) is it set again from the clock. A tone waiting to start when the
  // stream begins is not cut short either.
  const double wanted = now - lag_;
  if (!streaming_ || std::fabs(nextSample_ - wanted) > kMaxDriftSeconds) {
    nextSample_ = wanted;
    for (const ToneEvent& e : tones_)
      if (e.end() > wanted) nextSample_ = std::min(nextSample_, e.start);
    streamStart_ = nextSample_;
    samples_ = 0;
    streaming_ = true;
  }
  std::erase_if(tones_, [this](const ToneEvent& e) { return e.end() <= nextSample_; });
  synthesize(tones_, nextSample_, rate_, std::span(out, std::size_t(count)));
  samples_ += count;
  nextSample_ = streamStart_ + double(samples_) / rate_;
}

}  // namespace pix
