// SPDX-License-Identifier: MIT
// The lock keys of the display Qt has open: the XKB indicator state, kept up to date from the
// server's indicator events on Qt's own connection (nothing is polled), and handed to the
// keyboard device as its provider.
#pragma once

// Starts the watch when the program runs on X and returns true; false elsewhere (offscreen,
// Wayland), where the keyboard device reads the LED class devices. onChange runs on the GUI
// thread after a lock key changed. A second call only replaces onChange.
bool WatchLockKeys(void (*onChange)());
