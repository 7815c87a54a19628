// TEMPORARY stand-in until platform/codepage.cpp defines it (weak: the real one wins).
#include "listwin/hosttext_pending.h"

// Copies well-formed UTF-8 sequences through, shows control characters as visible text, and puts
// U+FFFD for each byte that starts no complete sequence.
__attribute__((weak)) std::string HostTextForDisplay(std::string_view hostBytes) {
    std::string out;
    for (size_t i = 0; i < hostBytes.size();) {
        const unsigned char c = static_cast<unsigned char>(hostBytes[i]);
        size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        bool ok = len != 0 && i + len <= hostBytes.size();
        for (size_t k = 1; ok && k < len; ++k)
            ok = (static_cast<unsigned char>(hostBytes[i + k]) & 0xC0) == 0x80;
        // Only one byte is skipped, so reading resumes at the next: E2 82 41 gives two replacement
        // characters, then "A".
        if (!ok) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            out += c == '\n' ? "\\n" : c == '\t' ? "\\t" : c == '\r' ? "\\r" : "?";
            ++i;
        } else {
            out.append(hostBytes.substr(i, len));
            i += len;
        }
    }
    return out;
}
