#pragma once
// What the terminal can show, as its terminfo entry says: the number of
// colours and the sequences that set them. A dumb or unknown terminal, or
// NO_COLOR in the environment, gets no colour at all.
#include <string>

namespace pixtrim {

struct Colours {
  int count = 0;                                    // 0: none; else 8 or 16 used
  std::string setForeground, setBackground, reset;  // terminfo capabilities, unexpanded
  std::string foreground(int colour) const;
  std::string background(int colour) const;
};

Colours terminalColours(const char* term, bool noColour);

}  // namespace pixtrim
