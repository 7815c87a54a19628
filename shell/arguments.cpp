// SPDX-License-Identifier: MIT
#include "shell/arguments.h"

#include <cctype>
#include <cstring>

#include "platform/linux/cmdline_switches.h"

namespace {

// Qt's own command-line options (QGuiApplication, QApplication); a valued one takes the next
// word, unless it is written with its value ("-style=fusion").
struct ToolkitOption {
    const char* name;
    bool valued;
};
constexpr ToolkitOption kToolkitOptions[] = {
    {"-platform", true},        {"-platformpluginpath", true},
    {"-platformtheme", true},   {"-plugin", true},
    {"-qwindowgeometry", true}, {"-qwindowicon", true},
    {"-qwindowtitle", true},    {"-session", true},
    {"-display", true},         {"-geometry", true},
    {"-style", true},           {"-stylesheet", true},
    {"-qmljsdebugger", true},   {"-reverse", false},
    {"-widgetcount", false},
};

// The option arg is, and whether its value is in it; nullptr for none.
const ToolkitOption* FindToolkitOption(const char* arg, bool* valueInside) {
    for (const ToolkitOption& o : kToolkitOptions) {
        const size_t n = std::strlen(o.name);
        if (std::strncmp(arg, o.name, n) != 0)
            continue;
        if (arg[n] == 0 || (o.valued && arg[n] == '=')) {
            *valueInside = arg[n] == '=';
            return &o;
        }
    }
    return nullptr;
}

} // namespace

Arguments ReadArguments(int argc, char** argv) {
    Arguments a;
    if ((a.refused = host::FindUnknownLongOption(argc, argv)))
        return a;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        bool valueInside = false;
        if (const ToolkitOption* o = FindToolkitOption(arg, &valueInside)) {
            if (o->valued && !valueInside)
                ++i; // its value
            continue;
        }
        if (std::strncmp(arg, "--", 2) == 0 || !host::IsSwitchArgument(arg) || !arg[1])
            continue; // --help or --version (answered first), a path, a word, a lone "-" or "/"
        switch (std::toupper(static_cast<unsigned char>(arg[1]))) {
        case 'C':
            break;
        case 'D':
            a.hideSelf = true;
            break;
        default:
            a.refused = arg;
            return a;
        }
    }
    return a;
}
