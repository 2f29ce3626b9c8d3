// Reading a file whole and writing one so that it appears complete or not at all.
#include "pixtrim/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

namespace pixtrim {

namespace {

// Takes the error from errno, so it must be called before anything else can overwrite that value;
// commit() saves errno and puts it back for this reason.
[[noreturn]] void fail(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

// Owns one descriptor. A negative number stands for a failed open and is not closed; copying is
// barred because two owners would close the same number twice.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// A name can still collide with an existing one, so both callers' loops try again on EEXIST.
std::string randomSuffix() {
  // Each thread its own: files of a batch are written at once.
  thread_local std::mt19937_64 gen{std::random_device{}()};
  static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string s;
  for (int i = 0; i < 8; ++i) s += digits[gen() % 36];
  return s;
}

// A hidden name, so the Shell's listings do not show a file in the making.
std::string tempPath(const std::string& folder) { return folder + "/.pixtrim-" + randomSuffix(); }

// commit() names an unnamed file through its entry here, so without /proc the constructor must
// start with a named one.
bool procFdWorks() { return ::access("/proc/self/fd", F_OK) == 0; }

}  // namespace

// "/a/b.gif" gives "/a", "/b.gif" gives "/" and "b.gif" gives ".".
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A path that ends in a slash gives an empty name.
std::string nameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<std::uint8_t> readWhole(const std::string& path, struct stat* info) {
  struct stat st {};
  // Checked before opening, so that each kind of trouble gets its own Problem and a FIFO is not
  // opened, which could block.
  if (::stat(path.c_str(), &st) != 0) {
    const int e = errno;
    if (e == ENOENT || e == ENOTDIR) throw ReadError(ReadError::Problem::Missing, e, std::strerror(e));
    throw ReadError(ReadError::Problem::Unreadable, e, std::strerror(e));
  }
  if (S_ISDIR(st.st_mode)) throw ReadError(ReadError::Problem::Folder, EISDIR, "is a folder");
  if (!S_ISREG(st.st_mode)) throw ReadError(ReadError::Problem::NotAFile, 0, "is not a regular file");
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) throw ReadError(ReadError::Problem::Unreadable, errno, std::strerror(errno));
  // The path may lead to another file since the first check; from here `st` describes the file
  // that is actually read.
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
    throw ReadError(ReadError::Problem::NotAFile, 0, "is not a regular file");
  std::vector<std::uint8_t> bytes;
  // The size is only a hint: the loop reads until end of file, even if the file grows meanwhile.
  bytes.reserve(std::size_t(st.st_size));
  std::uint8_t buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      throw ReadError(ReadError::Problem::Unreadable, errno, std::strerror(errno));
    }
    bytes.insert(bytes.end(), buf, buf + n);
  }
  if (info) *info = st;
  return bytes;
}

// Leaves tempName_ empty for an unnamed file and set for a hidden one; commit() and the destructor
// tell the two apart by that.
PendingFile::PendingFile(const std::string& folder) : folder_(folder) {
  if (procFdWorks()) {
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ >= 0) return;
    // Some file systems have no unnamed files; a hidden named one will do.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) fail(folder);
  }
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    tempName_ = tempPath(folder);
    // O_EXCL makes a taken name fail with EEXIST instead of opening somebody else's file.
    fd_ = ::open(tempName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) fail(folder);
  }
  if (fd_ < 0) fail(folder);
}

// Without a commit this discards the file: an unnamed one vanishes on close, a named one is
// unlinked. After a commit both tests fail.
PendingFile::~PendingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!tempName_.empty()) ::unlink(tempName_.c_str());
}

void PendingFile::write(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  // One call may take only part of the bytes, so the rest is offered again.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("write");
    }
    done += std::size_t(n);
  }
}

void PendingFile::setMode(mode_t mode) {
  // Callers may pass a whole st_mode; the mask drops the file type, so 0100644 becomes 0644.
  if (::fchmod(fd_, mode & 07777) != 0) fail("chmod");
}

// Call it after write(), which would set the modification time anew. A tv_nsec of UTIME_OMIT
// leaves that time alone.
void PendingFile::setTimes(const struct timespec& accessed, const struct timespec& modified) {
  const struct timespec times[2] = {accessed, modified};
  if (::futimens(fd_, times) != 0) fail("utimens");
}

void PendingFile::commit(const std::string& path, bool replace) {
  // The data reaches the disk before the name does, so a crash cannot leave the name on a
  // half-written file.
  if (::fsync(fd_) != 0) fail("fsync");
  if (tempName_.empty()) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (!replace) {
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) fail(path);
    } else {
      // A rename replaces in one step; it needs a name to rename from.
      for (int attempt = 0;; ++attempt) {
        tempName_ = tempPath(folder_);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, tempName_.c_str(), AT_SYMLINK_FOLLOW) == 0) break;
        const int e = errno;
        // The name was not made here, so the destructor must not unlink it.
        tempName_.clear();
        if (e != EEXIST || attempt >= 100) {
          errno = e;
          fail(path);
        }
      }
    }
  }
  if (!tempName_.empty()) {
    if (replace) {
      if (::rename(tempName_.c_str(), path.c_str()) != 0) fail(path);
    } else {
      // Unlike rename, link fails with EEXIST when the path is taken, so a file that appeared
      // meanwhile survives.
      if (::link(tempName_.c_str(), path.c_str()) != 0) fail(path);
      ::unlink(tempName_.c_str());
    }
    tempName_.clear();
  }
  ::close(fd_);
  fd_ = -1;
}

// Flushes the folder entry made by commit(). It is best effort: errors are ignored, as the file
// already has its name.
void syncFolder(const std::string& folder) {
  Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

}  // namespace pixtrim
