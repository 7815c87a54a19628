// SPOOLMAR: shows, holds, releases, purges or deletes print queues, one or all, on the
// default or a named CUPS server.
#include <cstdio>
#include <strings.h>

#include "tools/spoolmar/spoolmar_options.h"
#include "tools/spoolmar/spoolmar_queues.h"

int main(int argc, char** argv) {
    std::fputs("SPOOLMAR 2.1, by Dremmox (?=help)\n\n", stdout);
    SpoolOptions options;
    for (int i = 1; i < argc; ++i) {
        if (!ParseSwitch(argv[i], options)) {
            std::fputs(SpoolUsage, stdout);
            return 0;
        }
    }
    const char* computer = options.haveComputer ? options.computer.c_str() : nullptr;

    RecordBuffer buffer;
    uint32_t returned = 0, total = 0;
    APIRET rc = EnumerateQueues(computer, buffer, returned, total);
    if (rc != NO_ERROR)
        return ExitStatus(rc);

    const bool all = strcasecmp(options.queueName.c_str(), "ALL") == 0;
    const auto* queues = static_cast<const PRQINFO6*>(buffer.Data());
    for (uint32_t i = 0; i < returned; ++i) {
        const char* name = queues[i].pszName ? queues[i].pszName : "";
        if (!all && strcasecmp(name, options.queueName.c_str()) != 0)
            continue;
        rc = ProcessQueue(computer, options.action, queues[i]);
        if (rc != NO_ERROR) {
            std::fflush(stdout);
            return ExitStatus(rc);
        }
    }
    std::printf("\n%lu print queues configured.\n", static_cast<unsigned long>(total));
    return 0;
}
