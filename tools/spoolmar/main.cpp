// SPDX-License-Identifier: MIT
// SPOOLMAR: shows, holds, releases, purges or deletes print queues, one or all, on the
// default or a named CUPS server.
#include <cstdio>
#include <strings.h>
#include <unistd.h>

#include "platform/linux/cmdline_switches.h"
#include "tools/spoolmar/spoolmar_options.h"
#include "tools/spoolmar/spoolmar_queues.h"

namespace {

// Deleting or purging every queue of a server is asked about first when a person is at the
// keyboard; a script (standard input no terminal) gets the action as before. The question
// goes to standard error, where it is seen even when the output is redirected.
bool MayActOnAll(SpoolAction action, uint32_t queues) {
    if ((action != SpoolAction::Delete && action != SpoolAction::Purge) || queues == 0 ||
        !isatty(STDIN_FILENO))
        return true;
    std::fflush(stdout);
    std::fprintf(stderr, "%s all %lu print queues? (y/n) ",
                 action == SpoolAction::Delete ? "Delete" : "Purge",
                 static_cast<unsigned long>(queues));
    std::fflush(stderr);
    int answer = std::fgetc(stdin);
    int c = answer;
    while (c != EOF && c != '\n')
        c = std::fgetc(stdin);
    if (c == EOF)
        std::fputc('\n', stderr); // Ctrl+D: the line was not ended by the answer
    return answer == 'y' || answer == 'Y';
}

int SpoolmarMain(int argc, char** argv) {
    std::fputs("SPOOLMAR 2.1, by Dremmox (?=help)\n\n", stdout);
    // Output that cannot be written ends the run before the first queue is touched, and
    // after each queue's line at the latest (see cmdline_output.h).
    std::fflush(stdout);
    SpoolOptions options;
    for (int i = 1; i < argc; ++i) {
        if (!ParseSwitch(argv[i], options)) {
            std::fputs(SpoolUsage, stdout);
            return 0;
        }
    }
    // No queue name holds a "/" (the print server refuses one), so such a name is a path
    // that is no switch: say so rather than match nothing.
    if (options.queueName.find('/') != std::string::npos) {
        std::fflush(stdout);
        std::fprintf(stderr,
                     "SPOOLMAR: %s is no queue name: queue names hold no \"/\", and an argument "
                     "that begins with \"/\" and holds another is no switch (a socket path goes "
                     "with -C: -C/run/cups/cups.sock)\n",
                     host::HostTextFor(STDERR_FILENO, options.queueName).c_str());
        return 2;
    }
    const char* computer = options.haveComputer ? options.computer.c_str() : nullptr;

    SpoolBuffer buffer;
    uint32_t returned = 0, total = 0;
    APIRET rc = SizedEnumQueue(computer, buffer, &returned, &total);
    if (rc != NO_ERROR)
        return ExitStatus(rc);

    const bool all = strcasecmp(options.queueName.c_str(), "ALL") == 0;
    // Declined: nothing was done of what the command line asked.
    if (all && !MayActOnAll(options.action, returned))
        return 1;
    const PRQINFO6* queues = buffer.As<PRQINFO6>();
    for (uint32_t i = 0; i < returned; ++i) {
        const char* name = queues[i].pszName ? queues[i].pszName : "";
        if (!all && strcasecmp(name, options.queueName.c_str()) != 0)
            continue;
        rc = ProcessQueue(computer, options.action, queues[i]);
        if (rc != NO_ERROR)
            return ExitStatus(rc);
        std::fflush(stdout);
    }
    std::printf("\n%lu print queues configured.\n", static_cast<unsigned long>(total));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return host::RunCommandLineTool(argc, argv, "SPOOLMAR", "spoolmar", SpoolmarMain);
}
