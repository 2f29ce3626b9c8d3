// Writing a stream's blocks as GIF bytes: header, tables, extensions, images, trailer.
#include "gif/writer.h"

#include <cstring>

#include "gif/lzw.h"

namespace gif::writer {
namespace {

// Turns the model's stream, extensions and images into GIF bytes, each function appending to the
// end of the caller's buffer. Nothing is patched afterwards, so the order of calls is the order in
// the file: header, then extensions and images, then trailer. Sixteen-bit fields go low byte
// first, and the global and local colour tables share one sizing rule and one writer.
void le16(Bytes& out, std::uint16_t v) {
  out.push_back(std::uint8_t(v));
  out.push_back(std::uint8_t(v >> 8));
}

// The size field of a table: 2^(n+1) entries, padded with black to that.
unsigned sizeBits(const ColourTable& t) {
  // Five colours give 2, a table of 8 entries; an empty table gives 0, still two entries. The cap
  // of 7 keeps the value in its three bits, for 256 entries at most.
  unsigned n = 0;
  while ((std::size_t(2) << n) < t.colours.size() && n < 7) ++n;
  return n;
}

void table(Bytes& out, const ColourTable& t) {
  // The count comes from the same function as the packed size field, so a reader skips exactly the
  // bytes written here.
  std::size_t n = std::size_t(2) << sizeBits(t);
  for (std::size_t i = 0; i < n; ++i) {
    Rgb c = i < t.colours.size() ? t.colours[i] : Rgb{};
    out.insert(out.end(), {c.r, c.g, c.b});
  }
}

}  // namespace

void header(Bytes& out, const Stream& s, const std::string& version) {
  out.insert(out.end(), {'G', 'I', 'F'});
  out.insert(out.end(), version.begin(), version.end());
  le16(out, s.width);
  le16(out, s.height);
  unsigned packed = (s.colourResolution & 7u) << 4;
  if (s.global) {
    packed |= 0x80 | sizeBits(*s.global);
    if (s.global->sorted || s.globalSorted) packed |= 0x08;
  }
  out.push_back(std::uint8_t(packed));
  out.push_back(s.background);
  out.push_back(s.aspect);
  if (s.global) table(out, *s.global);
}

void extension(Bytes& out, const Extension& e) {
  out.push_back(0x21);
  out.push_back(e.label);
  for (const auto& b : e.blocks) {
    // A block over 255 bytes can only come from code: it is split.
    for (std::size_t i = 0; i < b.size(); i += 255) {
      // An empty block never gets here: its zero length would read as the terminator and end the
      // extension early.
      std::size_t n = std::min<std::size_t>(255, b.size() - i);
      out.push_back(std::uint8_t(n));
      out.insert(out.end(), b.begin() + std::ptrdiff_t(i), b.begin() + std::ptrdiff_t(i + n));
    }
  }
  out.push_back(0);
}

void control(Bytes& out, const GraphicControl& gc) {
  out.insert(out.end(), {0x21, 0xF9, 4});
  // Disposal 2 with a transparent colour and no user input packs to 9.
  unsigned packed = (gc.disposal & 7u) << 2 | (gc.userInput ? 2u : 0u) | (gc.transparent ? 1u : 0u);
  out.push_back(std::uint8_t(packed));
  le16(out, gc.delay);
  // Without a transparent colour the byte is still needed to fill the block; the clear low bit
  // tells readers to ignore it.
  out.push_back(gc.transparent.value_or(0));
  out.push_back(0);
}

void image(Bytes& out, const Image& im, int minCodeSize, const Bytes& codes) {
  if (im.control) control(out, *im.control);
  out.push_back(0x2C);
  le16(out, im.left);
  le16(out, im.top);
  le16(out, im.width);
  le16(out, im.height);
  unsigned packed = im.interlaced ? 0x40 : 0;
  // The sorted flag is 0x20 here but 0x08 in the screen descriptor.
  if (im.local) packed |= 0x80 | (im.local->sorted ? 0x20 : 0) | sizeBits(*im.local);
  out.push_back(std::uint8_t(packed));
  if (im.local) table(out, *im.local);
  out.push_back(std::uint8_t(minCodeSize));
  lzw::appendSubBlocks(out, codes);
}

void trailer(Bytes& out) { out.push_back(0x3B); }

std::vector<std::uint8_t> storedOrder(const Image& im) {
  if (!im.interlaced || !im.complete() || im.pixels.empty()) return im.pixels;
  std::vector<std::uint8_t> rows(im.pixels.size());
  // Here r counts rows as stored: an interlaced image of 8 rows stores 0, 4, 2, 6, 1, 3, 5, 7.
  for (std::size_t r = 0; r < im.height; ++r)
    std::memcpy(&rows[r * im.width], &im.pixels[displayRow(im, r) * im.width], im.width);
  return rows;
}

}  // namespace gif::writer
