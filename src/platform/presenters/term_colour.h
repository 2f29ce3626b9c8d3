#pragma once
// Colours as a terminal can be told them: exactly (24-bit), as the nearest of
// the 256-colour palette's cube and greys, as one of the 16 basic colours, as
// one of 8 (the bright ones only as bold foregrounds), or not at all.
#include <string>

#include "platform/console/ega_model.h"

namespace pix {

enum class ColourDepth { None, Basic8, Basic16, Palette256, TrueColour };

// What the terminal says it can do: COLORTERM, then the description's
// RGB/Tc flags and its number of colours.
ColourDepth colourDepthFor(const char* colorterm, bool rgbFlag, int colours);

// Index 16..255 of the nearest cube colour or grey.
int nearest256(Rgb c);
// Index 0..15 of the nearest basic colour (0-7 normal, 8-15 bright).
int nearest16(Rgb c);
// Index 0..7 of the nearest of the normal basic colours.
int nearest8(Rgb c);

// The SGR parameters (no ESC [ and no final m) selecting c as the foreground
// or background, e.g. "38;2;255;85;85". Empty for ColourDepth::None.
std::string sgrColour(Rgb c, bool foreground, ColourDepth depth);

}  // namespace pix
