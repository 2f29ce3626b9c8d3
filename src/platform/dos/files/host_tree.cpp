// A drive's host folder: resolving names below it, never leaving it.
#include "platform/dos/files/host_tree.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "platform/dos/files/host_name.h"
#include "platform/dos/files/wildcard.h"

namespace pix {

namespace {

// Resolves names below one host folder and lists the files in its directories. A walk goes down
// one name at a time, trying the exact spelling first and scanning the directory only when that
// fails. Both the walk and the listing pass symbolic links through insideFolder, which compares
// fully resolved paths. Nothing is cached, so each call sees the host as it is at that moment.
struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// An empty result means the path could not be resolved; insideFolder relies on that.
std::string realPath(const std::string& p) {
  char buf[PATH_MAX];
  return ::realpath(p.c_str(), buf) ? std::string(buf) : std::string();
}

}  // namespace

HostTree::HostTree(std::string folder) : folder_(std::move(folder)) {}

bool HostTree::present() const {
  struct stat st;
  return ::stat(folder_.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string HostTree::join(const std::vector<std::string>& names) const {
  std::string p = folder_;
  for (const std::string& n : names) {
    if (p.back() != '/') p += '/';
    p += n;
  }
  return p;
}

bool HostTree::insideFolder(const std::string& hostPath) const {
  const std::string root = realPath(folder_);
  const std::string target = realPath(hostPath);
  if (root.empty() || target.empty()) return false;  // a dangling link leads nowhere we can vouch for
  if (root == "/" || target == root) return true;
  // The separator test keeps siblings out: with the root "/mnt/data", "/mnt/database" shares the
  // prefix but has 'b' at index 9.
  return target.size() > root.size() && target.compare(0, root.size(), root) == 0 && target[root.size()] == '/';
}

HostTree::Walk HostTree::walk(const std::vector<std::string>& names, std::size_t hostNames) const {
  Walk w;
  struct stat st;
  if (::stat(folder_.c_str(), &st) != 0) {
    w.error = errno;
    return w;
  }
  // With no names to walk, the result is complete and carries the folder's own mode.
  w.mode = st.st_mode;
  for (std::size_t at = 0; at < names.size(); ++at) {
    const bool known = at < hostNames;
    const std::string& wanted = names[at];
    const std::string name = known ? wanted : hostText(wanted);
    // Tested before each further name, so a file is fine as the last name but gives ENOTDIR when
    // another follows.
    if (!S_ISDIR(w.mode)) {
      w.error = ENOTDIR;
      return w;
    }
    const std::string dir = join(w.host);
    const std::string sep = dir.back() == '/' ? "" : "/";
    bool blocked = false;
    // Takes a candidate entry unless it is a link leading out of the folder.
    auto accept = [&](const std::string& candidate) {
      const std::string full = dir + sep + candidate;
      struct stat ls;
      if (::lstat(full.c_str(), &ls) != 0) return false;
      if (S_ISLNK(ls.st_mode)) {
        // For a link, stat overwrites ls, so w.mode describes the target and the next name can be
        // looked up through a linked directory.
        if (!insideFolder(full) || ::stat(full.c_str(), &ls) != 0) {
          blocked = true;
          return false;
        }
      }
      w.host.push_back(candidate);
      w.mode = ls.st_mode;
      return true;
    };
    if (accept(name)) continue;
    if (known) {
      // Unless a link was refused, errno still holds the reason accept's lstat failed. A host name
      // gets no second try by case.
      w.error = blocked ? ENOENT : errno;
      w.blocked = blocked;
      return w;
    }
    // Why the exact name failed: a parent we may not search says more than
    // "missing" about what follows.
    const int exactErrno = blocked ? ENOENT : errno;
    DirHandle d(::opendir(dir.c_str()));
    if (!d) {
      // In a directory that may be searched but not read, the exact name gives ENOENT and opendir
      // gives EACCES; the second is the one reported.
      w.error = exactErrno == ENOENT ? errno : exactErrno;
      w.blocked = blocked;
      return w;
    }
    std::vector<std::string> alike;
    while (const dirent* e = ::readdir(d.get()))
      if (e->d_name != name && namesMatch(e->d_name, wanted)) alike.emplace_back(e->d_name);
    // readdir returns entries in no fixed order. Sorting makes the choice repeatable: "README" is
    // tried before "Readme", and a refused candidate gives way to the next.
    std::sort(alike.begin(), alike.end());
    bool found = false;
    for (const std::string& candidate : alike)
      if ((found = accept(candidate))) break;
    if (!found) {
      w.error = blocked ? ENOENT : exactErrno;
      w.blocked = blocked;
      return w;
    }
  }
  return w;
}

std::vector<std::string> HostTree::normalFiles(const std::vector<std::string>& dir,
                                               const std::string& pattern) const {
  std::vector<std::string> files;
  const std::string path = join(dir);
  const std::string sep = path.back() == '/' ? "" : "/";
  DirHandle d(::opendir(path.c_str()));
  // A directory that can't be opened yields an empty list, not an error.
  if (!d) return files;
  while (const dirent* e = ::readdir(d.get())) {
    const std::string name = e->d_name;
    // The dot test drops "." and ".." along with hidden files.
    if (name[0] == '.' || !matchesPattern(dosName(name), pattern)) continue;
    const std::string full = path + sep + name;
    struct stat st;
    if (::lstat(full.c_str(), &st) != 0) continue;
    // After stat, st describes the link's target, so a link to a regular file inside the folder is
    // listed under the link's name.
    if (S_ISLNK(st.st_mode) && (!insideFolder(full) || ::stat(full.c_str(), &st) != 0)) continue;
    if (S_ISREG(st.st_mode)) files.push_back(name);
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace pix
