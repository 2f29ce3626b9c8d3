#pragma once
// The two ways back to the main loop from an abandoned activity. Thrown, they
// unwind the activity so that nothing of it ever runs again.

namespace pix {

// RestartPoint: the error trap continues the main loop here.
struct RestartPoint {};

// What F10 does once the job form has armed the key trap: the main menu.
[[noreturn]] inline void MenuKeyHandler() { throw RestartPoint{}; }

}  // namespace pix
