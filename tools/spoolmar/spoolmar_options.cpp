// SPDX-License-Identifier: MIT
#include "tools/spoolmar/spoolmar_options.h"

#include <cctype>

#include "platform/linux/cmdline_switches.h"

const char* const SpoolUsage = "Usage: qname [/Cc /I /H /R /P /D]\n"
                               "\tqname  ALL or queue name      default=ALL\n"
                               "\t/Cc    where c=computer name  default=local\n"
                               "\t/I     queue information      default\n"
                               "\t/H     hold queue\n"
                               "\t/R     release queue\n"
                               "\t/P     purge queue\n"
                               "\t/D     delete queue\n"
                               "\t?      help\n";

bool ParseSwitch(const char* arg, SpoolOptions& options) {
    if (arg[0] == '?')
        return false;
    if (!host::IsSwitchArgument(arg)) {
        // Kept whole, however long: a longer name must not match a queue by its first part.
        options.queueName = arg;
        return true;
    }
    switch (std::toupper(static_cast<unsigned char>(arg[1]))) {
    case 'C':
        options.haveComputer = true;
        options.computer = arg + 2;
        break;
    case 'D':
        options.action = SpoolAction::Delete;
        break;
    case 'H':
        options.action = SpoolAction::Hold;
        break;
    case 'I':
        options.action = SpoolAction::Information;
        break;
    case 'P':
        options.action = SpoolAction::Purge;
        break;
    case 'R':
        options.action = SpoolAction::Release;
        break;
    default: // other letters are ignored
        break;
    }
    return true;
}
