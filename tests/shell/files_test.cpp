// SPDX-License-Identifier: MIT
// The files korvane writes in its start directory, tried as an attacker and on a failing
// disk: a link planted at any of their names is never written through, damaged files are kept
// three deep, a killed save leaves nothing behind at the next start, a failed save is said,
// and a log line is in the file whole or not at all.
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/appstate.h"
#include "monitors/cpu.h"
#include "platform/profile.h"
#include "shell/compose.h"
#include "shell/settings.h"
#include "shell/statuslog.h"
#include "shell_fixture.h"
#include "utility/programlist.h"

namespace {

class FilesTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        AppState.ScreenCx = 1024;
    }
    int Restart() {
        if (AppState.LogHandle)
            AppState.LogHandle = CloseLog(AppState.LogHandle);
        if (AppState.ProfileHandle)
            PrfCloseProfile(HINI(AppState.ProfileHandle));
        ClearPrograms();
        ResetAppState();
        ResetMonitors();
        AppState.ScreenCx = 1024;
        CopyText(AppState.StartDir, sizeof AppState.StartDir, "c:\\");
        return LoadSettings();
    }
    // One log line with only the CPU text in i
    void LogOneLine() {
        for (int i = 0; i < MonitorCount; ++i)
            AppState.Settings.MonitorOn[i] = 0;
        AppState.Settings.MonitorOn[MonCpu] = 1;
        CopyText(monitors::Cpu.text, SlotSize, "CPU 12%");
        AppState.Settings.LogFrequency = 1;
        ComposeStatusLine(1);
    }
    bool BoxSays(const std::string& a, const std::string& b) const {
        for (const RecordedBox& box : boxes)
            if (box.text.find(a) != std::string::npos && box.text.find(b) != std::string::npos)
                return true;
        return false;
    }
    std::string Everything() const {
        std::string all;
        for (const RecordedBox& box : boxes)
            all += box.text + "\n--\n";
        return all;
    }
    bool IsLink(const std::string& name) const {
        struct stat st {};
        return lstat(Path(name).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    }
};

struct LinkCase {
    const char* name;             // where the link is planted
    std::function<void()> before; // what lies in the directory besides
    std::function<void()> act;    // what writes the file
    bool said;                    // the link stands at the file's own name: a box says so
};

TEST_F(FilesTest, PlantedLinksAreNeverWrittenThrough) {
    const TempTree victims("victim");
    const std::string victim = victims / "victim";
    const std::string precious = "precious bytes\nthat nobody may change\n";
    auto damageProfile = [this] { WriteFile("korvane.ini", "not a profile\n"); };
    auto damageList = [this] {
        Restart();
        WriteFile("korvane.pgm", std::string(532 * 2, '\xff'));
    };
    auto restart = [this] { Restart(); };
    auto log = [this] {
        Restart();
        AppState.Settings.LogFrequency = 1;
        StartStatusLog();
        LogOneLine();
    };
    auto backupLog = [this] {
        Restart();
        WriteFile("korvane.log", "yesterday\n");
        AppState.Settings.BackupLog = 1;
        StartStatusLog();
        LogOneLine();
    };
    auto nothing = [] {};
    const std::vector<LinkCase> cases = {
        {"korvane.ini", nothing, restart, true},
        {"korvane.pgm", nothing, restart, true},
        {"korvane.ini.bad", damageProfile, restart, false},
        {"korvane.ini.bad.1", damageProfile, restart, false},
        {"korvane.pgm.bad", damageList, restart, false},
        {"korvane.log", nothing, log, true},
        {"korvane.bak", nothing, backupLog, false},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        tree_->Clear();
        boxes.clear();
        {
            int fd = open(victim.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ASSERT_EQ(write(fd, precious.data(), precious.size()), ssize_t(precious.size()));
            close(fd);
        }
        c.before();
        if (std::string(c.name) == "korvane.ini.bad.1")
            WriteFile("korvane.ini.bad", "an older damaged profile\n");
        ASSERT_EQ(symlink(victim.c_str(), Path(c.name).c_str()), 0);
        boxes.clear();
        c.act();
        struct stat st {};
        ASSERT_EQ(lstat(victim.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        int fd = open(victim.c_str(), O_RDONLY);
        std::string now(4096, '\0');
        now.resize(size_t(read(fd, now.data(), now.size())));
        close(fd);
        EXPECT_EQ(now, precious);
        if (c.said) {
            EXPECT_TRUE(BoxSays("symbolic link", std::string("c:\\") + c.name)) << Everything();
            EXPECT_TRUE(IsLink(c.name)); // left as it was
        }
        if (AppState.LogHandle)
            AppState.LogHandle = CloseLog(AppState.LogHandle);
    }
}

TEST_F(FilesTest, DamagedCopiesKeepTheThreeNewest) {
    for (int n = 1; n <= 4; ++n) {
        WriteFile("korvane.ini", "damage " + std::to_string(n) + "\n");
        Restart();
    }
    EXPECT_EQ(ReadFile("korvane.ini.bad"), "damage 4\n");
    EXPECT_EQ(ReadFile("korvane.ini.bad.1"), "damage 3\n");
    EXPECT_EQ(ReadFile("korvane.ini.bad.2"), "damage 2\n");
    EXPECT_FALSE(Exists("korvane.ini.bad.3"));
    EXPECT_TRUE(boxes.empty()) << Everything();
}

TEST_F(FilesTest, TemporariesOfAKilledSaveGoAtTheNextStart) {
    Restart();
    for (const char* name : {"korvane.ini.part-Ab3xY9", "korvane.pgm.part-000000",
                             "korvane.ini.backup", "korvane.ini.part-held00"})
        WriteFile(name, "left over");
    // A save in progress (another copy on another display) holds its temporary file locked.
    int held = open(Path("korvane.ini.part-held00").c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    Restart();
    EXPECT_FALSE(Exists("korvane.ini.part-Ab3xY9"));
    EXPECT_FALSE(Exists("korvane.pgm.part-000000"));
    EXPECT_TRUE(Exists("korvane.ini.backup")); // the user's own file
    EXPECT_TRUE(Exists("korvane.ini.part-held00"));
    close(held);
}

TEST_F(FilesTest, FailedSaveIsSaidAndRemembered) {
    Restart();
    const std::string before = ReadFile("korvane.pgm");
    ASSERT_EQ(unlink(Path("korvane.ini").c_str()), 0);
    ASSERT_EQ(mkdir(Path("korvane.ini").c_str(), 0755), 0);
    boxes.clear();
    Restart();
    EXPECT_TRUE(SettingsSaveFailed());
    // One box for the one file, naming it and why, not one per key written.
    ASSERT_EQ(boxes.size(), 1u) << Everything();
    EXPECT_TRUE(BoxSays("c:\\korvane.ini", "A directory stands")) << Everything();
    EXPECT_EQ(boxes[0].title, "Error Condition");
    EXPECT_EQ(ReadFile("korvane.pgm"), before); // the other file was saved as ever
    ASSERT_EQ(rmdir(Path("korvane.ini").c_str()), 0);
    boxes.clear();
    SaveSettings();
    EXPECT_FALSE(SettingsSaveFailed());
    EXPECT_TRUE(boxes.empty()) << Everything();
}

TEST_F(FilesTest, LogLineIsWholeOrNotAtAll) {
    Restart();
    AppState.Settings.LogFrequency = 1;
    StartStatusLog();
    ASSERT_NE(AppState.LogHandle, 0);
    LogOneLine();
    const long line = FileSize("korvane.log");
    ASSERT_GT(line, 10);
    // The disk fills up halfway through the next line.
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = rlim_t(line + line / 2);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    boxes.clear();
    LogOneLine();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(FileSize("korvane.log"), line);
    EXPECT_EQ(AppState.LogHandle, 0); // logging stopped
    EXPECT_TRUE(BoxSays("Writing log file:", "c:\\korvane.log")) << Everything();
}

} // namespace
