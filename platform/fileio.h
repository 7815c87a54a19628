// SPDX-License-Identifier: MIT
// DosOpen / DosRead / DosWrite / DosClose with OS/2 share modes. A deny-read or deny-write
// share mode is honoured against other processes: when another process has the file open,
// the open fails with ERROR_SHARING_VIOLATION (a real test of the live system: a write lease,
// else the open files of /proc/*/fd). Deny-write, as on OS/2, only minds other processes that
// have the file open for writing (a read lease tells).
#pragma once
#include <cstdint>
#include <string>
#include <sys/types.h>

#include "platform/errors.h"

using HFILE = int;

// open flags (fsOpenFlags)
constexpr uint32_t OPEN_ACTION_FAIL_IF_EXISTS = 0x0000;
constexpr uint32_t OPEN_ACTION_OPEN_IF_EXISTS = 0x0001;
constexpr uint32_t OPEN_ACTION_REPLACE_IF_EXISTS = 0x0002;
constexpr uint32_t OPEN_ACTION_FAIL_IF_NEW = 0x0000;
constexpr uint32_t OPEN_ACTION_CREATE_IF_NEW = 0x0010;
// open mode (fsOpenMode)
constexpr uint32_t OPEN_ACCESS_READONLY = 0x0000;
constexpr uint32_t OPEN_ACCESS_WRITEONLY = 0x0001;
constexpr uint32_t OPEN_ACCESS_READWRITE = 0x0002;
constexpr uint32_t OPEN_SHARE_DENYREADWRITE = 0x0010;
constexpr uint32_t OPEN_SHARE_DENYWRITE = 0x0020;
constexpr uint32_t OPEN_SHARE_DENYREAD = 0x0030;
constexpr uint32_t OPEN_SHARE_DENYNONE = 0x0040;
constexpr uint32_t OPEN_FLAGS_NO_CACHE = 0x1000;
constexpr uint32_t OPEN_FLAGS_FAIL_ON_ERROR = 0x2000;

// action results
constexpr uint32_t FILE_EXISTED = 1;
constexpr uint32_t FILE_CREATED = 2;
constexpr uint32_t FILE_TRUNCATED = 3;

// Follows symbolic links; never creates through one. A directory cannot be opened
// (ERROR_ACCESS_DENIED), nor a read-only file for writing, as on OS/2. attribute: the
// attributes of a created file (read-only, hidden, system, archive). ERROR_OPEN_FAILED when the
// open action says to fail (the file exists, or does not).
APIRET DosOpen(const std::string& os2Path, HFILE* phf, uint32_t* action, uint64_t initialSize,
               uint32_t attribute, uint32_t openFlags, uint32_t openMode);
APIRET DosRead(HFILE hf, void* buffer, uint32_t length, uint32_t* actual);
APIRET DosWrite(HFILE hf, const void* buffer, uint32_t length, uint32_t* actual);
APIRET DosClose(HFILE hf);

// True when some process other than this one has the host file open. Only a regular file is
// ever opened to tell; devices and FIFOs are looked up in /proc alone.
bool IsOpenElsewhere(const std::string& hostPath);
// True when some process other than this one has the host file open for writing.
bool IsOpenForWriteElsewhere(const std::string& hostPath);
// The same for the entry `name` of the directory `dirfd`.
bool IsOpenElsewhereAt(int dirfd, const char* name, bool writersOnly);
// The fallback behind these, for files where no lease can be taken: whether another process
// holds an open file on (dev, ino), from a snapshot of /proc/*/fd at most maxAgeMs old (a
// walk over a whole tree asks for every file: one scan serves a second of it). Processes of
// other users are seen only with the privilege to read their /proc entries.
bool OpenElsewhereInProc(dev_t dev, ino_t ino, bool writersOnly, unsigned maxAgeMs = 1000);
// False when some other process's open files are hidden from this one (another user's, without
// the privilege to read them): the answers above can then miss files only it has open.
bool SeesEveryOpenFile();
