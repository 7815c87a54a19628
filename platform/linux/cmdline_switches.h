// SPDX-License-Identifier: MIT
// --help and --version, which every Linux program is expected to take. Both are whole words,
// looked for before anything else happens, so that neither can start a run; they are no
// switches of the "/X" or "-X" kind, whose letters keep their own meaning ("-h" stays what it
// was).
#pragma once
#include <cstdio>
#include <cstring>

#include "platform/linux/cmdline_output.h"
#include "platform/version.h"

namespace host {

enum class StandardSwitch { None, Help, Version };

// The first of the two on the command line, wherever it stands; None without either.
inline StandardSwitch FindStandardSwitch(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0)
            return StandardSwitch::Help;
        if (std::strcmp(argv[i], "--version") == 0)
            return StandardSwitch::Version;
    }
    return StandardSwitch::None;
}

// What --version prints, for every program of the suite alike: "quibb (Korvane) 2.15".
inline void PrintVersion(const char* name) {
    std::printf("%s (Korvane) %s\n", name, KORVANE_VERSION);
}

// The main of a tool whose argument "?" prints its usage: --help runs it with "?" alone (the
// very same text, and nothing else done), --version prints the version under `name`
// ("quibb"). `program` is the name its messages begin with ("QUIBB"); standard output is
// guarded as cmdline_output.h says.
inline int RunCommandLineTool(int argc, char** argv, const char* program, const char* name,
                              int (*toolMain)(int, char**)) {
    GuardStandardOutput(program);
    switch (FindStandardSwitch(argc, argv)) {
    case StandardSwitch::Help: {
        char question[] = "?";
        char* usage[] = {argv[0], question, nullptr};
        return FinishStandardOutput(toolMain(2, usage));
    }
    case StandardSwitch::Version:
        PrintVersion(name);
        return FinishStandardOutput(0);
    case StandardSwitch::None:
        break;
    }
    return FinishStandardOutput(toolMain(argc, argv));
}

} // namespace host
