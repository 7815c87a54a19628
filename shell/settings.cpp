// SPDX-License-Identifier: MIT
#include "shell/settings.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unistd.h>
#include <vector>

#include "core/appstate.h"
#include "core/messages.h"
#include "core/seam.h"
#include "monitors/monitor.h"
#include "platform/codepage.h"
#include "platform/linux/safefile.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "pm/pmdef.h"
#include "shell/startpaths.h"
#include "utility/programlist.h"

namespace {

constexpr const char* ProfileName = "korvane.ini";
constexpr const char* ProgramListName = "korvane.pgm";

HINI Profile() {
    return HINI(AppState.ProfileHandle);
}

// A program list file larger than this is no program list (30 records are 15960 bytes).
constexpr size_t ProgramFileLimit = 1 << 20;
// Larger files are left where they are rather than copied.
constexpr size_t DamagedCopyLimit = 64 << 20;

bool Terminated(const char* field, size_t size) {
    return memchr(field, 0, size) != nullptr;
}

bool RecordIsSound(const ProgramRecord& r) {
    return Terminated(r.Title, sizeof r.Title) && Terminated(r.ProgramPath, sizeof r.ProgramPath) &&
           Terminated(r.Parameters, sizeof r.Parameters) && Terminated(r.WorkDir, sizeof r.WorkDir);
}

// A save that failed: which file and why (an errno value).
struct SaveFailure {
    std::string os2Path;
    std::string hostPath;
    int err;
};

// Failures are gathered while a save (or the load that saves) runs and reported once at its
// end, so that one read-only directory gives one box, not one per key.
int BatchDepth = 0;
std::vector<SaveFailure> Failures;
bool LastSaveFailed = false;
int ProfileOpenError = 0;

void NoteFailure(const std::string& os2Path, const std::string& hostPath, int err) {
    for (const SaveFailure& f : Failures)
        if (f.os2Path == os2Path && f.err == err)
            return;
    Failures.push_back(SaveFailure{os2Path, hostPath, err});
}

void Report(const SaveFailure& f) {
    fprintf(stderr, "korvane: %s not saved: %s%s\n", HostTextForDisplay(f.hostPath).c_str(),
            strerror(f.err),
            f.err == ELOOP   ? " (a symbolic link stands at its name; it is not written through)"
            : f.err == EPERM ? " (another user owns the file; it is neither read nor replaced)"
                             : "");
    // The box waits for the loop: a save from the timer, the start-up or a dialog goes on.
    DeferredBoxes deferred;
    if (f.err == ELOOP)
        ShowError(HWND_DESKTOP, ERROR_ACCESS_DENIED,
                  "Saving %s:\nA symbolic link stands at this name; it was not written "
                  "through.",
                  HostText(f.os2Path));
    else if (f.err == EPERM)
        ShowError(HWND_DESKTOP, ERROR_ACCESS_DENIED,
                  "Saving %s:\nAnother user owns this file; it was neither read nor replaced.",
                  HostText(f.os2Path));
    else if (f.err == EISDIR)
        ShowError(HWND_DESKTOP, ERROR_ACCESS_DENIED, "Saving %s:\nA directory stands at this name.",
                  HostText(f.os2Path));
    else
        ShowError(HWND_DESKTOP, ApiretFromErrno(f.err), "Saving %s", HostText(f.os2Path));
}

struct SaveBatch {
    SaveBatch() { ++BatchDepth; }
    ~SaveBatch() {
        if (--BatchDepth > 0)
            return;
        LastSaveFailed = !Failures.empty();
        std::vector<SaveFailure> failures;
        failures.swap(Failures);
        for (const SaveFailure& f : failures)
            Report(f);
    }
};

// A file of StartDir: its name in the held start folder.
struct StartFile {
    std::string os2Path;
    std::string hostPath;
    std::string name;
    int dirfd = -1;
    int err = 0; // why the folder is not held
    explicit StartFile(const char* fileName)
        : os2Path(JoinOs2Path(AppState.StartDir, fileName)), name(fileName) {
        errno = 0;
        dirfd = StartFolder();
        err = dirfd < 0 ? (errno ? errno : ENOENT) : 0;
        hostPath = StartFolderPath(name);
    }
};

void KeepDamagedFile(const StartFile& f, const std::string& bytes) {
    if (int err = host::KeepDamagedAt(f.dirfd, f.name.c_str(), bytes))
        NoteFailure(f.os2Path + ".bad", f.hostPath + ".bad", err);
}

// Reads the whole records counted from the end of the file, in file order. Bytes before them,
// records whose texts are not terminated and records beyond the list's 30 are left out; the
// file is then kept as korvane.pgm.bad, since the next save rewrites it. A link at the name is
// not read (the save then says so).
void ReadProgramFile() {
    StartFile f(ProgramListName);
    if (f.dirfd < 0)
        return;
    std::string data;
    int err =
        host::SafeReadAt(f.dirfd, f.name.c_str(), data, ProgramFileLimit, host::Owners::SelfOrRoot);
    if (err == EFBIG) {
        std::string head;
        host::SafeReadAt(f.dirfd, f.name.c_str(), head, DamagedCopyLimit);
        KeepDamagedFile(f, head);
        return;
    }
    if (err)
        return;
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
        KeepDamagedFile(f, data);
    // Each entry goes to the front: add from the last to the first.
    for (size_t k = records.size(); k-- > 0;)
        AddProgram(records[k]);
}

// A list file of another format (or beside a lost profile) is replaced by the default list
// at the next save: keep a copy of it, so nothing the user had is lost.
void KeepUnreadProgramFile() {
    StartFile f(ProgramListName);
    std::string data;
    if (f.dirfd >= 0 && host::SafeReadAt(f.dirfd, f.name.c_str(), data, DamagedCopyLimit,
                                         host::Owners::SelfOrRoot) == 0)
        KeepDamagedFile(f, data);
}

// The list in list order, replacing the file atomically.
void WriteProgramFile() {
    StartFile f(ProgramListName);
    std::string data;
    {
        std::lock_guard<std::mutex> g(AppState.HmtxPrograms);
        for (ProgramEntry* e = AppState.ProgramList; e; e = e->Next)
            data.append(reinterpret_cast<const char*>(static_cast<ProgramRecord*>(e)),
                        sizeof(ProgramRecord));
    }
    int err = f.dirfd < 0 ? f.err
                          : host::SafeReplaceAt(f.dirfd, f.name.c_str(), data.data(), data.size(),
                                                0600, true, host::Owners::SelfOrRoot);
    if (err)
        NoteFailure(f.os2Path, f.hostPath, err);
}

void NoteProfileWrite(bool ok) {
    if (ok)
        return;
    // No profile and no error of opening one: none was opened (the settings were never
    // loaded), which is no input/output error.
    int err = Profile() ? PrfWriteError(Profile()) : ProfileOpenError ? ProfileOpenError : EBADF;
    std::string host = Profile() ? PrfHostPath(Profile()) : StartFolderPath(ProfileName);
    NoteFailure(ProfilePath(), host, err ? err : EIO);
}

// Leftovers of a save that was killed halfway.
void RemoveStaleTemporaries() {
    for (const char* name : {ProfileName, ProgramListName}) {
        StartFile f(name);
        if (f.dirfd >= 0)
            host::RemoveStaleTemporariesAt(f.dirfd, f.name.c_str());
    }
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
    return JoinOs2Path(AppState.StartDir, ProfileName);
}
std::string ProgramListPath() {
    return JoinOs2Path(AppState.StartDir, ProgramListName);
}

int LoadSettings() {
    SaveBatch batch;
    RemoveStaleTemporaries();
    StartFile ini(ProfileName);
    int openError = ini.err; // the start folder not held: why
    AppState.ProfileHandle =
        ini.dirfd < 0 ? 0 : PrfOpenProfileAt(ini.dirfd, ini.name, ini.hostPath, &openError);
    ProfileOpenError = AppState.ProfileHandle ? 0 : openError;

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
        } else if (!PrfKeepDamagedProfile(Profile())) {
            NoteFailure(ProfilePath() + ".bad", PrfHostPath(Profile()) + ".bad",
                        errno ? errno : EIO);
        }
    }
    if (!loaded)
        ResetSettings();
    SaveSettings();
    return result;
}

void SaveSettings() {
    SaveBatch batch;
    WriteProgramFile();
    char release[9] = {};
    memcpy(release, ReleaseText, strlen(ReleaseText));
    uint16_t progVer = ProgramListVersion;
    uint16_t mainVer = SettingsVersion;
    NoteProfileWrite(PrfWriteProfileData(Profile(), ProfileApp, "RelVer", release, sizeof release));
    NoteProfileWrite(
        PrfWriteProfileData(Profile(), ProfileApp, "ProgVer", &progVer, sizeof progVer));
    NoteProfileWrite(
        PrfWriteProfileData(Profile(), ProfileApp, "MainVer", &mainVer, sizeof mainVer));
    NoteProfileWrite(PrfWriteProfileData(Profile(), ProfileApp, "MainProf", &AppState.Settings,
                                         sizeof AppState.Settings));
}

bool SettingsSaveFailed() {
    return LastSaveFailed;
}

void ResetSettings() {
    SaveBatch batch;
    NoteProfileWrite(PrfWriteProfileData(Profile(), ProfileApp, nullptr, nullptr, 0));
    SettingsRecord& s = AppState.Settings;
    memset(&s, 0, sizeof s);
    for (int i = 0; i < MonitorCount; ++i)
        s.MonitorOn[i] = MonitorSwitchOnByDefault(i) ? 1 : 0;
    s.StartPStat = 0;
    s.StartLogging = 0;
    s.SpoolRefresh = 4;
    s.RamRefresh = 4;
    s.QueueRefresh = 5;
    s.SwapRefresh = 30;
    s.ProcessRefresh = 5; // the lower end of its 5..60 seconds: 4 could never be shown or set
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
