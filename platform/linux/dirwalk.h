// SPDX-License-Identifier: MIT
// The one directory reader and tree walker of the suite.
//
// Everything is reached relative to open directory descriptors: a subdirectory is opened with
// openat(parent, name, O_NOFOLLOW | O_DIRECTORY) and checked against the inode its listing
// gave, the device of its parent and the mount roots, so a directory swapped for a link or for
// another directory after it was listed is never entered, and no walk leaves its file system.
// Nothing moves or asks for the current directory, and no path is rebuilt: a directory costs
// the same at any depth, and there is no limit to the length of a path.
#pragma once
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace host {

// A directory (or file) as the kernel knows it.
struct NodeId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const NodeId&) const = default;
};

// One name of a listing: valid until the reader reads on.
struct Listed {
    const char* name = "";
    size_t length = 0;
    unsigned char type = 0; // DT_*, DT_UNKNOWN where the file system does not say
    ino_t ino = 0;
};

// The names of one open directory, read with getdents64 in the file system's order; "." and
// ".." are never returned. The descriptor stays the caller's.
class DirReader {
  public:
    DirReader();
    explicit DirReader(int fd);
    void Reset(int fd);
    // False at the end, or on an error (error() says which; 0 at the end).
    bool Next(Listed& out);
    // Reads the first block of the listing ahead of Next, and gives the inode its "." entry
    // names, or 0 where that entry is not in it.
    ino_t ReadAhead();
    int error() const { return error_; }

  private:
    bool Fill();
    int fd_ = -1;
    std::unique_ptr<char[]> buffer_;
    size_t used_ = 0, pos_ = 0;
    bool ended_ = false;
    int error_ = 0;
};

// What statx is asked for on an entry: never through a link, never an automount, never a wait
// for a remote server to write back.
constexpr int kStatFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC;

// statx of a listed entry with `mask` (the inode is always asked for). False, errno set, when
// the entry is gone, or when its name now names another file than the listing's (ENOENT: the
// listed one has gone). The root of a mount listed in `dir` keeps its listing's inode out of
// the check (the mount shows another).
bool StatListed(int dirFd, const NodeId& dir, const char* name, ino_t listedIno, unsigned mask,
                struct statx& out);

// Removes a listed entry that is not a directory by its name in its directory, never through a
// link and without touching its mode: 0, or the errno (ENOENT when the name now names another
// file than the one listed).
int UnlinkListed(int dirFd, const char* name, ino_t listedIno);

// The open directories from a root down to the one being walked. Only the innermost and the
// root are sure to be open: past `maxOpen` descriptors the outer ones are closed, and opened
// again on the way back through "..", checked against the inode they had.
class DirChain {
  public:
    explicit DirChain(size_t maxOpen = 32);
    ~DirChain();
    DirChain(const DirChain&) = delete;
    DirChain& operator=(const DirChain&) = delete;

    // Opens the root (a host path; links in it are followed, it is the user's choice): 0 or
    // the errno.
    int OpenRoot(const std::string& hostPath) { return OpenRootAt(AT_FDCWD, hostPath.c_str()); }
    // The same for a path relative to an open directory ("." for that directory itself).
    int OpenRootAt(int dirFd, const char* path);
    // Directories that are never entered (the roots of other drives).
    void Exclude(std::vector<NodeId> ids) { excluded_ = std::move(ids); }

    // Enters the subdirectory `name` of the innermost directory. `listedIno` is the inode the
    // listing gave (0: none known). Returns 0, kNotEntered for a directory that is rightly
    // not entered (another file system or mount, an excluded root), or the errno: ENOENT when
    // it has gone or is no longer the directory listed (a link, a file, another directory),
    // EACCES, EMFILE, ...
    int Enter(const char* name, ino_t listedIno);
    static constexpr int kNotEntered = -1;
    // Enter, with the listing's first block read into `reader`, which then lists the directory
    // entered. Where the file system is one whose "." entry names the directory's own inode and
    // whose files all show its device (ext2/3/4, tmpfs, xfs), the directory is opened with an
    // openat2 that crosses no mount and follows no link, and is known by its "." entry and its
    // parent's device: one statx less a directory.
    int EnterListing(const char* name, ino_t listedIno, DirReader& reader);
    // Back to the parent. 0, or the errno when the parent could not be opened again (it was
    // moved or removed); the chain is then one level up all the same, at a directory that
    // cannot be listed (fd() -1).
    int Leave();

    int fd() const { return levels_.back().fd; }
    NodeId id() const { return levels_.back().id; }
    size_t depth() const { return levels_.size() - 1; }
    // The name of the directory at `level` (1 .. depth()) in its parent.
    const std::string& name(size_t level) const { return levels_[level].name; }
    // Open descriptors now held (for tests of the bound).
    size_t openCount() const { return open_; }
    // Whether EnterListing takes its short way under this root (for tests of both ways).
    bool knowsByDot() const { return dotIdentity_; }

  private:
    struct Level {
        int fd = -1;
        NodeId id;
        std::string name;
    };
    int Reopen(size_t level);
    int Verdict(const NodeId& id, bool mountRoot, ino_t listedIno) const;
    int Push(int fd, const NodeId& id, const char* name);
    std::vector<Level> levels_;
    std::vector<NodeId> excluded_;
    size_t maxOpen_;
    size_t open_ = 0;
    size_t firstOpen_ = 1;     // levels [1, firstOpen_) have their descriptors closed
    bool dotIdentity_ = false; // the root's file system allows EnterListing's short way
};

// A depth-first walk in the order OS/2 tools list a tree: a directory's entries, in the file
// system's order, then each subdirectory the caller chose, in the same order.
//
//   TreeWalk w; w.Open(root);
//   for (TreeWalk::Step s; (s = w.Next()) != TreeWalk::End;)
//       if (s == TreeWalk::Visit)
//           for (Listed e; w.NextEntry(e);) { ... if (...) w.EnterLater(e); }
class TreeWalk {
  public:
    enum Step {
        Visit, // a directory to list: fd(), depth(), name()
        Skip,  // a chosen subdirectory that was not entered: name(), error() (never kNotEntered)
        Leave, // with leaves(true): a directory whose subtree is done; fd() is its parent's
        End,
    };
    explicit TreeWalk(size_t maxOpen = 32);
    int Open(const std::string& rootHostPath) { return OpenAt(AT_FDCWD, rootHostPath.c_str()); }
    int OpenAt(int dirFd, const char* path) {
        started_ = false;
        return chain_.OpenRootAt(dirFd, path);
    }
    void Exclude(std::vector<NodeId> ids) { chain_.Exclude(std::move(ids)); }
    void ReportLeaves(bool on) { leaves_ = on; }

    Step Next();
    // The listing of the directory being visited.
    bool NextEntry(Listed& out) { return reader_.Next(out); }
    int listingError() const { return reader_.error(); }
    // Enters this entry of the visited directory after its listing (it should be a directory;
    // anything else is skipped as gone when its turn comes).
    void EnterLater(const Listed& e);
    // Forgets the subdirectories chosen so far in the visited directory.
    void DropSubdirs();
    // Whether a listed entry of the visited directory is a directory: from the listing's type,
    // asked of the entry only where the file system gave none.
    bool IsDirectory(const Listed& e) const;

    int fd() const { return chain_.fd(); }
    NodeId id() const { return chain_.id(); }
    size_t depth() const { return chain_.depth(); }
    // Visit and Leave: the directory's name in its parent ("" for the root); Skip: the name of
    // the subdirectory not entered, one level below depth().
    const std::string& name() const { return name_; }
    int error() const { return error_; }
    const DirChain& chain() const { return chain_; }

  private:
    struct Pending {
        std::string names; // NUL-separated
        std::vector<std::pair<uint32_t, ino_t>> subdirs;
        size_t next = 0;
    };
    DirChain chain_;
    DirReader reader_;
    std::vector<Pending> pending_; // per depth
    std::string name_;
    int error_ = 0;
    bool started_ = false;
    bool leaves_ = false;
};

// Test seam: called after a subdirectory was chosen and before it is opened, with the
// directory's descriptor and the name, so a test can change the tree at that very moment.
using EnterHook = void (*)(int dirFd, const char* name);
void SetEnterHookForTest(EnterHook hook);
// Test seam: false makes EnterListing take the way every file system has (openat and statx),
// for roots opened from then on.
void SetDotIdentityForTest(bool allowed);

} // namespace host
