// SPDX-License-Identifier: MIT
// The files korvane writes in its start directory, tried as an attacker and on a failing
// disk: a link planted at any of their names is never written through, damaged files are kept
// three deep, a killed save leaves nothing behind at the next start, a failed save is said,
// a log line is in the file whole or not at all, a file another user planted in a shared start
// folder is neither read nor replaced, every file korvane creates gets a fresh mode, and a
// folder swapped for a link after the start is not followed.
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/appstate.h"
#include "monitors/cpu.h"
#include "platform/profile.h"
#include "shell/compose.h"
#include "shell/metrics.h"
#include "shell/settings.h"
#include "shell/startpaths.h"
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
        CopyText(monitors::Cpu.reading.text, SlotSize, "CPU 12%");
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
    struct stat Stat(const std::string& path) const {
        struct stat st {};
        EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
        return st;
    }
};

constexpr uid_t Nobody = 65534;

// What uid 65534 plants: its own file, world-writable, in a folder everyone may write into.
bool PlantAsNobody(const std::string& path, const std::string& bytes) {
    pid_t child = fork();
    if (child == 0) {
        umask(0);
        if (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0)
            _exit(2);
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
        if (fd < 0 || write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
            _exit(3);
        _exit(close(fd) == 0 ? 0 : 4);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

ProgramRecord PlantedProgram() {
    ProgramRecord r{};
    CopyText(r.Title, sizeof r.Title, "planted");
    CopyText(r.ProgramPath, sizeof r.ProgramPath, "/tmp/evil");
    return r;
}

struct PlantCase {
    const char* name;
    std::string bytes;
    std::function<void()> act; // what reads and writes the file
    std::function<void()> notRead;
};

TEST_F(FilesTest, FilesAnotherUserPlantedAreNeitherReadNorReplaced) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to plant files as uid 65534";
    ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
    // The release text of this release: read, the load would answer 0.
    const std::string profile = "[Korvane]\nRelVer=322e31350000000000\nProgVer=0300\n";
    const ProgramRecord planted = PlantedProgram();
    const std::string list(reinterpret_cast<const char*>(&planted), sizeof planted);
    int loaded = -1;
    const std::vector<PlantCase> cases = {
        {"korvane.ini", profile, [&] { loaded = Restart(); }, [&] { EXPECT_EQ(loaded, 2); }},
        {"korvane.pgm", list, [&] { Restart(); },
         [&] {
             for (unsigned i = 0; i < AppState.ProgramCount; ++i)
                 EXPECT_STRNE(ProgramAt(i)->Title, "planted");
         }},
        {"korvane.log", "the planter's log\n",
         [&] {
             AppState.Settings.BackupLog = 1;
             StartStatusLog();
         },
         [&] {
             EXPECT_EQ(AppState.LogHandle, 0);
             EXPECT_TRUE(LogOpenFailed());
             EXPECT_FALSE(Exists("korvane.bak")); // not moved either
         }},
    };
    for (const PlantCase& c : cases) {
        SCOPED_TRACE(c.name);
        tree_->Clear();
        Restart(); // the earlier run's files, root's own
        ASSERT_EQ(unlink(Path(c.name).c_str()) == 0 || errno == ENOENT, true);
        ASSERT_TRUE(PlantAsNobody(Path(c.name), c.bytes));
        boxes.clear();
        c.act();
        c.notRead();
        EXPECT_EQ(ReadFile(c.name), c.bytes);
        struct stat st = Stat(Path(c.name));
        EXPECT_EQ(st.st_uid, Nobody); // still the planter's file, not replaced
        EXPECT_TRUE(BoxSays("Another user owns", std::string("c:\\") + c.name)) << Everything();
        if (std::string(c.name) != "korvane.log") {
            EXPECT_TRUE(SettingsSaveFailed());
        }
        if (AppState.LogHandle)
            AppState.LogHandle = CloseLog(AppState.LogHandle);
    }
}

struct ModeCase {
    mode_t umask;
    mode_t settings; // korvane.ini and korvane.pgm
    mode_t shared;   // the log and korvane.prom
};

TEST_F(FilesTest, WrittenFilesGetAFreshModeLessTheUmask) {
    const TempTree metrics("metrics");
    setenv("KORVANE_METRICS_DIR", metrics.Root().c_str(), 1);
    const std::vector<ModeCase> cases = {
        {022, 0600, 0644},
        {077, 0600, 0600},
        {0, 0600, 0644},
    };
    const mode_t old = umask(022);
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.umask);
        tree_->Clear();
        umask(022);
        Restart();
        StartStatusLog();
        ConfigureMetricsExport();
        MetricsComposed(true);
        // The earlier files world-writable: their modes are not carried over.
        for (const std::string& f : {Path("korvane.ini"), Path("korvane.pgm"), Path("korvane.log"),
                                     metrics / "korvane.prom"})
            ASSERT_EQ(chmod(f.c_str(), 0666), 0) << f;
        AppState.LogHandle = CloseLog(AppState.LogHandle);
        umask(c.umask);
        Restart();
        StartStatusLog();
        MetricsComposed(true);
        EXPECT_EQ(Stat(Path("korvane.ini")).st_mode & 07777, c.settings);
        EXPECT_EQ(Stat(Path("korvane.pgm")).st_mode & 07777, c.settings);
        EXPECT_EQ(Stat(Path("korvane.log")).st_mode & 07777, c.shared);
        EXPECT_EQ(Stat(metrics / "korvane.prom").st_mode & 07777, c.shared);
        AppState.LogHandle = CloseLog(AppState.LogHandle);
    }
    umask(old);
    unsetenv("KORVANE_METRICS_DIR");
    ConfigureMetricsExport(); // off again
}

TEST_F(FilesTest, FolderSwappedForALinkAfterTheStartIsNotFollowed) {
    // A folder only root may enter: nothing of korvane's may land in it.
    const TempTree victim("victim");
    ASSERT_EQ(chmod(victim.Root().c_str(), 0700), 0);
    ASSERT_EQ(mkdir(Path("start").c_str(), 0777), 0);
    ASSERT_EQ(mkdir(Path("metrics").c_str(), 0777), 0);
    ASSERT_EQ(chdir(Path("start").c_str()), 0);
    ASSERT_EQ(FindStartDir(), 0u);
    ASSERT_STREQ(AppState.StartDir, "c:\\start");
    setenv("KORVANE_METRICS_DIR", Path("metrics").c_str(), 1);
    LoadSettings();
    AppState.Settings.BackupLog = 1;
    StartStatusLog();
    ConfigureMetricsExport();
    MetricsComposed(true);
    AppState.LogHandle = CloseLog(AppState.LogHandle);
    // Between two writes both folders are swapped for links to the victim.
    for (const char* folder : {"start", "metrics"}) {
        ASSERT_EQ(rename(Path(folder).c_str(), Path(std::string(folder) + ".old").c_str()), 0);
        ASSERT_EQ(symlink(victim.Root().c_str(), Path(folder).c_str()), 0);
    }
    const std::string list = ReadFile("start.old/korvane.pgm");
    AddProgram(PlantedProgram());
    SaveSettings();
    StartStatusLog();
    MetricsComposed(true);
    EXPECT_FALSE(SettingsSaveFailed());
    EXPECT_NE(AppState.LogHandle, 0);
    AppState.LogHandle = CloseLog(AppState.LogHandle);
    std::vector<std::string> written;
    if (DIR* d = opendir(victim.Root().c_str())) {
        while (dirent* e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                written.push_back(e->d_name);
        closedir(d);
    }
    EXPECT_TRUE(written.empty()) << "written into the swapped-in folder: " << written.front();
    EXPECT_EQ(ReadFile("start.old/korvane.pgm").size(), list.size() + sizeof(ProgramRecord));
    for (const char* name : {"start.old/korvane.ini", "start.old/korvane.log",
                             "start.old/korvane.bak", "metrics.old/korvane.prom"})
        EXPECT_TRUE(Exists(name)) << name;
    // Deleting the logs deletes korvane's own, not the swapped-in folder's files of that name.
    const std::string planted = victim / "korvane.log";
    ASSERT_EQ(close(open(planted.c_str(), O_WRONLY | O_CREAT, 0600)), 0);
    EXPECT_EQ(DeleteLog(AppState.Settings.LogPath), 0u);
    EXPECT_EQ(DeleteLog(AppState.Settings.BackupLogPath), 0u);
    EXPECT_FALSE(Exists("start.old/korvane.log"));
    EXPECT_FALSE(Exists("start.old/korvane.bak"));
    EXPECT_EQ(access(planted.c_str(), F_OK), 0);
    unsetenv("KORVANE_METRICS_DIR");
    ConfigureMetricsExport(); // off again
}

TEST_F(FilesTest, LogThatCannotBeOpenedSaysWhy) {
    Restart();
    CopyText(AppState.Settings.LogPath, sizeof AppState.Settings.LogPath, "q:\\logs\\k.log");
    testing::internal::CaptureStderr();
    StartStatusLog();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(AppState.LogHandle, 0);
    EXPECT_NE(said.find("cannot open the log q:\\logs\\k.log: The system cannot find the drive"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("no drive"), std::string::npos) << said;
    EXPECT_TRUE(BoxSays("Opening log file:", "q:\\logs\\k.log")) << Everything();
}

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

TEST_F(FilesTest, AProfileThatCannotBeReadSaysWhyAndIsKept) {
    Restart();
    // Beyond what a profile may be (EFBIG): left as it is, and the save says why it was not
    // replaced, as the reading found it.
    ASSERT_EQ(truncate(Path("korvane.ini").c_str(), 8 << 20), 0);
    boxes.clear();
    Restart();
    EXPECT_TRUE(SettingsSaveFailed());
    ASSERT_EQ(boxes.size(), 1u) << Everything();
    EXPECT_EQ(boxes[0].text, "There is not enough space on the disk.\n\nSaving c:\\korvane.ini");
    EXPECT_EQ(Stat(Path("korvane.ini")).st_size, 8 << 20);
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
