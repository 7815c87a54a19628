// SPDX-License-Identifier: MIT
// The status line's figures for a fleet's monitoring: korvane.prom in the text format of
// Prometheus's node_exporter textfile collector, written atomically into a folder that
// node_exporter reads (--collector.textfile.directory). Off unless a folder is named: the
// environment's KORVANE_METRICS_DIR, else the key "Folder" of the application
// "KorvaneExport" in korvane.ini (a host path, or an OS/2 path through the drive map). The
// numbers are those of the monitor pass that made the line; the monitors whose fields are
// off run at each write, so that every figure the machine can give is there. Every series
// carries the machine's name as its `host` label.
#pragma once
#include <string>
#include <vector>

#include "monitors/reading.h"

// Reads where the export goes (again); the folder, "" when the export is off.
std::string ConfigureMetricsExport();
// After each composition: writes at the first one (replacing what an earlier run left), then
// at each log tick, or every LogFrequency compositions while nothing is logged.
void MetricsComposed(bool logTick);
// The exposition text of the numbers of the monitors' readings (one list a row).
std::string MetricsText(const std::vector<std::vector<Figure>>& readings);
// At a normal end: removes the file this run wrote, so that Prometheus stops serving it.
void EndMetricsExport();
