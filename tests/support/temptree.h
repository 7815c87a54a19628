// SPDX-License-Identifier: MIT
// The temporary tree of a test: a fresh folder under /tmp, filled by paths relative to it and
// removed whole at the end. Removal goes through directory descriptors (openat, unlinkat) and
// never follows a link, so a link a test plants cannot lead it outside, and depth beyond
// PATH_MAX or folders a test locked are no obstacle. A helper that cannot do its part throws.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <sys/types.h>

class TempTree {
  public:
    // /tmp/korvane-<tag>-XXXXXX, open to every user (children under another uid look in).
    explicit TempTree(const std::string& tag = "test");
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& Root() const { return root_; }
    // The host path of a relative name ("sub/a.txt"); the root itself for "".
    std::string Path(const std::string& rel) const {
        return rel.empty() ? root_ : root_ + "/" + rel;
    }
    std::string operator/(const std::string& rel) const { return Path(rel); }

    // Each makes the missing folders above `rel` first (0755).
    void Dir(const std::string& rel, mode_t mode = 0755) const; // an existing one is kept
    // Created or truncated without following a link at `rel`.
    void File(const std::string& rel, const std::string& content = "", mode_t mode = 0644) const;
    // `size` bytes that take no blocks.
    void Sparse(const std::string& rel, uint64_t size) const;
    void Link(const std::string& target, const std::string& rel) const;
    // `rel` and everything below it; nothing when it is not there.
    void Remove(const std::string& rel) const;
    // Everything below the root; the root stays.
    void Clear() const;

    void Times(const std::string& rel, time_t mtime, time_t atime) const;
    void Xattr(const std::string& rel, const std::string& name, const std::string& value) const;
    bool HasXattr(const std::string& rel, const std::string& name) const;
    std::string XattrValue(const std::string& rel, const std::string& name) const;

  private:
    void Parents(const std::string& rel) const;
    std::string root_;
};

// Removes `name` in the folder `dirfd` with all below it, links as links.
void RemoveTree(int dirfd, const char* name);
// The same for a host path.
void RemoveTree(const std::string& path);
