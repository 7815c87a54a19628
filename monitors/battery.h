// SPDX-License-Identifier: MIT
// The Battery Status monitor: the charge from APM$, scaled so BatteryZero reads as empty.
#pragma once
#include <cstdint>

#include "monitors/monitor.h"

// The percentage shown for a battery life (0..100) when `zero` percent counts as empty.
uint16_t BatteryPercent(uint8_t life, int32_t zero);

// The Battery Status field.
namespace monitors {
extern Monitor Battery;
} // namespace monitors
