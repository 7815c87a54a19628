// SPDX-License-Identifier: MIT
// StartProgram with its parameter prompt and error report, and RunProgramEntry bringing an
// entry's session forward or starting it anew.
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/drives.h"
#include "platform/session.h"
#include "processes.h"
#include "tree.h"
#include "utility/program_start.h"
#include "utility/programlist.h"

namespace {

// Replaces the parameter prompt and both error reports with recording fakes, then starts a real
// probe program and checks what reached it. StartTest puts the fakes into StartSeam and counting
// functions into the session hooks; a test sets the answer in Prompt, calls StartProgram or
// RunProgramEntry, and reads the shared globals and the probe's output file. The globals outlive a
// test, so SetUp resets them, while TearDown takes the fakes and hooks out again. The session
// tests hold the probe open and end it with a stop file, so one entry can be run both during and
// after its session.
struct PromptCall {
    int calls = 0;
    HWND owner = 0;
    std::string title, prompt, initial;
    uint32_t limit = 0;
    uint32_t answer = DID_OK;
    std::string typed; // appended to the initial text on OK
};
PromptCall Prompt;

// Writes to out on DID_OK alone, so code that used the buffer after another answer would find
// nothing from here. An initial text ending in "first" with Prompt.typed set to " second" comes
// back ending in "first second", cut to outSize if need be.
uint32_t FakePrompt(HWND owner, const char* title, const char* prompt, uint32_t limit,
                    const char* initial, char* out, size_t outSize) {
    ++Prompt.calls;
    Prompt.owner = owner;
    Prompt.title = title;
    Prompt.prompt = prompt;
    Prompt.limit = limit;
    Prompt.initial = initial;
    if (Prompt.answer == DID_OK)
        std::snprintf(out, outSize, "%s%s", initial, Prompt.typed.c_str());
    return Prompt.answer;
}

int PmErrors = 0;
void FakePmError(HWND) {
    ++PmErrors;
}

struct ErrorCall {
    int calls = 0;
    APIRET rc = 0;
    std::string text;
};
ErrorCall Errors;
void FakeError(HWND, APIRET rc, const char* text) {
    ++Errors.calls;
    Errors.rc = rc;
    Errors.text = text;
}

int Starts = 0;
void CountStart(PID, const STARTDATA&) {
    ++Starts;
}
int Activations = 0;
APIRET Activate(PID) {
    ++Activations;
    return NO_ERROR;
}

class StartTest : public ::testing::Test {
  protected:
    TempTree tmp;
    // Members are built in the order they are declared, so tmp must stay above this line, which
    // uses its path.
    ScopedEnv aliases{"KORVANE_ALIASES", tmp / "aliases"};
    ScopedEnv drives{"KORVANE_DRIVES", "C=/"};

    void SetUp() override {
        // Must follow the ScopedEnv members, because the map is built from KORVANE_DRIVES as it
        // stands at this call.
        ReloadDriveMap();
        Prompt = PromptCall{};
        Errors = ErrorCall{};
        PmErrors = Starts = Activations = 0;
        StartSeam = ProgramStartSeam{FakePrompt, FakePmError, FakeError};
        SetSessionStartHook(CountStart);
        SetSessionActivateHook(Activate);
    }
    void TearDown() override {
        StartSeam = ProgramStartSeam{};
        SetSessionStartHook(nullptr);
        SetSessionActivateHook(nullptr);
        ReloadDriveMap();
    }
    std::string Out(const char* name) { return QuoteParameter(tmp / name); }
};

TEST_F(StartTest, PromptedParametersReachTheProgram) {
    Prompt.typed = " second";
    // The leading question mark asks for the prompt and is not part of the text offered, hence
    // substr(1) in the check of Prompt.initial below.
    std::string params = "?" + Out("out") + " first";
    uint32_t id = StartProgram(42, tmp.Root().c_str(), "My Title", ARGPROBE, params.c_str(),
                               SSF_INHERTOPT_PARENT, 0, 0, 0, 0);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(Prompt.calls, 1);
    EXPECT_EQ(Prompt.owner, 42u);
    EXPECT_EQ(Prompt.title, "My Title");
    EXPECT_EQ(Prompt.prompt, "Parameters:");
    EXPECT_EQ(Prompt.limit, 64u);
    EXPECT_EQ(Prompt.initial, params.substr(1));
    std::vector<std::string> lines = ProbeOutput(tmp / "out");
    // The first line is the directory handed to StartProgram, with links resolved; the typed word
    // arrives as a separate argument after the given one.
    EXPECT_EQ(lines, (std::vector<std::string>{RealPath(tmp.Root()), "first", "second"}));
}

struct AnswerCase {
    uint32_t answer;
    bool installed; // a prompt at all (without one, as without a display, it counts as Cancel)
    int pmErrors;
};

class PromptAnswerTest : public StartTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(PromptAnswerTest, NothingStartsUnlessOk) {
    Prompt.answer = GetParam().answer;
    if (!GetParam().installed)
        StartSeam.ParamPrompt = nullptr;
    std::string params = "?" + Out("out");
    EXPECT_EQ(StartProgram(0, nullptr, nullptr, ARGPROBE, params.c_str(), 0, 0, 0, 0, 0), 0u);
    EXPECT_EQ(PmErrors, GetParam().pmErrors);
    EXPECT_EQ(Errors.calls, 0);
    EXPECT_EQ(Starts, 0); // every start is told to the seam as it is made
    EXPECT_FALSE(Exists(tmp / "out"));
}

INSTANTIATE_TEST_SUITE_P(Answers, PromptAnswerTest,
                         ::testing::Values(AnswerCase{DID_CANCEL, true, 0},
                                           AnswerCase{DID_ERROR, true, 1},
                                           AnswerCase{DID_OK, false, 0}));

TEST_F(StartTest, NotFoundIsReportedWithThePath) {
    EXPECT_EQ(StartProgram(0, nullptr, nullptr, "Nope.EXE", "x", 0, 0, 0, 0, 0), 0u);
    EXPECT_EQ(Errors.calls, 1);
    EXPECT_EQ(Errors.rc, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Errors.text, "Nope.EXE not found.");
    EXPECT_EQ(Prompt.calls, 0);
}

// snprintf cuts text that is too long for a field and still terminates it. Fields not set here
// keep their value-initialised state.
ProgramEntry ProbeEntry(const std::string& params, const std::string& dir, bool showExisting) {
    ProgramEntry e{};
    std::snprintf(e.Title, sizeof e.Title, "%s", "Probe");
    std::snprintf(e.ProgramPath, sizeof e.ProgramPath, "%s", ARGPROBE);
    std::snprintf(e.Parameters, sizeof e.Parameters, "%s", params.c_str());
    std::snprintf(e.WorkDir, sizeof e.WorkDir, "%s", dir.c_str());
    e.ShowExisting = showExisting ? 1 : 0;
    return e;
}

TEST_F(StartTest, EntryComesForwardWhileItRunsAndStartsAnewAfter) {
    ProgramEntry e = ProbeEntry(Out("out") + " --hold", tmp.Root(), true);
    RunProgramEntry(0, &e);
    uint32_t first = e.SessionId;
    ASSERT_NE(first, 0u);
    ProbeOutput(tmp / "out");
    // The session still runs, so the call ends in the activate hook: SessionId is kept, Starts
    // stays at 1 and Activations becomes 1.
    RunProgramEntry(0, &e);
    EXPECT_EQ(e.SessionId, first);
    EXPECT_EQ(Starts, 1);
    EXPECT_EQ(Activations, 1);

    WriteText(tmp / "out.stop", "");
    ASSERT_TRUE(WaitUntil([&] { return !SessionRunning(first); }));
    // Both files go before the next start: a leftover stop file could end the new probe at once,
    // and the old output could pass for the new one.
    unlink((tmp / "out.stop").c_str());
    unlink((tmp / "out").c_str());
    RunProgramEntry(0, &e);
    EXPECT_NE(e.SessionId, 0u);
    EXPECT_NE(e.SessionId, first);
    EXPECT_EQ(Starts, 2);
    EXPECT_EQ(Activations, 1);
    ProbeOutput(tmp / "out");
    WriteText(tmp / "out.stop", "");
    EXPECT_TRUE(WaitUntil([&] { return !SessionRunning(e.SessionId); }));
}

TEST_F(StartTest, EntryWithoutShowExistingStartsEveryTime) {
    ProgramEntry e = ProbeEntry(Out("out") + " --hold", tmp.Root(), false);
    RunProgramEntry(0, &e);
    uint32_t first = e.SessionId;
    ASSERT_NE(first, 0u);
    // Without ShowExisting the running session is passed over and SessionId is overwritten, which
    // is why the first id was saved. Both probes share one output path, so a single stop file ends
    // them both.
    RunProgramEntry(0, &e);
    EXPECT_NE(e.SessionId, first);
    EXPECT_EQ(Starts, 2);
    EXPECT_EQ(Activations, 0);
    WriteText(tmp / "out.stop", "");
    EXPECT_TRUE(WaitUntil([&] { return !SessionRunning(first) && !SessionRunning(e.SessionId); }));
}

TEST_F(StartTest, CancelledEntryForgetsItsSession) {
    ProgramEntry e = ProbeEntry("?" + Out("out"), tmp.Root(), true);
    // A leftover id from an earlier run. The entry moves on to the prompt, and the 0 that
    // StartProgram returns on Cancel replaces the id.
    e.SessionId = 12345;
    Prompt.answer = DID_CANCEL;
    RunProgramEntry(0, &e);
    EXPECT_EQ(e.SessionId, 0u);
    EXPECT_EQ(Starts, 0);
}

} // namespace
