// The compressor's benchmark helper, linked with the codec alone:
//   gifbench -mN SOURCE OUTPUT   optimise with method N; prints its CPU seconds
//                                (threads: PIXTRIM_THREADS, as the program takes it;
//                                the cores when unset)
//   gifbench psnr A B            mean PSNR of the composited frames of B against A
//   gifbench frames A OUT.rgba   the composited frames as raw RGBA (to check
//                                against ImageMagick)
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gif/gif.h"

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
      std::ofstream(argv[3], std::ios::binary).write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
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
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gifbench: %s\n", e.what());
    return 1;
  }
  std::fprintf(stderr, "usage: gifbench -mN SOURCE OUTPUT | psnr A B | frames A OUT.rgba\n");
  return 2;
}
