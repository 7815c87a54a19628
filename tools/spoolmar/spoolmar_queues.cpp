// SPDX-License-Identifier: MIT
#include "tools/spoolmar/spoolmar_queues.h"

#include <cstdio>
#include <string>

#include "platform/codepage.h"

namespace {

// Lets a null string in a spooler record stand as an empty one, so the code below can print it or
// pass it on without a test of its own.
const char* Text(const char* s) {
    return s ? s : "";
}

// A server's text (UTF-8, and written as it came) as it may reach a terminal: no control
// characters.
std::string Shown(const char* s) {
    return VisibleUtf8(Text(s));
}

// Prints from the queue record, then makes one more spooler call for the port. When that call
// fails, its code is printed in the port's place and ProcessQueue still returns NO_ERROR.
void PrintInformation(const char* computer, const PRQINFO6& q) {
    std::printf("Queue Name:     %s\n", Shown(q.pszName).c_str());
    std::printf("  Print Desc:   %s\n", Shown(q.pszComment).c_str());
    std::printf("  Print Proc:   %s\n", Shown(q.pszPrProc).c_str());
    std::printf("  Print Parms:  %s\n", Shown(q.pszParms).c_str());
    std::printf("  Print Driver: %s\n", Shown(q.pszDriverName).c_str());
    std::printf("  Sep File:     %s\n", Shown(q.pszSepFile).c_str());
    // Unsigned: a count above 32767 must not read as a negative number.
    std::printf("  No Jobs:      %u\n", static_cast<unsigned>(q.cJobs));
    std::printf("  Priority:     %u\n", static_cast<unsigned>(q.uPriority));
    std::printf(q.fsStatus != 0 ? "  Status:       Held\n" : "  Status:       Released\n");

    SpoolBuffer device;
    // The printer name goes to the call as it came; Shown is for output alone.
    APIRET rc = SizedQueryDevice(computer, Text(q.pszPrinters), device);
    if (rc == NO_ERROR)
        std::printf("  Print Port:   %s\n\n", Shown(device.As<PRDINFO3>()->pszLogAddr).c_str());
    else
        std::printf("  Print Port:   err: %ld\n\n", static_cast<long>(rc));
}

} // namespace

APIRET ProcessQueue(const char* computer, SpoolAction action, const PRQINFO6& queue) {
    // The spooler calls get this unaltered name and the messages get the copy made by Shown: a
    // name changed for display might match no queue, or a different one.
    const char* name = Text(queue.pszName);
    const std::string shown = Shown(name);
    APIRET rc = NO_ERROR;
    switch (action) {
    case SpoolAction::Information:
        PrintInformation(computer, queue);
        return NO_ERROR;
    case SpoolAction::Hold:
        if ((rc = SplHoldQueue(computer, name)) == NO_ERROR)
            std::printf("%s queue held\n", shown.c_str());
        return rc;
    case SpoolAction::Release:
        if ((rc = SplReleaseQueue(computer, name)) == NO_ERROR)
            std::printf("%s queue released\n", shown.c_str());
        return rc;
    case SpoolAction::Purge:
        if ((rc = SplPurgeQueue(computer, name)) == NO_ERROR)
            std::printf("%s queue purged\n", shown.c_str());
        return rc;
    case SpoolAction::Delete:
        if ((rc = SplDeleteQueue(computer, name)) == NO_ERROR)
            std::printf("%s queue deleted\n", shown.c_str());
        return rc;
    }
    // Reached only by an action value outside the enumerators; nothing has been done and rc is
    // still NO_ERROR.
    return rc;
}

int ExitStatus(APIRET rc) {
    if (rc == NO_ERROR)
        return 0;
    // 2150 gives 102 (2150 - 2048); 512 has a low byte of 0 and so becomes 255.
    int low = static_cast<int>(rc & 0xFF);
    return low ? low : 255;
}
