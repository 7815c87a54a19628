// SPDX-License-Identifier: MIT
// Names compared without regard to case, as the user's language has it.
//
// Host names are bytes in the locale's encoding (UTF-8; the C locale is taken as C.UTF-8). A
// valid UTF-8 sequence stands for its character, folded to the lower case of its upper case in
// the locale's LC_CTYPE (towupper_l / towlower_l over the whole Unicode range), so "ä" and "Ä"
// fold alike; any other byte is a character of its own that folds to itself and matches only
// itself. ASCII folds by table, without asking the locale.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// The folded ASCII byte.
inline unsigned char FoldAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// A byte that begins no valid UTF-8 sequence, as a folded unit: above every code point.
constexpr uint32_t kRawByte = 0x80000000u;

// The length of the valid UTF-8 sequence at s[i] (shortest form, no surrogate, at most
// U+10FFFF), or 0 when the byte there begins none.
size_t Utf8SequenceAt(std::string_view s, size_t i);

// The folded unit of the character at s[i], and i moved past it.
uint32_t NextFolded(std::string_view s, size_t& i);

// True when every byte is ASCII (then FoldAscii per byte is the whole folding).
bool IsAscii(std::string_view s);

// True when the two names fold alike, character by character (a folded character may take
// another number of bytes than its other case: "ſ" and "S").
bool SameFolded(std::string_view a, std::string_view b);

// The text in upper (or lower) case, character by character in the locale's LC_CTYPE; a byte
// that begins no valid UTF-8 sequence stays as it is.
std::string CaseMapped(std::string_view s, bool upper);

} // namespace host
