// SPDX-License-Identifier: MIT
// The Swap Monitor: the size of the swap file in use.
#pragma once
#include "monitors/monitor.h"

// The Swap Monitor field.
namespace monitors {
extern Monitor Swap;
} // namespace monitors
