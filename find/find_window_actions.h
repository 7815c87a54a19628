// What the Find window does with its criteria fields and with the files of selected lines,
// apart from the window itself.
#pragma once
#include <QListWidget>
#include <cstdint>
#include <string>

#include "pm/pmdef.h"

// The role under which each list line keeps its entry's exact OS/2 path (a QByteArray): the
// line may show it case-folded, and a folded name can name another file or none.
constexpr int FindPathRole = Qt::UserRole + 1;

// A number field's value: the absolute value of the leading decimal integer (leading blanks
// and one sign allowed; no digits = 0), kept in 16 bits.
uint16_t FieldNumber(const char* text);

// "*.exe" unless the pattern names one of the program extensions (any case) or is "*"; the
// pattern itself otherwise.
std::string SuggestedPattern(const std::string& pattern);

// The list text of a line from the engine: its columns (code page 437) as shown, then the path
// from the drive letter on, in the file system's own encoding.
QString FindLineText(const std::string& line);

// Deletes the file of every selected line, in list order, clearing a read-only attribute
// first; a deleted line leaves the list, a line whose file stays keeps its selection and is
// reported to owner. Returns the count deleted.
uint16_t DeleteSelected(HWND owner, QListWidget* list);

// Starts `program` on the first selected line's file, the path as one argument.
void RunOnSelected(QListWidget* list, const std::string& program);
