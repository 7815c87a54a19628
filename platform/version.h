// SPDX-License-Identifier: MIT
// The suite's version (KORVANE_VERSION). The build writes it beside the command line's
// conventions, which print it for --version (platform/linux/version.h.in).
#pragma once
#include "platform/linux/version.h"
