#include "monitors/figures.h"

MonitorFigures Figures;
