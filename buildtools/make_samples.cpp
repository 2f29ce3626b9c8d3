// make_samples OUTDIR: draws the demo's sample GIFs with the project's own
// encoder, so the demo needs no pictures from anywhere else. Stills and an
// animation, GIF87a and GIF89a, written plainly so a compressor has work to do.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "gif/gif.h"

namespace {

using gif::Rgb;

// Each picture is computed pixel by pixel as palette indices, wrapped in a gif::Stream, encoded
// and written to the directory named on the command line, with a licence text beside them. The
// drawing functions share no mutable state, and all their randomness comes from a fixed hash, so a
// picture comes out the same on every run. The colour table and the index arithmetic must agree:
// ditherToCube relies on the order in which cube pushes its entries.
constexpr double kPi = 3.14159265358979323846;

// A 6x7x6 colour cube and four greys: 256 colours that any picture can be
// dithered into.
gif::ColourTable cube() {
  gif::ColourTable t;
  // Blue runs fastest, then green, then red, so an entry's index is (r * 7 + g) * 6 + b;
  // ditherToCube computes the same formula.
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 7; ++g)
      for (int b = 0; b < 6; ++b)
        t.colours.push_back({std::uint8_t(r * 51), std::uint8_t(g * 85 / 2), std::uint8_t(b * 51)});
  // The greys 26, 77, 128 and 179 take indices 252 to 255. ditherToCube stops at 251, so they only
  // fill the table.
  for (int i = 1; i <= 4; ++i)
    t.colours.push_back({std::uint8_t(i * 51 - 25), std::uint8_t(i * 51 - 25), std::uint8_t(i * 51 - 25)});
  return t;
}

const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Ordered dithering: the 4x4 matrix gives each pixel a threshold between 1/32 and 31/32, added
// before rounding down. A red of 0.5 scales to 2.5, so half the cells give level 2 and half level
// 3. Inputs outside 0 to 1 are clamped, so callers may overshoot.
std::uint8_t ditherToCube(double r, double g, double b, int x, int y) {
  const double t = (kBayer[y & 3][x & 3] + 0.5) / 16.0;
  auto level = [&](double v, int steps) {
    v = std::fmin(1.0, std::fmax(0.0, v)) * (steps - 1);
    return std::min(steps - 1, int(v + t));
  };
  return std::uint8_t((level(r, 6) * 7 + level(g, 7)) * 6 + level(b, 6));
}

// Repeatable noise from 0 to 1; the unsigned casts make overflow wrap harmlessly.
double hash(int x, int y) {
  std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return double(h ^ (h >> 16)) / 4294967295.0;
}

// Smooth value noise, a few octaves: the mountains' ridge line.
double ridge(double x) {
  double sum = 0, amp = 1, freq = 1.0 / 64;
  for (int o = 0; o < 5; ++o) {
    const double p = x * freq;
    const int i = int(std::floor(p));
    // The smoothstep weight is flat at both ends, so neighbouring segments join without a kink.
    const double f = p - i, s = f * f * (3 - 2 * f);
    sum += amp * (hash(i, o) * (1 - s) + hash(i + 1, o) * s);
    amp /= 2, freq *= 2;
  }
  // The amplitudes 1 + 1/2 + 1/4 + 1/8 + 1/16 add up to 1.9375, which brings the sum back to 0 to
  // 1.
  return sum / 1.9375;
}

gif::Extension comment(const std::string& text) {
  gif::Extension e;
  e.label = 0xFE;
  // The text goes in as one block; a GIF sub-block holds at most 255 bytes.
  e.blocks.emplace_back(text.begin(), text.end());
  return e;
}

gif::Stream screen(const char* version, int w, int h, gif::ColourTable table) {
  gif::Stream s;
  s.version = version;
  s.width = std::uint16_t(w);
  s.height = std::uint16_t(h);
  s.global = std::move(table);
  return s;
}

gif::Image fullImage(int w, int h) {
  gif::Image im;
  im.width = std::uint16_t(w);
  im.height = std::uint16_t(h);
  im.pixels.resize(std::size_t(w) * h);
  return im;
}

// A still in 256 colours: sky, sun, mountains and their reflection.
gif::Stream sunset() {
  const int w = 320, h = 200, horizon = 130;
  gif::Stream s = screen("89a", w, h, cube());
  gif::Image im = fullImage(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Row 150 takes the colours of row 110.
      const int sy = y < horizon ? y : 2 * horizon - y;  // mirrored below the horizon
      const double t = double(sy) / horizon;
      double r = 0.15 + 0.85 * t, g = 0.1 + 0.45 * t * t, b = 0.45 - 0.3 * t;
      const double dx = x - 210, dy = sy - 100, d = std::sqrt(dx * dx + dy * dy);
      if (d < 22)
        r = 1.0, g = 0.85, b = 0.4;
      else if (d < 60)
        g += 0.25 * (60 - d) / 38, r += 0.1 * (60 - d) / 38;
      // The ridge top lies between rows 110 and 65. Testing it after the sun lets the mountains
      // cover the disc.
      if (sy > horizon - 20 - 45 * ridge(x)) r *= 0.25, g *= 0.2, b = 0.2 + 0.1 * b;
      if (y > horizon) {
        const double wave = 0.08 * std::sin(x * 0.15 + y * 0.9);
        r = r * 0.7 + wave, g = g * 0.7 + wave, b = b * 0.8 + 0.1;
      }
      im.pixels[std::size_t(y) * w + x] = ditherToCube(r, g, b, x, y);
    }
  s.blocks.push_back(std::move(im));
  return s;
}

// A still in 16 colours, in the older GIF87a form.
gif::Stream mandel() {
  const int w = 256, h = 192;
  gif::ColourTable t;
  for (int i = 0; i < 16; ++i) {
    const double a = i / 15.0;
    t.colours.push_back({std::uint8_t(255 * std::pow(a, 0.5)), std::uint8_t(255 * a * a),
                         std::uint8_t(96 + 159 * (1 - a) * (i > 0))});
  }
  // The formula gives entry 0 a blue of 96, so black is set explicitly.
  t.colours[0] = {0, 0, 0};
  gif::Stream s = screen("87a", w, h, t);
  gif::Image im = fullImage(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Both axes step by 3/256 = 2.25/192, which keeps the pixels square.
      const double cr = -2.2 + 3.0 * x / w, ci = -1.125 + 2.25 * y / h;
      double zr = 0, zi = 0;
      int n = 0;
      while (n < 90 && zr * zr + zi * zi < 4) {
        const double nr = zr * zr - zi * zi + cr;
        zi = 2 * zr * zi + ci, zr = nr, ++n;
      }
      // Index 0 is kept for points that never escape in 90 steps; the others cycle through 1 to
      // 15.
      im.pixels[std::size_t(y) * w + x] = std::uint8_t(n >= 90 ? 0 : 1 + n % 15);
    }
  s.blocks.push_back(std::move(im));
  return s;
}

// An animation: twelve whole frames of a turning ring of dots, looping.
gif::Stream spinner() {
  const int w = 96, h = 96, frames = 12;
  gif::ColourTable t;
  t.colours.push_back({255, 255, 255});
  for (int i = 1; i < 16; ++i) {
    const int v = 255 - i * 16;
    t.colours.push_back({std::uint8_t(v / 3), std::uint8_t(v / 2), std::uint8_t(v)});
  }
  gif::Stream s = screen("89a", w, h, t);
  gif::Extension loop;
  loop.label = 0xFF;
  const std::string id = "NETSCAPE2.0";
  loop.blocks.emplace_back(id.begin(), id.end());
  // Sub-block id 1, then a 16-bit repeat count of zero, meaning loop forever.
  loop.blocks.push_back({1, 0, 0});
  s.blocks.push_back(loop);
  s.blocks.push_back(comment("Drawn by pixshell's sample generator; free of any rights."));
  for (int f = 0; f < frames; ++f) {
    gif::Image im = fullImage(w, h);
    im.control = gif::GraphicControl{};
    im.control->disposal = 1;
    // Hundredths of a second, so twelve frames take 0.96 s.
    im.control->delay = 8;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        std::uint8_t c = 0;
        for (int d = 0; d < frames; ++d) {
          const double a = 2 * kPi * d / frames;
          const double cx = w / 2 + 32 * std::cos(a), cy = h / 2 + 32 * std::sin(a);
          // Dot f is the lightest in frame f, so the shading moves on one dot a frame and the loop
          // closes seamlessly. Adding frames keeps the remainder from going negative: dot 0 in
          // frame 1 gets 1 + 11 = 12.
          if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < 64) c = std::uint8_t(1 + (d - f + frames) % frames);
        }
        im.pixels[std::size_t(y) * w + x] = c;
      }
    s.blocks.push_back(std::move(im));
  }
  return s;
}

bool write(const std::string& path, const gif::Stream& s) {
  const std::vector<std::uint8_t> bytes = gif::encode(s);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

// Names, sizes and frame counts are repeated here by hand and must follow any change to the
// drawing functions.
const char* const kLicence =
    "The pictures in this folder (sunset.gif, mandel.gif, spinner.gif) are drawn\n"
    "by pixshell's own build tool buildtools/make_samples.cpp each time pixshell\n"
    "is built; no picture from anywhere else is used. They are dedicated to the\n"
    "public domain under CC0 1.0 Universal\n"
    "(https://creativecommons.org/publicdomain/zero/1.0/): copy, change and\n"
    "share them freely, for any purpose, without asking.\n"
    "\n"
    "sunset.gif   GIF89a, 320 x 200, 256 colours, one frame\n"
    "mandel.gif   GIF87a, 256 x 192, 16 colours, one frame\n"
    "spinner.gif  GIF89a, 96 x 96, 16 colours, 12 frames, looping\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_samples OUTDIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  // The first failed write skips the remaining pictures, but the licence is still attempted.
  bool ok = write(dir + "/sunset.gif", sunset()) && write(dir + "/mandel.gif", mandel()) &&
            write(dir + "/spinner.gif", spinner());
  std::ofstream licence(dir + "/LICENCE.txt", std::ios::binary);
  licence << kLicence;
  ok = ok && bool(licence);
  if (!ok) std::fprintf(stderr, "make_samples: cannot write into %s\n", dir.c_str());
  return ok ? 0 : 1;
}
