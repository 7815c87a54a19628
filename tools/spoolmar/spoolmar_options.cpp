// SPDX-License-Identifier: MIT
#include "tools/spoolmar/spoolmar_options.h"

#include "platform/linux/cmdline_switches.h"
#include "tools/common/switch_table.h"

const char* const SpoolUsage = "Usage: qname [/Cc /I /H /R /P /D]\n"
                               "\tqname  ALL or queue name      default=ALL\n"
                               "\t/Cc    where c=computer name  default=local\n"
                               "\t/I     queue information      default\n"
                               "\t/H     hold queue\n"
                               "\t/R     release queue\n"
                               "\t/P     purge queue\n"
                               "\t/D     delete queue\n"
                               "\t?      help\n";

namespace {

template <SpoolAction Action> void WithAction(SpoolOptions& o, const char*) {
    o.action = Action;
}

constexpr tools::Switch<SpoolOptions> kSwitches[] = {
    {"C", tools::SwitchMatch::Valued,
     [](SpoolOptions& o, const char* computer) {
         o.haveComputer = true;
         o.computer = computer;
     }},
    {"D", tools::SwitchMatch::Letter, WithAction<SpoolAction::Delete>},
    {"H", tools::SwitchMatch::Letter, WithAction<SpoolAction::Hold>},
    {"I", tools::SwitchMatch::Letter, WithAction<SpoolAction::Information>},
    {"P", tools::SwitchMatch::Letter, WithAction<SpoolAction::Purge>},
    {"R", tools::SwitchMatch::Letter, WithAction<SpoolAction::Release>},
};

} // namespace

bool ParseSwitch(const char* arg, SpoolOptions& options) {
    if (arg[0] == '?')
        return false;
    if (!host::IsSwitchArgument(arg)) {
        // Kept whole, however long: a longer name must not match a queue by its first part.
        options.queueName = arg;
        return true;
    }
    tools::ApplySwitch<SpoolOptions>(kSwitches, arg + 1, options);
    return true;
}
