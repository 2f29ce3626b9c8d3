// Reading a host folder for DIR: names, sizes and dates, links leading out of the
// drive left out.
#include "platform/dos/command/commands/dir_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <functional>
#include <thread>

#include "platform/dos/dos.h"
#include "platform/dos/files/host_name.h"
#include "platform/dos/files/wildcard.h"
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
  return DosStamp{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min};
}

}  // namespace

namespace {

enum class Kind : std::uint8_t { Known, Look, LookOrDrop, Gone };

// Fills sizes (and dates) from the host; a name that has vanished since the
// folder was read, a dangling link or one leading out of the drive is marked
// Gone.
void statRange(int dirFd, const std::string& hostDir, const FolderScan& scan, std::vector<DirEntry>& entries,
               std::vector<Kind>& kinds, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) {
    if (kinds[i] == Kind::Known) continue;
    struct stat st {};
    if (kinds[i] == Kind::LookOrDrop && scan.linkInside &&
        ::fstatat(dirFd, entries[i].name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode) &&
        !scan.linkInside(hostDir + (hostDir.back() == '/' ? "" : "/") + entries[i].name)) {
      kinds[i] = Kind::Gone;
      continue;
    }
    if (::fstatat(dirFd, entries[i].name.c_str(), &st, 0) != 0) {
      if (kinds[i] == Kind::LookOrDrop) kinds[i] = Kind::Gone;
      continue;
    }
    entries[i].directory = S_ISDIR(st.st_mode);
    entries[i].size = entries[i].directory ? 0 : std::uint64_t(st.st_size);
    if (scan.stamps) entries[i].stamp = stampOf(st);
  }
}

}  // namespace

std::vector<DirEntry> readFolder(const std::string& hostDir, const FolderScan& scan) {
  Folder folder(hostDir);
  if (!folder.get()) raise(dosErrorForErrno(errno, false));
  const int fd = ::dirfd(folder.get());
  std::vector<DirEntry> entries;
  std::vector<Kind> kinds;
  for (;;) {
    errno = 0;
    const dirent* d = ::readdir(folder.get());
    if (!d) {
      if (errno != 0) raise(dosErrorForErrno(errno, false));
      break;
    }
    const std::string_view name = d->d_name;
    if (name == "." || name == "..") continue;
    if (name[0] == '.' && !scan.hidden) continue;
    if (!scan.pattern.empty() && !matchesPattern(dosName(name), scan.pattern)) continue;
    DirEntry e;
    e.name = name;
    e.directory = d->d_type == DT_DIR;
    // A folder in the wide format shows nothing the folder entry does not
    // tell; a file always needs its size for the total.
    if (e.directory && !scan.stamps)
      kinds.push_back(Kind::Known);
    else
      kinds.push_back(d->d_type == DT_REG || d->d_type == DT_DIR ? Kind::Look : Kind::LookOrDrop);
    entries.push_back(std::move(e));
  }
  // Looking up a hundred thousand names one by one is most of the listing's
  // time; spread over a few threads it no longer is.
  const std::size_t n = entries.size();
  const unsigned threads = n < 4096 ? 1u : std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  if (threads == 1) {
    statRange(fd, hostDir, scan, entries, kinds, 0, n);
  } else {
    std::vector<std::jthread> pool;
    const std::size_t chunk = (n + threads - 1) / threads;
    for (std::size_t from = 0; from < n; from += chunk)
      pool.emplace_back(statRange, fd, std::cref(hostDir), std::cref(scan), std::ref(entries), std::ref(kinds),
                        from, std::min(n, from + chunk));
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (kinds[i] != Kind::Gone) {
      entries[i].name = dosName(entries[i].name);
      if (kept != i) entries[kept] = std::move(entries[i]);
      ++kept;
    }
  entries.resize(kept);
  return entries;
}

DirEntry dotEntryOf(const std::string& hostDir, const std::string& name) {
  DirEntry e;
  e.name = name;
  e.directory = true;
  struct stat st {};
  if (::stat((hostDir + "/" + name).c_str(), &st) == 0) e.stamp = stampOf(st);
  return e;
}

}  // namespace pix
