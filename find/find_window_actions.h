// SPDX-License-Identifier: MIT
// What the Find window does with its criteria fields and with the files of selected lines,
// apart from the window itself.
#pragma once
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

#include "pm/pmdef.h"

class ListView;

// A number field's value: the absolute value of the leading decimal integer (leading blanks
// and one sign allowed; no digits = 0), kept in 16 bits.
uint16_t FieldNumber(const char* text);

// "*.exe" unless the pattern names one of the program extensions (any case) or is "*"; the
// pattern itself otherwise.
std::string SuggestedPattern(const std::string& pattern);

// Each list row keeps its line's columns (code page 437) as its text and, as its key
// (FindRowKey), the entry's OS/2 path and where it lies on the host: the line may show the path
// case-folded, a folded name can name another file or none, and a backslash in a name reads as
// a separator in the OS/2 path. What the row shows: the columns, then the OS/2 path folded as
// `findView` says and as the locale shows it (undecodable bytes as U+FFFD, control characters
// visible, so a name with a line feed stays one line).
QString FindRowText(std::string_view columns, std::string_view key, int32_t findView);
// The characters FindRowText shows, near enough for the row width.
int FindRowWidth(std::string_view columns, std::string_view key);

// Deletes the file of every selected line, in list order, read-only or not (its mode
// untouched); a deleted line leaves the list, a line whose file stays keeps its selection and is
// reported to owner. Returns the count deleted.
uint16_t DeleteSelected(HWND owner, ListView* list);

// Starts `program` on the first selected line's file, its exact host path as one argument.
void RunOnSelected(ListView* list, const std::string& program);
