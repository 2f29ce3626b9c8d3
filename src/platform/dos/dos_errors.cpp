// Host errno values as the DOS error numbers the Shell's error trap knows.
#include <cerrno>

#include "platform/dos/dos.h"
#include "platform/runtime_error.h"

namespace pix {

// Turns a host errno into a DOS error number with a single switch. The flag wantFile matters only
// for ENOENT and ELOOP, where it picks file not found over path not found.
int dosErrorForErrno(int e, bool wantFile) {
  switch (e) {
    case ENOENT:
    case ELOOP: return wantFile ? err::FileNotFound : err::PathNotFound;
    case ENOTDIR:
    case EACCES:
    case EPERM:
    case EISDIR: return err::PathFileAccess;
    case EROFS:
    case ETXTBSY:
    case EBUSY: return err::PermissionDenied;
    case ENAMETOOLONG:
    case EILSEQ: return err::BadFileName;
    case ENOMEDIUM:
    case ENOTCONN:
    case ESTALE: return err::DiskNotReady;
    case ENXIO:
    case ENODEV: return err::DeviceUnavailable;
    case EMEDIUMTYPE:
    case EBADMSG: return err::DiskMedia;
    case ENOMEM: return err::OutOfMemory;
    // EIO lands here, as does every errno without a case above.
    default: return err::DeviceIO;
  }
}

}  // namespace pix
