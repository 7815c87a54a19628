// SPDX-License-Identifier: MIT
#include "tools/quibb/quibb_options.h"

#include "platform/fileinfo.h"
#include "platform/linux/cmdline_switches.h"
#include "tools/common/switch_table.h"

namespace quibb {

namespace {

// Turns command-line arguments into QuibbOptions, one ParseSwitch() call at a time, and holds the
// help text. Switches add up across calls: attribute letters are ORed into one mask, while a
// repeated number or pattern replaces the earlier one. Numbers pass through SwitchNumber(), and /E
// stops to ask before the next argument is looked at.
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
        // The test runs before the multiplication, so nothing wraps. With limit 4294967295 and v
        // 429496729, a digit 5 gives exactly the limit, while a 6 lowers the bound to 429496728
        // and v becomes the limit. Further digits leave it there.
        v = v > (limit - digit) / 10 ? limit : v * 10 + digit;
    }
    return v;
}

void AskForErase(QuibbOptions& options, FILE* in, FILE* out) {
    // Erasing is off until y or Y is read, so end of input or an empty line means no. One
    // character is taken; the rest of the line stays in `in`.
    options.erase = false;
    std::fputs("Confirm erase files (y/n): ", out);
    std::fflush(out);
    int c = std::fgetc(in);
    std::fputs("\n", out);
    options.erase = c == 'y' || c == 'Y';
}

struct SwitchContext {
    QuibbOptions& options;
    FILE* in;
    FILE* out;
};

template <uint32_t Attribute> void WithAttribute(SwitchContext& c, const char*) {
    c.options.attributeMask |= Attribute;
}

// The whole names before the letters they begin with: /LN is no /L, /SN no /S.
constexpr tools::Switch<SwitchContext> kSwitches[] = {
    {"LN", tools::SwitchMatch::Whole,
     [](SwitchContext& c, const char*) { c.options.longNamesOnly = true; }},
    {"SN", tools::SwitchMatch::Whole,
     [](SwitchContext& c, const char*) { c.options.shortNamesOnly = true; }},
    {"AD", tools::SwitchMatch::Whole,
     [](SwitchContext& c, const char*) { c.options.allDrives = true; }},
    {"LA", tools::SwitchMatch::Valued,
     [](SwitchContext& c, const char* v) {
         c.options.daysSinceAccess = static_cast<uint32_t>(SwitchNumber(v, UINT32_MAX));
     }},
    {"LW", tools::SwitchMatch::Valued,
     [](SwitchContext& c, const char* v) {
         c.options.daysSinceWrite = static_cast<uint32_t>(SwitchNumber(v, UINT32_MAX));
     }},
    {"SK", tools::SwitchMatch::Valued,
     [](SwitchContext& c, const char* v) {
         c.options.minimumSize = SwitchNumber(v, UINT64_MAX / 1024) * 1024;
     }},
    {"R", tools::SwitchMatch::Letter, WithAttribute<FILE_READONLY>},
    {"H", tools::SwitchMatch::Letter, WithAttribute<FILE_HIDDEN>},
    {"S", tools::SwitchMatch::Letter, WithAttribute<FILE_SYSTEM>},
    {"A", tools::SwitchMatch::Letter, WithAttribute<FILE_ARCHIVED>},
    {"D", tools::SwitchMatch::Letter, WithAttribute<FILE_DIRECTORY>},
    {"O", tools::SwitchMatch::Letter,
     [](SwitchContext& c, const char*) { c.options.openOnly = true; }},
    {"E", tools::SwitchMatch::Letter,
     [](SwitchContext& c, const char*) { AskForErase(c.options, c.in, c.out); }},
};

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
    SwitchContext context{options, in, out};
    tools::ApplySwitch<SwitchContext>(kSwitches, arg + 1, context);
    return ParseOutcome::Continue;
}

} // namespace quibb
