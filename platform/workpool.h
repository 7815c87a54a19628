// A few helper threads that take on batches of independent system calls (the status and
// attributes of a directory's entries) while the thread that asked goes on with its own work,
// so a walk over a large tree is not held to one call at a time. A batch runs with the
// scheduling class and nice value of the thread that started it: an idle-time search stays
// idle-time.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>

struct WorkBatch;

// Starts fn(0) .. fn(n-1), in any order and concurrently, on the helpers; fn must stay valid
// until WaitForBatch returns. Without helpers (one CPU, a forked child) nothing starts and
// WaitForBatch does all the work. The helpers are the CPUs this process may run on, less one,
// at most three.
std::shared_ptr<WorkBatch> StartBatch(size_t n, std::function<void(size_t)> fn);
// Runs one item no helper has taken yet on the calling thread; false when none is left.
bool HelpWithBatch(WorkBatch& batch);
// Does what no helper has taken yet on the calling thread, then waits for the rest.
void WaitForBatch(WorkBatch& batch);
