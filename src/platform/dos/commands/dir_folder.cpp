/*
 * Reads a host folder into directory entries for a listing, filtered by pattern and hidden names.
 * Each name read is checked against the filters first and examined with a stat call only if its
 * type or time stamp is needed. Entries are returned in the order the host delivers them, and the
 * dot entries are built separately.
 */
#include "platform/dos/commands/dir_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>

#include "platform/dos/dos.h"
#include "platform/runtime_error.h"

namespace pix {

namespace {

class Folder {
 public:
  explicit Folder(const std::string& path) : dir_(::opendir(path.c_str())) {}
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder() {
    if (dir_) ::closedir(dir_);
  }
  DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

DosStamp stampOf(const struct stat& st) {
  std::tm tm{};
  const std::time_t t = st.st_mtime;
  ::localtime_r(&t, &tm);
  // tm counts years from 1900 and months from 0, so 124 and 0 become January 2024.
  return DosStamp{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min};
}

}  // namespace

std::vector<DirEntry> readFolder(const std::string& hostDir, const FolderScan& scan) {
  Folder folder(hostDir);
  if (!folder.get()) raise(dosErrorForErrno(errno, false));
  // This descriptor belongs to the open folder and is closed with it, so it must not be closed
  // separately.
  const int fd = ::dirfd(folder.get());
  std::vector<DirEntry> entries;
  for (;;) {
    // readdir returns null both at the end and on an error; only an errno cleared beforehand tells
    // them apart.
    errno = 0;
    const dirent* d = ::readdir(folder.get());
    if (!d) {
      if (errno != 0) raise(dosErrorForErrno(errno, false));
      break;
    }
    const std::string_view name = d->d_name;
    if (name == "." || name == "..") continue;
    if (name[0] == '.' && !scan.hidden) continue;
    if (!scan.pattern.empty() && !wildcardMatch(scan.pattern, name)) continue;
    DirEntry e;
    e.name = name;
    const bool knownDir = d->d_type == DT_DIR;
    const bool knownFile = d->d_type == DT_REG;
    // Links and unknown types need the stat call to tell folder from file, and files need it for
    // their size. A known folder can do without when no stamps are wanted.
    if (!knownDir || scan.stamps) {
      struct stat st {};
      // Flag 0 follows links, so a link to a folder is listed as a folder.
      if (::fstatat(fd, d->d_name, &st, 0) != 0) {
        // A dangling link or a name gone since readdir: there is nothing to list.
        if (!knownFile) continue;
      } else {
        e.directory = S_ISDIR(st.st_mode);
        if (!e.directory) e.size = std::uint64_t(st.st_size);
        e.stamp = stampOf(st);
      }
    } else {
      e.directory = true;
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

// If the folder cannot be examined, the entry is still returned, with its default stamp.
DirEntry dotEntryOf(const std::string& hostDir, const std::string& name) {
  DirEntry e;
  e.name = name;
  e.directory = true;
  struct stat st {};
  if (::stat((hostDir + "/" + name).c_str(), &st) == 0) e.stamp = stampOf(st);
  return e;
}

}  // namespace pix
