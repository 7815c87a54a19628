// SPDX-License-Identifier: MIT
// OS/2 return codes and their texts; errno is mapped to them here and nowhere else.
#pragma once
#include <cstdint>

using APIRET = uint32_t;

constexpr APIRET NO_ERROR = 0;
constexpr APIRET ERROR_INVALID_FUNCTION = 1;
constexpr APIRET ERROR_FILE_NOT_FOUND = 2;
constexpr APIRET ERROR_PATH_NOT_FOUND = 3;
constexpr APIRET ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr APIRET ERROR_ACCESS_DENIED = 5;
constexpr APIRET ERROR_INVALID_HANDLE = 6;
constexpr APIRET ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr APIRET ERROR_BAD_FORMAT = 11;
constexpr APIRET ERROR_INVALID_DATA = 13;
constexpr APIRET ERROR_INVALID_DRIVE = 15;
constexpr APIRET ERROR_CURRENT_DIRECTORY = 16;
constexpr APIRET ERROR_NOT_SAME_DEVICE = 17;
constexpr APIRET ERROR_NO_MORE_FILES = 18;
constexpr APIRET ERROR_WRITE_PROTECT = 19;
constexpr APIRET ERROR_NOT_READY = 21;
constexpr APIRET ERROR_GEN_FAILURE = 31;
constexpr APIRET ERROR_SHARING_VIOLATION = 32;
constexpr APIRET ERROR_LOCK_VIOLATION = 33;
constexpr APIRET ERROR_NOT_SUPPORTED = 50;
constexpr APIRET ERROR_NETWORK_ACCESS_DENIED = 65;
constexpr APIRET ERROR_FILE_EXISTS = 80;
constexpr APIRET ERROR_INVALID_PARAMETER = 87;
constexpr APIRET ERROR_INTERRUPT = 95;
constexpr APIRET ERROR_DEVICE_IN_USE = 99;
constexpr APIRET ERROR_BROKEN_PIPE = 109;
constexpr APIRET ERROR_OPEN_FAILED = 110;
constexpr APIRET ERROR_BUFFER_OVERFLOW = 111;
constexpr APIRET ERROR_DISK_FULL = 112;
constexpr APIRET ERROR_INVALID_LEVEL = 124;
constexpr APIRET ERROR_NO_VOLUME_LABEL = 125;
constexpr APIRET ERROR_MOD_NOT_FOUND = 126;
constexpr APIRET ERROR_PROC_NOT_FOUND = 127;
constexpr APIRET ERROR_DIR_NOT_EMPTY = 145;
constexpr APIRET ERROR_BUSY = 170;
constexpr APIRET ERROR_FILENAME_EXCED_RANGE = 206;
constexpr APIRET ERROR_TIMEOUT = 640;
constexpr APIRET ERROR_MORE_DATA = 234;
constexpr APIRET ERROR_INVALID_PROCID = 303;
constexpr APIRET ERROR_INVALID_PDELTA = 304;
constexpr APIRET ERROR_NOT_DESCENDANT = 305;
constexpr APIRET ERROR_INVALID_PCLASS = 306;
constexpr APIRET ERROR_INVALID_SCOPE = 307;
constexpr APIRET ERROR_INVALID_THREADID = 308;
constexpr APIRET ERROR_INVALID_NAME = 123;
constexpr APIRET ERROR_QUE_NAME_NOT_EXIST = 343;
constexpr APIRET ERROR_QUE_NO_MEMORY = 336;

// The one place where errno becomes an OS/2 return code. ENOENT is ERROR_FILE_NOT_FOUND here;
// an errno that has no OS/2 counterpart is ERROR_GEN_FAILURE.
APIRET ApiretFromErrno(int err);
// The same for a call whose missing object is a directory or a component on the way to the
// named entry (a change of directory, a directory search): ENOENT is ERROR_PATH_NOT_FOUND.
APIRET ApiretFromPathErrno(int err);

// The system's own text for a return code, or nullptr when the table has none.
const char* SystemErrorText(APIRET rc);
