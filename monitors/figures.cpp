// SPDX-License-Identifier: MIT
#include "monitors/figures.h"

MonitorFigures Figures;
