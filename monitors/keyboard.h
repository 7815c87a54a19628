// SPDX-License-Identifier: MIT
// The Keyboard Status monitor: Caps Lock, Num Lock and Scroll Lock from KBD$.
#pragma once
#include "monitors/monitor.h"

// Writes Keyboard.reading.text (three characters) while the monitor is on and KeyboardHandle is
// open.
void UpdateKeyboardMonitor();

// The Keyboard Status field.
namespace monitors {
extern Monitor Keyboard;
} // namespace monitors
