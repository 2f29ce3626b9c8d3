#pragma once
// Reads an animation back as a viewer shows it: each frame's whole screen and
// how long it stands, through our own decoder. For the tests of the cast.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/console/ega_model.h"

namespace pix::test {

struct CastFrame {
  std::vector<Rgb> screen;  // 640x350, as composited
  long startCs = 0;         // the sum of the delays before it
  long delayCs = 0;
};

// Throws when the file is no valid GIF of 640x350.
std::vector<CastFrame> readCast(const std::string& path);

// The frame standing at time t (centiseconds from the start).
const CastFrame& frameAt(const std::vector<CastFrame>& frames, double seconds);

// Whether the two pictures are the same, but for an underline cursor the
// first may show (scan lines 11-12 of one cell, all in one colour).
bool sameButCursor(const std::vector<Rgb>& shown, const std::vector<Rgb>& snapshot);

// What the other readers make of the file: gifsicle's and ImageMagick's
// frame counts, -1 when a tool failed on it (or is missing: -2).
int gifsicleFrames(const std::string& path);
int imageMagickFrames(const std::string& path);

}  // namespace pix::test
