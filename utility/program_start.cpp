// SPDX-License-Identifier: MIT
#include "utility/program_start.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "core/appstate.h"
#include "platform/codepage.h"
#include "platform/session.h"
#include "utility/programlist.h"

// Turns a program entry, or a loose set of strings, into a running session. RunProgramEntry copies
// the entry under HmtxPrograms, tries to bring its earlier session forward, and otherwise hands
// the copy to StartProgram, which settles the parameters, fills a STARTDATA and calls
// DosStartSession under HmtxStart. Neither lock is held while the prompt or an error box is up,
// and the two are never nested here.
ProgramStartSeam StartSeam;

namespace {

void ReportStartError(HWND owner, APIRET rc, const char* text) {
    if (StartSeam.ShowError) {
        StartSeam.ShowError(owner, rc, text);
        return;
    }
    if (const char* sys = SystemErrorText(rc))
        std::fprintf(stderr, "%s\n\n%s\n", sys, Utf8ToLocale(text).c_str());
    else
        std::fprintf(stderr, "Error %lu!\n\n%s\n", static_cast<unsigned long>(rc),
                     Utf8ToLocale(text).c_str());
}

} // namespace

uint32_t StartProgram(HWND owner, const char* workDir, const char* title, const char* programPath,
                      const char* parameters, uint16_t inherit, uint16_t sessionType,
                      uint16_t related, uint16_t control, uint16_t fgbg) {
    std::string params = parameters ? parameters : "";
    // With "?/k " the prompt opens holding "/k ". The entered text then replaces the whole string
    // and is not examined for another '?'.
    if (!params.empty() && params[0] == '?') {
        char entered[ParamPromptLimit + 1] = {};
        uint32_t answer = DID_CANCEL;
        if (StartSeam.ParamPrompt)
            answer =
                StartSeam.ParamPrompt(owner, title ? title : "", "Parameters:", ParamPromptLimit,
                                      params.c_str() + 1, entered, sizeof entered);
        if (answer == DID_ERROR) {
            if (StartSeam.ShowPmError)
                StartSeam.ShowPmError(owner);
            return 0;
        }
        if (answer != DID_OK)
            return 0;
        params = entered;
    }

    STARTDATA data;
    data.Related = related;
    data.FgBg = fgbg;
    data.PgmTitle = title ? title : "";
    data.PgmName = programPath ? programPath : "";
    data.PgmInputs = params;
    data.WorkDir = workDir ? workDir : "";
    data.InheritOpt = inherit;
    data.SessionType = sessionType;
    data.PgmControl = control;

    uint32_t sessionId = 0;
    APIRET rc;
    {
        // The lock covers the start alone and is released before the error is reported, so an open
        // error box does not hold up other starts.
        std::lock_guard<std::mutex> lock(AppState.HmtxStart);
        rc = DosStartSession(data, &sessionId, nullptr);
    }
    if (rc != NO_ERROR) {
        ReportStartError(owner, rc,
                         FormatScreenText("%s not found.", HostText(data.PgmName)).utf8.c_str());
        return 0;
    }
    return sessionId;
}

void RunProgramEntry(HWND owner, ProgramEntry* entry) {
    if (!entry)
        return;
    // A copy, so the list is not held while the parameter prompt waits for the user.
    ProgramRecord values;
    uint32_t previous;
    {
        std::lock_guard<std::mutex> lock(AppState.HmtxPrograms);
        values = *entry;
        previous = entry->SessionId;
    }
    TerminateStrings(values);
    // When the earlier session cannot be selected, control falls through to a new start.
    if (values.ShowExisting && previous != 0 && DosSelectSession(previous) == NO_ERROR)
        return;
    uint32_t id = StartProgram(owner, values.WorkDir, values.Title, values.ProgramPath,
                               values.Parameters, SSF_INHERTOPT_PARENT, values.SessionType,
                               SSF_RELATED_CHILD, values.StartControl, SSF_FGBG_FORE);
    // Taken anew because StartProgram may have waited for the user. A cancelled prompt stores 0 as
    // well, so the next run skips DosSelectSession.
    std::lock_guard<std::mutex> lock(AppState.HmtxPrograms);
    entry->SessionId = id;
}
