// SPDX-License-Identifier: MIT
// The spool passes (what the spooler said, taken on the spool worker) and the data of the
// print-queue submenus (Purge, Release, Hold and the list windows' Print submenu), free of
// any window so that the menus only show it; the Spool Monitor's field reads the same passes
// (monitors/spool.h).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/appstate.h"
#include "platform/errors.h"
#include "platform/spooler.h"

// Menu items whose submenus list the print queues, and the first id of each submenu's entries.
constexpr uint32_t IDM_PURGEQUEUE = 5315;
constexpr uint32_t IDM_RELEASEQUEUE = 5316;
constexpr uint32_t IDM_HOLDQUEUE = 5317;
constexpr uint32_t IDM_PRINTLIST = 5402;
constexpr uint32_t IDM_PURGEQUEUEFIRST = 5110;
constexpr uint32_t IDM_RELEASEQUEUEFIRST = 5120;
constexpr uint32_t IDM_HOLDQUEUEFIRST = 5130;
constexpr uint32_t IDM_PRINTLISTFIRST = 5410;
// Entries per submenu: the commands act on the first six ids of each range.
constexpr size_t QueueMenuEntries = 6;

// One local print queue as the menus and the print command see it (texts as the server sent
// them).
struct SpoolQueueView {
    std::string name;        // the key of every action on it
    std::string description; // what users see
    std::string port;        // the local port; "" for a network queue (shown as "LAN")
};

// What the spooler said in one pass: the job counts of the watched computer for the spool
// field, and the local queues (ports for the first QueueMenuEntries) for the menus.
struct SpoolSnapshot {
    bool taken = false;  // false until a first pass has ended
    std::string watched; // the spool field's computer, "" for the local one
    APIRET watchedRc = NERR_SpoolerNotLoaded;
    std::vector<uint16_t> jobs;
    std::vector<std::string> jobQueues; // the queue of each count
    APIRET localRc = NERR_SpoolerNotLoaded;
    std::vector<SpoolQueueView> local;
};

// Asks the spooler: up to 5 s for each computer, so never on the GUI thread while a window
// is shown (the spool worker does it).
SpoolSnapshot TakeSpoolSnapshot(const std::string& watched);
// The latest pass, for the field and the menus; a new pass replaces it.
std::shared_ptr<const SpoolSnapshot> LatestSpoolSnapshot();
void PublishSpoolSnapshot(SpoolSnapshot snapshot);
// Whether two passes give the spool field the same text and figures (what it reads of them:
// taken, the computer, its answer, the counts and their queues).
bool SameSpoolField(const SpoolSnapshot& a, const SpoolSnapshot& b);

// The spool field's computer by the settings: "" for the local one.
std::string WatchedSpoolComputer();

struct QueueMenuEntry {
    uint32_t id = 0;
    std::string label;     // "%s: %s": the port (or "LAN"), then the queue's description
    std::string queueName; // the queue this entry acts on
    std::string port;      // the queue's local port as the spooler gave it; "" for "LAN"
    bool disabled = false; // no port, in the Purge, Release and Hold submenus
};

// One entry per local print queue of the latest pass, in the spooler's order, ids from
// firstId; at most QueueMenuEntries. Returns the enumeration's return code (entries stay
// empty on failure). Labels are shown texts: control characters made visible.
APIRET FillQueueMenu(uint32_t itemId, uint32_t firstId, std::vector<QueueMenuEntry>& entries);

// Purges (action 5315), releases (5316) or holds (any other) the queue of entry id on the
// spool worker; an id that names no entry does nothing. A spooler error is shown afterwards
// from the GUI thread, owned by window, with the queue's name. Returns the spooler's return
// code when no worker runs (the call is made at once), else 0 (the call is on its way).
APIRET ActOnQueue(GuiHandle window, const std::vector<QueueMenuEntry>& entries, uint32_t id,
                  uint32_t action);
