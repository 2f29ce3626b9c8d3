#pragma once
// A small picture of a stream's first frame in block characters that code
// page 437 has too (the Shell shows a child's output in that code page):
// shades by brightness without colour, half blocks in the terminal's
// colours with it.
#include <string>
#include <vector>

#include "gif/gif.h"
#include "pixtrim/terminal.h"

namespace pixtrim {

struct Picture {
  int columns = 0;
  std::vector<std::string> rows;  // UTF-8 with colour sequences, each `columns` wide on screen
};

// Cells are taken as twice as high as wide. Reads only the first image's
// pixels: a claimed screen size costs nothing.
Picture picture(const gif::Stream& s, int maxColumns, int maxRows, const Colours& colours);

}  // namespace pixtrim
