// SPDX-License-Identifier: MIT
// Runs one Fast Find search over a directory, as the Find window would start it, and writes
// every line to standard output (code page 437 bytes as they reach the list) and the totals to
// standard error. bench/find_bench.sh times it against quibb and GNU find.
//
//   find_bench ROOT [PATTERN [FINDVIEW [FINDFILTERS]]]
//
// ROOT becomes drive X:. PATTERN defaults to "*", FINDVIEW to 0xD6 (the window's default
// columns), FINDFILTERS to 0.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "core/appstate.h"
#include "find/find_line.h"
#include "find/search_engine.h"
#include "platform/drives.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: find_bench ROOT [PATTERN [FINDVIEW [FINDFILTERS]]]\n");
        return 2;
    }
    std::string drives = std::string("X=") + argv[1];
    setenv("KORVANE_DRIVES", drives.c_str(), 1);
    ReloadDriveMap();

    static FindRecord record;
    record.Drive = 'X';
    std::snprintf(record.Pattern, sizeof record.Pattern, "%s", argc > 2 ? argv[2] : "*");
    AppState.Settings.FindView =
        argc > 3 ? static_cast<int32_t>(std::strtol(argv[3], nullptr, 0)) : 0xD6;
    AppState.Settings.FindFilters =
        argc > 4 ? static_cast<int32_t>(std::strtol(argv[4], nullptr, 0)) : 0;

    static char out[1 << 16];
    std::setvbuf(stdout, out, _IOFBF, sizeof out);
    record.Lines = [](const std::string& line, const std::string&, const FindHostEntry&) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        return 0;
    };
    int32_t result = 0;
    record.Done = [&result](int32_t r) { result = r; };

    PrepareFindSearch(record);
    std::thread search(FindThread, std::ref(record));
    search.join();
    std::fflush(stdout);
    std::fprintf(stderr, "result %d  %s\n", result, FindTotalsText(record).c_str());
    return result == 0 ? 0 : 1;
}
