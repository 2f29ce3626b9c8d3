// Services: what the Shell calls of the console and DOS, with the error trap and the key
// trap run between its steps.
#include "platform/services.h"

#include "platform/trace.h"

namespace pix {

Services::Services(Console& console, Dos& dos, CommandProcessor& processor)
    : con_(console), dos_(dos), proc_(processor) {}

void Services::armErrorTrap(const ErrorHandler& handler) {
  if (!errorHandler_) errorHandler_ = handler;
}

void Services::armKeyTrap(const TrapHandler& handler) {
  trapHandler_ = handler;
  con_.keyTrap().arm();
}

void Services::betweenSteps() {
  if (inHandler_ || !trapHandler_ || !con_.keyTrap().firing()) return;
  con_.keyTrap().fired();
  trace("Trap", "F10");
  trapHandler_();
}

namespace {
struct HandlerScope {
  bool& flag;
  explicit HandlerScope(bool& f) : flag(f) { flag = true; }
  ~HandlerScope() { flag = false; }
};
}  // namespace

void Services::handleError(const RuntimeError& e) {
  trace("Error", std::to_string(e.number()));
  // No trap, or a failure inside the trap itself: the standard report.
  if (!errorHandler_ || inHandler_) throw;
  HandlerScope scope(inHandler_);
  errorHandler_(e);
}

void Services::EndProgram(int status) {
  dos_.closeAll();
  con_.SetScreenMode(ScreenMode::Text);
  con_.present();
  trace("Exit", std::to_string(status));
  throw ProgramEnd{status};
}

}  // namespace pix
