#pragma once
// Which host folder each DOS drive letter stands for (PIXSHELL_DRIVES).
#include <array>
#include <optional>
#include <string>

namespace pix {

struct DriveMap {
  // Index 0 = A. Folders are absolute host paths without a trailing slash
  // (the host root is "/").
  std::array<std::optional<std::string>, 26> folder;

  // "C=/,D=/mnt/data,A=/media/floppy". Throws std::invalid_argument with a
  // one-line reason when malformed (empty item, no '=', a letter twice, a
  // relative folder).
  static DriveMap parse(const std::string& text);
};

}  // namespace pix
