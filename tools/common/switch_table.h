// SPDX-License-Identifier: MIT
// A tool's "/X" switches as one table, which its parser walks: each row names a switch, says
// how the word after "/" (or "-") must match it, and does what the switch asks. The rows are
// tried in their order and the first that matches acts, so a longer name goes before a letter
// it begins with ("/SN" before "/S"). A word no row matches is ignored, as the tools always
// did with letters they do not know. The usage texts stay as they are written.
#pragma once
#include <cctype>
#include <cstring>
#include <span>
#include <strings.h>

namespace tools {

enum class SwitchMatch {
    Whole,  // the word is the name ("/LN"), in any case
    Valued, // the word begins with the name; the rest is the value ("/LA30", "/Cserver")
    Letter, // the word's first letter is the name's one letter; the rest is ignored ("/Sx")
};

// Context is what a switch acts on: the options, and whatever else it needs to reach.
template <class Context> struct Switch {
    const char* name;
    SwitchMatch match;
    void (*apply)(Context& context, const char* value); // value: "" but for Valued
};

// The word after the "/" or "-" of a switch argument, applied by the first row it matches.
// False when none matches.
template <class Context>
bool ApplySwitch(std::span<const Switch<Context>> table, const char* word, Context& context) {
    for (const Switch<Context>& row : table) {
        const char* value = nullptr;
        switch (row.match) {
        case SwitchMatch::Whole:
            if (strcasecmp(word, row.name) == 0)
                value = "";
            break;
        case SwitchMatch::Valued: {
            const size_t n = std::strlen(row.name);
            if (strncasecmp(word, row.name, n) == 0)
                value = word + n;
            break;
        }
        case SwitchMatch::Letter:
            if (word[0] != '\0' && std::toupper(static_cast<unsigned char>(word[0])) ==
                                       std::toupper(static_cast<unsigned char>(row.name[0])))
                value = "";
            break;
        }
        if (value) {
            row.apply(context, value);
            return true;
        }
    }
    return false;
}

} // namespace tools
