// The compressor's benchmark helper, linked with the codec alone:
//   gifbench -mN SOURCE OUTPUT   optimise with method N; prints its CPU seconds
//                                (threads: PIXTRIM_THREADS, as the program takes it;
//                                the cores when unset)
//   gifbench psnr A B            mean PSNR of the composited frames of B against A
//   gifbench frames A OUT.rgba   the composited frames as raw RGBA (to check
//                                against ImageMagick)
//   gifbench hostile DIR         writes the inputs that once cost the most for
//                                their size: giant.gif (40 bytes declaring
//                                65535 x 65535), bomb.gif (150 KB of LZW giving
//                                20000 x 20000 pixels) and tiny.gif (4,000 frames
//                                of 1 x 1 on a 2000 x 2000 screen)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gif/gif.h"
#include "gif/lzw.h"
#include "gif/writer.h"

namespace {

std::vector<std::uint8_t> slurp(const char* path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Over all frames' pixels, colours premultiplied by alpha; identical files
// are given 99 dB so a mean stays finite.
double psnr(const gif::Stream& a, const gif::Stream& b) {
  auto fa = gif::composite(a), fb = gif::composite(b);
  if (fa.size() != fb.size() || a.width != b.width || a.height != b.height) return 0;
  double sum = 0;
  std::size_t n = 0;
  for (std::size_t f = 0; f < fa.size(); ++f)
    for (std::size_t i = 0; i < fa[f].size(); ++i) {
      const gif::Rgba &p = fa[f][i], &q = fb[f][i];
      auto ch = [](int v, int alpha) { return v * alpha / 255.0; };
      double d[3] = {ch(p.r, p.a) - ch(q.r, q.a), ch(p.g, p.a) - ch(q.g, q.a), ch(p.b, p.a) - ch(q.b, q.a)};
      sum += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
      n += 3;
    }
  if (!n || sum == 0) return 99;
  return std::min(99.0, 10 * std::log10(255.0 * 255.0 / (sum / double(n))));
}

void save(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void hostile(const std::string& dir) {
  gif::Stream giant;
  giant.width = giant.height = 65535;
  giant.global = gif::ColourTable{{{0, 0, 0}, {255, 255, 255}}, false};
  gif::Image nothing;
  nothing.width = nothing.height = 65535;
  giant.blocks.push_back(nothing);
  save(dir + "/giant.gif", gif::encode(giant));

  // One colour: each code one pixel longer than the last until the table
  // is full, then its longest string over and over.
  gif::Stream bomb = giant;
  bomb.width = bomb.height = 20000;
  bomb.blocks.clear();
  std::vector<std::uint8_t> out;
  gif::writer::header(out, bomb, "89a");
  gif::lzw::Codes codes(2);
  gif::lzw::BitSink sink;
  sink.put(codes.clear(), codes.width());
  std::uint64_t pixels = 0, length = 1;
  const std::uint64_t total = std::uint64_t(bomb.width) * bomb.height;
  sink.put(0, codes.width());
  codes.afterCode();
  for (unsigned code = codes.clear() + 2; pixels < total; pixels += length) {
    sink.put(code, codes.width());
    codes.afterCode();
    if (code < gif::lzw::kMaxCodes - 1) ++code, ++length;
  }
  sink.put(codes.eoi(), codes.width());
  gif::Image frame;
  frame.width = frame.height = 20000;
  gif::writer::image(out, frame, 2, sink.finish());
  gif::writer::trailer(out);
  save(dir + "/bomb.gif", out);

  gif::Stream tiny;
  tiny.width = tiny.height = 2000;
  tiny.global = gif::ColourTable{{{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, false};
  gif::Image first;
  first.width = first.height = 2000;
  first.pixels.resize(std::size_t(2000) * 2000);
  for (std::size_t i = 0; i < first.pixels.size(); ++i)
    first.pixels[i] = std::uint8_t((i % 2000 / 50 + i / 2000 / 50) % 4);
  tiny.blocks.push_back(first);
  for (unsigned f = 0; f < 4000; ++f) {
    gif::Image dot;
    dot.left = std::uint16_t(f * 7919 % 2000);
    dot.top = std::uint16_t(f * 104729 % 2000);
    dot.width = dot.height = 1;
    dot.pixels = {std::uint8_t(1 + f % 3)};
    dot.control = gif::GraphicControl{1, false, {}, 2};
    tiny.blocks.push_back(dot);
  }
  save(dir + "/tiny.gif", gif::encode(tiny));
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 4 && std::strncmp(argv[1], "-m", 2) == 0) {
      auto bytes = slurp(argv[2]);
      double t0 = cpuSeconds();
      gif::OptimiseOptions o;
      o.method = std::atoi(argv[1] + 2);
      if (const char* t = std::getenv("PIXTRIM_THREADS")) o.threads = std::atoi(t);
      auto out = gif::optimise(gif::decode(bytes), o);
      double t = cpuSeconds() - t0;
      std::ofstream(argv[3], std::ios::binary)
          .write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
      std::printf("%.3f\n", t);
      return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "psnr") == 0) {
      std::printf("%.2f\n", psnr(gif::decode(slurp(argv[2])), gif::decode(slurp(argv[3]))));
      return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "frames") == 0) {
      std::ofstream out(argv[3], std::ios::binary);
      for (const auto& f : gif::composite(gif::decode(slurp(argv[2]))))
        out.write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size() * 4));
      return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "hostile") == 0) {
      hostile(argv[2]);
      return 0;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gifbench: %s\n", e.what());
    return 1;
  }
  std::fprintf(stderr, "usage: gifbench -mN SOURCE OUTPUT | psnr A B | frames A OUT.rgba | hostile DIR\n");
  return 2;
}
