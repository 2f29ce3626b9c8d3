// The plain, faithful encoding of a stream, with no optimisation.
#include "gif/lzw.h"
#include "gif/writer.h"

namespace gif {

std::vector<std::uint8_t> encode(const Stream& s, bool smallTables) {
  writer::Bytes out;
  writer::header(out, s, s.version);
  for (const Block& b : s.blocks) {
    if (const auto* e = std::get_if<Extension>(&b)) {
      writer::extension(out, *e);
      continue;
    }
    const Image& im = std::get<Image>(b);
    // Only an interlaced image needs its rows put in stored order first.
    std::vector<std::uint8_t> reordered;
    if (im.interlaced) reordered = writer::storedOrder(im);
    const std::span<const std::uint8_t> pixels =
        im.interlaced ? std::span<const std::uint8_t>(reordered) : im.pixels;
    // Sizes above 8 are read but not written: no index needs them.
    int size = std::max<int>(lzw::minCodeSizeFor(pixels), std::min<int>(im.minCodeSize, 8));
    writer::image(out, im, size,
                  lzw::encodeGreedy(pixels, size, smallTables ? lzw::GreedyTable::Small : lzw::GreedyTable::Kept));
  }
  writer::trailer(out);
  return out;
}

}  // namespace gif
