// SPDX-License-Identifier: MIT
// Files written without following a link, and never left half written.
//
// A file is replaced through a temporary name in the same directory ("NAME.part-XXXXXX",
// created O_CREAT | O_EXCL | O_NOFOLLOW and held locked while it is written), written whole,
// flushed and renamed over NAME: the old file stays until the new one is whole. Anything but
// a regular file at NAME (a symbolic link, a directory, a device) is not replaced: ELOOP for
// a link, EISDIR for a directory, EINVAL for the rest. The calls return 0 or an errno value.
//
// The new file always gets a fresh mode, the caller's less the umask: the mode of the file it
// replaces is never carried over (a file another user planted world-writable in a shared
// folder would otherwise stay writable for them once it is ours).
//
// Files of a folder that is written again and again are written relative to a HeldFolder: the
// folder is opened once, by its path, and a folder swapped for a link afterwards is not
// followed.
#pragma once
#include <cstddef>
#include <string>
#include <sys/types.h>

namespace host {

// Who may own a file that is read or replaced. SelfOrRoot refuses a file of another user
// (EPERM), neither reading nor replacing it: for the files whose contents the program trusts
// (its settings, its program list) or appends to (its log).
enum class Owners { Anyone, SelfOrRoot };

// Replaces (or creates) dirfd/name with the bytes, with `mode` less the umask.
// durable = false leaves out the flush to the disk (a file that is rewritten every few seconds
// and worthless after a crash): the rename still makes the change whole for every reader.
int SafeReplaceAt(int dirfd, const char* name, const void* data, size_t size, mode_t mode,
                  bool durable = true, Owners owners = Owners::Anyone);
int SafeReplace(const std::string& hostPath, const void* data, size_t size, mode_t mode,
                bool durable = true);

// Creates dirfd/name anew, empty, in the same way, and returns in *fd a write-only
// descriptor of the new file (for a log that is written line by line).
int SafeCreateAt(int dirfd, const char* name, mode_t mode, int* fd, Owners owners = Owners::Anyone);

// Reads a whole regular file without following a link at its name; at most `limit` bytes
// (EFBIG beyond). ENOENT when there is none.
int SafeReadAt(int dirfd, const char* name, std::string& out, size_t limit,
               Owners owners = Owners::Anyone);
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

// 0 when what stands at dirfd/name (not followed) is this process's user's or root's, or
// nothing; EPERM when another user owns it.
int CheckOwnerAt(int dirfd, const char* name);

// A folder opened once (O_PATH, following a link at its path only then) and kept open: its
// files are written relative to the descriptor, so a folder renamed or swapped for a link
// afterwards is not followed. Move-only; closes the descriptor at its end.
class HeldFolder {
  public:
    HeldFolder() = default;
    // Opens the folder at a host path; 0 or an errno value (the held folder stays as it was).
    int Open(const std::string& hostPath);
    // Holds the folder of an open descriptor (a copy of it; AT_FDCWD: the working directory
    // as it is now).
    int Adopt(int dirfd, const std::string& hostPath);
    void Close();
    bool Held() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    const std::string& Path() const { return path_; }
    // The host path of a name in the folder, for messages.
    std::string PathOf(const std::string& name) const;

    HeldFolder(HeldFolder&& other) noexcept;
    HeldFolder& operator=(HeldFolder&& other) noexcept;
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    ~HeldFolder() { Close(); }

  private:
    int fd_ = -1;
    std::string path_;
};

} // namespace host
