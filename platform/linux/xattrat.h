// SPDX-License-Identifier: MIT
// Extended attributes of a directory entry named relative to a directory handle, never
// following a final symbolic link: the *xattrat system calls where the kernel has them, else
// the same call on the entry's path through /proc/self/fd. Results and errno as the
// l*xattr calls give them.
#pragma once
#include <cstddef>
#include <sys/types.h>

namespace host {

ssize_t GetXattrAt(int dirfd, const char* name, const char* attr, void* value, size_t size);
ssize_t ListXattrAt(int dirfd, const char* name, char* list, size_t size);
int SetXattrAt(int dirfd, const char* name, const char* attr, const void* value, size_t size);
int RemoveXattrAt(int dirfd, const char* name, const char* attr);

// Makes every call above take the path form (true) or the *xattrat calls where the kernel has
// them (false, the default): both forms stay tested on any kernel.
void UseXattrPathForm(bool pathForm);

} // namespace host
