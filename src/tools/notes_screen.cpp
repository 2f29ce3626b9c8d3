// NotesScreen: the framed page of advice, in orange on dark cyan through the palette.
#include "tools/notes_screen.h"

#include <vector>

#include "platform/services.h"
#include "screen/placed_text.h"
#include "screen/screen_frame.h"

namespace pix {

namespace {
constexpr int kText = 1;       // shown in orange through the palette
constexpr int kOrange = 38;    // EGA colour value for attribute 1
constexpr int kDarkCyan = 24;  // the page's background colour value

const char* const kNoteLines[] = {
    "If pixtrim.exe isn't in same directory as  ",
    "shell, make sure you get pixtrim.exe before ",
    "attempting any operations. If you have not ",
    "yet compressed any gif files, you will not ",
    "have any usage log.",
};

std::vector<PlacedText> page() {
  std::vector<PlacedText> t = {{5, 20, kText, "PIXTRIM SHELL vrs.2.1 - KMQuarn"}};
  int row = 7;
  for (const char* line : kNoteLines) t.push_back({row++, 20, kText, line});
  t.push_back({23, 20, kText, "PRESS ANY KEY TO RESUME"});
  return t;
}
}  // namespace

void NotesScreen(Services& sys) {
  static const std::vector<PlacedText> texts = page();
  ScreenFrame(sys);
  // Left in force: the main menu draws nothing in attribute 1.
  sys.SetPaletteEntry(kText, kOrange);
  drawPlacedTexts(sys, kDarkCyan, texts);
  sys.WaitKey();
}

}  // namespace pix
