// SPDX-License-Identifier: MIT
// KBD$: the lock-key state of the keyboard.
//
// Sources, first that answers: a provider the program registers (the GUI hands in the state of
// its X display, kept from the server's events); where there is none, the LED class devices
// SysfsRoot()/class/leds/*::capslock, *::numlock, *::scrolllock (brightness > 0 = on).
#pragma once
#include <cstdint>

#include "platform/errors.h"

constexpr uint16_t KBDSTF_SCROLLLOCK_ON = 0x0010;
constexpr uint16_t KBDSTF_NUMLOCK_ON = 0x0020;
constexpr uint16_t KBDSTF_CAPSLOCK_ON = 0x0040;

// A provider returns true and sets the shift state bits above when it can answer.
using LockKeyProvider = bool (*)(uint16_t* shiftState);
// nullptr removes the provider.
void SetLockKeyProvider(LockKeyProvider provider);

// The lock-key state from the first source that answers. ERROR_NOT_READY when none does.
APIRET QueryLockKeys(uint16_t* shiftState);
