// SPDX-License-Identifier: MIT
// The parameter string's splitting rules (documented in session.h).
#include "platform/session.h"

// One pass with two flags. Blanks end an argument only outside quotes, and a quote may open in
// mid-argument: a"b c"d gives the single argument ab cd.
std::vector<std::string> SplitParameters(const std::string& parameters) {
    std::vector<std::string> args;
    std::string cur;
    bool inArg = false; // something (even an empty quoted run) has begun an argument
    bool quoted = false;
    const size_t n = parameters.size();
    for (size_t i = 0; i < n; ++i) {
        char c = parameters[i];
        if (quoted) {
            if (c == '"') {
                // Looks one character ahead: a doubled quote gives one quote and the run stays
                // open.
                if (i + 1 < n && parameters[i + 1] == '"') {
                    cur += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cur += c;
            }
        } else if (c == ' ' || c == '\t') {
            if (inArg) {
                args.push_back(cur);
                cur.clear();
                inArg = false;
            }
        } else if (c == '"') {
            quoted = true;
            inArg = true;
        } else {
            cur += c;
            inArg = true;
        }
    }
    // Keeps a last argument with no blank after it, also when its quote was never closed.
    if (inArg)
        args.push_back(cur);
    return args;
}

// Quotes in every case, so SplitParameters gives an empty argument back too.
std::string QuoteParameter(const std::string& argument) {
    std::string out = "\"";
    for (char c : argument) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}
