// SPDX-License-Identifier: MIT
// The Swap Monitor: the size of the swap file in use.
#pragma once
#include "monitors/monitor.h"

// The swap space in use (and Theseus/2's free swap pages with TheseusSwap) into Swap.reading.text.
void UpdateSwapMonitor();

// The Swap Monitor field.
namespace monitors {
extern Monitor Swap;
} // namespace monitors
