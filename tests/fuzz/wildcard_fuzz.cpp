// SPDX-License-Identifier: MIT
// Wildcard patterns: WildcardMatch against a plain recursive matcher of the same rules over
// folded characters, on a pattern and a name split from the input at its first NUL.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/linux/casefold.h"
#include "platform/wildcard.h"

namespace {

// The folded characters of a text, one unit each (casefold.h decides what a character is).
std::vector<uint32_t> Units(std::string_view s) {
    std::vector<uint32_t> u;
    for (size_t i = 0; i < s.size();)
        u.push_back(host::NextFolded(s, i));
    return u;
}

// '*' any run, '?' one character or nothing at the end of the name or before a '.', others
// themselves without regard to case. Memoised: the input sizes are small.
struct Reference {
    std::vector<uint32_t> p, n;
    std::vector<signed char> memo;
    bool At(size_t pi, size_t ni) {
        signed char& m = memo[pi * (n.size() + 1) + ni];
        if (m >= 0)
            return m;
        bool r;
        if (pi == p.size())
            r = ni == n.size();
        else if (p[pi] == '*')
            r = At(pi + 1, ni) || (ni < n.size() && At(pi, ni + 1));
        else if (p[pi] == '?')
            r = (ni < n.size() && At(pi + 1, ni + 1)) ||
                ((ni == n.size() || n[ni] == '.') && At(pi + 1, ni));
        else
            r = ni < n.size() && p[pi] == n[ni] && At(pi + 1, ni + 1);
        m = r;
        return r;
    }
    static bool Match(std::string_view p, std::string_view n) {
        Reference ref{Units(p), Units(n), {}};
        ref.memo.assign((ref.p.size() + 1) * (ref.n.size() + 1), -1);
        return ref.At(0, 0);
    }
};

bool Expected(std::string_view p, std::string_view n) {
    if (p == "*" || p == "*.*" || Reference::Match(p, n))
        return true;
    return p.size() >= 2 && p.substr(p.size() - 2) == ".*" &&
           Reference::Match(p.substr(0, p.size() - 2), n);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Long enough for names past the matcher's 512-position bit set, short enough for the
    // reference's table.
    if (size > 1200)
        return 0;
    std::string_view in(reinterpret_cast<const char*>(data), size);
    size_t cut = in.find('\0');
    std::string_view pattern = in.substr(0, cut);
    std::string_view name = cut == std::string_view::npos ? in : in.substr(cut + 1);
    if (WildcardMatch(pattern, name) != Expected(pattern, name))
        abort();
    if (HasWildcards(pattern) != (pattern.find_first_of("*?") != std::string_view::npos))
        abort();
    return 0;
}
