#pragma once
// Coloured text boxes drawn through the video BIOS, one line each, as data.
#include <string>
#include <vector>

namespace pix {
class Services;

// One line of text in a foreground colour on a band of a background colour,
// exactly as long as the text, drawn through the video BIOS without moving
// the text cursor. Only the low four bits of each colour reach the screen.
void TextBox(Services& sys, const std::string& text, int row, int column, int foreground, int background);

// A screen's text boxes as data.
struct TextBoxLine {
  int row, column, foreground, background;
  const char* text;
};
void drawTextBoxes(Services& sys, const std::vector<TextBoxLine>& lines);

}  // namespace pix
