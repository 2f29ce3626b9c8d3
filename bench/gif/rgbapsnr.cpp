// PSNR between two raw RGBA frame dumps (ImageMagick's -coalesce output), with
// colours premultiplied by alpha so the colour under a clear pixel counts for nothing.
//   rgbapsnr A.rgba B.rgba [DELAYS_A DELAYS_B]
// prints the PSNR in dB, 99 for identical pictures. The delays (centiseconds,
// comma-separated, one a frame) let B have other frames than A, as when an
// optimiser folds a frame that repeats the one before into it: each frame of A
// is then held against the frame of B on screen when A's frame starts.
// Prints "size" (exit 3) when the frames cannot be matched.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> slurp(const char* path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error(std::string("cannot read ") + path);
  return {std::istreambuf_iterator<char>(f), {}};
}

std::vector<long> delays(const char* list) {
  std::vector<long> out;
  std::stringstream in(list);
  std::string item;
  while (std::getline(in, item, ','))
    if (!item.empty()) out.push_back(std::stol(item));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) {
    std::fprintf(stderr, "usage: rgbapsnr A.rgba B.rgba [DELAYS_A DELAYS_B]\n");
    return 2;
  }
  try {
    auto a = slurp(argv[1]), b = slurp(argv[2]);
    // pairs[k] = (offset in A, offset in B) of the k-th frame pair compared
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    std::size_t frameBytes = a.size();
    if (a.size() == b.size() && a.size() % 4 == 0) {
      pairs.push_back({0, 0});
    } else if (argc == 5) {
      auto da = delays(argv[3]), db = delays(argv[4]);
      if (da.empty() || db.empty() || a.size() % da.size() || b.size() % db.size() ||
          a.size() / da.size() != b.size() / db.size() || (a.size() / da.size()) % 4) {
        std::printf("size\n");
        return 3;
      }
      frameBytes = a.size() / da.size();
      long ta = 0, tb = 0;  // start of A's frame i, end of B's frame j
      std::size_t j = 0;
      tb = db[0];
      for (std::size_t i = 0; i < da.size(); ta += da[i], ++i) {
        while (j + 1 < db.size() && tb <= ta) tb += db[++j];
        pairs.push_back({i * frameBytes, j * frameBytes});
      }
    } else {
      std::printf("size\n");
      return 3;
    }
    // Exact integer sums: premultiplied channels are v*alpha (scaled by 255),
    // so a squared difference fits in 64 bits for any picture that fits in memory.
    long double sum = 0;
    for (auto [oa, ob] : pairs)
      for (std::size_t i = 0; i < frameBytes; i += 4) {
        int pa = a[oa + i + 3], qa = b[ob + i + 3];
        for (int c = 0; c < 3; ++c) {
          long d = long(a[oa + i + c]) * pa - long(b[ob + i + c]) * qa;
          sum += (long double)(d) * (long double)(d);
        }
      }
    std::size_t n = pairs.size() * frameBytes / 4 * 3;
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
