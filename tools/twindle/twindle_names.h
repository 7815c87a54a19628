// File names compared as TWINDLE compares them: without regard to ASCII case.
#pragma once
#include <cstdint>
#include <string>

namespace twindle {

inline unsigned char Folded(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// FNV-1a over the folded name.
inline uint64_t FoldedNameHash(const std::string& name) {
    uint64_t h = 14695981039346656037ull;
    for (char c : name) {
        h ^= Folded(static_cast<unsigned char>(c));
        h *= 1099511628211ull;
    }
    return h;
}

inline bool SameFoldedName(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Folded(static_cast<unsigned char>(a[i])) != Folded(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace twindle
