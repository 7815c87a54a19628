// SPDX-License-Identifier: MIT
// The spooler's own thread in KORVANE. Every spooler call may wait up to its deadline on a
// slow or dead server, so none is made on the GUI thread: the worker takes the spool pass at
// the spool refresh rate (backing off while no server answers), runs the queue actions and the
// print jobs, and hands each outcome to the GUI thread through the poster it was given. It is
// a Worker (services/worker.h): the pass is its one keyed request, the actions go first.
#pragma once
#include <functional>
#include <string>

#include "platform/errors.h"
#include "services/seams.h"

// shown runs on the GUI thread after each pass (the spool field shows it).
void StartSpoolWorker(GuiPoster post, std::function<void()> shown);
// Ends the spooler's waits and the thread: returns within a few milliseconds whatever the
// server does. Later spooler calls of the process end at once.
void StopSpoolWorker();
bool SpoolWorkerRunning();

// The computer the spool field watches ("" local) and the refresh rate in seconds; a change
// starts a pass at once.
void WatchSpool(const std::string& computer, int refreshSeconds);

// work on the worker, then done(code) on the GUI thread; a fresh pass follows, so the field
// and the menus show the outcome. Without a worker both run at once on the calling thread.
void RunOnSpoolWorker(std::function<APIRET()> work, std::function<void(APIRET)> done);

// The wait after a pass: the refresh rate, doubled for each pass in a row that reached no
// server, up to 60 s.
int SpoolBackoffSeconds(int refreshSeconds, int failedPasses);
