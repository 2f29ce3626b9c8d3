#pragma once
// What a cell of the optimiser's screens holds: an id into the list of every
// colour the source's tables hold where those are few enough, the colour
// itself where not. Most pictures then cost one byte a pixel a screen, not four.
#include <array>
#include <cstdint>
#include <variant>
#include <vector>

#include "gif/colour_map.h"
#include "gif/gif.h"

namespace gif::cells {

inline std::uint32_t rgbKey(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | b;
}

// Id 0 for transparency, then each colour the source's images draw, once:
// the entries of its tables that pixels use, and opaque black where an index
// lies past the end of its table. And the background colour: the optimiser's
// global table keeps it where the screen shows through, and a lossy pixel may
// be drawn with it though no image of the source is.
struct ColourList {
  std::vector<Rgba> byId{Rgba{}};
  ColourMap<std::uint32_t> idOf;
  explicit ColourList(const Stream& s) {
    if (s.global && s.background < s.global->colours.size()) add(s.global->colours[s.background]);
    for (const Block& b : s.blocks) {
      const Image* im = std::get_if<Image>(&b);
      if (!im) continue;
      std::array<bool, 256> used{};
      for (std::uint8_t v : im->pixels) used[v] = true;
      if (im->control && im->control->transparent) used[*im->control->transparent] = false;
      const ColourTable* table = im->local ? &*im->local : s.global ? &*s.global : nullptr;
      for (unsigned i = 0; i < 256; ++i)
        if (used[i]) add(table && i < table->colours.size() ? table->colours[i] : Rgb{});
    }
  }
  void add(const Rgb& c) {
    if (idOf.emplace(rgbKey(c.r, c.g, c.b), std::uint32_t(byId.size())).second)
      byId.push_back({c.r, c.g, c.b, 255});
  }
};

// Cells as ids; Cell must hold every id of the list.
template <class Cell>
class Cells {
 public:
  explicit Cells(const ColourList& list) : list_(list) {}
  static bool opaque(Cell c) { return c != 0; }
  const Rgba& rgba(Cell c) const { return list_.byId[c]; }
  // The cell each index of the table draws. A colour off the list is one no
  // pixel is drawn with: the optimiser's own tables hold only colours the
  // source showed, and black for entries that draw nothing.
  std::array<Cell, 256> of(const ColourTable* table) const {
    std::array<Cell, 256> cell{};
    for (unsigned i = 0; i < 256; ++i) {
      const Rgb c = table && i < table->colours.size() ? table->colours[i] : Rgb{};
      const std::uint32_t* found = list_.idOf.find(rgbKey(c.r, c.g, c.b));
      cell[i] = found ? Cell(*found) : Cell{};
    }
    return cell;
  }

 private:
  const ColourList& list_;
};

// Cells as the colours themselves, for a source of more colours than ids.
template <>
class Cells<Rgba> {
 public:
  explicit Cells(const ColourList&) {}
  static bool opaque(const Rgba& c) { return c.a != 0; }
  const Rgba& rgba(const Rgba& c) const { return c; }
  std::array<Rgba, 256> of(const ColourTable* table) const {
    std::array<Rgba, 256> cell{};
    for (unsigned i = 0; i < 256; ++i) {
      const Rgb c = table && i < table->colours.size() ? table->colours[i] : Rgb{};
      cell[i] = {c.r, c.g, c.b, 255};
    }
    return cell;
  }
};

}  // namespace gif::cells
