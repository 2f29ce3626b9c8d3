#pragma once
// The video BIOS's software-interrupt interface as the Shell's drawing recipes
// use it: one register block that is both input and output of the call.
#include <cstdint>

namespace pix {

struct Registers {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0, flags = 0, ds = 0, es = 0;
  // ES:BP as a real address cannot exist here; the string it points at.
  const char* esbp = nullptr;
};

}  // namespace pix
