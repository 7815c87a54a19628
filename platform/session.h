// SPDX-License-Identifier: MIT
// The session manager on Linux: DosStartSession starts a program with posix_spawn (never
// through a shell), DosSelectSession brings a related session's window forward.
//
// A start, in order:
// - the program name is found: a name with a '/' is a host path; one with a drive letter or a
//   backslash is an OS/2 path resolved through the drive map; a bare name is looked up on
//   PATH. Only when no such file exists is the name looked up, without regard to case, in the
//   alias table (session_alias.h), whose first installed candidate is started.
// - the parameter string is split into arguments by SplitParameters; an argument that is an
//   OS/2 path on a mapped drive ("D:", "D:\DIR\FILE") is handed over as its host path, since
//   the programs started are Linux programs.
// - the child gets its own working directory (the parent's never changes), a new session
//   (setsid, so it outlives the terminal KORVANE may run in), stdin on /dev/null, default
//   signal dispositions and none of the parent's descriptors above stderr.
// - text-mode session types (OS/2 full screen and window, DOS full screen and window) run
//   inside the terminal emulator the alias table names.
//
// Every child is reaped when it ends, so none stays behind as a zombie.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/process.h"

// Codes of the session manager.
constexpr APIRET ERROR_SMG_SESSION_NOT_FOUND = 369;  // the session has ended
constexpr APIRET ERROR_SMG_INVALID_SESSION_ID = 371; // never started here
constexpr APIRET ERROR_SMG_SESSION_NOT_PARENT = 460; // an independent session: not ours to select

constexpr uint16_t SSF_RELATED_INDEPENDENT = 0;
constexpr uint16_t SSF_RELATED_CHILD = 1;
constexpr uint16_t SSF_FGBG_FORE = 0;
constexpr uint16_t SSF_FGBG_BACK = 1;
constexpr uint16_t SSF_INHERTOPT_SHELL = 0;
constexpr uint16_t SSF_INHERTOPT_PARENT = 1;

constexpr uint16_t SSF_TYPE_DEFAULT = 0;
constexpr uint16_t SSF_TYPE_FULLSCREEN = 1;
constexpr uint16_t SSF_TYPE_WINDOWABLEVIO = 2;
constexpr uint16_t SSF_TYPE_PM = 3;
constexpr uint16_t SSF_TYPE_VDM = 4;
constexpr uint16_t SSF_TYPE_WINDOWEDVDM = 7;

// What a start asks for. Unlike OS/2's record it carries the working directory itself, so a
// start never moves the process's current directory.
struct STARTDATA {
    uint16_t Related = SSF_RELATED_INDEPENDENT;
    uint16_t FgBg = SSF_FGBG_FORE;
    std::string PgmTitle;  // may be empty
    std::string PgmName;   // OS/2 path, host path or bare name
    std::string PgmInputs; // the parameter string; outside input, never seen by a shell
    // The child's working directory: an OS/2 path ("C:\", "D:" = the root of D:, "\DIR") or
    // an absolute host path. Empty: the parent's working directory with SSF_INHERTOPT_PARENT,
    // the user's home directory (where a desktop shell starts programs) with SSF_INHERTOPT_SHELL.
    std::string WorkDir;
    uint16_t InheritOpt = SSF_INHERTOPT_SHELL;
    uint16_t SessionType = SSF_TYPE_DEFAULT;
    uint16_t PgmControl = 0; // SSF_CONTROL_* bits; handed to the start hook
};

// Starts the session. *sessionId (never 0, never reused) and *pid may be null.
// ERROR_FILE_NOT_FOUND: neither a file nor an installed alias candidate answers the name;
// ERROR_ACCESS_DENIED: the file is not executable; ERROR_BAD_FORMAT: the kernel cannot run it;
// ERROR_PATH_NOT_FOUND: the working directory does not exist; ERROR_INVALID_PARAMETER: an
// unknown session type or relation, or a NUL in a name.
APIRET DosStartSession(const STARTDATA& data, uint32_t* sessionId, PID* pid);

// Brings a related session forward through the activation hook. ERROR_SMG_INVALID_SESSION_ID
// for an id never issued, ERROR_SMG_SESSION_NOT_PARENT for an independent session,
// ERROR_SMG_SESSION_NOT_FOUND once the process has ended, ERROR_NOT_SUPPORTED without a hook,
// else the hook's own result.
APIRET DosSelectSession(uint32_t sessionId);

// The window system's part, set by the GUI. Activation gets the session's process id (its
// window may belong to that process or a descendant) and returns 0 when a window came forward.
// The start hook is told of every new session, to apply minimise or background starts.
using SessionActivateHook = APIRET (*)(PID pid);
using SessionStartHook = void (*)(PID pid, const STARTDATA& data);
void SetSessionActivateHook(SessionActivateHook hook);
void SetSessionStartHook(SessionStartHook hook);

// True while the session's process runs (false for unknown ids).
bool SessionRunning(uint32_t sessionId);
// The session's process id, or 0 for an unknown id.
PID SessionPid(uint32_t sessionId);

// Splits a parameter string into arguments:
// - blanks and tabs separate arguments; runs of them count once;
// - a double quote opens a quoted run that the next lone double quote closes; inside it blanks
//   are part of the argument, and two double quotes stand for one literal double quote; the
//   quotes themselves are removed, and text next to them joins the same argument
//   (a"b c"d is one argument: ab cd);
// - "" alone is one empty argument; a quote left open runs to the end of the string;
// - a backslash is an ordinary character (OS/2 paths are full of them);
// - nothing else is special: no variables, wildcards, redirections or command separators.
std::vector<std::string> SplitParameters(const std::string& parameters);
// The parameter string that SplitParameters turns back into exactly this one argument: for
// callers that pass a file name, which may hold blanks or quotes.
std::string QuoteParameter(const std::string& argument);
