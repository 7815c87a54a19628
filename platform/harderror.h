// SPDX-License-Identifier: MIT
// DosError: switching the hard-error pop-ups off and on. Linux raises no such pop-ups; the
// state is kept per thread so callers can save and restore it.
#pragma once
#include <cstdint>

#include "platform/errors.h"

constexpr uint32_t FERR_DISABLEHARDERR = 0x0000;
constexpr uint32_t FERR_ENABLEHARDERR = 0x0001;
constexpr uint32_t FERR_ENABLEEXCEPTION = 0x0000;
constexpr uint32_t FERR_DISABLEEXCEPTION = 0x0002;

APIRET DosError(uint32_t error);
bool HardErrorsEnabled();
