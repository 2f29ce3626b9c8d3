#pragma once
// The speaker: tones scheduled on the presenter's clock, played by SDL's audio
// thread. The device is opened on the first tone and closed again after a
// while of silence, so an idle program keeps no audio thread busy. Without a
// sound device a beep is the display's bell, and nothing is said about it.
#include <SDL.h>

#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/presenters/square_wave.h"

namespace pix {

class WindowAudio {
 public:
  // `clock` is the presenter's: seconds since start; `bell` rings the
  // display's bell, for a beep when no sound device can be opened.
  explicit WindowAudio(std::function<double()> clock, std::function<void()> bell = {});
  ~WindowAudio();
  WindowAudio(const WindowAudio&) = delete;
  WindowAudio& operator=(const WindowAudio&) = delete;

  void play(ToneEvent tone);
  // The standard short bell: played as the tone, or rung on the bell at the
  // tone's start when there is no sound device.
  void beep(ToneEvent tone);
  // Closes the device once everything has sounded and a while has passed;
  // rings the bells whose time has come.
  void idle(double now);
  // When idle() next has something to do; INFINITY when nothing.
  double nextIdleWork() const;

  // How long after the last tone ends the device stays open.
  static constexpr double kKeepOpenSeconds = 2.0;
  // The device's clock and the presenter's drift apart this far before the
  // samples are set on the clock again.
  static constexpr double kMaxDriftSeconds = 0.25;

 private:
  static void callback(void* self, Uint8* stream, int len);
  void fill(std::int16_t* out, int count);
  bool open();
  void close();

  std::function<double()> clock_;
  std::function<void()> bell_;
  std::deque<double> bells_;  // times of bells still to ring
  bool available_ = false;
  SDL_AudioDeviceID device_ = 0;
  int rate_ = 0;
  double lag_ = 0;  // sample time runs this far behind the clock: two buffers
  double lastEnd_ = 0;

  std::mutex mutex_;  // guards what the audio thread reads
  std::vector<ToneEvent> tones_;
  double nextSample_ = 0;   // time of the next sample to make
  double streamStart_ = 0;  // time of the stream's first sample
  long long samples_ = 0;   // made since then
  double shift_ = 0;        // how late joined sounds are played
  bool streaming_ = false;
};

}  // namespace pix
