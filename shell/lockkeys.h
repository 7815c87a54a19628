// SPDX-License-Identifier: MIT
// The lock keys of the display Qt has open: the XKB indicator state, kept up to date from the
// server's indicator events on Qt's own connection (nothing is polled), or KWin's key states
// on Wayland, and handed to the keyboard device as its provider.
#pragma once

// Starts the watch when the program runs on X, or natively on a Wayland compositor that
// tells the lock keys (KWin), and returns true; false elsewhere (offscreen, other
// compositors), where the keyboard device reads the LED class devices. onChange runs on the GUI
// thread after a lock key changed. A second call only replaces onChange.
bool WatchLockKeys(void (*onChange)());
