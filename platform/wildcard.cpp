// OS/2 wildcard matching. Called for every entry of a directory search, so the common
// patterns ("*", "*.*", "*.EXT", plain names) take a path without backtracking or allocation.
#include "platform/wildcard.h"

#include <cstdint>
#include <vector>

namespace {

inline unsigned char Fold(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

inline bool SameChar(char a, char b) {
    return Fold(a) == Fold(b);
}

bool EqualFold(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!SameChar(a[i], b[i]))
            return false;
    return true;
}

// '*' and literal characters only: the classic greedy match with one back-track point.
bool MatchStars(std::string_view p, std::string_view n) {
    size_t pi = 0, ni = 0, starP = std::string_view::npos, starN = 0;
    while (ni < n.size()) {
        if (pi < p.size() && p[pi] == '*') {
            starP = pi++;
            starN = ni;
        } else if (pi < p.size() && SameChar(p[pi], n[ni])) {
            ++pi, ++ni;
        } else if (starP != std::string_view::npos) {
            pi = starP + 1;
            ni = ++starN;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*')
        ++pi;
    return pi == p.size();
}

// With '?', which may also stand for nothing at the end of the name or before a '.': the set
// of name positions reachable after each pattern character, as a bit set.
bool MatchWithQuestion(std::string_view p, std::string_view n) {
    const size_t positions = n.size() + 1;
    const size_t words = (positions + 63) / 64;
    uint64_t small[2][8];
    std::vector<uint64_t> big;
    uint64_t* cur;
    uint64_t* next;
    if (words <= 8) {
        cur = small[0];
        next = small[1];
    } else {
        big.assign(words * 2, 0);
        cur = big.data();
        next = big.data() + words;
    }
    for (size_t w = 0; w < words; ++w)
        cur[w] = 0;
    cur[0] = 1;
    auto has = [](const uint64_t* s, size_t i) { return (s[i / 64] >> (i % 64)) & 1; };
    auto set = [](uint64_t* s, size_t i) { s[i / 64] |= uint64_t{1} << (i % 64); };
    for (char pc : p) {
        for (size_t w = 0; w < words; ++w)
            next[w] = 0;
        bool any = false;
        if (pc == '*') {
            size_t first = 0;
            while (first < positions && !has(cur, first))
                ++first;
            for (size_t i = first; i < positions; ++i)
                set(next, i);
            any = first < positions;
        } else {
            for (size_t i = 0; i < positions; ++i) {
                if (!has(cur, i))
                    continue;
                if (pc == '?') {
                    if (i < n.size())
                        set(next, i + 1);
                    if (i == n.size() || n[i] == '.')
                        set(next, i);
                    any = true;
                } else if (i < n.size() && SameChar(pc, n[i])) {
                    set(next, i + 1);
                    any = true;
                }
            }
        }
        if (!any)
            return false;
        uint64_t* t = cur;
        cur = next;
        next = t;
    }
    return has(cur, n.size());
}

bool MatchPattern(std::string_view p, std::string_view n) {
    bool star = false, question = false;
    for (char c : p) {
        star |= c == '*';
        question |= c == '?';
    }
    if (!star && !question)
        return EqualFold(p, n);
    if (!question)
        return MatchStars(p, n);
    return MatchWithQuestion(p, n);
}

} // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name) {
    if (pattern == "*" || pattern == "*.*")
        return true;
    if (MatchPattern(pattern, name))
        return true;
    // "NAME.*" also stands for the name without an extension.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*")
        return MatchPattern(pattern.substr(0, pattern.size() - 2), name);
    return false;
}

bool HasWildcards(std::string_view pattern) {
    return pattern.find_first_of("*?") != std::string_view::npos;
}
