// libFuzzer target of the reader: any bytes either decode or throw
// DecodeError; what decodes is written back and must read the same, and
// small streams are optimised losslessly and must show the same frames.
//   cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DPIXSHELL_FUZZ=ON
//   cmake --build build-fuzz --target gif_fuzz && build-fuzz/gif_fuzz -max_total_time=600
#include <cstdlib>

#include "gif/gif.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  gif::Stream s;
  try {
    s = gif::decode({data, size});
  } catch (const gif::DecodeError&) {
    return 0;
  }
  auto bytes = gif::encode(s);
  gif::Stream back = gif::decode(bytes);
  if (back.blocks.size() != s.blocks.size()) std::abort();
  for (std::size_t i = 0; i < s.blocks.size(); ++i) {
    const auto* a = std::get_if<gif::Image>(&s.blocks[i]);
    const auto* b = std::get_if<gif::Image>(&back.blocks[i]);
    if (!a != !b) std::abort();
    if (a && a->pixels != b->pixels) std::abort();
  }
  if (std::size_t(s.width) * s.height <= 4096 && s.blocks.size() <= 16) {
    auto frames = gif::composite(s);
    if (gif::composite(gif::decode(gif::optimise(s, {3, {}}))) != frames) std::abort();
    gif::decode(gif::optimise(s, {1, {}}));
  }
  return 0;
}
