// SPDX-License-Identifier: MIT
// The Free RAM and Swap monitors.
#pragma once
#include "monitors/monitor.h"
#include <cstddef>
#include <cstdint>

// Free memory (the system's, or Theseus/2's with TheseusRam) into Ram.text.
void UpdateRamMonitor();
// The swap space in use (and Theseus/2's free swap pages with TheseusSwap) into Swap.text.
void UpdateSwapMonitor();

// Ram.text's form for a free byte count, clamped to 0..physical: "%.1fm" from 8 MB up, else
// whole kilobytes with "kf", then the truncated percentage of physical memory. graph puts the
// bar in place of the label; theseus labels the figure "TRam: " instead of "Ram: ".
void FormatRamText(char* out, size_t size, int64_t freeBytes, uint64_t physical, bool graph,
                   bool theseus);

// Bytes of physical memory, queried on first use and kept.
uint64_t PhysicalMemory();

// The Swap Monitor and Free RAM Monitor fields.
namespace monitors {
extern Monitor Swap;
extern Monitor Ram;
} // namespace monitors
