// SPDX-License-Identifier: MIT
// The Keyboard Status monitor: Caps Lock, Num Lock and Scroll Lock from KBD$.
#pragma once

// Writes KeyboardText (three characters) while the monitor is on and KeyboardHandle is open.
void UpdateKeyboardMonitor();
