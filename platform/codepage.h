// Code page 437 inside the program, the locale's encoding at its edges.
//
// The program's own texts are single bytes of code page 437 (0xB3 a vertical line, 0xDB a full
// block, 0xB1 a medium shade). Whatever reaches a person - the screen, a log file, the
// clipboard - is converted here. In the plain C locale, which names no encoding of its own,
// text is written as UTF-8, as Qt and most current tools do.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// The Unicode character of one code page 437 byte (bytes 0x00-0x1F are the CP437 symbols,
// except NUL, tab, line feed and carriage return, which stay themselves).
char32_t Cp437ToUnicode(unsigned char byte);
// The code page 437 byte of a character, or -1 when the code page has none.
int UnicodeToCp437(char32_t ch);

// The encoding text reaches a person in: "UTF-8" for a UTF-8 or the plain C locale, else the
// locale's codeset (nl_langinfo), read once per process after setlocale.
const char* LocaleCodeset();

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

// Host bytes (locale encoding, UTF-8 in practice) as valid UTF-8 for display: invalid bytes
// become U+FFFD, control characters (C0, DEL, C1) follow the one visible rule.
std::string HostTextForDisplay(std::string_view hostBytes);
