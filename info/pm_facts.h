// SPDX-License-Identifier: MIT
// The Presentation Manager values that are facts of the machine rather than of the window
// system: the kernel debugger, the timers a process may create, the keyboard's hardware id
// and whether the system drives the keyboard's lock lights. No GUI here.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

// A kernel debugger is set up: kgdb has a console to talk over (kgdboc configured).
bool KernelDebuggerInstalled(const std::string& sysfsRoot);
// POSIX timers this process may still create: each takes a queued signal, so RLIMIT_SIGPENDING
// bounds them (INT32_MAX when unlimited).
int32_t TimersAvailable();
// The keyboard's hardware id from an /proc/bus/input/devices text: an AT keyboard's id as the
// kernel read it from the keyboard (its "Version", 0xab41 for an enhanced keyboard), else the
// first keyboard's product id; nullopt when no keyboard is listed.
std::optional<int32_t> KeyboardHardwareId(const std::string& inputDevices);
// The system lights the lock keys: LED class devices for Caps, Num or Scroll Lock exist.
bool KeyboardLightsSet(const std::string& sysfsRoot);
