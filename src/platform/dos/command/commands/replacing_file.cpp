// Writing a file beside its target and renaming it into place once complete.
#include "platform/dos/command/commands/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/dos/dos.h"
#include "platform/runtime_error.h"

namespace pix {

// No space, an exceeded quota and a file too large all become disk full; other errors go through
// the general mapping.
void raiseWriteError(int error) {
  if (error == ENOSPC || error == EDQUOT || error == EFBIG) raise(kDiskFullError);
  raise(dosErrorForErrno(error, true));
}

// The temporary file is made in the target's own folder, so that the rename in commit stays within
// one file system. mkostemp replaces the X's in name, and temp_ keeps the result.
ReplacingFile::ReplacingFile(const std::string& targetHostPath, mode_t mode) : target_(targetHostPath) {
  const std::size_t slash = target_.rfind('/');
  // A dot name: DIR and the wildcards pass the half-written file by.
  std::string name =
      (slash == std::string::npos ? std::string(".") : target_.substr(0, slash + 1)) + ".pixshell-XXXXXX";
  fd_ = UniqueFd(::mkostemp(name.data(), O_CLOEXEC));
  if (!fd_) raiseWriteError(errno);
  temp_ = name;
  ::fchmod(fd_.get(), mode & 0777);
}

ReplacingFile::~ReplacingFile() {
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

// After a false return the caller must not commit; destroying the object then removes the partial
// file.
bool ReplacingFile::append(const std::string& sourceHostPath, const std::function<bool()>& stop) {
  UniqueFd in(::open(sourceHostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!in) raise(dosErrorForErrno(errno, true));
  char buf[65536];
  for (;;) {
    if (stop && stop()) return false;
    const ssize_t n = ::read(in.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) raise(err::DeviceIO);
    if (n == 0) return true;
    // write may take fewer bytes than offered, so the rest of the piece is offered again from
    // where it stopped.
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(fd_.get(), buf + done, std::size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) raiseWriteError(errno);
      done += w;
    }
  }
}

void ReplacingFile::write(std::string_view bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t w = ::write(fd_.get(), bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) raiseWriteError(errno);
    done += std::size_t(w);
  }
}

// Call this after the last append or write, which would set a new modification time, and before
// commit, which closes the descriptor.
void ReplacingFile::stampAs(const std::string& sourceHostPath) {
  struct stat st {};
  if (::stat(sourceHostPath.c_str(), &st) != 0) return;
  const timespec times[2] = {st.st_atim, st.st_mtim};
  ::futimens(fd_.get(), times);
}

void ReplacingFile::commit() {
  // The data is flushed before the rename so that the target name does not come to stand for
  // unwritten content. EINVAL means the file cannot be synced at all and is let through.
  if (::fsync(fd_.get()) != 0 && errno != EINVAL) raiseWriteError(errno);
  if (::close(fd_.release()) != 0) raiseWriteError(errno);
  if (::rename(temp_.c_str(), target_.c_str()) != 0) raiseWriteError(errno);
  // Set last: if any step above throws, the destructor still deletes the temporary file.
  committed_ = true;
}

}  // namespace pix
