#pragma once
// Arming and running the one trap that turns every platform RuntimeError into a
// message and a way back: retry, the main menu, or the program's end.
namespace pix {
struct ShellContext;
class RuntimeError;
class Services;

// Arms the program-wide error trap (arming it again changes nothing).
void armErrorTrap(ShellContext& ctx);

// The trap itself: shows the error's message and continues at RestartPoint,
// returns to retry the failed step (disk not ready), or ends the program.
void ErrorTrap(Services& sys, const RuntimeError& error);

}  // namespace pix
