// The notice "YOU DIDN'T GET PIXTRIM.EXE", with its tone and pause.
#include "core/not_located_notice.h"

#include "platform/services.h"

namespace pix {

void NotLocatedNotice(Services& sys, int toneTicks) {
  sys.ClearScreen();
  sys.SetColours(4, 39);
  sys.MoveCursor(12, 25);
  sys.Tone(50, toneTicks);
  sys.PutLine("YOU DIDN'T GET PIXTRIM.EXE");
  sys.Pause(2);
}

}  // namespace pix
