// ScreenFrame: two dashed outlines, one pixel apart, on a cleared graphics screen.
#include "screen/screen_frame.h"

#include "platform/services.h"
#include "screen/dialog_panel.h"

namespace pix {

void ScreenFrame(Services& sys) {
  sys.ClearScreen();
  sys.SetScreenMode(ScreenMode::Graphics);
  dashedOutline(sys, 5, 5, 635, 345);
  dashedOutline(sys, 7, 7, 633, 343);
}

}  // namespace pix
