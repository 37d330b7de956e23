// The DOS error codes for host errors: the one table every DOS service and every
// program start uses, so a failure reads the same whichever call met it.
#include <cerrno>

#include "platform/dos/dos.h"

namespace platform::dos {

std::uint16_t DosErrorFromErrno(int err) {
  switch (err) {
    case 0:
      return kOk;
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return kDiskFull;
    case ENOMEM:
    case E2BIG:   // a program's arguments and environment too large to start it
    case EAGAIN:  // no process left to start one
      return kNotEnoughMemory;
    case EIO:
      return kGeneralFailure;
    default:  // EACCES, EPERM, EROFS, EEXIST, ENOTEMPTY, EISDIR, EBUSY, ETXTBSY, ENOEXEC...
      return kAccessDenied;
  }
}

}  // namespace platform::dos
