// SPDX-License-Identifier: MIT
// The Keyboard Status monitor: Caps Lock, Num Lock and Scroll Lock from KBD$.
#pragma once
#include "monitors/monitor.h"

// The Keyboard Status field.
namespace monitors {
extern Monitor Keyboard;
} // namespace monitors
