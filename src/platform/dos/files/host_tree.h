#pragma once
// The host side of a drive: finds the host entries that DOS names (code page
// 437) stand for below a drive's folder, without regard to case, and never
// leaves the folder (a symbolic link leading outside counts as missing).
#include <sys/types.h>

#include <string>
#include <vector>

namespace pix {

class HostTree {
 public:
  explicit HostTree(std::string folder);

  const std::string& folder() const { return folder_; }
  // The folder exists and is a directory.
  bool present() const;
  // folder + "/" + names, for names that are host names.
  std::string join(const std::vector<std::string>& names) const;

  struct Walk {
    std::vector<std::string> host;  // the host names found, one per name walked
    int error = 0;                  // errno that stopped the walk; 0 = all found
    bool blocked = false;           // stopped at a link leading outside the folder
    mode_t mode = 0;                // type of the last entry found (the folder when none)
    bool complete() const { return error == 0; }
  };
  // Finds each name in turn below the folder: the first `hostNames` are host
  // names already found, the rest DOS names. For a DOS name the host name it
  // spells wins, otherwise the first match (namesMatch) in byte order. Names
  // must not hold "." or "..".
  Walk walk(const std::vector<std::string>& names, std::size_t hostNames = 0) const;

  // Host names of the regular, not hidden files of a directory (given as
  // host names below the folder) whose DOS names match the DOS pattern, sorted.
  std::vector<std::string> normalFiles(const std::vector<std::string>& dir, const std::string& pattern) const;

  // Whether a host path, followed through every link, lies inside the folder
  // (a dangling link does not). Safe to call from several threads.
  bool insideFolder(const std::string& hostPath) const;

 private:
  std::string folder_;
};

}  // namespace pix
