// SPDX-License-Identifier: MIT
// Shared fixtures of the file core tests: real temporary trees (TempTree, tests/support), a
// drive map pointed at them, and child processes that run a piece of a test under another uid
// or mount namespace.
#pragma once
#include <functional>
#include <string>
#include <sys/types.h>

#include "temptree.h"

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
