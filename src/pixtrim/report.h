#pragma once
// The lines a job shows. A job's whole output stays within ten lines of at
// most 79 columns: the Shell shows it between its own lines on a 25-row screen.
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "gif/gif.h"
#include "pixtrim/header.h"
#include "pixtrim/picture.h"

namespace pixtrim {

inline constexpr int kWidth = 79;
// The picture's rows are what ten lines leave beside the title, the progress,
// the result and its note; its columns are at least these, more where the
// facts beside it leave room.
inline constexpr int kPictureColumns = 28, kPictureRows = 6;

std::string methodTitle(int method);

// "GIF89a, 320 x 200, 256 colours" and the like, one fact a line.
std::vector<std::string> describe(const gif::Stream& s, std::uint64_t bytes, const std::optional<Header>& earlier);

// The picture with the description to its right.
std::vector<std::string> pictureBeside(const Picture& pic, const std::vector<std::string>& facts);

// Draws "Compressing [bar] NN%" in place while a terminal shows it.
class ProgressLine {
 public:
  ProgressLine(std::ostream& out, bool inPlace) : out_(out), inPlace_(inPlace) {}
  void update(double done);
  void finish();

 private:
  std::string text(double done) const;
  std::ostream& out_;
  bool inPlace_;
  int shown_ = -1;
};

// "PREFIX PATH SUFFIX" within the width, the path losing its leading folders first.
std::string fitted(const std::string& prefix, const std::string& path, const std::string& suffix);

}  // namespace pixtrim
