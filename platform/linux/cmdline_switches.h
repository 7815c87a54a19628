// SPDX-License-Identifier: MIT
// --help and --version, which every Linux program is expected to take. Both are whole words,
// looked for before anything else happens, so that neither can start a run; they are no
// switches of the "/X" or "-X" kind, whose letters keep their own meaning ("-h" stays what it
// was). Any other word beginning with "--" is refused, and a Linux path is never read as a
// switch: a user's habits must not set one off (`quibb /etc/*` is no /E).
#pragma once
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "platform/linux/cmdline_output.h"
#include "platform/linux/cmdline_text.h"
#include "platform/linux/version.h"

namespace host {

// Whether an argument is a switch of the "/X" or "-X" kind. No switch holds a "/" after its
// first character, so one that begins with "/" and holds another is a path ("/etc/*").
inline bool IsSwitchArgument(const char* arg) {
    return arg[0] == '-' || (arg[0] == '/' && std::strchr(arg + 1, '/') == nullptr);
}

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

// The first word beginning with "--" when it is neither --help nor --version, or nullptr. Only
// one before both counts, as a parser of options stops at the first it answers.
inline const char* FindUnknownLongOption(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--", 2) != 0)
            continue;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "--version") == 0)
            return nullptr;
        return argv[i];
    }
    return nullptr;
}

// "PROGRAM: unknown option --x ..." on standard error; the status of a usage error (2).
inline int RefuseLongOption(const char* program, const char* arg) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: unknown option %s (--help lists the arguments)\n", program,
                 HostTextFor(STDERR_FILENO, arg).c_str());
    return 2;
}

// The main of a tool whose argument "?" prints its usage: --help runs it with "?" alone (the
// very same text, and nothing else done), --version prints the version under `name`
// ("quibb"), any other "--" word ends it with status 2 before anything is done. `program` is
// the name its messages begin with ("QUIBB"); standard output is guarded as cmdline_output.h
// says.
inline int RunCommandLineTool(int argc, char** argv, const char* program, const char* name,
                              int (*toolMain)(int, char**)) {
    GuardStandardOutput(program);
    if (const char* unknown = FindUnknownLongOption(argc, argv))
        return FinishStandardOutput(RefuseLongOption(program, unknown));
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
