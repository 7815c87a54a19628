// SPDX-License-Identifier: MIT
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>

#include "platform/errors.h"
#include "platform/harderror.h"
#include "platform/session.h"
#include "platform/spooler.h"

namespace {

// One errno with the code expected from each of the two mappings. They differ in ENOENT alone: a
// missing file in one, a missing path in the other.
struct ErrnoCase {
    int err;
    APIRET file; // ApiretFromErrno
    APIRET path; // ApiretFromPathErrno
};

// Several errno values may share a code, as EACCES, EPERM and EISDIR do, so the mapping cannot be
// turned back. The last row shows the fallback, a general failure and not success.
const ErrnoCase kErrnoCases[] = {
    {0, NO_ERROR, NO_ERROR},
    {ENOENT, ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND, ERROR_PATH_NOT_FOUND},
    {ELOOP, ERROR_PATH_NOT_FOUND, ERROR_PATH_NOT_FOUND},
    {EACCES, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
    {EISDIR, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
    {EROFS, ERROR_WRITE_PROTECT, ERROR_WRITE_PROTECT},
    {ENOSPC, ERROR_DISK_FULL, ERROR_DISK_FULL},
    {EDQUOT, ERROR_DISK_FULL, ERROR_DISK_FULL},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE, ERROR_FILENAME_EXCED_RANGE},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY, ERROR_DIR_NOT_EMPTY},
    {EBUSY, ERROR_BUSY, ERROR_BUSY},
    {EEXIST, ERROR_FILE_EXISTS, ERROR_FILE_EXISTS},
    {EINVAL, ERROR_INVALID_PARAMETER, ERROR_INVALID_PARAMETER},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY, ERROR_NOT_ENOUGH_MEMORY},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES, ERROR_TOO_MANY_OPEN_FILES},
    {EXDEV, ERROR_NOT_SAME_DEVICE, ERROR_NOT_SAME_DEVICE},
    {EBADF, ERROR_INVALID_HANDLE, ERROR_INVALID_HANDLE},
    {ETXTBSY, ERROR_SHARING_VIOLATION, ERROR_SHARING_VIOLATION},
    {ENOTSUP, ERROR_NOT_SUPPORTED, ERROR_NOT_SUPPORTED},
    {ENOMEDIUM, ERROR_NOT_READY, ERROR_NOT_READY},
    {ESRCH, ERROR_INVALID_PROCID, ERROR_INVALID_PROCID},
    {EHWPOISON, ERROR_GEN_FAILURE, ERROR_GEN_FAILURE}, // no OS/2 counterpart
};

TEST(Errors, ErrnoMapsToOs2Codes) {
    for (const ErrnoCase& c : kErrnoCases) {
        SCOPED_TRACE(std::strerror(c.err));
        EXPECT_EQ(ApiretFromErrno(c.err), c.file);
        EXPECT_EQ(ApiretFromPathErrno(c.err), c.path);
    }
}

TEST(Errors, EveryMappedCodeHasASystemText) {
    // Runs through every number up to 133, EHWPOISON, the highest Linux errno, including numbers
    // that no error uses. A code added to the mapping without a text fails here.
    for (int err = 0; err < 134; ++err) {
        APIRET rc = ApiretFromErrno(err);
        // Success is left out because it has no text, as the next test checks.
        if (rc == NO_ERROR)
            continue;
        SCOPED_TRACE(err);
        ASSERT_NE(SystemErrorText(rc), nullptr) << "rc " << rc;
    }
}

TEST(Errors, SystemTexts) {
    EXPECT_STREQ(SystemErrorText(ERROR_FILE_NOT_FOUND),
                 "The system cannot find the file specified.");
    EXPECT_STREQ(SystemErrorText(ERROR_PATH_NOT_FOUND),
                 "The system cannot find the path specified.");
    EXPECT_STREQ(SystemErrorText(ERROR_ACCESS_DENIED), "Access is denied.");
    // Null means that there is no text, for success as well as for an unknown code, so a caller
    // has to test the pointer before showing it.
    EXPECT_EQ(SystemErrorText(NO_ERROR), nullptr);
    EXPECT_EQ(SystemErrorText(9999), nullptr);
}

// The boxes of the spooler commands and program starts show these codes' texts.
TEST(Errors, SpoolerAndSessionCodesHaveTexts) {
    for (APIRET rc : {NERR_BufTooSmall, NERR_InternalError, NERR_QNotFound, NERR_DestNotFound,
                      NERR_SpoolerNotLoaded, NERR_InvalidComputer, ERROR_SMG_SESSION_NOT_FOUND,
                      ERROR_SMG_INVALID_SESSION_ID, ERROR_SMG_SESSION_NOT_PARENT}) {
        SCOPED_TRACE(rc);
        EXPECT_NE(SystemErrorText(rc), nullptr);
    }
}

// Only the return code is checked. One unknown bit is enough for a refusal, even next to a valid
// one, as the last call shows with the top bit.
TEST(HardError, SwitchTakesOnlyItsBits) {
    EXPECT_EQ(DosError(FERR_DISABLEHARDERR), NO_ERROR);
    EXPECT_EQ(DosError(FERR_ENABLEHARDERR | FERR_DISABLEEXCEPTION), NO_ERROR);
    EXPECT_EQ(DosError(0x10), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosError(FERR_ENABLEHARDERR | 0x80000000u), ERROR_INVALID_PARAMETER);
}

} // namespace
