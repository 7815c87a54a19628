// SPDX-License-Identifier: MIT
// Process and thread control: kill and scheduling priority.
#pragma once
#include <cstdint>

#include "platform/errors.h"

using PID = uint64_t; // full width: a Linux pid never passes through 16 bits
using TID = uint64_t;

constexpr uint32_t DKP_PROCESSTREE = 0;
constexpr uint32_t DKP_PROCESS = 1;

// SIGTERM to the process (DKP_PROCESS) or to it and its descendants (DKP_PROCESSTREE).
// ERROR_INVALID_PROCID for a process that does not exist (or an id that cannot be a process:
// 0, or beyond the system's pid range), ERROR_ACCESS_DENIED when it may not be ended.
APIRET DosKillProcess(uint32_t action, PID pid);

constexpr uint32_t PRTYS_PROCESS = 0;
constexpr uint32_t PRTYS_PROCESSTREE = 1;
constexpr uint32_t PRTYS_THREAD = 2;

constexpr uint32_t PRTYC_NOCHANGE = 0;
constexpr uint32_t PRTYC_IDLETIME = 1;
constexpr uint32_t PRTYC_REGULAR = 2;
constexpr uint32_t PRTYC_TIMECRITICAL = 3;
constexpr uint32_t PRTYC_FOREGROUNDSERVER = 4;

// Idle-time = SCHED_IDLE; regular = the normal class (delta = -nice in steps);
// time-critical = the highest this process may take without privileges it lacks
// (never real-time). id 0 = the calling thread or process.
APIRET DosSetPriority(uint32_t scope, uint32_t priorityClass, int32_t delta, uint64_t id);
