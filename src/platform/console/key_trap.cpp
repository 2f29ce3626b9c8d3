// The F10 key trap: armed by the job form, fired between two steps of the Shell.
#include "platform/console/key_trap.h"

#include "platform/console/key.h"

namespace pix {

void KeyTrap::arm() {
  on_ = true;
  if (suspended_) {
    suspended_ = false;
    if (remembered_) pending_ = true;
    remembered_ = false;
  }
}

bool KeyTrap::intercept(const Key& k) {
  if (!on_ || k.ch != 0 || k.scan != scan::F10) return false;
  if (suspended_)
    remembered_ = true;
  else
    pending_ = true;
  return true;
}

void KeyTrap::fired() {
  pending_ = false;
  suspended_ = true;
  remembered_ = false;
}

}  // namespace pix
