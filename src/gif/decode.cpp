// The reader. Written by hand rather than on giflib: what must be kept here is
// the exact byte where a damaged stream broke, the pixels a short LZW stream
// did give (to the pixel, not the row), and the difference between an early
// end of data (kept, as viewers keep it) and a code that cannot be decoded
// (damaged): giflib reports both as one image defect, at the granularity of
// its 255-byte buffer, and returns no pixels of the row it failed in.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "gif/gif.h"
#include "gif/lzw.h"

namespace gif {
namespace {

using Kind = DecodeError::Kind;

class Cursor {
 public:
  explicit Cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool atEnd() const { return pos_ >= bytes_.size(); }
  std::size_t pos() const { return pos_; }
  std::size_t size() const { return bytes_.size(); }

  std::uint8_t byte(const char* what) {
    if (atEnd()) truncated(what);
    return bytes_[pos_++];
  }
  std::uint16_t le16(const char* what) {
    std::uint16_t lo = byte(what);
    return std::uint16_t(lo | byte(what) << 8);
  }
  std::span<const std::uint8_t> take(std::size_t n, const char* what) {
    if (bytes_.size() - pos_ < n) {
      pos_ = bytes_.size();
      truncated(what);
    }
    auto s = bytes_.subspan(pos_, n);
    pos_ += n;
    return s;
  }

  [[noreturn]] void truncated(const char* what) const {
    throw DecodeError(Kind::Truncated, bytes_.size(),
                      std::string("truncated in ") + what + " at byte " + std::to_string(bytes_.size()));
  }
  [[noreturn]] void damaged(std::size_t at, const std::string& what) const {
    throw DecodeError(Kind::Damaged, at, what + " at byte " + std::to_string(at));
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

ColourTable readTable(Cursor& in, unsigned packed) {
  ColourTable table;
  std::size_t n = std::size_t(2) << (packed & 7);
  auto raw = in.take(3 * n, "a colour table");
  table.colours.resize(n);
  for (std::size_t i = 0; i < n; ++i) table.colours[i] = {raw[3 * i], raw[3 * i + 1], raw[3 * i + 2]};
  return table;
}

std::vector<std::vector<std::uint8_t>> readSubBlocks(Cursor& in) {
  std::vector<std::vector<std::uint8_t>> blocks;
  for (;;) {
    std::uint8_t n = in.byte("an extension");
    if (n == 0) return blocks;
    auto data = in.take(n, "an extension");
    blocks.emplace_back(data.begin(), data.end());
  }
}

// The bits of an image's data sub-blocks, least significant first.
class SubBlockBits {
 public:
  explicit SubBlockBits(Cursor& in) : in_(in) {}

  // The next code of `bits` bits; false when the sub-blocks end first.
  bool next(int bits, unsigned& code) {
    while (count_ < bits) {
      if (left_ == 0) {
        if (ended_) return false;
        left_ = in_.byte("image data");
        if (left_ == 0) {
          ended_ = true;
          return false;
        }
      }
      offsets_[loaded_++ % 4] = in_.pos();
      acc_ |= std::uint32_t(in_.byte("image data")) << count_;
      count_ += 8;
      --left_;
    }
    code = acc_ & ((1u << bits) - 1);
    acc_ >>= bits;
    count_ -= bits;
    return true;
  }

  // The file offset of the byte that holds the next code's first bit.
  std::size_t codeStart() const {
    if (count_ == 0) return in_.pos() + (left_ == 0 ? 1 : 0);
    return offsets_[(loaded_ - std::size_t(count_ + 7) / 8) % 4];
  }

  // Past the rest of the data. A stream that ends here has given every pixel,
  // so a viewer shows it whole: so do we.
  void skipRest() {
    if (ended_) return;
    while (!in_.atEnd()) {
      if (left_ == 0) {
        left_ = in_.byte("image data");
        if (left_ == 0) return;
      }
      std::size_t n = std::min<std::size_t>(left_, in_.size() - in_.pos());
      in_.take(n, "image data");
      left_ -= unsigned(n);
    }
  }

 private:
  Cursor& in_;
  unsigned left_ = 0;
  bool ended_ = false;
  std::uint32_t acc_ = 0;
  int count_ = 0;
  std::size_t offsets_[4] = {}, loaded_ = 0;
};

using lzw::kMaxCodes;

// Appends to `out` (never past `limit` pixels) what the LZW data gives.
void decodeLzw(Cursor& in, int minCodeSize, std::size_t limit, std::vector<std::uint8_t>& out) {
  SubBlockBits bits(in);
  const unsigned clear = 1u << minCodeSize, eoi = clear + 1;
  lzw::Strings strings(minCodeSize);
  unsigned next = clear + 2, width = minCodeSize + 1;
  int prev = -1;
  unsigned code = 0;
  while (out.size() < limit) {
    std::size_t at = bits.codeStart();
    if (!bits.next(int(width), code)) return;  // the data ended early
    if (code == clear) {
      next = clear + 2;
      width = minCodeSize + 1;
      prev = -1;
      continue;
    }
    if (code == eoi) break;
    if (code < clear && code > 255) in.damaged(at, "colour index " + std::to_string(code));
    if (prev < 0) {
      if (code > clear) in.damaged(at, "LZW code " + std::to_string(code) + " before any string");
    } else if (code > next || (code == next && next >= kMaxCodes)) {
      in.damaged(at, "LZW code " + std::to_string(code) + " not yet defined");
    }
    if (prev >= 0 && next < kMaxCodes) {
      strings.define(next, unsigned(prev), code);
      ++next;
      if (next == (1u << width) && width < 12) ++width;
    }
    strings.append(code, out, limit);
    prev = int(code);
  }
  bits.skipRest();
}

[[noreturn]] void tooLarge(std::size_t at, std::uint64_t w, std::uint64_t h, const DecodeOptions& o) {
  throw DecodeError(Kind::TooLarge, at,
                    std::to_string(w) + " x " + std::to_string(h) + " pixels, over the limit of " +
                        std::to_string(o.maxCanvasPixels) + " at byte " + std::to_string(at));
}

// `screen` is the screen grown to hold every frame so far.
// `image` is filled as it is read: when the data ends inside its LZW data it
// holds the pixels given so far.
void readImage(Cursor& in, Image& image, ScreenSize& screen, const DecodeOptions& options) {
  const std::size_t start = in.pos() - 1;  // at its separator
  image.left = in.le16("an image descriptor");
  image.top = in.le16("an image descriptor");
  image.width = in.le16("an image descriptor");
  image.height = in.le16("an image descriptor");
  if (std::uint64_t(image.width) * image.height > options.maxCanvasPixels)
    tooLarge(start, image.width, image.height, options);
  // One pixel far out grows the screen to hold it: a tiny file can claim a
  // vast canvas this way too.
  screen = grownScreen(screen.width, screen.height, image);
  if (std::uint64_t(screen.width) * screen.height > options.maxCanvasPixels)
    throw DecodeError(Kind::TooLarge, start,
                      "a frame at " + std::to_string(image.left) + "," + std::to_string(image.top) +
                          " grows the screen to " + std::to_string(screen.width) + " x " +
                          std::to_string(screen.height) + " pixels, over the limit of " +
                          std::to_string(options.maxCanvasPixels) + " at byte " + std::to_string(start));
  unsigned packed = in.byte("an image descriptor");
  image.interlaced = packed & 0x40;
  if (packed & 0x80) {
    image.local = readTable(in, packed);
    image.local->sorted = packed & 0x20;
  }
  std::size_t at = in.pos();
  image.minCodeSize = in.byte("image data");
  if (image.minCodeSize < 1 || image.minCodeSize > 11)
    in.damaged(at, "LZW minimum code size " + std::to_string(image.minCodeSize));
  const std::size_t total = std::size_t(image.width) * image.height;
  decodeLzw(in, image.minCodeSize, total, image.pixels);
  // The pixels grew as they came: what they hold is kept for the whole run.
  image.pixels.shrink_to_fit();
  if (image.interlaced && image.complete() && total) {
    std::vector<std::uint8_t> rows(total);
    for (std::size_t r = 0; r < image.height; ++r)
      std::memcpy(&rows[displayRow(image, r) * image.width], &image.pixels[r * image.width], image.width);
    image.pixels = std::move(rows);
  }
}

std::optional<GraphicControl> asControl(const Extension& e) {
  // Viewers read the first four bytes and ignore the rest, the reserved
  // bits and an index whose flag is clear: so does the model, which is what
  // keeps such a frame's delay and disposal through an optimisation.
  if (e.label != 0xF9 || e.blocks.empty() || e.blocks[0].size() < 4) return std::nullopt;
  const auto& b = e.blocks[0];
  GraphicControl gc;
  gc.disposal = (b[0] >> 2) & 7;
  gc.userInput = b[0] & 2;
  if (b[0] & 1) gc.transparent = b[3];
  gc.delay = std::uint16_t(b[1] | b[2] << 8);
  return gc;
}

}  // namespace

std::size_t displayRow(const Image& image, std::size_t stored) {
  if (!image.interlaced) return stored;
  const std::size_t h = image.height;
  static constexpr std::size_t start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    std::size_t rows = h > start[pass] ? (h - start[pass] + step[pass] - 1) / step[pass] : 0;
    if (stored < rows) return start[pass] + stored * step[pass];
    stored -= rows;
  }
  return stored;
}

Stream decode(std::span<const std::uint8_t> bytes, const DecodeOptions& options) {
  Cursor in(bytes);
  static constexpr char kMagic[] = "GIF";
  for (int i = 0; i < 3; ++i)
    if (i < int(bytes.size()) && bytes[i] != std::uint8_t(kMagic[i]))
      throw DecodeError(Kind::NotGif, 0, "not a GIF file");
  if (bytes.size() < 6) {
    if (bytes.empty()) throw DecodeError(Kind::NotGif, 0, "not a GIF file: empty");
    in.truncated("the header");
  }
  Stream s;
  s.version.assign(reinterpret_cast<const char*>(bytes.data()) + 3, 3);
  if (s.version != "87a" && s.version != "89a")
    throw DecodeError(Kind::NotGif, 3, "not a GIF file: version " + s.version);
  in.take(6, "the header");
  s.width = in.le16("the screen descriptor");
  s.height = in.le16("the screen descriptor");
  unsigned packed = in.byte("the screen descriptor");
  s.colourResolution = (packed >> 4) & 7;
  s.background = in.byte("the screen descriptor");
  s.aspect = in.byte("the screen descriptor");
  if (std::uint64_t(s.width) * s.height > options.maxCanvasPixels) tooLarge(6, s.width, s.height, options);
  if (packed & 0x80) {
    s.global = readTable(in, packed);
    s.global->sorted = s.globalSorted = packed & 0x08;
  }

  ScreenSize screen{s.width, s.height};
  bool anyImage = false, trailer = false;
  std::size_t pendingControl = SIZE_MAX;  // its index in s.blocks
  auto attach = [&](Image& image) {
    if (pendingControl == SIZE_MAX) return;
    image.control = asControl(std::get<Extension>(s.blocks[pendingControl]));
    s.blocks.erase(s.blocks.begin() + std::ptrdiff_t(pendingControl));
    pendingControl = SIZE_MAX;
  };
  while (!in.atEnd()) {
    std::size_t at = in.pos();
    std::uint8_t kind = in.byte("a block");
    if (kind == 0x3B) {
      trailer = true;
      break;
    }
    if (kind == 0x21) {
      Extension e;
      try {
        e.label = in.byte("an extension");
        e.blocks = readSubBlocks(in);
      } catch (const DecodeError& cut) {
        if (cut.kind != Kind::Truncated || !anyImage) throw;
        break;  // a cut extension is dropped
      }
      bool control = asControl(e).has_value();
      s.blocks.emplace_back(std::move(e));
      if (control) pendingControl = s.blocks.size() - 1;
    } else if (kind == 0x2C) {
      Image image;
      try {
        readImage(in, image, screen, options);
      } catch (const DecodeError& cut) {
        // With no whole frame before it there is nothing to keep: the file is
        // cut, not a shorter animation.
        if (cut.kind != Kind::Truncated || !anyImage) throw;
        // Cut in its data, it keeps what it gave; cut before, it is dropped.
        if (image.pixels.empty()) break;
        attach(image);
        s.blocks.emplace_back(std::move(image));
        break;
      }
      attach(image);
      s.blocks.emplace_back(std::move(image));
      anyImage = true;
    } else if (anyImage) {
      trailer = true;  // what viewers do with stray bytes after a picture: the end
      break;
    } else {
      in.damaged(at, "unknown block type " + std::to_string(kind));
    }
  }
  s.endedEarly = !trailer;
  return s;
}

}  // namespace gif
