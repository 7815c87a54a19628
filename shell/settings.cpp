#include "shell/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/paths.h"
#include "platform/profile.h"
#include "pm/pmdef.h"
#include "shell/appstate.h"
#include "shell/seam.h"
#include "utility/programlist.h"

namespace {

HINI Profile() {
    return HINI(AppState.ProfileHandle);
}

// A program list file larger than this is no program list (30 records are 15960 bytes).
constexpr size_t ProgramFileLimit = 1 << 20;

bool Terminated(const char* field, size_t size) {
    return memchr(field, 0, size) != nullptr;
}

bool RecordIsSound(const ProgramRecord& r) {
    return Terminated(r.Title, sizeof r.Title) && Terminated(r.ProgramPath, sizeof r.ProgramPath) &&
           Terminated(r.Parameters, sizeof r.Parameters) && Terminated(r.WorkDir, sizeof r.WorkDir);
}

void KeepDamagedFile(const std::string& host) {
    std::ifstream in(host, std::ios::binary);
    std::ofstream out(host + ".bad", std::ios::binary | std::ios::trunc);
    if (in && out)
        out << in.rdbuf();
}

// Reads the whole records counted from the end of the file, in file order. Bytes before them,
// records whose texts are not terminated and records beyond the list's 30 are left out; the
// file is then kept as korvane.pgm.bad, since the next save rewrites it.
void ReadProgramFile() {
    std::string host;
    if (ResolveOs2Path(ProgramListPath(), host) != NO_ERROR)
        return;
    std::ifstream in(host, std::ios::binary);
    if (!in)
        return;
    std::string data;
    char chunk[4096];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        data.append(chunk, size_t(in.gcount()));
        if (data.size() > ProgramFileLimit) {
            KeepDamagedFile(host);
            return;
        }
    }
    size_t count = data.size() / sizeof(ProgramRecord);
    size_t start = data.size() % sizeof(ProgramRecord);
    bool damaged = start != 0;
    std::vector<ProgramRecord> records;
    for (size_t k = 0; k < count; ++k) {
        ProgramRecord r;
        memcpy(&r, data.data() + start + k * sizeof r, sizeof r);
        if (!RecordIsSound(r) || records.size() >= MaxPrograms) {
            damaged = true;
            continue;
        }
        records.push_back(r);
    }
    if (damaged)
        KeepDamagedFile(host);
    // Each entry goes to the front: add from the last to the first.
    for (size_t k = records.size(); k-- > 0;)
        AddProgram(records[k]);
}

// A list file of another format (or beside a lost profile) is replaced by the default list
// at the next save: keep a copy of it, so nothing the user had is lost.
void KeepUnreadProgramFile() {
    std::string host;
    if (ResolveOs2Path(ProgramListPath(), host) == NO_ERROR && access(host.c_str(), F_OK) == 0)
        KeepDamagedFile(host);
}

// The list in list order, replacing the file atomically; silent when it cannot be written.
void WriteProgramFile() {
    std::string host;
    if (ResolveOs2Path(ProgramListPath(), host) != NO_ERROR)
        return;
    std::string data;
    {
        std::lock_guard<std::mutex> g(AppState.HmtxPrograms);
        for (ProgramEntry* e = AppState.ProgramList; e; e = e->Next)
            data.append(reinterpret_cast<const char*>(static_cast<ProgramRecord*>(e)),
                        sizeof(ProgramRecord));
    }
    std::string tmp = host + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0)
        return;
    fchmod(fd, 0644);
    size_t done = 0;
    bool ok = true;
    while (ok && done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += size_t(n);
    }
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (!ok || rename(tmp.c_str(), host.c_str()) != 0)
        unlink(tmp.c_str());
}

void TerminateSettingsStrings(SettingsRecord& s) {
    s.StatusFont[sizeof s.StatusFont - 1] = 0;
    s.ListFont[sizeof s.ListFont - 1] = 0;
    for (char* field : {s.LogPath, s.BackupLogPath, s.ViewerPath, s.EditorPath, s.Queue1Name,
                        s.Queue2Name, s.SpoolComputer})
        field[SettingsPathSize - 1] = 0;
}

const char* DefaultFont(int32_t screenCx) {
    switch (screenCx) {
    case 640:
        return "2.System VIO";
    case 800:
        return "5.System VIO";
    case 1024:
        return "12.System VIO";
    default:
        return "14.System VIO";
    }
}

} // namespace

std::string ProfilePath() {
    return JoinOs2Path(AppState.StartDir, "korvane.ini");
}
std::string ProgramListPath() {
    return JoinOs2Path(AppState.StartDir, "korvane.pgm");
}

int LoadSettings() {
    AppState.ProfileHandle = PrfOpenProfile(ProfilePath());

    int result = 2;
    char release[9] = {};
    uint32_t size = sizeof release;
    if (PrfQueryProfileData(Profile(), ProfileApp, "RelVer", release, &size)) {
        release[sizeof release - 1] = 0;
        result = strcmp(release, ReleaseText) == 0 ? 0 : 1;
    }

    uint16_t version = 0;
    size = sizeof version;
    if (PrfQueryProfileData(Profile(), ProfileApp, "ProgVer", &version, &size) &&
        size == sizeof version && version == ProgramListVersion)
        ReadProgramFile();
    else
        KeepUnreadProgramFile();
    if (AppState.ProgramCount == 0)
        LoadDefaultPrograms();

    bool loaded = false;
    version = 0;
    size = sizeof version;
    if (PrfQueryProfileData(Profile(), ProfileApp, "MainVer", &version, &size) &&
        size == sizeof version && version == SettingsVersion) {
        // Only a whole record is a record: a shorter or longer value would leave settings
        // half old, half arbitrary.
        uint32_t stored = 0;
        SettingsRecord record{};
        size = sizeof record;
        if (PrfQueryProfileSize(Profile(), ProfileApp, "MainProf", &stored) &&
            stored == sizeof record &&
            PrfQueryProfileData(Profile(), ProfileApp, "MainProf", &record, &size) &&
            size == sizeof record) {
            TerminateSettingsStrings(record);
            AppState.Settings = record;
            loaded = true;
        } else {
            PrfKeepDamagedProfile(Profile());
        }
    }
    if (!loaded)
        ResetSettings();
    SaveSettings();
    return result;
}

void SaveSettings() {
    WriteProgramFile();
    char release[9] = {};
    memcpy(release, ReleaseText, strlen(ReleaseText));
    uint16_t progVer = ProgramListVersion;
    uint16_t mainVer = SettingsVersion;
    PrfWriteProfileData(Profile(), ProfileApp, "RelVer", release, sizeof release);
    PrfWriteProfileData(Profile(), ProfileApp, "ProgVer", &progVer, sizeof progVer);
    PrfWriteProfileData(Profile(), ProfileApp, "MainVer", &mainVer, sizeof mainVer);
    PrfWriteProfileData(Profile(), ProfileApp, "MainProf", &AppState.Settings,
                        sizeof AppState.Settings);
}

void ResetSettings() {
    PrfWriteProfileData(Profile(), ProfileApp, nullptr, nullptr, 0);
    SettingsRecord& s = AppState.Settings;
    memset(&s, 0, sizeof s);
    for (int i = 0; i < MonitorCount; ++i)
        s.MonitorOn[i] = MonitorOnByDefault[i];
    s.StartPStat = 0;
    s.StartLogging = 0;
    s.SpoolRefresh = 4;
    s.RamRefresh = 4;
    s.QueueRefresh = 5;
    s.SwapRefresh = 30;
    s.ProcessRefresh = 4;
    s.DrivesRefresh = 10;
    s.PStatRefresh = 10;
    s.CpuGraph = 1;
    s.RamGraph = 1;
    s.DisplayFloppies = 1;
    s.AutoSave = 1;
    SwpRecord pstat{};
    pstat.cy = 250;
    pstat.cx = 400;
    pstat.y = 35;
    pstat.x = 35;
    s.PStatPos = pstat;
    const char* font = DefaultFont(AppState.ScreenCx);
    CopyText(s.StatusFont, sizeof s.StatusFont, font);
    CopyText(s.ListFont, sizeof s.ListFont, font);
    s.StatusFg = SeamSysColor(SYSCLR_WINDOWTEXT);
    s.StatusBg = SeamSysColor(SYSCLR_WINDOW);
    memcpy(s.MonitorDrives, "CDE", 3);
    s.LogFrequency = 3;
    s.LogDuration = 15;
    CopyText(s.LogPath, sizeof s.LogPath, JoinOs2Path(AppState.StartDir, "korvane.log").c_str());
    CopyText(s.BackupLogPath, sizeof s.BackupLogPath,
             JoinOs2Path(AppState.StartDir, "korvane.bak").c_str());
    s.BackupLog = 0;
    s.NotifyWhenDone = 1;
    s.LogFg = SeamSysColor(SYSCLR_WINDOW);
    s.LogBg = SeamSysColor(SYSCLR_WINDOWTEXT);
    CopyText(s.ViewerPath, sizeof s.ViewerPath, "e.exe");
    CopyText(s.EditorPath, sizeof s.EditorPath, "e.exe");
    s.FindView = 0xD6;
    CopyText(s.Queue1Name, sizeof s.Queue1Name, "\\queues\\?");
    CopyText(s.Queue2Name, sizeof s.Queue2Name, "\\queues\\?");
    CopyText(s.SpoolComputer, sizeof s.SpoolComputer, "Local");
    SaveSettings();
}
