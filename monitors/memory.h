// SPDX-License-Identifier: MIT
// The Free RAM monitor.
#pragma once
#include <cstddef>
#include <cstdint>

#include "monitors/monitor.h"

// Ram.reading.text's form for a free byte count, clamped to 0..physical: "%.1fm" from 8 MB up, else
// whole kilobytes with "kf", then the truncated percentage of physical memory. graph puts the
// bar in place of the label; theseus labels the figure "TRam: " instead of "Ram: ". Returns
// the bar's full cells, -1 without the bar.
int FormatRamText(char* out, size_t size, int64_t freeBytes, uint64_t physical, bool graph,
                  bool theseus);

// Bytes of physical memory, queried on first use and kept.
uint64_t PhysicalMemory();

// The Free RAM Monitor field.
namespace monitors {
extern Monitor Ram;
} // namespace monitors
