// SPDX-License-Identifier: MIT
// OS/2 wildcard matching. Called for every entry of a directory search, so the common
// patterns ("*", "*.*", "*.EXT", plain names) take a path without backtracking or allocation,
// and names and patterns of ASCII alone are matched byte by byte, folded by table. Anything
// else is matched character by character over its folded units (casefold.h).
#include "platform/wildcard.h"

#include <cstdint>
#include <vector>

#include "platform/linux/casefold.h"

namespace {

// Folded units of ASCII text: the bytes themselves, folded.
struct AsciiUnits {
    std::string_view s;
    size_t size() const { return s.size(); }
    uint32_t operator[](size_t i) const {
        return host::FoldAscii(static_cast<unsigned char>(s[i]));
    }
};

// Folded units of any text, decoded once; short texts stay on the stack.
class DecodedUnits {
  public:
    explicit DecodedUnits(std::string_view s) {
        uint32_t* out = small_;
        if (s.size() > kSmall) {
            big_.resize(s.size());
            out = big_.data();
        }
        for (size_t i = 0; i < s.size();)
            out[size_++] = host::NextFolded(s, i);
        data_ = out;
    }
    DecodedUnits(const DecodedUnits&) = delete;
    DecodedUnits& operator=(const DecodedUnits&) = delete;
    size_t size() const { return size_; }
    uint32_t operator[](size_t i) const { return data_[i]; }
    struct View {
        const uint32_t* d;
        size_t n;
        size_t size() const { return n; }
        uint32_t operator[](size_t i) const { return d[i]; }
    };
    View All() const { return {data_, size_}; }

  private:
    static constexpr size_t kSmall = 256;
    uint32_t small_[kSmall];
    std::vector<uint32_t> big_;
    const uint32_t* data_ = nullptr;
    size_t size_ = 0;
};

template <class P, class N> bool EqualUnits(const P& a, const N& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// '*' and literal characters only: the classic greedy match with one back-track point.
template <class P, class N> bool MatchStars(const P& p, const N& n) {
    constexpr size_t kNone = SIZE_MAX;
    size_t pi = 0, ni = 0, starP = kNone, starN = 0;
    while (ni < n.size()) {
        if (pi < p.size() && p[pi] == '*') {
            starP = pi++;
            starN = ni;
        } else if (pi < p.size() && p[pi] == n[ni]) {
            ++pi, ++ni;
        } else if (starP != kNone) {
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
template <class P, class N> bool MatchWithQuestion(const P& p, const N& n) {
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
    for (size_t k = 0; k < p.size(); ++k) {
        const uint32_t pc = p[k];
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
                } else if (i < n.size() && pc == n[i]) {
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

template <class P, class N> bool MatchUnits(const P& p, const N& n, bool star, bool question) {
    if (!star && !question)
        return EqualUnits(p, n);
    if (!question)
        return MatchStars(p, n);
    return MatchWithQuestion(p, n);
}

// "*" and a literal tail ("*.log"): the name's end, folded.
bool EndsWithFolded(std::string_view tail, std::string_view n) {
    if (n.size() < tail.size())
        return false;
    return EqualUnits(AsciiUnits{tail}, AsciiUnits{n.substr(n.size() - tail.size())});
}

bool MatchPattern(std::string_view p, std::string_view n) {
    bool star = false, question = false;
    size_t stars = 0;
    for (char c : p) {
        stars += c == '*';
        question |= c == '?';
    }
    star = stars != 0;
    if (host::IsAscii(p)) {
        // The common patterns settle most names at once; a name that fails them is looked at
        // character by character only when it holds more than ASCII (a folded character such
        // as the Kelvin sign may still match).
        bool quick = false, settled = false;
        if (!star && !question) {
            quick = EqualUnits(AsciiUnits{p}, AsciiUnits{n});
            settled = true;
        } else if (!question && stars == 1 && p[0] == '*') {
            quick = EndsWithFolded(p.substr(1), n);
            settled = true;
        }
        if (quick)
            return true;
        if (host::IsAscii(n))
            return !settled && MatchUnits(AsciiUnits{p}, AsciiUnits{n}, star, question);
    }
    DecodedUnits pu(p), nu(n);
    return MatchUnits(pu.All(), nu.All(), star, question);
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
