// SPDX-License-Identifier: MIT
// The rows of the system information window's four views, built as the list shows them and
// free of any window: the System view from live system values, the Colors, PM and Hardware
// views from a lookup the caller hands in (the window asks its window system).
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/sysinfo.h"

// The view commands; SysInfoView holds the last one shown.
constexpr uint16_t IDM_SYSINFOSYSTEM = 5500;
constexpr uint16_t IDM_SYSINFOCOLORS = 5501;
constexpr uint16_t IDM_SYSINFOPM = 5502;
constexpr uint16_t IDM_SYSINFOHARDWARE = 5503;

// The view shown last, for the whole run (not stored with the settings); System at first.
extern uint16_t SysInfoView;

// Title bar text of a view; nullptr for an id that names no view.
const char* SysInfoTitle(uint16_t view);
// The header line: "%-15sDescription" with "Value", or "RGB Value" for Colors.
std::string SysInfoHeader(uint16_t view);

// One print queue as its row shows it.
struct QueueFact {
    std::string description;
    std::string port; // the printer's port; "LAN" for a queue that has none
    std::string name;
    std::string driver;
    bool held = false;
};

// Where the print queues of the System view stand: they come from the spooler, which may
// take seconds on a slow server, so the window shows the other rows before they arrive.
enum class QueueState { Pending, Answered, Failed };

// What the System view shows, gathered in one go.
struct SystemFacts {
    APIRET sysInfoRc = 0;
    uint64_t sysInfo[23] = {}; // items 1..23; counters and memory at full width
    std::string swapFile;      // what the system swaps to (SwapFileText)
    bool profilesKnown = false;
    std::string userProfile, systemProfile;
    bool apm = false;
    APIRET verifyRc = 0;
    uint32_t verify = 0;
    APIRET countryRc = 0;
    uint32_t country = 0, codepage = 0;
    QueueState queueState = QueueState::Answered;
    std::vector<QueueFact> queues; // empty when there are none or the spooler did not answer
};

// The swap row's value: the system's swap files and partitions (host paths, ", " between
// them), or "none" when it has no swap at all.
std::string SwapFileText(const SwapFigures& swap);

// The live facts: DosQuerySysInfo, the swap areas, ApmHandle of AppState, the profiles,
// verification, country, and the local spooler's queues.
SystemFacts QuerySystemFacts();
// The same without asking the spooler: queueState Pending, no queues.
SystemFacts QueryLocalFacts();
// The local spooler's queues, in its order; up to the spooler's deadline on a slow server, so
// never on the GUI thread. Returns the enumeration's code (queues empty on failure).
APIRET QueryQueueFacts(std::vector<QueueFact>& queues);
// The spooler's answer laid into facts: Answered on success, else Failed.
void SetQueueFacts(SystemFacts& facts, APIRET rc, std::vector<QueueFact> queues);
std::vector<std::string> SystemRows(const SystemFacts& facts);

// A lookup that answers a system colour (0x00RRGGBB) or value by its index, nullopt when the
// system cannot tell.
using SysValueLookup = std::function<std::optional<int32_t>(int32_t index)>;

// The colour entries in row order, with their texts.
struct IndexText {
    int32_t index;
    const char* text;
    bool yesNo;
};
extern const IndexText SysColorEntries[41];
extern const IndexText PmValueEntries[38];
extern const IndexText HardwareEntries[7];

std::vector<std::string> ColorRows(const SysValueLookup& color);
std::vector<std::string> PmRows(const SysValueLookup& value);
// Lookup by DosDevConfig item; each value is one byte.
std::vector<std::string> HardwareRows(const SysValueLookup& item);
