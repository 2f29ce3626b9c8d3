// Build-time drawing of the program's 64x64 desktop icon: the main menu in
// small, its double dashed frame on the menu's crimson around the title, drawn
// in the program's own colours and font.
//
//   make_icon OUTPUT.png
#include <png.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/console/ega_model.h"
#include "platform/console/font.h"

namespace {

constexpr int kSize = 64;

class Icon {
 public:
  // The background is an EGA colour value, as the menu's SetColours gives it.
  explicit Icon(int backgroundValue) { pixels_.fill(pix::egaRgb(backgroundValue)); }

  // The menu frame's recipe: a solid outline, then the same outline again
  // with a line style, one bit a pixel from the highest, running on from
  // side to side clockwise from the top-left corner.
  void outline(int inset, int attribute, std::uint16_t style) {
    const int lo = inset, hi = kSize - 1 - inset;
    int bit = 15;
    auto plot = [&](int x, int y) {
      if ((style >> bit) & 1) set(x, y, attribute);
      bit = (bit + 15) % 16;
    };
    for (int x = lo; x <= hi; ++x) plot(x, lo);
    for (int y = lo + 1; y <= hi; ++y) plot(hi, y);
    for (int x = hi - 1; x >= lo; --x) plot(x, hi);
    for (int y = hi - 1; y > lo; --y) plot(lo, y);
  }

  // Text in the 8x14 font, centred on the row whose top is `top`.
  void text(const std::string& s, int top, int attribute) {
    const int left = (kSize - int(s.size()) * pix::EgaModel::CellW) / 2;
    for (std::size_t i = 0; i < s.size(); ++i) {
      const pix::Glyph& g = pix::glyph(std::uint8_t(s[i]));
      for (int y = 0; y < pix::EgaModel::CellH; ++y)
        for (int x = 0; x < pix::EgaModel::CellW; ++x)
          if (g[y] & (0x80 >> x)) set(left + int(i) * pix::EgaModel::CellW + x, top + y, attribute);
    }
  }

  bool write(const char* path) const {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = kSize;
    image.height = kSize;
    image.format = PNG_FORMAT_RGB;
    const bool ok = png_image_write_to_file(&image, path, 0, pixels_.data(), 0, nullptr) != 0;
    if (!ok) std::fprintf(stderr, "make_icon: cannot write %s: %s\n", path, image.message);
    png_image_free(&image);
    return ok;
  }

 private:
  // Attributes through the default palette, as the menu shows them.
  static pix::Rgb colour(int attribute) { return pix::egaRgb(pix::kDefaultPalette[attribute & 15]); }
  void set(int x, int y, int attribute) {
    if (x >= 0 && x < kSize && y >= 0 && y < kSize) pixels_[std::size_t(y) * kSize + x] = colour(attribute);
  }
  std::array<pix::Rgb, kSize * kSize> pixels_;
};

}  // namespace

int main(int argc, char** argv) {
  static_assert(sizeof(pix::Rgb) == 3, "pixels are written as packed RGB");
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icon OUTPUT.png\n");
    return 2;
  }
  constexpr int Crimson = 12;  // the main menu's background colour value
  constexpr int LightGreen = 10, LightRed = 12, Yellow = 14;
  Icon icon(Crimson);
  for (int inset : {1, 3}) {
    icon.outline(inset, Yellow, 0xFFFF);
    icon.outline(inset, LightRed, 0xCCCC);
  }
  icon.text("PIX", 10, LightGreen);
  icon.text("SHELL", 25, LightGreen);
  icon.text("GIF", 41, Yellow);
  return icon.write(argv[1]) ? 0 : 1;
}
