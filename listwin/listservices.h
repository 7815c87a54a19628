// SPDX-License-Identifier: MIT
// The services behind the list windows' menus: the font dialog, the status colours, copy to
// the clipboard, printing to a queue and saving to a file. They run on the calling
// window's thread and keep no state: what they remember lives in AppState. Windows and
// controls are named as in a dialog: the window's handle and the controls' ids.
#pragma once
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "pm/pmdef.h"
#include "services/spool_queues.h"

// The system font dialog. True when it ended with OK; then the whole points of the chosen
// size and its face name. extraStyle: FNTS_FIXEDWIDTHONLY offers fixed-width faces only.
bool ChooseFont(HWND owner, uint32_t extraStyle, uint16_t* points, std::string* faceName);
// The handler of "Change List ~Font": the choice becomes ListFont and the two controls' font.
void ChangeListFont(HWND window, uint32_t headerId, uint32_t listId);
// ListFont on one control.
void SetListFont(HWND window, uint32_t controlId);
// StatusFg and StatusBg on a control; a list box of ListBoxIds only when PropagateColors is on.
void ApplyStatusColors(HWND window, uint32_t controlId);

// The window's text as copied, printed and saved: the title bar's text, a blank line, the
// header line, then every row, each line ended by CR LF.
QString ListWindowText(HWND window, uint32_t listId, uint32_t headerId);
// Copy (append false) or Append: the window's text onto the clipboard.
void CopyListToClipboard(HWND window, uint32_t listId, uint32_t headerId, bool append);
// Prints the window's text (in the locale's encoding) as a job to the queue of the chosen
// "~Print..." item (one of entries, the submenu's record), on the spool worker; the completion
// or error box follows, naming the port (the queue for a network queue).
void PrintList(HWND window, uint32_t listId, uint32_t headerId,
               const std::vector<QueueMenuEntry>& entries, uint32_t itemId);
// The Save As dialog, the question before an existing file is replaced, and the writing.
void SaveListAs(HWND window, uint32_t listId, uint32_t headerId, const char* defaultName);
