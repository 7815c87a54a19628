// The Process Summary monitor: numbers of processes and threads from the process snapshot.
#pragma once

// Writes ProcessText ("42p 187t"); a failed snapshot empties it until a later call succeeds.
void UpdateProcessSummary();
