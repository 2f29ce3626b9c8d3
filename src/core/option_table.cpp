// The nine compressor options of the main menu, one row each: letter, row, label.
#include "core/option_table.h"

#include <array>

namespace pix {

namespace {
constexpr std::array<CompressorOption, 9> kOptions{{
    {'9', 6, "REPLACE GIF87A HDR WITH GIFF89A HDR ", false},
    {'b', 7, "NO BACKUP .BAK FILE OF ORIGINAL ", false},
    {'h', 8, "NO PIXTRIM HEADER TO OUTPUT FILE", false},
    {'i', 9, "IGNORE PIXTRIM HDR IN ORIGINAL  ", false},
    {'l', 10, "NO USAGE LOG TO PIXTRIM.USE  ", false},
    {'m', 11, "USE METHOD 1,2 OR 3 (default = 1) ", true},
    {'o', 12, "OVERWRITE OUTPUT IF IT EXISTS ", false},
    {'t', 14, "TEXT MODE ONLY -no graphic display ", false},
    {'u', 15, "UPDATE TO CURRENT TIME/DATE ", false},
}};
}  // namespace

const CompressorOption* findCompressorOption(char letter) {
  for (const auto& o : kOptions)
    if (o.letter == letter) return &o;
  return nullptr;
}

}  // namespace pix
