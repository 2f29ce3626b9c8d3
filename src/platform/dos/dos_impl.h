#pragma once
// The state behind Dos, shared by its files: the drives with their current
// directories, the current drive, and file 1.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/files/dos_path.h"
#include "platform/dos/files/host_tree.h"
#include "platform/dos/files/log_reader.h"
#include "platform/runtime_error.h"
#include "platform/unique_fd.h"

namespace pix {

struct Drive {
  HostTree tree;
  std::vector<std::string> current;  // host names below the folder
  bool ejected = false;
};

struct OpenLogFile {
  const Drive* medium;  // the drive it was opened on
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
  // 71 while the medium of the open log is out. The host folder was there
  // when the log was opened, and the open file stays readable whatever
  // becomes of its folder, so only an eject can stop the next read.
  void stillIn(const OpenLogFile& f) const {
    if (f.medium->ejected) raise(err::DiskNotReady);
  }
  // The drive a path names, or the current one.
  char driveOf(const DosPath& p) const { return p.drive.value_or(current); }
  // Where a path's names lead from the drive's root: "." and ".." applied.
  // The first `host` of them are host names (of the current directory), the
  // rest DOS names as typed.
  struct Names {
    std::vector<std::string> names;
    std::size_t host = 0;
    // The host path below the folder: the host names walked, then the rest
    // as the host would spell them.
    std::vector<std::string> hostSpelling(const std::vector<std::string>& walked) const;
  };
  Names absoluteNames(const Drive& d, const DosPath& p) const;
  HostTree::Walk walk(const Drive& d, const Names& n) const { return d.tree.walk(n.names, n.host); }
};

}  // namespace pix
