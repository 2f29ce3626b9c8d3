#pragma once
// The F10 key trap: once switched on, a press of F10 is taken from the
// keyboard and runs the handler between two steps; after firing it rests
// (presses are remembered, not acted on) until it is switched on again.
#include "platform/console/key.h"

namespace pix {

class KeyTrap {
 public:
  // Switch the trap on. Ends a suspension; a press remembered during it fires.
  void arm();
  bool on() const { return on_; }
  // A key has come from the keyboard. True when the trap took it (F10 while on).
  bool intercept(const Key& k);
  // True when a press waits to fire.
  bool firing() const { return pending_; }
  // Called when the handler runs: the trap rests until the next arm().
  void fired();

 private:
  bool on_ = false;
  bool suspended_ = false;
  bool pending_ = false;
  bool remembered_ = false;
};

}  // namespace pix
