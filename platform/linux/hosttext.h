// SPDX-License-Identifier: MIT
// Host text - bytes in the locale's encoding (UTF-8 in practice) - where it reaches a person:
// the one visible rule (U+FFFD for a byte the locale cannot read, control characters as
// \n-style escapes) and the locale's encoding for text composed as UTF-8. In the plain C
// locale, which names no encoding of its own, text is taken and written as UTF-8.
// platform/codepage.h converts the program's own code page 437 texts over these.
#pragma once
#include <cstddef>
#include <iconv.h>
#include <string>
#include <string_view>

namespace host {

// The encoding text reaches a person in: "UTF-8" for a UTF-8 or the plain C locale, else the
// locale's codeset (nl_langinfo), read once per process after setlocale.
const char* LocaleCodeset();

// Host bytes (locale encoding, UTF-8 in practice) as valid UTF-8 for display: invalid bytes
// become U+FFFD, control characters (C0, DEL, C1) follow the one visible rule.
std::string HostTextForDisplay(std::string_view hostBytes);
// The same rule for text that arrives as UTF-8 from outside, whatever the locale (a print
// server's queue names and descriptions).
std::string VisibleUtf8(std::string_view utf8);

// The reverse for text composed as UTF-8 (stderr, a log): the locale's encoding, '?' for what
// it lacks.
std::string Utf8ToLocale(std::string_view utf8);

// One character as UTF-8 into out (4 bytes at the most): the bytes written.
size_t EncodeUtf8(char32_t ch, char* out);
// One UTF-8 character (inLen bytes) in the locale's encoding into out (outLen bytes; set to the
// count written): false when the locale has no such character.
bool Utf8CharToLocale(const char* in, size_t inLen, char* out, size_t& outLen);
// This thread's converter from the locale's encoding to UTF-8; iconv_t(-1) when there is none.
iconv_t LocaleToUtf8Converter();

} // namespace host
