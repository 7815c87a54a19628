// SPDX-License-Identifier: MIT
// errno to OS/2 return codes, and the system's texts for the codes the programs meet.
#include "platform/errors.h"

#include <cerrno>

// Translates in two independent steps: a switch turns errno values into OS/2 return codes, and a
// constant table turns return codes into message texts. The path variant handles ENOENT itself and
// hands the rest to the general switch, so a new errno mapping added there serves both. Nothing
// here reads the global errno or keeps state; callers pass the value in, and must take it before
// another library call overwrites it. Several errno values share one code, so the original cause
// cannot be recovered from the result.
APIRET ApiretFromErrno(int err) {
    switch (err) {
    // Zero counts as success, so a caller should come here only after a call that failed and set
    // errno.
    case 0:
        return NO_ERROR;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    // Both mean that the walk along the path broke down, on a component that is no directory or on
    // too many symbolic links, rather than that the last name is missing.
    case ENOTDIR:
    case ELOOP:
        return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case ENOEXEC:
        return ERROR_BAD_FORMAT;
    case ENODEV:
    case ENXIO:
    case ENOMEDIUM:
    case ENOTCONN:
    // A stale network file handle is grouped with missing media and unreachable hosts: the storage
    // behind the name cannot be reached.
    case ESTALE:
    case EHOSTDOWN:
        return ERROR_NOT_READY;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case EIO:
        return ERROR_GEN_FAILURE;
    // Linux gives this when a program file that is being executed is opened for writing, which
    // comes closest to a sharing conflict.
    case ETXTBSY:
        return ERROR_SHARING_VIOLATION;
    case ENOTSUP:
#if EOPNOTSUPP != ENOTSUP
    // On Linux the two names have the same value, and a second case label with that value would
    // not compile, hence the preprocessor test.
    case EOPNOTSUPP:
#endif
        return ERROR_NOT_SUPPORTED;
    case ENOSYS:
        return ERROR_INVALID_FUNCTION;
    // POSIX also lets rmdir report a non-empty directory as EEXIST; DosDeleteDir therefore checks
    // for it before calling, or its caller would be told that a file exists.
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case EINVAL:
    case EFAULT:
        return ERROR_INVALID_PARAMETER;
    case EINTR:
        return ERROR_INTERRUPT;
    case EPIPE:
        return ERROR_BROKEN_PIPE;
    // The extended attribute calls give ERANGE when the supplied buffer is too small for the
    // value.
    case ERANGE:
    case E2BIG:
        return ERROR_BUFFER_OVERFLOW;
    case ENOSPC:
    // An exhausted quota and a file over the size limit also end up here, so this code can appear
    // while the disk still has free space.
    case EDQUOT:
    case EFBIG:
        return ERROR_DISK_FULL;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case EBUSY:
    // EWOULDBLOCK is the same number on Linux and is covered by this label.
    case EAGAIN:
        return ERROR_BUSY;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ETIMEDOUT:
        return ERROR_TIMEOUT;
    case ESRCH:
        return ERROR_INVALID_PROCID;
    case ECHILD:
        return ERROR_NOT_DESCENDANT;
    // Shares its result with EIO, so callers cannot tell an unlisted errno from a real I/O error.
    default:
        return ERROR_GEN_FAILURE;
    }
}

// Only ENOENT differs: it yields 3 here instead of 2, while EACCES, for example, still yields 5
// through the general mapping.
APIRET ApiretFromPathErrno(int err) {
    return err == ENOENT ? ERROR_PATH_NOT_FOUND : ApiretFromErrno(err);
}

namespace {

// One table row; the text points to a string literal, which lives as long as the program, so the
// lookup can hand it out without copying and callers must not free it.
struct SystemText {
    APIRET rc;
    const char* text;
};

// Sorted by code.
constexpr SystemText kTexts[] = {
    {ERROR_INVALID_FUNCTION, "Incorrect function."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "There is not enough memory available to process this command."},
    {ERROR_BAD_FORMAT, "The program file is not in a format the system can run."},
    {ERROR_INVALID_DATA, "The data is invalid."},
    {ERROR_INVALID_DRIVE, "The system cannot find the drive specified."},
    {ERROR_CURRENT_DIRECTORY, "The directory cannot be removed."},
    {ERROR_NOT_SAME_DEVICE, "The system cannot move the file to a different disk drive."},
    {ERROR_NO_MORE_FILES, "There are no more files."},
    {ERROR_WRITE_PROTECT, "The media is write protected."},
    {ERROR_NOT_READY, "The drive is not ready."},
    {ERROR_GEN_FAILURE, "A device attached to the system is not functioning."},
    {ERROR_SHARING_VIOLATION,
     "The process cannot access the file because it is being used by another process."},
    {ERROR_LOCK_VIOLATION,
     "The process cannot access the file because another process has locked a portion of the "
     "file."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_NETWORK_ACCESS_DENIED, "Network access is denied."},
    {ERROR_FILE_EXISTS, "The file already exists."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_INTERRUPT, "The system call was interrupted."},
    {ERROR_DEVICE_IN_USE, "The device is in use by another process."},
    {ERROR_BROKEN_PIPE, "The pipe has been ended."},
    {ERROR_OPEN_FAILED, "The system cannot open the file specified."},
    {ERROR_BUFFER_OVERFLOW, "The data area passed to a system call is too small."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_INVALID_NAME, "The file name, directory name, or volume label syntax is incorrect."},
    {ERROR_INVALID_LEVEL, "The system call level is not correct."},
    {ERROR_NO_VOLUME_LABEL, "The disk has no volume label."},
    {ERROR_MOD_NOT_FOUND, "The specified module could not be found."},
    {ERROR_PROC_NOT_FOUND, "The specified procedure could not be found."},
    {ERROR_DIR_NOT_EMPTY, "The directory is not empty."},
    {ERROR_BUSY, "The requested resource is in use."},
    {ERROR_FILENAME_EXCED_RANGE, "The file name or extension is too long."},
    {ERROR_MORE_DATA, "More data is available."},
    {ERROR_INVALID_PROCID, "The process identification is not valid."},
    {ERROR_INVALID_PDELTA, "The priority delta is not valid."},
    {ERROR_NOT_DESCENDANT, "The process is not a child of the calling process."},
    {ERROR_INVALID_PCLASS, "The priority class is not valid."},
    {ERROR_INVALID_SCOPE, "The scope is not valid."},
    {ERROR_INVALID_THREADID, "The thread identification is not valid."},
    {ERROR_QUE_NO_MEMORY, "There is not enough memory for the queue."},
    {ERROR_QUE_NAME_NOT_EXIST, "The queue name does not exist."},
    // The session manager's and the spooler's codes share this table, so their boxes read as
    // text, not "Error 2150!"; the numbers are those of platform/session.h and spooler.h.
    {369, "The session is no longer running."},            // ERROR_SMG_SESSION_NOT_FOUND
    {371, "The session identifier is not valid."},         // ERROR_SMG_INVALID_SESSION_ID
    {460, "The session was not started by this program."}, // ERROR_SMG_SESSION_NOT_PARENT
    {ERROR_TIMEOUT, "The operation timed out."},
    {2123, "The buffer is too small for the spooler's answer."},    // NERR_BufTooSmall
    {2140, "The spooler answered with an internal error."},         // NERR_InternalError
    {2150, "The print queue does not exist."},                      // NERR_QNotFound
    {2152, "The printer does not exist."},                          // NERR_DestNotFound
    {2161, "The print spooler is not running."},                    // NERR_SpoolerNotLoaded
    {2163, "The print queue is held or stopped."},                  // NERR_QInvalidState
    {2351, "The computer name is not valid or cannot be reached."}, // NERR_InvalidComputer
};

} // namespace

// Compares row by row for equality, so the result does not rely on the table's order; if a code
// were listed twice, the earlier row would win. For 2150 it passes the lower codes and returns the
// print queue text.
const char* SystemErrorText(APIRET rc) {
    for (const SystemText& t : kTexts)
        if (t.rc == rc)
            return t.text;
    // NO_ERROR has no row either and ends here, so callers need a null check before using the
    // result as a string.
    return nullptr;
}
