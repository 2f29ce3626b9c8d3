// Snapshots of the screen: the PNG as shown, and the text read back cell by cell
// by matching each cell's pixels against the font's glyphs.
#include "platform/console/snapshot.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <unordered_map>

#include "platform/console/font.h"

namespace pix {

namespace {

constexpr int kCellPixels = EgaModel::CellW * EgaModel::CellH;

// A glyph's 14 rows packed into two words, for hashing.
struct Pattern {
  std::uint64_t low = 0, high = 0;
  bool operator==(const Pattern&) const = default;
};
struct PatternHash {
  std::size_t operator()(const Pattern& p) const {
    return std::hash<std::uint64_t>()(p.low * 0x9E3779B97F4A7C15ull ^ p.high);
  }
};

Pattern pack(const Glyph& g) {
  Pattern p;
  for (int y = 0; y < 8; ++y) p.low |= std::uint64_t(g[y]) << (8 * y);
  for (int y = 8; y < EgaModel::CellH; ++y) p.high |= std::uint64_t(g[y]) << (8 * (y - 8));
  return p;
}

// Which code a pattern reads as, when several glyphs look the same: printable
// ASCII first, then the lowest code.
bool preferred(int a, int b) {
  const bool pa = a >= 32 && a <= 126, pb = b >= 32 && b <= 126;
  if (pa != pb) return pa;
  return a < b;
}

const std::unordered_map<Pattern, std::uint8_t, PatternHash>& glyphIndex() {
  static const auto index = [] {
    std::unordered_map<Pattern, std::uint8_t, PatternHash> m;
    m.reserve(512);
    for (int code = 0; code < 256; ++code) {
      auto [it, inserted] = m.emplace(pack(glyph(std::uint8_t(code))), std::uint8_t(code));
      if (!inserted && preferred(code, it->second)) it->second = std::uint8_t(code);
    }
    return m;
  }();
  return index;
}

// The pixels of colour `fg` as glyph rows.
Glyph maskOf(const std::array<Rgb, kCellPixels>& px, Rgb fg) {
  Glyph g{};
  for (int y = 0; y < EgaModel::CellH; ++y)
    for (int x = 0; x < EgaModel::CellW; ++x)
      if (px[y * EgaModel::CellW + x] == fg) g[y] |= std::uint8_t(0x80 >> x);
  return g;
}

int lookUp(const Glyph& g) {
  const auto& index = glyphIndex();
  auto it = index.find(pack(g));
  return it == index.end() ? -1 : it->second;
}

// How a cell of these pixels reads.
CellReading classify(const std::array<Rgb, kCellPixels>& px) {
  // The colours of the cell with their pixel counts, most first.
  struct Count {
    Rgb colour;
    int n;
  };
  std::array<Count, kCellPixels> counts;
  int distinct = 0;
  for (const Rgb& c : px) {
    int i = 0;
    while (i < distinct && !(counts[i].colour == c)) ++i;
    if (i == distinct) counts[distinct++] = {c, 0};
    ++counts[i].n;
  }
  std::stable_sort(counts.begin(), counts.begin() + distinct,
                   [](const Count& a, const Count& b) { return a.n > b.n; });

  CellReading r;
  r.bg = counts[0].colour;
  r.fg = distinct > 1 ? counts[1].colour : counts[0].colour;
  if (distinct == 1) {
    r.isGlyph = true;
    r.code = ' ';
    return r;
  }
  if (distinct > 2) return r;

  // Two colours: the majority is the background; on a tie both ways are
  // tried. A cell that only reads the other way round (a glyph covering most
  // of its cell, such as the dark shade) is still that glyph.
  int code = lookUp(maskOf(px, r.fg));
  bool swap = false;
  if (code < 0 || counts[0].n == counts[1].n) {
    const int swapped = lookUp(maskOf(px, r.bg));
    if (swapped >= 0 && (code < 0 || preferred(swapped, code))) {
      code = swapped;
      swap = true;
    }
  }
  if (code < 0) return r;
  if (swap) std::swap(r.fg, r.bg);
  r.isGlyph = true;
  r.code = std::uint8_t(code);
  return r;
}

// A text cell's reading depends only on its glyph, once its two colours
// differ: worked out once per code.
struct TextReading {
  bool isGlyph;
  std::uint8_t code;
  bool swapped;  // the glyph's colours read the other way round
};

const std::array<TextReading, 256>& textReadings() {
  static const auto table = [] {
    std::array<TextReading, 256> t{};
    const Rgb ink{255, 255, 255}, paper{0, 0, 0};
    std::array<Rgb, kCellPixels> px;
    for (int code = 0; code < 256; ++code) {
      const Glyph& g = glyph(std::uint8_t(code));
      for (int y = 0; y < EgaModel::CellH; ++y)
        for (int x = 0; x < EgaModel::CellW; ++x) px[y * EgaModel::CellW + x] = (g[y] & (0x80 >> x)) ? ink : paper;
      const CellReading r = classify(px);
      t[code] = TextReading{r.isGlyph, r.code, r.isGlyph && r.fg == paper && !(r.bg == paper)};
    }
    return t;
  }();
  return table;
}

}  // namespace

CellReading readCell(const EgaModel& model, int row0, int col0) {
  if (model.mode() == ScreenMode::Text) {
    const Cell& c = model.cell(row0, col0);
    const Rgb fg = model.colourOf(c.attr & 15), bg = model.colourOf((c.attr >> 4) & 7);
    const TextReading& t = textReadings()[c.ch];
    CellReading r;
    if (fg == bg) {
      r.isGlyph = true;
      r.fg = r.bg = bg;
      return r;
    }
    r.isGlyph = t.isGlyph;
    r.code = t.code;
    r.fg = t.swapped ? bg : fg;
    r.bg = t.swapped ? fg : bg;
    if (t.isGlyph && t.code == ' ') r.fg = r.bg = glyph(c.ch)[0] ? fg : bg;  // a glyph all ink or all paper
    return r;
  }
  std::array<Rgb, kCellPixels> px;
  model.renderCell(row0, col0, px);
  return classify(px);
}

std::string screenText(const EgaModel& model) {
  std::string out;
  out.reserve(EgaModel::Rows * (EgaModel::Cols * 3 + 1));
  for (int r = 0; r < EgaModel::Rows; ++r) {
    for (int c = 0; c < EgaModel::Cols; ++c) {
      const CellReading cell = readCell(model, r, c);
      out += utf8(cell.isGlyph ? cp437ToUnicode(cell.code) : 0xFFFD);
    }
    out += '\n';
  }
  return out;
}

void writePng(const EgaModel& model, const std::string& path) {
  static_assert(sizeof(Rgb) == 3, "render() output is written as packed RGB");
  auto pixels = std::make_unique<std::array<Rgb, EgaModel::Width * EgaModel::Height>>();
  model.render(*pixels);

  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = EgaModel::Width;
  image.height = EgaModel::Height;
  image.format = PNG_FORMAT_RGB;
  errno = 0;
  const bool ok = png_image_write_to_file(&image, path.c_str(), 0, pixels->data(), 0, nullptr) != 0;
  const std::string message = image.message;
  png_image_free(&image);
  if (!ok) throw std::runtime_error("cannot write " + path + ": " + (errno ? std::strerror(errno) : message));
}

void writeSnapshot(const EgaModel& model, const std::string& dir, const std::string& name) {
  const std::string base = (dir.empty() || dir.back() == '/' ? dir : dir + "/") + name;
  writePng(model, base + ".png");
  const std::string text = screenText(model);
  std::ofstream out(base + ".txt", std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + base + ".txt: " + std::strerror(errno));
  out << text;
  out.flush();
  if (!out) throw std::runtime_error("cannot write " + base + ".txt: " + std::strerror(errno));
}

}  // namespace pix
