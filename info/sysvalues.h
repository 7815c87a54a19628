// SPDX-License-Identifier: MIT
// The window system's colours and values as the information views ask for them by their
// index (WinQuerySysColor, WinQuerySysValue), and DosDevConfig with the display's colour
// from the screen. Each answers from the Qt palette, style, screen, style hints and input
// devices, the X server (pointer mapping, bell, key repeat, Print Screen grab) and the
// machine facts of pm_facts.h. nullopt when nothing answers: an index the table does not
// hold, or a value only an X server knows and none is there.
#pragma once
#include <cstdint>
#include <optional>

// 0x00RRGGBB of a system colour index (-50 .. -10).
std::optional<int32_t> SystemColorRgb(int32_t index);
// A system value by its index (0 .. 97).
std::optional<int32_t> SystemValue(int32_t index);
// DosDevConfig items 0 .. 6; the colour display is the screen's depth.
std::optional<int32_t> HardwareValue(int32_t item);
