#pragma once
// The compressor options as data, shared by the main menu, the dispatcher and the
// command builder.
#include <optional>
#include <string_view>

namespace pix {

// The compressor options of the main menu: each letter, its row and its label
// (which says what the switch does).
struct CompressorOption {
  char letter;
  int row;
  std::string_view label;
  bool viaMethodMenu;
};

const CompressorOption* findCompressorOption(char letter);

}  // namespace pix
