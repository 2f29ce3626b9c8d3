// TextBox: a band of colour under the text, both written through the video BIOS
// write-string service, so the cursor never moves.
#include "screen/text_box.h"

#include "platform/services.h"

namespace pix {

namespace {
// Both input and output of the video service: what the first write leaves in
// CX and DX is what the second write uses.
Registers regs;
std::string band;
}  // namespace

void TextBox(Services& sys, const std::string& text, int row, int column, int foreground, int background) {
  band.assign(text.size(), char(219));
  regs.ax = 0x1300;
  regs.bx = std::uint16_t(background);
  regs.cx = std::uint16_t(text.size());
  regs.dx = std::uint16_t(row * 256 + column - 257);
  regs.esbp = band.data();
  sys.Interrupt10(regs);
  // The glyph pixels become background XOR (foreground XOR background), that
  // is the foreground; the rest of the band keeps the background.
  regs.ax = 0x1300;
  regs.bx = std::uint16_t((foreground ^ background) + 128);
  regs.esbp = text.data();
  sys.Interrupt10(regs);
}

void drawTextBoxes(Services& sys, const std::vector<TextBoxLine>& lines) {
  for (const auto& l : lines) TextBox(sys, l.text, l.row, l.column, l.foreground, l.background);
}

}  // namespace pix
