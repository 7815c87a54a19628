// SPDX-License-Identifier: MIT
// StartProgram, the one routine through which every program is started, and
// RunProgramEntry for the entries of the program list.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/errors.h"
#include "pm/pmdef.h"

struct ProgramEntry;

// The longest parameter string the prompt takes.
constexpr uint32_t ParamPromptLimit = 64;

// The window system's part of a start, set by the GUI. Without it a start that asks for
// parameters is taken as cancelled, and errors go to stderr.
struct ProgramStartSeam {
    // Runs ParamPrompt (dialog 2300) owned by `owner` with `title` as window title, the prompt
    // text, the entry field limited to `limit` characters and holding `initial`. On OK the entered
    // text goes into `out` (at most outSize - 1 characters and a terminating zero). Returns DID_OK,
    // DID_CANCEL, or DID_ERROR when the dialog cannot be shown.
    uint32_t (*ParamPrompt)(HWND owner, const char* title, const char* prompt, uint32_t limit,
                            const char* initial, char* out, size_t outSize) = nullptr;
    void (*ShowPmError)(HWND owner) = nullptr;
    // ShowError with the return code and the composed text ("%s not found." with the path), UTF-8
    // composed for the screen.
    void (*ShowError)(HWND owner, APIRET rc, const char* text) = nullptr;
};
extern ProgramStartSeam StartSeam;

// Starts a session; returns its id, or 0 when nothing was started (refused, not found, or
// the parameter prompt cancelled). A parameter string beginning with '?' asks for the
// parameters first, offering the rest of the string. workDir, title and parameters may be
// null. The process's current directory is never changed: the child gets its own.
uint32_t StartProgram(HWND owner, const char* workDir, const char* title, const char* programPath,
                      const char* parameters, uint16_t inherit, uint16_t sessionType,
                      uint16_t related, uint16_t control, uint16_t fgbg);

// Brings the entry's earlier session forward when it asks for that and the session still
// runs; otherwise starts it anew as a related session and keeps the new id (0 on failure) in
// the entry's SessionId.
void RunProgramEntry(HWND owner, ProgramEntry* entry);
