// libFuzzer target of the reader and the optimiser: any bytes either decode
// or throw DecodeError; what decodes is written back and must read the same,
// and small streams are optimised by every method, which must keep each
// frame's timing, disposal (or keep instead of clear) and flags, the
// extensions, what is transparent, a background index inside its table, and
// the order of sizes; the lossless method must also show the same frames as
// viewers that fill the screen with the background colour show them.
//   cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DPIXSHELL_FUZZ=ON
//   cmake --build build-fuzz --target gif_fuzz && build-fuzz/gif_fuzz -max_total_time=600
#include <cstdlib>

#include "gif/gif.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

std::vector<const gif::Image*> images(const gif::Stream& s) {
  std::vector<const gif::Image*> all;
  for (const auto& b : s.blocks)
    if (const auto* im = std::get_if<gif::Image>(&b)) all.push_back(im);
  return all;
}

// The frames with the screen's undrawn parts in the background colour,
// unless the first image is transparent: how gifdiff compares them.
std::vector<std::vector<gif::Rgba>> asFilled(const gif::Stream& s) {
  auto frames = gif::composite(s);
  auto all = images(s);
  const bool clear = all.empty() || (all[0]->control && all[0]->control->transparent);
  gif::Rgba fill{};
  if (!clear && s.global && s.background < s.global->colours.size()) {
    const gif::Rgb c = s.global->colours[s.background];
    fill = {c.r, c.g, c.b, 255};
  }
  for (auto& f : frames)
    for (auto& p : f)
      if (!p.a) p = fill;
  return frames;
}

void sameTiming(const gif::Stream& a, const gif::Stream& b) {
  auto x = images(a), y = images(b);
  check(x.size() == y.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    const gif::GraphicControl p = x[i]->control.value_or(gif::GraphicControl{});
    const gif::GraphicControl q = y[i]->control.value_or(gif::GraphicControl{});
    check(p.delay == q.delay && p.userInput == q.userInput);
    // A frame that clears or restores may keep where that shows the same.
    check(p.disposal == q.disposal || ((p.disposal == 2 || p.disposal == 3) && q.disposal == 1));
  }
  std::vector<const gif::Extension*> e, f;
  for (const auto& blk : a.blocks)
    if (const auto* ext = std::get_if<gif::Extension>(&blk)) e.push_back(ext);
  for (const auto& blk : b.blocks)
    if (const auto* ext = std::get_if<gif::Extension>(&blk)) f.push_back(ext);
  check(e.size() == f.size());
  for (std::size_t i = 0; i < e.size(); ++i) check(e[i]->label == f[i]->label && e[i]->blocks == f[i]->blocks);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  gif::Stream s;
  gif::DecodeOptions budget;
  budget.maxCanvasPixels = 1u << 22;
  try {
    s = gif::decode({data, size}, budget);
  } catch (const gif::DecodeError&) {
    return 0;
  }
  auto bytes = gif::encode(s);
  gif::Stream back = gif::decode(bytes);
  check(back.blocks.size() == s.blocks.size());
  for (std::size_t i = 0; i < s.blocks.size(); ++i) {
    const auto* a = std::get_if<gif::Image>(&s.blocks[i]);
    const auto* b = std::get_if<gif::Image>(&back.blocks[i]);
    check(!a == !b);
    if (a) check(a->pixels == b->pixels);
  }
  if (std::size_t(s.width) * s.height <= 4096 && s.blocks.size() <= 16) {
    const auto shown = asFilled(s);
    // A background index past its table shows as each viewer pleases.
    const bool definedBackground = !s.global || s.background < s.global->colours.size();
    std::size_t sizes[4] = {};
    const auto frames = gif::composite(s);
    for (int method : {3, 2, 1}) {
      gif::OptimiseOptions o;
      o.method = method;
      o.threads = 1 + int(size % 3);
      const auto out = gif::optimise(s, o);
      const gif::Stream result = gif::decode(out);
      sameTiming(s, result);
      if (result.global) check(result.background < result.global->colours.size());
      if (method == 3 && definedBackground) check(asFilled(result) == shown);
      if (method < 3) {
        // A lossy method changes colours, never what is transparent.
        const auto got = gif::composite(result);
        check(got.size() == frames.size());
        for (std::size_t f = 0; f < got.size(); ++f)
          for (std::size_t i = 0; i < got[f].size(); ++i) check((got[f][i].a != 0) == (frames[f][i].a != 0));
      }
      sizes[method] = out.size();
    }
    // The looser a method's bound, the smaller its output or the same.
    check(sizes[1] <= sizes[2] && sizes[2] <= sizes[3]);
  }
  return 0;
}
