#pragma once
// The pieces of a GIF file, written as the model holds them.
#include <cstdint>
#include <vector>

#include "gif/gif.h"

namespace gif::writer {

using Bytes = std::vector<std::uint8_t>;

// Signature, screen descriptor and global table.
void header(Bytes& out, const Stream& s, const std::string& version);
void extension(Bytes& out, const Extension& e);
void control(Bytes& out, const GraphicControl& gc);
// Descriptor, local table and the already encoded LZW codes.
void image(Bytes& out, const Image& im, int minCodeSize, const Bytes& codes);
void trailer(Bytes& out);

// The image's pixels in the order they are stored: interlaced rows reordered.
std::vector<std::uint8_t> storedOrder(const Image& im);

}  // namespace gif::writer
