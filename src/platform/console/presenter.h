#pragma once
// A presenter shows the EGA model to a person (or to files) and is the source
// of keys and time. The console asks it for keys; it never draws on its own
// initiative beyond what the model holds.
#include <cmath>
#include <optional>

#include "platform/console/ega_model.h"
#include "platform/console/key.h"

namespace pix {

inline constexpr double kForever = INFINITY;

// The person closed the window (or the terminal went away): the program ends
// as QUIT ends it, with this status.
struct CloseRequested {
  int status = 0;
};

class Presenter {
 public:
  virtual ~Presenter() = default;

  // Seconds since the Shell started (virtual in the headless console).
  virtual double now() = 0;

  // Bring the picture up to date with the model (only what changed).
  virtual void present(EgaModel& model) = 0;

  // Wait until a key arrives or the deadline passes; nullopt at the deadline.
  // `asking` says that the Shell is asking for a key (waiting, polling, pausing
  // or editing a line) rather than merely letting time pass for a tone.
  // The model is presented before any real waiting.
  virtual std::optional<Key> nextKey(EgaModel& model, double deadline, bool asking) = 0;

  // Wait until fd is readable, a key arrives, or the deadline passes (a child
  // program runs). Returns the key if one arrived first.
  enum class Wake { Fd, Key, Deadline };
  struct WakeResult {
    Wake wake;
    Key key;
  };
  virtual WakeResult waitFdOrKey(EgaModel& model, int fd, double deadline) = 0;
  // A child program starts now: only keys that arrive from here on go to it.
  virtual void beginChild() {}

  // Sound scheduled on this presenter's clock: a tone of `hertz` from `start`
  // lasting `seconds`; a beep is the standard short bell. `start` may lie
  // ahead (where the sounding one ends), so that the two join.
  virtual void tone(double start, int hertz, double seconds) = 0;
  virtual void beep(double start) = 0;

  // The terminal must be given back (raw mode off) before another program
  // takes it, and taken again after; other presenters ignore these.
  virtual void suspend() {}
  virtual void resume() {}
};

}  // namespace pix
