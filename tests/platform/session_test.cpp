// SPDX-License-Identifier: MIT
// DosStartSession and DosSelectSession with a real program: where it runs, what it receives,
// what is refused, and bringing a related session forward until it ends.
#include <cerrno>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/drives.h"
#include "platform/session.h"
#include "processes.h"
#include "tree.h"

namespace {

class SessionTest : public ::testing::Test {
  protected:
    TempTree tmp;
    // Resolved because the probe reports its directory with symbolic links followed. Members are
    // built in the order declared, so tmp must stay above root, and root above drives, which uses
    // it.
    std::string root = RealPath(tmp.Root()) + "/d"; // drive D:
    ScopedEnv aliases{"KORVANE_ALIASES", tmp / "aliases"};
    ScopedEnv drives{"KORVANE_DRIVES", "C=/;D=" + root};
    ScopedEnv terminal{"TERMINAL", std::nullopt};

    void SetUp() override {
        MakeDatedDir(root);
        MakeDatedDir(root + "/work dir");
        MakeDatedDir(root + "/data dir");
        ReloadDriveMap();
        SetSessionActivateHook(nullptr);
        SetSessionStartHook(nullptr);
    }
    void TearDown() override {
        SetSessionActivateHook(nullptr);
        SetSessionStartHook(nullptr);
        ReloadDriveMap();
    }

    // The output path is quoted since it may hold blanks. more is appended as it is, so it must
    // bring its own leading blank, as " --hold" does.
    STARTDATA Probe(const std::string& out, const std::string& more = "") {
        STARTDATA data;
        data.PgmName = ARGPROBE;
        data.PgmInputs = QuoteParameter(out) + more;
        return data;
    }
};

struct WorkDirCase {
    const char* workDir;  // "@" stands for the drive's host root
    const char* expected; // below the drive's root
};

// The fixture is already a gtest Test, so only the parameter interface is added; SessionTest's
// SetUp runs for each case.
class WorkDirTest : public SessionTest, public ::testing::WithParamInterface<WorkDirCase> {};

TEST_P(WorkDirTest, ChildRunsThereWithItsArguments) {
    std::string workDir = GetParam().workDir;
    // With the case "@/work dir" this gives root + "/work dir", a host path instead of a drive
    // path.
    if (workDir[0] == '@')
        workDir = root + workDir.substr(1);
    char before[4096];
    ASSERT_TRUE(getcwd(before, sizeof before));

    // The quoted drive path must arrive as one argument in host form, and a bare D: as the drive's
    // root. The two words in quotes stay together.
    STARTDATA data = Probe(tmp / "out", R"( "D:\data dir\file one.txt" plain "two words" D:)");
    data.WorkDir = workDir;
    uint32_t id = 0;
    PID pid = 0;
    ASSERT_EQ(DosStartSession(data, &id, &pid), NO_ERROR);
    EXPECT_NE(id, 0u);
    EXPECT_NE(pid, 0u);

    // The first line is the directory: for "D:" the expected part is empty, leaving root itself.
    std::vector<std::string> lines = ProbeOutput(tmp / "out");
    std::vector<std::string> expected = {
        root + GetParam().expected, root + "/data dir/file one.txt", "plain", "two words", root};
    EXPECT_EQ(lines, expected);
    // The working directory belongs to the whole process, so changing it in the parent to start a
    // child would disturb other code.
    char after[4096];
    ASSERT_TRUE(getcwd(after, sizeof after));
    EXPECT_STREQ(before, after) << "the parent's directory moved";
}

INSTANTIATE_TEST_SUITE_P(Dirs, WorkDirTest,
                         ::testing::Values(WorkDirCase{"D:", ""},
                                           WorkDirCase{R"(D:\work dir)", "/work dir"},
                                           WorkDirCase{R"(d:\WORK DIR)", "/work dir"},
                                           WorkDirCase{"@/work dir", "/work dir"}));

TEST_F(SessionTest, WithoutWorkDirTheInheritOptionDecides) {
    std::string home = tmp / "home";
    MakeDatedDir(home);
    ScopedEnv homeVar("HOME", home);
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));

    STARTDATA data = Probe(tmp / "parent");
    data.InheritOpt = SSF_INHERTOPT_PARENT;
    ASSERT_EQ(DosStartSession(data, nullptr, nullptr), NO_ERROR);
    EXPECT_EQ(ProbeOutput(tmp / "parent").at(0), RealPath(cwd));

    data = Probe(tmp / "shell");
    data.InheritOpt = SSF_INHERTOPT_SHELL;
    ASSERT_EQ(DosStartSession(data, nullptr, nullptr), NO_ERROR);
    EXPECT_EQ(ProbeOutput(tmp / "shell").at(0), RealPath(home));
}

struct RefusedCase {
    const char* name; // "@" = the temporary directory, "*" = the probe
    const char* workDir;
    uint16_t sessionType;
    APIRET rc;
};

class RefusedTest : public SessionTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedTest, NothingStarts) {
    WriteFile(tmp / "notes.txt", "not a program");
    std::string name = GetParam().name;
    if (name == "*")
        name = ARGPROBE;
    else if (!name.empty() && name[0] == '@')
        name = tmp.Root() + name.substr(1);
    STARTDATA data = Probe(tmp / "out");
    data.PgmName = name;
    data.WorkDir = GetParam().workDir;
    data.SessionType = GetParam().sessionType;
    uint32_t id = 7;
    EXPECT_EQ(DosStartSession(data, &id, nullptr), GetParam().rc) << name;
    EXPECT_EQ(id, 7u);
    // Nothing was started: this process has no child, running or to be reaped (a probe that
    // was started and reaped already has written its file).
    siginfo_t info{};
    errno = 0;
    EXPECT_EQ(waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT), -1);
    EXPECT_EQ(errno, ECHILD);
    EXPECT_FALSE(Exists(tmp / "out"));
}

// The last two rows name the real probe, so only the working directory or the session type can be
// the reason for refusal.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedTest,
    ::testing::Values(RefusedCase{"NoSuchProgram.EXE", "", 0, ERROR_FILE_NOT_FOUND},
                      RefusedCase{"", "", 0, ERROR_FILE_NOT_FOUND},
                      RefusedCase{"@/missing/prog", "", 0, ERROR_FILE_NOT_FOUND},
                      RefusedCase{R"(D:\NOPROG.EXE)", "", 0, ERROR_FILE_NOT_FOUND},
                      RefusedCase{"@/notes.txt", "", 0, ERROR_ACCESS_DENIED},
                      RefusedCase{"@", "", 0, ERROR_ACCESS_DENIED},
                      RefusedCase{"*", R"(D:\nowhere)", 0, ERROR_PATH_NOT_FOUND},
                      RefusedCase{"*", "", 5, ERROR_INVALID_PARAMETER}));

// Globals, so that the plain functions given as hooks can leave what they saw for the test.
PID ActivatedPid = 0;
int Activations = 0;
APIRET RecordActivation(PID pid) {
    ActivatedPid = pid;
    ++Activations;
    return NO_ERROR;
}

PID StartedPid = 0;
uint16_t StartedControl = 0;
void RecordStart(PID pid, const STARTDATA& data) {
    StartedPid = pid;
    StartedControl = data.PgmControl;
}

// Signal 0 only asks whether the process exists. A zombie still does, so ESRCH means that it has
// been reaped; any other error does not count as gone.
bool Gone(PID pid) {
    return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

TEST_F(SessionTest, RelatedSessionComesForwardUntilItEnds) {
    SetSessionActivateHook(RecordActivation);
    SetSessionStartHook(RecordStart);
    // The counter outlives a test, so a repeated run would otherwise start above 0.
    Activations = 0;
    STARTDATA data = Probe(tmp / "out", " --hold");
    data.Related = SSF_RELATED_CHILD;
    data.PgmControl = 0x0004;
    uint32_t id = 0;
    PID pid = 0;
    ASSERT_EQ(DosStartSession(data, &id, &pid), NO_ERROR);
    // The start hook has run by the time DosStartSession returns, with the same pid and with
    // PgmControl unchanged.
    EXPECT_EQ(StartedPid, pid);
    EXPECT_EQ(StartedControl, 0x0004);
    ProbeOutput(tmp / "out");

    EXPECT_TRUE(SessionRunning(id));
    EXPECT_EQ(DosSelectSession(id), NO_ERROR);
    EXPECT_EQ(ActivatedPid, pid);
    EXPECT_EQ(Activations, 1);

    WriteFile(tmp / "out.stop", "");
    // The probe ends on its own time after the stop file appears, so this polls.
    ASSERT_TRUE(WaitUntil([&] { return !SessionRunning(id); }));
    EXPECT_EQ(DosSelectSession(id), ERROR_SMG_SESSION_NOT_FOUND);
    // Still 1: a session that has ended is refused without calling the hook.
    EXPECT_EQ(Activations, 1);
    // Reaped, not left as a zombie.
    EXPECT_TRUE(WaitUntil([&] { return Gone(pid); }));
}

TEST_F(SessionTest, SelectRefusesWhatItCannotBringForward) {
    EXPECT_EQ(DosSelectSession(0), ERROR_SMG_INVALID_SESSION_ID);
    EXPECT_EQ(DosSelectSession(0xFFFFFFF0u), ERROR_SMG_INVALID_SESSION_ID);

    STARTDATA data = Probe(tmp / "independent", " --hold");
    uint32_t independent = 0;
    ASSERT_EQ(DosStartSession(data, &independent, nullptr), NO_ERROR);
    data = Probe(tmp / "related", " --hold");
    data.Related = SSF_RELATED_CHILD;
    uint32_t related = 0;
    ASSERT_EQ(DosStartSession(data, &related, nullptr), NO_ERROR);
    ProbeOutput(tmp / "independent");
    ProbeOutput(tmp / "related");

    SetSessionActivateHook(RecordActivation);
    // With a hook installed, the refusal can only come from the session not being related.
    EXPECT_EQ(DosSelectSession(independent), ERROR_SMG_SESSION_NOT_PARENT);
    SetSessionActivateHook(nullptr);
    // The related session would qualify, but without a hook nothing can bring it forward.
    EXPECT_EQ(DosSelectSession(related), ERROR_NOT_SUPPORTED);

    WriteFile(tmp / "independent.stop", "");
    WriteFile(tmp / "related.stop", "");
    // Both probes must be over before the fixture removes the directory they work in.
    EXPECT_TRUE(
        WaitUntil([&] { return !SessionRunning(independent) && !SessionRunning(related); }));
}

} // namespace
