// SPDX-License-Identifier: MIT
#include "tools/quibb/quibb_options.h"

#include <cctype>
#include <strings.h>

#include "platform/fileinfo.h"
#include "platform/linux/cmdline_switches.h"

namespace quibb {

namespace {

const char kUsage[] = "Usage: <filespec> [/R /H /S /A /D /O /E /LN /SN /AD /LA /LW /SK]\n"
                      "\t/R    read only attr\n"
                      "\t/H    hidden attr\n"
                      "\t/S    system attr\n"
                      "\t/A    archive attr\n"
                      "\t/D    directory attr\n"
                      "\t/O    open files\n"
                      "\t/E    erase files\n"
                      "\t/LN   long file names\n"
                      "\t/SN   short file names\n"
                      "\t/AD   all drives\n"
                      "\t/LAn  n days since access\n"
                      "\t/LWn  n days since write\n"
                      "\t/SKn  >= n Kbytes in size\n"
                      "\t?     help\n";

// The number behind /LA, /LW, /SK: leading blanks skipped, an optional sign, its absolute
// value; no digits give 0. Saturates at `limit` instead of overflowing.
uint64_t SwitchNumber(const char* s, uint64_t limit) {
    while (*s == ' ' || *s == '\t')
        ++s;
    if (*s == '+' || *s == '-')
        ++s;
    uint64_t v = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        unsigned digit = static_cast<unsigned>(*s - '0');
        v = v > (limit - digit) / 10 ? limit : v * 10 + digit;
    }
    return v;
}

void AskForErase(QuibbOptions& options, FILE* in, FILE* out) {
    options.erase = false;
    std::fputs("Confirm erase files (y/n): ", out);
    std::fflush(out);
    int c = std::fgetc(in);
    std::fputs("\n", out);
    options.erase = c == 'y' || c == 'Y';
}

} // namespace

ParseOutcome ParseSwitch(const char* arg, QuibbOptions& options, FILE* in, FILE* out) {
    if (arg[0] == '?') {
        std::fputs(kUsage, out);
        return ParseOutcome::UsagePrinted;
    }
    if (!host::IsSwitchArgument(arg)) {
        options.pattern = arg;
        return ParseOutcome::Continue;
    }
    const char* rest = arg + 1;
    if (strcasecmp(rest, "LN") == 0) {
        options.longNamesOnly = true;
    } else if (strcasecmp(rest, "SN") == 0) {
        options.shortNamesOnly = true;
    } else if (strcasecmp(rest, "AD") == 0) {
        options.allDrives = true;
    } else if (strncasecmp(rest, "LA", 2) == 0) {
        options.daysSinceAccess = static_cast<uint32_t>(SwitchNumber(rest + 2, UINT32_MAX));
    } else if (strncasecmp(rest, "LW", 2) == 0) {
        options.daysSinceWrite = static_cast<uint32_t>(SwitchNumber(rest + 2, UINT32_MAX));
    } else if (strncasecmp(rest, "SK", 2) == 0) {
        options.minimumSize = SwitchNumber(rest + 2, UINT64_MAX / 1024) * 1024;
    } else {
        switch (rest[0]) {
        case 'r':
        case 'R':
            options.attributeMask |= FILE_READONLY;
            break;
        case 'h':
        case 'H':
            options.attributeMask |= FILE_HIDDEN;
            break;
        case 's':
        case 'S':
            options.attributeMask |= FILE_SYSTEM;
            break;
        case 'a':
        case 'A':
            options.attributeMask |= FILE_ARCHIVED;
            break;
        case 'd':
        case 'D':
            options.attributeMask |= FILE_DIRECTORY;
            break;
        case 'o':
        case 'O':
            options.openOnly = true;
            break;
        case 'e':
        case 'E':
            AskForErase(options, in, out);
            break;
        default:
            break; // any other letter is ignored
        }
    }
    return ParseOutcome::Continue;
}

} // namespace quibb
