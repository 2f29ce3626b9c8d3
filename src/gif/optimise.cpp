#include "gif/gif.h"

namespace gif {

std::vector<std::uint8_t> optimise(const Stream& stream, const OptimiseOptions& options) {
  auto out = encode(stream);
  if (options.progress) options.progress(1.0);
  return out;
}

}  // namespace gif
