// File 1: the usage log, opened for reading only.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/dos.h"
#include "platform/dos/dos_impl.h"
#include "platform/runtime_error.h"
#include "platform/trace.h"

namespace pix {

namespace {

std::size_t readSome(int fd, char* buf, std::size_t size) {
  // A hole in a sparse file reads as NULs, which the reader drops anyway:
  // step over it instead of reading it. Where the host cannot tell, the
  // position stays and everything is read.
  if (const off_t here = ::lseek(fd, 0, SEEK_CUR); here >= 0) {
    if (::lseek(fd, here, SEEK_DATA) < 0 && errno == ENXIO) ::lseek(fd, 0, SEEK_END);  // a hole to the end
  }
  for (;;) {
    const ssize_t n = ::read(fd, buf, size);
    if (n >= 0) return std::size_t(n);
    if (errno != EINTR) raise(dosErrorForErrno(errno, true));
  }
}

}  // namespace

void Dos::OpenLog(const std::string& path) {
  if (impl_->log) raise(err::FileAlreadyOpen);
  const DosPath p = parseDosPath(path, Wildcards::Refused);
  const char letter = impl_->driveOf(p);
  const Drive& d = impl_->ready(letter);
  const Dos::Impl::Names names = impl_->absoluteNames(d, p);
  const HostTree::Walk w = impl_->walk(d, names);
  if (!w.complete()) {
    // Only the last name missing is a missing file; anything earlier is the path.
    const bool lastMissing = w.error == ENOENT && w.host.size() + 1 == names.names.size();
    raise(lastMissing ? err::FileNotFound : dosErrorForErrno(w.error, false));
  }
  // A folder, a device or a pipe is no file to read lines from.
  if (!S_ISREG(w.mode) || p.trailingSeparator) raise(err::PathFileAccess);
  UniqueFd fd(::open(d.tree.join(w.host).c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) raise(dosErrorForErrno(errno, true));
  const int raw = fd.get();
  impl_->log.reset(new OpenLogFile{
      &d, std::move(fd), LogReader([raw](char* buf, std::size_t size) { return readSome(raw, buf, size); })});
  trace("Open", path);
}

bool Dos::AtLogEnd() {
  if (!impl_->log) raise(err::IllegalFunctionCall);
  impl_->stillIn(*impl_->log);
  return impl_->log->reader.atEnd();
}

std::string Dos::ReadLogLine() {
  if (!impl_->log) raise(err::IllegalFunctionCall);
  impl_->stillIn(*impl_->log);
  return impl_->log->reader.readLine();
}

bool Dos::LogLineContinues() const { return impl_->log && impl_->log->reader.lineContinues(); }

void Dos::CloseFiles() {
  // A print job ends with the files: the spooler gets the whole copy as one
  // job, and a job that failed at its end says so once everything is closed.
  const int printing = printer_->endJob();
  if (impl_->log) {
    impl_->log.reset();
    trace("Close");
  }
  if (printing) raise(printing);
}

void Dos::closeAll() noexcept {
  try {
    CloseFiles();
  } catch (const RuntimeError&) {
    // Ending or abandoning: nobody is left to tell.
  }
}

}  // namespace pix
