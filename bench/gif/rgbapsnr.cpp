// PSNR between two raw RGBA frame dumps (ImageMagick's -coalesce output), with
// colours premultiplied by alpha so the colour under a clear pixel counts for nothing.
//   rgbapsnr A.rgba B.rgba   prints the PSNR in dB: 99 for identical pictures,
//                            "size" (exit 3) when the dumps differ in length
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> slurp(const char* path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error(std::string("cannot read ") + path);
  return {std::istreambuf_iterator<char>(f), {}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: rgbapsnr A.rgba B.rgba\n");
    return 2;
  }
  try {
    auto a = slurp(argv[1]), b = slurp(argv[2]);
    if (a.size() != b.size() || a.size() % 4) {
      std::printf("size\n");
      return 3;
    }
    // Exact integer sums: premultiplied channels are v*alpha (scaled by 255),
    // so a squared difference fits in 64 bits for any picture that fits in memory.
    long double sum = 0;
    for (std::size_t i = 0; i < a.size(); i += 4) {
      int pa = a[i + 3], qa = b[i + 3];
      for (int c = 0; c < 3; ++c) {
        long d = long(a[i + c]) * pa - long(b[i + c]) * qa;
        sum += (long double)(d) * (long double)(d);
      }
    }
    std::size_t n = a.size() / 4 * 3;
    if (n == 0 || sum == 0) {
      std::printf("99.00\n");
      return 0;
    }
    double mse = double(sum / (255.0L * 255.0L) / (long double)(n));
    std::printf("%.2f\n", std::min(99.0, 10 * std::log10(255.0 * 255.0 / mse)));
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "rgbapsnr: %s\n", e.what());
    return 1;
  }
}
