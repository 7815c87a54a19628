// SPDX-License-Identifier: MIT
// korvane.ini: the profile reader on arbitrary files, a key written and read back through a
// new handle, and the settings loaded from the file as korvane does at start-up.
#include <cstring>
#include <string>

#include "core/appstate.h"
#include "fuzz_files.h"
#include "platform/profile.h"
#include "shell/settings.h"
#include "utility/programlist.h"

namespace {

const char* const Keys[] = {"RelVer", "ProgVer", "MainVer", "MainProf"};

// The bytes up to the first NUL of a piece of the input: names are C strings.
std::string Name(const uint8_t* data, size_t size, size_t from, size_t len) {
    std::string s;
    for (size_t i = from; i < size && i < from + len && data[i]; ++i)
        s.push_back(char(data[i]));
    return s;
}

void CheckProfileLayer(const uint8_t* data, size_t size) {
    HINI h = PrfOpenProfile("C:\\korvane.ini");
    if (!h)
        abort(); // a readable file always opens (damaged ones as empty profiles)
    std::string before[4];
    bool had[4] = {};
    for (int i = 0; i < 4; ++i) {
        uint32_t full = 0;
        had[i] = PrfQueryProfileSize(h, ProfileApp, Keys[i], &full);
        if (!had[i])
            continue;
        before[i].resize(full + 1, '\x5a');
        uint32_t got = full + 1;
        if (!PrfQueryProfileData(h, ProfileApp, Keys[i], before[i].data(), &got) || got != full)
            abort();
        before[i].resize(full);
    }

    std::string app = Name(data, size, 0, 12), key = Name(data, size, 12, 12);
    std::string value(reinterpret_cast<const char*>(data), size < 40 ? size : 40);
    if (!PrfWriteProfileData(h, app.c_str(), key.c_str(), value.data(), uint32_t(value.size())))
        abort();
    HINI again = PrfOpenProfile("C:\\korvane.ini");
    std::string back(value.size() + 1, '\0');
    uint32_t got = uint32_t(back.size());
    if (!PrfQueryProfileData(again, app.c_str(), key.c_str(), back.data(), &got) ||
        back.substr(0, got) != value)
        abort(); // the key just written reads back as written
    for (int i = 0; i < 4; ++i) {
        if (!had[i] || (app == ProfileApp && key == Keys[i]))
            continue;
        std::string now(before[i].size() + 1, '\0');
        uint32_t n = uint32_t(now.size());
        if (!PrfQueryProfileData(again, ProfileApp, Keys[i], now.data(), &n) ||
            now.substr(0, n) != before[i])
            abort(); // the other keys survive a write
    }
    PrfCloseProfile(again);
    PrfCloseProfile(h);
}

bool Terminated(const char* field, size_t size) {
    return memchr(field, 0, size) != nullptr;
}

void CheckSettings(const uint8_t* data, size_t size) {
    fuzz::WriteFile("korvane.ini", data, size);
    memcpy(AppState.StartDir, "C:\\", 4);
    AppState.ScreenCx = 1024;
    int result = LoadSettings();
    if (result < 0 || result > 2)
        abort();
    const SettingsRecord& s = AppState.Settings;
    for (const char* field : {s.LogPath, s.BackupLogPath, s.ViewerPath, s.EditorPath, s.Queue1Name,
                              s.Queue2Name, s.SpoolComputer})
        if (!Terminated(field, SettingsPathSize))
            abort();
    if (!Terminated(s.StatusFont, sizeof s.StatusFont) ||
        !Terminated(s.ListFont, sizeof s.ListFont))
        abort();
    if (AppState.ProgramCount == 0 || AppState.ProgramCount > MaxPrograms)
        abort();
    PrfCloseProfile(HINI(AppState.ProfileHandle));
    AppState.ProfileHandle = 0;
    ClearPrograms();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::MapDriveC();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::RemoveFile("korvane.ini.bad");
    fuzz::RemoveFile("korvane.pgm");
    fuzz::WriteFile("korvane.ini", data, size);
    CheckProfileLayer(data, size);
    CheckSettings(data, size);
    return 0;
}
