#pragma once
// GIF fixtures made by our own code, and the outside tools used as oracles.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gif/gif.h"

namespace giftest {

using Bytes = std::vector<std::uint8_t>;

gif::ColourTable palette(std::size_t n, unsigned seed = 1);

// A w × h image whose index at (x, y) is f(x, y).
template <class F>
gif::Image picture(std::uint16_t w, std::uint16_t h, F f) {
  gif::Image im;
  im.width = w;
  im.height = h;
  im.pixels.resize(std::size_t(w) * h);
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) im.pixels[y * w + x] = std::uint8_t(f(x, y));
  return im;
}

// w × h indices of noise over all 256 colours.
gif::Image noise(std::uint16_t w, std::uint16_t h, unsigned seed);

gif::GraphicControl control(std::uint8_t disposal, std::optional<std::uint8_t> transparent = {},
                            std::uint16_t delay = 10);
gif::Extension loopExtension(std::uint16_t loops);
gif::Extension comment(const std::string& text);

// A small animation that uses disposals 0-4, transparency, a local table,
// interlace and offsets: the case most viewers get wrong somewhere.
gif::Stream animation();

// LZW data written code by code, each with the width a decoder reads it at.
Bytes lzwCodes(int minCodeSize, std::initializer_list<unsigned> codes);
Bytes lzwCodes(int minCodeSize, const std::vector<unsigned>& codes);

// A file holding `bytes` in a fresh temporary folder, removed at exit.
std::string tempFile(const Bytes& bytes, const std::string& name = "f.gif");
int run(const std::string& command);
bool have(const std::string& tool);

// ImageMagick's coalesced frames, RGBA: what it shows after each image.
std::vector<std::vector<gif::Rgba>> imagemagickFrames(const Bytes& gif);

// Our frames `a` show what ImageMagick's `b` show. Where nothing was drawn we
// leave the screen transparent, as browsers do, and ImageMagick may fill it
// with the background colour: only our opaque pixels are compared.
::testing::AssertionResult sameFrames(const std::vector<std::vector<gif::Rgba>>& a,
                                      const std::vector<std::vector<gif::Rgba>>& b);

}  // namespace giftest
