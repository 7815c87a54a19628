// SPDX-License-Identifier: MIT
// A process for the kill tests to end: `sleep` started by the test itself, reaped by it.
#pragma once
#include <string>
#include <sys/types.h>

class SleepingChild {
  public:
    SleepingChild();
    ~SleepingChild(); // kills and reaps it if still there
    SleepingChild(const SleepingChild&) = delete;
    SleepingChild& operator=(const SleepingChild&) = delete;
    pid_t pid() const { return pid_; }
    // Waits up to two seconds for the child to end; the signal that ended it, or 0 when it
    // has not ended (or ended by exit).
    int WaitForSignal();
    bool Running();

  private:
    pid_t pid_ = -1;
    bool reaped_ = false;
};

// True when a process ends (or is a zombie) within two seconds; for processes that are not
// this test's children.
bool EndsSoon(pid_t pid);

std::string Hex(unsigned long long v, bool upper = false);
