// Build-time converter: a PSF1 or PSF2 console font with a Unicode table
// (optionally gzipped) becomes the program's 8x14 code page 437 font, as a C++
// source file defining pix::glyph(). Every glyph is looked up through the
// font's Unicode table, so the result depends only on the freely licensed
// console font, never on any adapter ROM.
//
//   psf2font INPUT.psf[.gz] OUTPUT.cpp
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "../src/platform/console/cp437_table.h"

namespace {

constexpr int kWidth = 8, kHeight = 14;
using Bitmap = std::array<std::uint8_t, kHeight>;

struct PsfFont {
  int width = 0, height = 0;
  std::vector<Bitmap> glyphs;
  std::map<char32_t, std::size_t> byCodePoint;  // first glyph listed wins
};

std::vector<std::uint8_t> readAll(const std::string& path) {
  gzFile f = gzopen(path.c_str(), "rb");  // reads plain files as they are
  if (!f) throw std::runtime_error("cannot open " + path);
  std::vector<std::uint8_t> data;
  std::array<std::uint8_t, 65536> buf;
  for (;;) {
    int n = gzread(f, buf.data(), buf.size());
    if (n < 0) {
      gzclose(f);
      throw std::runtime_error("cannot read " + path);
    }
    if (n == 0) break;
    data.insert(data.end(), buf.begin(), buf.begin() + n);
  }
  gzclose(f);
  return data;
}

std::uint32_t le32(const std::vector<std::uint8_t>& d, std::size_t at) {
  return std::uint32_t(d[at]) | std::uint32_t(d[at + 1]) << 8 | std::uint32_t(d[at + 2]) << 16 |
         std::uint32_t(d[at + 3]) << 24;
}

void need(const std::vector<std::uint8_t>& d, std::size_t end) {
  if (end > d.size()) throw std::runtime_error("font file is truncated");
}

// Reads the bitmaps; the font must be exactly 8 pixels wide and 14 high.
void readBitmaps(const std::vector<std::uint8_t>& d, std::size_t at, std::size_t count, std::size_t bytesPerGlyph,
                 PsfFont& font) {
  if (font.width != kWidth || font.height != kHeight)
    throw std::runtime_error("font is " + std::to_string(font.width) + "x" + std::to_string(font.height) +
                             ", need 8x14");
  need(d, at + count * bytesPerGlyph);
  font.glyphs.resize(count);
  for (std::size_t g = 0; g < count; ++g)
    for (int y = 0; y < kHeight; ++y) font.glyphs[g][y] = d[at + g * bytesPerGlyph + y];
}

void addCodePoint(PsfFont& font, char32_t cp, std::size_t glyph) { font.byCodePoint.emplace(cp, glyph); }

PsfFont parsePsf1(const std::vector<std::uint8_t>& d) {
  need(d, 4);
  const std::uint8_t mode = d[2];
  PsfFont font;
  font.width = 8;
  font.height = d[3];
  const std::size_t count = (mode & 0x01) ? 512 : 256;
  if (!(mode & 0x02)) throw std::runtime_error("PSF1 font has no Unicode table");
  readBitmaps(d, 4, count, font.height, font);
  // Per glyph: 16-bit code points, 0xFFFE starts combining sequences (which a
  // single cell cannot show, so they are skipped), 0xFFFF ends the glyph.
  std::size_t at = 4 + count * font.height;
  for (std::size_t g = 0; g < count; ++g) {
    bool inSequence = false;
    for (;;) {
      need(d, at + 2);
      const unsigned v = d[at] | d[at + 1] << 8;
      at += 2;
      if (v == 0xFFFF) break;
      if (v == 0xFFFE)
        inSequence = true;
      else if (!inSequence)
        addCodePoint(font, v, g);
    }
  }
  return font;
}

PsfFont parsePsf2(const std::vector<std::uint8_t>& d) {
  need(d, 32);
  const std::uint32_t headerSize = le32(d, 8), flags = le32(d, 12), count = le32(d, 16),
                      bytesPerGlyph = le32(d, 20);
  PsfFont font;
  font.height = int(le32(d, 24));
  font.width = int(le32(d, 28));
  if (!(flags & 0x01)) throw std::runtime_error("PSF2 font has no Unicode table");
  if (bytesPerGlyph != std::uint32_t(font.height)) throw std::runtime_error("unexpected PSF2 glyph size");
  readBitmaps(d, headerSize, count, bytesPerGlyph, font);
  // Per glyph: UTF-8 code points, 0xFE starts sequences, 0xFF ends the glyph.
  std::size_t at = headerSize + std::size_t(count) * bytesPerGlyph;
  for (std::size_t g = 0; g < count; ++g) {
    bool inSequence = false;
    for (;;) {
      need(d, at + 1);
      const std::uint8_t b = d[at];
      if (b == 0xFF) {
        ++at;
        break;
      }
      if (b == 0xFE) {
        inSequence = true;
        ++at;
        continue;
      }
      int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
      if (len == 0) throw std::runtime_error("bad UTF-8 in PSF2 Unicode table");
      need(d, at + len);
      char32_t cp = len == 1 ? b : b & (0x7F >> len);
      for (int i = 1; i < len; ++i) cp = cp << 6 | (d[at + i] & 0x3F);
      at += len;
      if (!inSequence) addCodePoint(font, cp, g);
    }
  }
  return font;
}

PsfFont parse(const std::vector<std::uint8_t>& d) {
  if (d.size() >= 2 && d[0] == 0x36 && d[1] == 0x04) return parsePsf1(d);
  if (d.size() >= 4 && d[0] == 0x72 && d[1] == 0xB5 && d[2] == 0x4A && d[3] == 0x86) return parsePsf2(d);
  throw std::runtime_error("not a PSF1 or PSF2 font");
}

// Characters a console font often lacks, with look-alikes to borrow from.
const std::map<char32_t, std::vector<char32_t>> kLookAlikes = {
    {0x263A, {0x263B}},                  // white smiling face
    {0x263B, {0x263A}},                  // black smiling face
    {0x2022, {0x2219, 0x00B7}},          // bullet
    {0x266A, {0x266B}},                  // eighth note
    {0x266B, {0x266A}},                  // beamed notes
    {0x263C, {0x00A4}},                  // sun
    {0x25BA, {0x25B6, 0x25B8, 0x003E}},  // pointer right
    {0x25C4, {0x25C0, 0x25C2, 0x003C}},  // pointer left
    {0x203C, {0x0021}},                  // double exclamation
    {0x25AC, {0x2584, 0x25A0}},          // black rectangle
    {0x21A8, {0x2195}},                  // up down arrow with base
    {0x221F, {0x2514}},                  // right angle
    {0x25B2, {0x25B4, 0x005E}},          // up triangle
    {0x25BC, {0x25BE, 0x0076}},          // down triangle
    {0x2302, {0x0394}},                  // house
    {0x20A7, {0x0050}},                  // peseta
    {0x2310, {0x00AC}},                  // reversed not
    {0x2320, {0x222B}},                  // top half integral
    {0x2321, {0x222B}},                  // bottom half integral
    {0x03C6, {0x0278, 0x03D5}},          // phi
    {0x03B5, {0x2208}},                  // epsilon
    {0x2219, {0x2022, 0x00B7}},          // bullet operator
    {0x207F, {0x006E}},                  // superscript n
    {0x25A0, {0x25AA}},                  // black square
};

// An outlined box: visibly "some character", never mistaken for a blank.
constexpr Bitmap kPlaceholder = {0x00, 0x00, 0x7E, 0x42, 0x42, 0x42, 0x42,
                                 0x42, 0x42, 0x42, 0x42, 0x7E, 0x00, 0x00};

Bitmap inverse(Bitmap b) {
  for (auto& row : b) row = std::uint8_t(~row);
  return b;
}

// The pixels of a filled shape that touch its outside.
Bitmap outline(const Bitmap& b) {
  auto on = [&b](int x, int y) { return x >= 0 && x < kWidth && y >= 0 && y < kHeight && (b[y] & (0x80 >> x)); };
  Bitmap out{};
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (on(x, y) && !(on(x - 1, y) && on(x + 1, y) && on(x, y - 1) && on(x, y + 1)))
        out[y] |= std::uint8_t(0x80 >> x);
  return out;
}

Bitmap rows(int from, int to, std::uint8_t bits) {
  Bitmap b{};
  for (int y = from; y <= to; ++y) b[y] = bits;
  return b;
}

std::string hex(char32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", unsigned(cp));
  return buf;
}

struct Found {
  Bitmap bitmap;
  std::string how;  // empty: the font's own glyph
};

std::optional<Bitmap> inFont(const PsfFont& font, char32_t cp) {
  auto it = font.byCodePoint.find(cp);
  if (it == font.byCodePoint.end()) return std::nullopt;
  return font.glyphs[it->second];
}

std::optional<Found> resolve(const PsfFont& font, char32_t cp) {
  if (auto b = inFont(font, cp)) return Found{*b, ""};
  auto from = [&](char32_t base, auto make, const std::string& what) -> std::optional<Found> {
    auto f = resolve(font, base);
    if (!f) return std::nullopt;
    return Found{make(f->bitmap), what + " " + hex(base) + (f->how.empty() ? "" : " (" + f->how + ")")};
  };
  // Block elements are pure geometry; shades and inverse symbols derive from
  // their counterparts, so the cell keeps the font's own style.
  switch (cp) {
    case 0x2580: return Found{rows(0, kHeight / 2 - 1, 0xFF), "the upper half of the cell"};
    case 0x2584: return Found{rows(kHeight / 2, kHeight - 1, 0xFF), "the lower half of the cell"};
    case 0x258C: return Found{rows(0, kHeight - 1, 0xF0), "the left half of the cell"};
    case 0x2590: return Found{rows(0, kHeight - 1, 0x0F), "the right half of the cell"};
    case 0x2593: return from(0x2591, inverse, "the inverse of");
    case 0x25D8: return from(0x2022, inverse, "the inverse of");
    case 0x25D9: return from(0x25CB, inverse, "the inverse of");
    case 0x25CB: return from(0x25CF, outline, "the outline of");
    default: break;
  }
  if (auto it = kLookAlikes.find(cp); it != kLookAlikes.end())
    for (char32_t alt : it->second)
      if (auto b = inFont(font, alt)) return Found{*b, hex(alt)};
  return std::nullopt;
}

// Glyphs drawn here for characters that 8x14 console fonts often lack, or
// whose Unicode table lends them another character's glyph (the pilcrow a
// blank, the triangles the arrows, the peseta a P). Drawn in the stroke
// widths of the bold VGA-style faces: two-pixel stems, one-pixel joins.
Bitmap drawnAt(int top, std::initializer_list<std::uint8_t> rowBits) {
  Bitmap b{};
  int y = top;
  for (std::uint8_t bits : rowBits) b[y++] = bits;
  return b;
}
const std::map<char32_t, Bitmap> kDrawn = {
    {0x25BA, drawnAt(2, {0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xF8, 0xF0, 0xE0, 0xC0, 0x80})},  // pointer right
    {0x25C4, drawnAt(2, {0x02, 0x06, 0x0E, 0x1E, 0x3E, 0x7E, 0x3E, 0x1E, 0x0E, 0x06, 0x02})},  // pointer left
    {0x00B6, drawnAt(2, {0x7F, 0xDB, 0xDB, 0xDB, 0x7B, 0x1B, 0x1B, 0x1B, 0x1B, 0x1B})},        // pilcrow
    {0x25B2, drawnAt(4, {0x18, 0x3C, 0x3C, 0x7E, 0x7E, 0xFF, 0xFF})},                          // up triangle
    {0x25BC, drawnAt(4, {0xFF, 0xFF, 0x7E, 0x7E, 0x3C, 0x3C, 0x18})},                          // down triangle
    {0x20A7, drawnAt(2, {0xF0, 0xD8, 0xDA, 0xF2, 0xC7, 0xC2, 0xC2, 0xC2, 0xC2, 0xC3})},        // peseta
    {0x2310, drawnAt(7, {0xFE, 0xC0, 0xC0, 0xC0})},                                            // reversed not
    {0x221E, drawnAt(6, {0x66, 0xDB, 0xDB, 0x66})},                                            // infinity
    {0x2229, drawnAt(3, {0x3C, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66})},              // intersection
    {0x2261, drawnAt(4, {0x7E, 0x00, 0x00, 0x7E, 0x00, 0x00, 0x7E})},                          // identical to
    {0x207F, drawnAt(2, {0xDC, 0x66, 0x66, 0x66, 0x66})},                                      // superscript n
};

// Double and mixed box drawing, drawn on the font's own single-line axes.
// Console fonts with 512 glyphs often map these onto the single lines, which
// would make a double frame read as a single one.
struct Arms {
  int left, right, up, down;  // 0 none, 1 single, 2 double
};
const std::map<char32_t, Arms> kBoxArms = {
    {0x2550, {2, 2, 0, 0}}, {0x2551, {0, 0, 2, 2}}, {0x2552, {0, 2, 0, 1}}, {0x2553, {0, 1, 0, 2}},
    {0x2554, {0, 2, 0, 2}}, {0x2555, {2, 0, 0, 1}}, {0x2556, {1, 0, 0, 2}}, {0x2557, {2, 0, 0, 2}},
    {0x2558, {0, 2, 1, 0}}, {0x2559, {0, 1, 2, 0}}, {0x255A, {0, 2, 2, 0}}, {0x255B, {2, 0, 1, 0}},
    {0x255C, {1, 0, 2, 0}}, {0x255D, {2, 0, 2, 0}}, {0x255E, {0, 2, 1, 1}}, {0x255F, {0, 1, 2, 2}},
    {0x2560, {0, 2, 2, 2}}, {0x2561, {2, 0, 1, 1}}, {0x2562, {1, 0, 2, 2}}, {0x2563, {2, 0, 2, 2}},
    {0x2564, {2, 2, 0, 1}}, {0x2565, {1, 1, 0, 2}}, {0x2566, {2, 2, 0, 2}}, {0x2567, {2, 2, 1, 0}},
    {0x2568, {1, 1, 2, 0}}, {0x2569, {2, 2, 2, 0}}, {0x256A, {2, 2, 1, 1}}, {0x256B, {1, 1, 2, 2}},
    {0x256C, {2, 2, 2, 2}},
};

// Where the font puts its single lines: the full row of the horizontal line
// and the column of the vertical one.
struct Axes {
  int row = kHeight / 2 - 1, col = kWidth / 2 - 1;
};
Axes singleAxes(const PsfFont& font) {
  Axes a;
  if (auto h = inFont(font, 0x2500))
    for (int y = 0; y < kHeight; ++y)
      if ((*h)[y] == 0xFF) a.row = y;
  if (auto v = inFont(font, 0x2502))
    for (int x = 0; x < kWidth; ++x)
      if ((*v)[0] & (0x80 >> x)) a.col = x;
  a.row = std::clamp(a.row, 1, kHeight - 2);
  a.col = std::clamp(a.col, 1, kWidth - 2);
  return a;
}

Bitmap drawBox(Arms arms, Axes axes) {
  Bitmap b{};
  const int cy = axes.row, cx = axes.col;
  auto hline = [&b](int y, int x0, int x1) {
    for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) b[y] |= std::uint8_t(0x80 >> x);
  };
  auto vline = [&b](int x, int y0, int y1) {
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y) b[y] |= std::uint8_t(0x80 >> x);
  };
  // How far a line of a double arm runs towards the centre: to the near line
  // of a double arm on its own side (an inner corner), to the far line of a
  // double arm only on the other side (an outer corner), else to the centre.
  auto doubleEnd = [](int same, int other, int centre, int nearLine, int farLine) {
    if (same == 2) return nearLine;
    if (same == 1 || other == 1) return centre;
    if (other == 2) return farLine;
    return centre;
  };
  // A single arm crosses double lines, except into a T it ends at the near one.
  auto singleEnd = [](int a, int b2, int opposite, int centre, int nearLine, int farLine) {
    if (a != 2 && b2 != 2) return centre;
    return (a == 2 && b2 == 2 && opposite == 0) ? nearLine : farLine;
  };
  for (int side = 0; side < 2; ++side) {  // left, right
    const int h = side == 0 ? arms.left : arms.right, opposite = side == 0 ? arms.right : arms.left;
    const int edge = side == 0 ? 0 : kWidth - 1;
    const int nearLine = side == 0 ? cx - 1 : cx + 1, farLine = side == 0 ? cx + 1 : cx - 1;
    if (h == 1) hline(cy, edge, singleEnd(arms.up, arms.down, opposite, cx, nearLine, farLine));
    if (h == 2) {
      hline(cy - 1, edge, doubleEnd(arms.up, arms.down, cx, nearLine, farLine));
      hline(cy + 1, edge, doubleEnd(arms.down, arms.up, cx, nearLine, farLine));
    }
  }
  for (int side = 0; side < 2; ++side) {  // up, down
    const int v = side == 0 ? arms.up : arms.down, opposite = side == 0 ? arms.down : arms.up;
    const int edge = side == 0 ? 0 : kHeight - 1;
    const int nearLine = side == 0 ? cy - 1 : cy + 1, farLine = side == 0 ? cy + 1 : cy - 1;
    if (v == 1) vline(cx, edge, singleEnd(arms.left, arms.right, opposite, cy, nearLine, farLine));
    if (v == 2) {
      vline(cx - 1, edge, doubleEnd(arms.left, arms.right, cy, nearLine, farLine));
      vline(cx + 1, edge, doubleEnd(arms.right, arms.left, cy, nearLine, farLine));
    }
  }
  return b;
}

// The 256 glyphs, and for each one the font lacks, how it was made instead.
struct Cp437Font {
  std::array<Bitmap, 256> glyphs{};
  std::array<std::string, 256> notes;
};

Cp437Font buildCp437(const PsfFont& font) {
  Cp437Font out;
  const Axes axes = singleAxes(font);
  // True when the font lacks this character or shows it with the glyph of
  // another one (a blank included).
  auto sharesGlyph = [&font](char32_t cp) {
    auto mine = font.byCodePoint.find(cp);
    if (mine == font.byCodePoint.end()) return true;
    const Bitmap& g = font.glyphs[mine->second];
    if (std::all_of(g.begin(), g.end(), [](std::uint8_t row) { return row == 0; })) return true;
    for (char32_t other : pix::cp437::kToUnicode)
      if (other != cp) {
        auto it = font.byCodePoint.find(other);
        if (it != font.byCodePoint.end() && it->second == mine->second) return true;
      }
    return false;
  };
  for (int code = 1; code < 256; ++code) {  // the NUL cell stays blank
    const char32_t cp = pix::cp437::kToUnicode[code];
    if (code == 219) {  // the full block must cover every pixel of the cell
      out.glyphs[code].fill(0xFF);
      continue;
    }
    std::optional<Found> f;
    if (auto arms = kBoxArms.find(cp); arms != kBoxArms.end() && sharesGlyph(cp))
      f = Found{drawBox(arms->second, axes), "double lines drawn on the single lines' axes"};
    else if (auto drawn = kDrawn.find(cp); drawn != kDrawn.end() && sharesGlyph(cp))
      f = Found{drawn->second, "a glyph drawn here"};
    else
      f = resolve(font, cp);
    if (!f) f = Found{kPlaceholder, "a placeholder box"};
    if (!f->how.empty()) out.notes[code] = hex(cp) + " has no glyph of its own in the font, using " + f->how;
    out.glyphs[code] = f->bitmap;
  }
  return out;
}

void writeCpp(const Cp437Font& font, const std::string& input, const std::string& path) {
  const std::array<Bitmap, 256>& glyphs = font.glyphs;
  const std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp);
    if (!out) throw std::runtime_error("cannot write " + tmp);
    out << "// Generated by psf2font from " << input << "; do not edit.\n"
        << "#include \"platform/console/font.h\"\n\nnamespace pix {\nnamespace {\n"
        << "constexpr Glyph kGlyphs[256] = {\n";
    char buf[8];
    for (int code = 0; code < 256; ++code) {
      out << "    {";
      for (int y = 0; y < kHeight; ++y) {
        std::snprintf(buf, sizeof buf, "0x%02X", glyphs[code][y]);
        out << buf << (y + 1 < kHeight ? ", " : "");
      }
      out << "},  // " << code << (font.notes[code].empty() ? "" : ": " + font.notes[code]) << "\n";
    }
    out << "};\n}  // namespace\n\nconst Glyph& glyph(std::uint8_t code) { return kGlyphs[code]; }\n\n"
        << "}  // namespace pix\n";
    if (!out.flush()) throw std::runtime_error("cannot write " + tmp);
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) throw std::runtime_error("cannot rename " + tmp);
}

}  // namespace

int main(int argc, char** argv) {
  // The build stays quiet; -v tells which glyphs the font lacked (the
  // generated file says so too, beside each of them).
  const bool verbose = argc == 4 && std::string(argv[1]) == "-v";
  if (verbose) ++argv, --argc;
  if (argc != 3) {
    std::cerr << "usage: psf2font [-v] INPUT.psf[.gz] OUTPUT.cpp\n";
    return 2;
  }
  try {
    const PsfFont font = parse(readAll(argv[1]));
    const Cp437Font cp437 = buildCp437(font);
    if (verbose)
      for (int code = 0; code < 256; ++code)
        if (!cp437.notes[code].empty())
          std::cerr << "psf2font: note: code " << code << " (" << cp437.notes[code] << ")\n";
    writeCpp(cp437, argv[1], argv[2]);
  } catch (const std::exception& e) {
    std::cerr << "psf2font: " << argv[1] << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
