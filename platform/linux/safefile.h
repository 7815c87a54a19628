// SPDX-License-Identifier: MIT
// Files written without following a link, and never left half written.
//
// A file is replaced through a temporary name in the same directory ("NAME.part-XXXXXX",
// created O_CREAT | O_EXCL | O_NOFOLLOW and held locked while it is written), written whole,
// flushed and renamed over NAME: the old file stays until the new one is whole. Anything but
// a regular file at NAME (a symbolic link, a directory, a device) is not replaced: ELOOP for
// a link, EISDIR for a directory, EINVAL for the rest. The calls return 0 or an errno value.
#pragma once
#include <cstddef>
#include <string>
#include <sys/types.h>

namespace host {

// Replaces (or creates) dirfd/name with the bytes. The mode of the file it replaces is kept;
// a new file gets `mode` (not masked by the umask, as the files always had).
// durable = false leaves out the flush to the disk (a file that is rewritten every few seconds
// and worthless after a crash): the rename still makes the change whole for every reader.
int SafeReplaceAt(int dirfd, const char* name, const void* data, size_t size, mode_t mode,
                  bool durable = true);
int SafeReplace(const std::string& hostPath, const void* data, size_t size, mode_t mode,
                bool durable = true);

// Creates dirfd/name anew, empty, in the same way, and returns in *fd a write-only
// descriptor of the new file (for a log that is written line by line).
int SafeCreateAt(int dirfd, const char* name, mode_t mode, int* fd);

// Reads a whole regular file without following a link at its name; at most `limit` bytes
// (EFBIG beyond). ENOENT when there is none.
int SafeReadAt(int dirfd, const char* name, std::string& out, size_t limit);
int SafeRead(const std::string& hostPath, std::string& out, size_t limit);

// Keeps bytes of a damaged file as NAME.bad, the older copies moving on to NAME.bad.1 and
// NAME.bad.2 (the three newest are kept). Links among the old copies are moved or dropped
// as themselves, never written through.
int KeepDamagedAt(int dirfd, const char* name, const std::string& bytes);
int KeepDamaged(const std::string& hostPath, const std::string& bytes);

// Removes the temporary files of a replace of NAME that was interrupted (the process was
// killed): those nobody holds locked any more.
void RemoveStaleTemporariesAt(int dirfd, const char* name);

// Splits a host path into its directory (opened O_DIRECTORY) and its last component.
// Returns -1 (errno set) when the directory cannot be opened.
int OpenParentDirectory(const std::string& hostPath, std::string& name);

} // namespace host
