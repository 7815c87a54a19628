// SPDX-License-Identifier: MIT
// Two kinds of text, each converted by its own rule where it reaches a person.
//
// The program's own texts and glyphs are single bytes of code page 437 (0xB3 a vertical line,
// 0xDB a full block, 0xB1 a medium shade); they are converted at the edge - the screen, a log
// file, the clipboard. Host strings - file names, paths, environment values, CUPS names and
// descriptions, process names and command lines, window titles, X font names, and what a user
// types into an entry field - are bytes in the locale's encoding (UTF-8 in practice) and are
// never converted as if they were code page 437: they are shown as the locale decodes them
// (U+FFFD for a byte it cannot read, control characters as \n-style escapes) and acted on by
// their exact bytes. In the plain C locale, which names no encoding of its own, text is taken
// and written as UTF-8, as Qt and most current tools do.
//
// Cp437Text and HostText say which kind a string is where it meets a converting edge (boxes,
// menus, dialog controls); ScreenText is text already converted for the screen (UTF-8).
// FormatScreenText composes a code page 437 format with arguments of either kind, converting
// each part by its rule, so a mixed text ("Opening log file:\n%s") needs no convention.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/linux/hosttext.h"

// The Unicode character of one code page 437 byte (bytes 0x00-0x1F are the CP437 symbols,
// except NUL, tab, line feed and carriage return, which stay themselves).
char32_t Cp437ToUnicode(unsigned char byte);
// The code page 437 byte of a character, or -1 when the code page has none.
int UnicodeToCp437(char32_t ch);

// Converts code page 437 text to the locale's encoding into a caller's buffer, without
// allocating: at most size - 1 bytes and a terminator, never a character cut in half.
// A character the locale cannot show becomes '?'. Returns the bytes written.
size_t Cp437ToLocale(const char* text, size_t length, char* out, size_t size);
std::string Cp437ToLocale(std::string_view text);
// The reverse: locale text to code page 437 ('?' for characters the code page lacks).
std::string LocaleToCp437(std::string_view text);
// UTF-8 at the edge of the GUI (Qt speaks Unicode).
std::string Cp437ToUtf8(std::string_view text);
std::string Utf8ToCp437(std::string_view text);

// The host text rule (platform/linux/hosttext.h), by the names the callers know.
using host::HostTextForDisplay;
using host::LocaleCodeset;
using host::Utf8ToLocale;
using host::VisibleUtf8;

struct Cp437Text {
    explicit Cp437Text(std::string_view text) : bytes(text) {}
    explicit Cp437Text(const char* text) : bytes(text ? text : "") {} // nullptr: empty
    std::string_view bytes;
};
struct HostText {
    explicit HostText(std::string_view text) : bytes(text) {}
    explicit HostText(const char* text) : bytes(text ? text : "") {} // nullptr: empty
    std::string_view bytes;
};
struct ScreenText {
    std::string utf8;
};

inline ScreenText ToScreen(Cp437Text text) {
    return {Cp437ToUtf8(text.bytes)};
}
inline ScreenText ToScreen(HostText text) {
    return {HostTextForDisplay(text.bytes)};
}

// At most `characters` characters of UTF-8 text, never one cut in half.
void CutScreenText(std::string& utf8, size_t characters);
// How many bytes of UTF-8 text fit into maxBytes without cutting a character in half.
size_t Utf8CutPoint(std::string_view utf8, size_t maxBytes);

// One argument of FormatScreenText: a text of a known kind or a number.
struct ScreenArg {
    enum Kind { Cp437, Host, Screen, Signed, Unsigned, Real } kind;
    std::string_view text;
    long long s = 0;
    unsigned long long u = 0;
    double d = 0;
};
inline ScreenArg MakeScreenArg(Cp437Text t) {
    return {ScreenArg::Cp437, t.bytes};
}
inline ScreenArg MakeScreenArg(HostText t) {
    return {ScreenArg::Host, t.bytes};
}
inline ScreenArg MakeScreenArg(const ScreenText& t) {
    return {ScreenArg::Screen, t.utf8};
}
// A bare char pointer says nothing of its kind: wrap it in Cp437Text or HostText.
ScreenArg MakeScreenArg(const char*) = delete;
template <class T>
requires std::is_arithmetic_v<T> ScreenArg MakeScreenArg(T v) {
    if constexpr (std::is_floating_point_v<T>)
        return {ScreenArg::Real, {}, 0, 0, double(v)};
    else if constexpr (std::is_signed_v<T>)
        return {ScreenArg::Signed, {}, (long long)v};
    else
        return {ScreenArg::Unsigned, {}, 0, (unsigned long long)v};
}

// printf conversions over a code page 437 format: %s takes a text (width and precision count
// characters as shown), %d %u %x %o %c %f ... a number (%c a code page 437 byte).
std::string FormatScreenArgs(const char* cp437Format, const ScreenArg* args, size_t count);
template <class... A> ScreenText FormatScreenText(const char* cp437Format, const A&... args) {
    const ScreenArg list[] = {MakeScreenArg(args)..., ScreenArg{ScreenArg::Signed, {}}};
    return {FormatScreenArgs(cp437Format, list, sizeof...(A))};
}
