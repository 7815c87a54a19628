// SPDX-License-Identifier: MIT
// DosError: switching the hard-error pop-ups off and on. Linux raises no such pop-ups, so the
// switch is checked and has nothing to switch.
#pragma once
#include <cstdint>

#include "platform/errors.h"

constexpr uint32_t FERR_DISABLEHARDERR = 0x0000;
constexpr uint32_t FERR_ENABLEHARDERR = 0x0001;
constexpr uint32_t FERR_ENABLEEXCEPTION = 0x0000;
constexpr uint32_t FERR_DISABLEEXCEPTION = 0x0002;

// ERROR_INVALID_PARAMETER for a bit that is no switch, else NO_ERROR.
APIRET DosError(uint32_t error);
