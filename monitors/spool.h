// The Spool Monitor and the data of the print-queue submenus (Purge, Release, Hold and the
// list windows' Print submenu), free of any window so that the menus only show it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "shell/appstate.h"

// Menu items whose submenus list the print queues, and the first id of each submenu's entries.
constexpr uint32_t IDM_PURGEQUEUE = 5315;
constexpr uint32_t IDM_RELEASEQUEUE = 5316;
constexpr uint32_t IDM_HOLDQUEUE = 5317;
constexpr uint32_t IDM_PRINTLIST = 5402;
constexpr uint32_t IDM_PURGEQUEUE_FIRST = 5110;
constexpr uint32_t IDM_RELEASEQUEUE_FIRST = 5120;
constexpr uint32_t IDM_HOLDQUEUE_FIRST = 5130;
constexpr uint32_t IDM_PRINTLIST_FIRST = 5410;
// Entries per submenu: the commands act on the first six ids of each range.
constexpr size_t QueueMenuEntries = 6;

// Job counts of the watched computer's print queues into SpoolText.
void UpdateSpoolMonitor();

// SpoolText's form: "Spl: " then the counts joined by "/" (whole counts only, ending in "/+"
// when more do not fit), or their sum with total; "?" when count is 0.
void FormatSpoolText(char* out, size_t size, const uint16_t* jobs, size_t count, bool total);

struct QueueMenuEntry {
    uint32_t id = 0;
    std::string label;     // "%s: %s": the port (or "LAN"), then the queue's description
    std::string queueName; // the queue this entry acts on
    bool disabled = false; // no port, in the Purge, Release and Hold submenus
};

// One entry per local print queue, in the spooler's order, ids from firstId; at most
// QueueMenuEntries. Returns the enumeration's return code (entries stay empty on failure).
APIRET FillQueueMenu(uint32_t itemId, uint32_t firstId, std::vector<QueueMenuEntry>& entries);

// Purges (action 5315), releases (5316) or holds (any other) the queue of entry id; an id
// that names no entry does nothing. A spooler error is shown, owned by window, with the
// queue's name. Returns the spooler's return code.
APIRET ActOnQueue(GuiHandle window, const std::vector<QueueMenuEntry>& entries, uint32_t id,
                  uint32_t action);
