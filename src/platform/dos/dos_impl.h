#pragma once
// The state behind Dos, shared by its files: the drives with their current
// directories, the current drive, and file 1.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/host_tree.h"
#include "platform/dos/log_reader.h"
#include "platform/dos/unique_fd.h"

namespace pix {

struct Drive {
  HostTree tree;
  std::vector<std::string> current;  // host names below the folder
  bool ejected = false;
};

struct OpenLogFile {
  char drive;
  UniqueFd fd;
  LogReader reader;
};

struct Dos::Impl {
  std::array<std::optional<Drive>, 26> drives;
  char current = 'C';
  std::unique_ptr<OpenLogFile> log;

  // 5 for a non-letter, 68 for an unmapped letter.
  Drive& mapped(char letter);
  // As mapped(), and 71 while the medium is out.
  Drive& ready(char letter);
  // The drive a path names, or the current one.
  char driveOf(const DosPath& p) const { return p.drive.value_or(current); }
  // Where a path's names lead from the drive's root: "." and ".." applied.
  std::vector<std::string> absoluteNames(const Drive& d, const DosPath& p) const {
    return normalise(p.rooted ? std::vector<std::string>{} : d.current, p.names);
  }
};

}  // namespace pix
