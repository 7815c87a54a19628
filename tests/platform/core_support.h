// SPDX-License-Identifier: MIT
// Shared fixtures of the file core tests: real temporary trees, a drive map pointed at them,
// and child processes that run a piece of a test under another uid or mount namespace.
#pragma once
#include <functional>
#include <string>
#include <sys/types.h>

// A directory tree under /tmp, removed with everything in it (however deep) at the end.
class TempTree {
  public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& Root() const { return root_; }
    std::string Path(const std::string& rel) const {
        return rel.empty() ? root_ : root_ + "/" + rel;
    }
    void Dir(const std::string& rel, mode_t mode = 0755) const;
    void File(const std::string& rel, const std::string& content = "", mode_t mode = 0644) const;
    void Link(const std::string& target, const std::string& rel) const;
    void Xattr(const std::string& rel, const std::string& name, const std::string& value) const;
    bool HasXattr(const std::string& rel, const std::string& name) const;
    std::string XattrValue(const std::string& rel, const std::string& name) const;
    void Times(const std::string& rel, time_t mtime, time_t atime) const;

  private:
    std::string root_;
};

// Removes a tree through directory handles, so depth beyond PATH_MAX is no obstacle.
void RemoveTree(int dirfd, const char* name);

// KORVANE_DRIVES set for the scope (unset when value is null), the drive map reloaded; the
// working directory, the variable and the map are put back at the end.
class DriveScope {
  public:
    explicit DriveScope(const char* value);
    ~DriveScope();
    DriveScope(const DriveScope&) = delete;
    DriveScope& operator=(const DriveScope&) = delete;

  private:
    int savedCwd_;
    bool hadValue_;
    std::string oldValue_;
};

// TZ set for the scope, tzset() called both ways.
class TzScope {
  public:
    explicit TzScope(const char* tz);
    ~TzScope();

  private:
    bool had_;
    std::string old_;
};

// Runs body in a forked child and returns its exit status (body's result), or -1 when the child
// died. Nothing of the child's (cwd, namespace, uid) reaches the test process.
int RunInChild(const std::function<int()>& body);

// Becomes uid/gid 65534 with no supplementary groups, staying dumpable so that processes of
// the same uid may read this one's /proc entries. False when that is not possible.
bool BecomeNobody();
constexpr uid_t kNobody = 65534;
