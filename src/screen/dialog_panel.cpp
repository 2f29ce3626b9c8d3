// DialogPanel: the solid yellow outline, light red dashes over it, and the fill.
#include "screen/dialog_panel.h"

#include "platform/services.h"

namespace pix {

void dashedOutline(Services& sys, int x1, int y1, int x2, int y2) {
  sys.DrawRect(x1, y1, x2, y2, kOutlineColour, 0xFFFF);
  sys.DrawRect(x1, y1, x2, y2, kDashColour, kDashStyle);
}

void DialogPanel(Services& sys, int x1, int y1, int x2, int y2, std::optional<int> fill) {
  dashedOutline(sys, x1, y1, x2, y2);
  if (fill) sys.FillRect(x1 + 1, y1 + 1, x2 - 1, y2 - 1, *fill);
}

}  // namespace pix
