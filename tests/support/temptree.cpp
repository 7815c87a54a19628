// SPDX-License-Identifier: MIT
#include "temptree.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

// Reads errno itself, so the failing call must be the last one to have set it. Cleanup between the
// two has to save and restore it.
void Check(bool ok, const std::string& what) {
    if (!ok)
        throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Removes everything in the open folder `fd`, which it closes.
void RemoveEntries(int fd) {
    // On success the stream owns fd and closedir below closes it. Only when this fails is fd still
    // ours to close.
    DIR* d = fdopendir(fd);
    if (!d) {
        close(fd);
        return;
    }
    // Names first, removal after: unlinking while reading may skip entries.
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    // Each name is removed relative to the open folder, so no long path is ever built. RemoveTree
    // calls back here for subfolders, and the stream must stay open until the loop ends.
    for (const std::string& n : names)
        RemoveTree(dirfd(d), n.c_str());
    closedir(d);
}

} // namespace

// Anything but a folder is unlinked at once. A folder is made accessible, emptied through
// RemoveEntries and then removed. Failures are not reported, and a name that is already gone is
// simply passed over.
void RemoveTree(int parent, const char* name) {
    struct stat st {};
    if (fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (!S_ISDIR(st.st_mode)) {
        unlinkat(parent, name, 0);
        return;
    }
    // A folder the test locked is opened up first, through a handle on the folder itself, so
    // that a link put in its place meanwhile is not what gets the new mode.
    int at = openat(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (at >= 0) {
        // fchmod does not work on an O_PATH handle, so the mode is set through its /proc entry,
        // which leads to the folder that was opened. 0700 lets the owner list it and delete in it.
        chmod(("/proc/self/fd/" + std::to_string(at)).c_str(), 0700);
        // An O_PATH handle cannot be read from, so the folder is opened again as "." for listing.
        // This needs the mode set just above.
        int fd = openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(at);
        if (fd >= 0)
            RemoveEntries(fd);
    }
    // Succeeds only on an empty folder, hence last.
    unlinkat(parent, name, AT_REMOVEDIR);
}

void RemoveTree(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        RemoveTree(AT_FDCWD, path.c_str());
        return;
    }
    // "/tmp/x" splits into "/tmp" and "x", and "/x" into "/" and "x". Links in the parent part are
    // followed as usual; only the last name is taken as it is.
    std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    int fd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    RemoveTree(fd, path.c_str() + slash + 1);
    close(fd);
}

TempTree::TempTree(const std::string& tag) {
    // mkdtemp replaces the six X in this buffer, so root_ is copied from it afterwards.
    std::string tmpl = "/tmp/korvane-" + tag + "-XXXXXX";
    Check(mkdtemp(tmpl.data()) != nullptr, "mkdtemp " + tmpl);
    root_ = tmpl;
    // mkdtemp creates the folder with 0700, which would shut other users out.
    chmod(root_.c_str(), 0755);
}

TempTree::~TempTree() {
    RemoveTree(root_);
}

// Makes one folder per slash: for "a/b/c.txt" first "a", then "a/b". The last part is left to the
// caller, and folders already there are accepted.
void TempTree::Parents(const std::string& rel) const {
    for (size_t slash = rel.find('/'); slash != std::string::npos;
         slash = rel.find('/', slash + 1)) {
        std::string above = Path(rel.substr(0, slash));
        Check(mkdir(above.c_str(), 0755) == 0 || errno == EEXIST, "mkdir " + above);
    }
}

void TempTree::Dir(const std::string& rel, mode_t mode) const {
    Parents(rel);
    Check(mkdir(Path(rel).c_str(), mode) == 0 || errno == EEXIST, "mkdir " + rel);
    // mkdir's mode is reduced by the umask and ignored for an existing folder. The chmod gives the
    // exact mode in both cases, so Dir("locked", 0) can lock a folder that is already filled.
    Check(chmod(Path(rel).c_str(), mode) == 0, "chmod " + rel);
}

void TempTree::File(const std::string& rel, const std::string& content, mode_t mode) const {
    Parents(rel);
    // O_NOFOLLOW makes open fail on a link at the last name, and Check turns that into an
    // exception. The requested mode is set by fchmod after writing, free of the umask, so even a
    // read-only file can be filled.
    int fd = open(Path(rel).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    Check(fd >= 0, "create " + rel);
    size_t at = 0;
    while (at < content.size()) {
        // write may take only part: if 6 of 10 bytes go out, the next round sends 4 from offset 6.
        ssize_t n = write(fd, content.data() + at, content.size() - at);
        if (n <= 0) {
            // close may overwrite errno, which Check is about to report.
            int saved = errno;
            close(fd);
            errno = saved;
            Check(false, "write " + rel);
        }
        at += static_cast<size_t>(n);
    }
    Check(fchmod(fd, mode) == 0, "chmod " + rel);
    close(fd);
}

void TempTree::Sparse(const std::string& rel, uint64_t size) const {
    Parents(rel);
    int fd = open(Path(rel).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    Check(fd >= 0, "create " + rel);
    // The result is held back so that the descriptor is closed before Check can throw.
    bool ok = ftruncate(fd, static_cast<off_t>(size)) == 0;
    close(fd);
    Check(ok, "truncate " + rel);
}

void TempTree::Link(const std::string& target, const std::string& rel) const {
    Parents(rel);
    // The target is stored as plain text, so it may be relative, lead outside the tree or name
    // nothing.
    Check(symlink(target.c_str(), Path(rel).c_str()) == 0, "symlink " + rel);
}

void TempTree::Remove(const std::string& rel) const {
    // An empty rel means the root, which then goes too; Clear is the one that keeps it.
    RemoveTree(Path(rel));
}

void TempTree::Clear() const {
    int fd = open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    Check(fd >= 0, "open " + root_);
    // Closes fd as well, so there is no close here.
    RemoveEntries(fd);
}

void TempTree::Times(const std::string& rel, time_t mtime, time_t atime) const {
    // utimensat wants the access time first, the reverse of this method's parameters.
    struct timespec ts[2] = {{atime, 0}, {mtime, 0}};
    Check(utimensat(AT_FDCWD, Path(rel).c_str(), ts, AT_SYMLINK_NOFOLLOW) == 0, "utimensat " + rel);
}

void TempTree::Xattr(const std::string& rel, const std::string& name,
                     const std::string& value) const {
    Check(lsetxattr(Path(rel).c_str(), name.c_str(), value.data(), value.size(), 0) == 0,
          "setxattr " + rel);
}

bool TempTree::HasXattr(const std::string& rel, const std::string& name) const {
    // Size 0 asks only for the length, so an attribute with an empty value gives 0 and still
    // counts as present.
    return lgetxattr(Path(rel).c_str(), name.c_str(), nullptr, 0) >= 0;
}

std::string TempTree::XattrValue(const std::string& rel, const std::string& name) const {
    char buf[1024];
    ssize_t n = lgetxattr(Path(rel).c_str(), name.c_str(), buf, sizeof buf);
    // Built by length, so zero bytes in the value survive. A missing attribute and one over 1024
    // bytes both give "", as an empty value does; HasXattr tells whether it is there.
    return n < 0 ? std::string() : std::string(buf, static_cast<size_t>(n));
}
