// SPDX-License-Identifier: MIT
// The X connection Qt's xcb platform has open, lent to the X11 primitives
// (platform/linux/x11.h) so that the program opens no second one.
#pragma once
#include "platform/linux/x11.h"

// nullptr offscreen and on Wayland.
host::XDisplay* QtXDisplay();
