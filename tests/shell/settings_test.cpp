// SPDX-License-Identifier: MIT
// korvane.ini and korvane.pgm on disk: first start, the version rules, damaged files, and the
// profile's text format.
#include <cstring>
#include <fstream>
#include <unistd.h>

#include "core/appstate.h"
#include "monitors/monitor.h"
#include "platform/profile.h"
#include "shell/settings.h"
#include "shell_fixture.h"
#include "utility/programlist.h"

namespace {

// Runs the load and save code against real files in the fixture's drive C: and compares both the
// state in memory and the bytes on disk. Tests usually call Restart() to create good files, change
// the state or the files, then call Restart() again and look at what was kept, replaced or set
// aside as ".bad". Stored() and Store() reach single profile values through a handle of their own,
// while Int() and Text() pick fields out of a raw record by byte offset. ScreenCx is fixed at 1024
// because the default fonts depend on it.
class SettingsTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        AppState.ScreenCx = 1024;
    }
    // Loads as a fresh start of the program would: a state record at its start values.
    int Restart() {
        // The handle and the list are reached through AppState, so both must be released before
        // ResetAppState() forgets them.
        if (AppState.ProfileHandle)
            PrfCloseProfile(HINI(AppState.ProfileHandle));
        ClearPrograms();
        // Carried over the reset, since LoadSettings() may have to choose default fonts by this
        // width.
        int32_t cx = AppState.ScreenCx;
        ResetAppState();
        ResetMonitors();
        AppState.ScreenCx = cx;
        FindStartDirForTest();
        // The tests expect 2 on a first start, 1 when only the release differs, and 0 when
        // everything stored matches.
        return LoadSettings();
    }
    void FindStartDirForTest() { CopyText(AppState.StartDir, sizeof AppState.StartDir, "c:\\"); }
    // A profile value as stored in the file.
    std::string Stored(const char* key) {
        HINI h = PrfOpenProfile("c:\\korvane.ini");
        uint32_t size = 0;
        std::string value;
        // Asks for the size first so that the buffer fits the value exactly; a missing key gives
        // an empty string.
        if (PrfQueryProfileSize(h, "Korvane", key, &size)) {
            value.resize(size);
            PrfQueryProfileData(h, "Korvane", key, value.data(), &size);
        }
        PrfCloseProfile(h);
        return value;
    }
    void Store(const char* key, const std::string& value) {
        HINI h = PrfOpenProfile("c:\\korvane.ini");
        ASSERT_TRUE(PrfWriteProfileData(h, "Korvane", key, value.data(), uint32_t(value.size())));
        PrfCloseProfile(h);
    }
    static std::string Titles() {
        std::string t;
        for (ProgramEntry* e = AppState.ProgramList; e; e = e->Next)
            t += std::string(e->Title) + "|";
        return t;
    }
    static int32_t Int(const std::string& record, size_t offset) {
        int32_t v;
        // Copied bytewise because the record is packed: offsets such as 0x12B are not multiples of
        // four.
        memcpy(&v, record.data() + offset, 4);
        return v;
    }
    static std::string Text(const std::string& record, size_t offset) {
        // Reads up to the first zero byte, so it suits only terminated fields; without a
        // terminator it would run on into the next field.
        return std::string(record.c_str() + offset);
    }
};

// Each title ends with a bar, as Titles() writes it, so a test can put "Mine|" in front to expect
// an added entry.
const char* const DefaultTitles =
    "OS/2 Command|OS/2 Cmd Ref.|System Editor|Icon Editor|Clip Viewer|System Level|System Log|"
    "Fixed Disk|Vaultkeep (tm)|OS/2 Window|";

TEST_F(SettingsTest, FirstStartWritesDefaultsAndTheDefaultList) {
    // Must be set before Restart(), which takes the default colours from it: the two different
    // answers show which setting received the window colour and which another one.
    Seam.QuerySysColor = [](int32_t index) { return index == SYSCLR_WINDOW ? 0xF0F0F0 : 0x101010; };
    EXPECT_EQ(Restart(), 2);
    EXPECT_TRUE(Exists("korvane.ini"));
    EXPECT_EQ(FileSize("korvane.pgm"), 5320);
    EXPECT_EQ(Titles(), DefaultTitles);
    std::string pgm = ReadFile("korvane.pgm");
    EXPECT_EQ(Text(pgm, 0), "OS/2 Command");
    // Fields follow each other without gaps here: 65 bytes of title put the path at 0x41, its 181
    // bytes put the parameters at 0xF6, and their 81 bytes put the directory at 0x147.
    EXPECT_EQ(Text(pgm, 0x41), "Cmd.EXE");
    EXPECT_EQ(Text(pgm, 0xF6), "?/k ");
    EXPECT_EQ(Text(pgm, 0x147), "C:\\");
    EXPECT_EQ(Int(pgm, 0x200), 1); // ShowExisting
    EXPECT_EQ(Text(pgm, 9 * 532), "OS/2 Window");

    // The length is given because the stored value includes its zero bytes; a plain literal would
    // end after "2.15".
    EXPECT_EQ(Stored("RelVer"), std::string("2.15\0\0\0\0\0", 9));
    EXPECT_EQ(Stored("ProgVer"), std::string("\x03\x00", 2));
    // Two bytes, low byte first: 0x15 is 21.
    EXPECT_EQ(Stored("MainVer"), std::string("\x15\x00", 2));
    std::string r = Stored("MainProf");
    // 1686 is 0x646 plus the 80 reserved bytes. The test stops here on another size, as the reads
    // below use fixed offsets.
    ASSERT_EQ(r.size(), 1686u);
    const int32_t on[15] = {1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 0, 1, 1, 1, 1};
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(Int(r, size_t(i) * 4), on[i]) << "MonitorOn " << i;
    struct IntField {
        size_t offset;
        int32_t value;
    };
    for (IntField f : std::initializer_list<IntField>{
             {0x03C, 0},        {0x040, 0},        {0x044, 4},        {0x048, 4},
             {0x04C, 5},        {0x050, 30},       {0x054, 5},        {0x058, 10},
             {0x05C, 10},       {0x060, 0},        {0x064, 0},        {0x068, 1},
             {0x06C, 1},        {0x070, 0},        {0x074, 1},        {0x078, 1},
             {0x07C, 0},        {0x080, 0},        {0x084, 0},        {0x0AC + 4, 250},
             {0x0AC + 8, 400},  {0x0AC + 12, 35},  {0x0AC + 16, 35},  {0x120, 0x101010},
             {0x124, 0xF0F0F0}, {0x12B, 3},        {0x12F, 15},       {0x29D, 0},
             {0x2A1, 1},        {0x2A5, 0xF0F0F0}, {0x2A9, 0x101010}, {0x417, 0},
             {0x41B, 0},        {0x41F, 0xD6},     {0x58D, 0}})
        EXPECT_EQ(Int(r, f.offset), f.value) << "offset 0x" << std::hex << f.offset;
    EXPECT_EQ(r.substr(0x088, 36), std::string(36, '\0')); // StatusPos
    EXPECT_EQ(Text(r, 0x0D0), "12.System VIO");
    EXPECT_EQ(Text(r, 0x0F8), "12.System VIO");
    // Three letters with no terminator: the next field starts at 0x12B, so Text() would read into
    // it.
    EXPECT_EQ(r.substr(0x128, 3), "CDE");
    EXPECT_EQ(Text(r, 0x133), "c:\\korvane.log");
    EXPECT_EQ(Text(r, 0x1E8), "c:\\korvane.bak");
    EXPECT_EQ(Text(r, 0x2AD), "e.exe");
    EXPECT_EQ(Text(r, 0x362), "e.exe");
    EXPECT_EQ(Text(r, 0x423), "\\queues\\?");
    EXPECT_EQ(Text(r, 0x4D8), "\\queues\\?");
    EXPECT_EQ(Text(r, 0x591), "Local");
    EXPECT_EQ(r.substr(0x646, 80), std::string(80, '\0'));
}

TEST_F(SettingsTest, DefaultFontFollowsTheScreenWidth) {
    const std::pair<int32_t, const char*> cases[] = {{640, "2.System VIO"},
                                                     {800, "5.System VIO"},
                                                     {1024, "12.System VIO"},
                                                     {1152, "14.System VIO"},
                                                     {1920, "14.System VIO"}};
    // Covers each font step and two widths of the last one: 1152 and 1920 give the same font.
    for (auto [cx, font] : cases) {
        AppState.ScreenCx = cx;
        ResetSettings();
        EXPECT_STREQ(AppState.Settings.StatusFont, font) << cx;
        EXPECT_STREQ(AppState.Settings.ListFont, font) << cx;
    }
}

TEST_F(SettingsTest, StoredSettingsComeBackAndTheListKeepsItsOrder) {
    Restart();
    AppState.Settings.LogFrequency = 7;
    CopyText(AppState.Settings.SpoolComputer, SettingsPathSize, "printhost:631");
    ProgramRecord r{};
    CopyText(r.Title, sizeof r.Title, "Mine");
    CopyText(r.ProgramPath, sizeof r.ProgramPath, "xterm");
    AddProgram(r);
    SaveSettings();
    EXPECT_EQ(Restart(), 0);
    // The plus makes a copy of the value, because the test macro takes references and those cannot
    // bind to a misaligned field of a packed record.
    EXPECT_EQ(+AppState.Settings.LogFrequency, 7);
    EXPECT_STREQ(AppState.Settings.SpoolComputer, "printhost:631");
    // AddProgram() inserts at the front, so "Mine" leads; a load that added the records in file
    // order the same way would reverse the list.
    EXPECT_EQ(Titles(), std::string("Mine|") + DefaultTitles);
    EXPECT_EQ(FileSize("korvane.pgm"), 11 * 532);
}

TEST_F(SettingsTest, ListFileWithAStrayLeadingByteIsReadAsWholeRecords) {
    Restart();
    std::string pgm = ReadFile("korvane.pgm");
    // 5321 is ten records of 532 plus one byte. Reading from offset 0 would shift every field by
    // one.
    WriteFile("korvane.pgm", "!" + pgm);
    EXPECT_EQ(FileSize("korvane.pgm"), 5321);
    Restart();
    EXPECT_EQ(Titles(), DefaultTitles);
    EXPECT_EQ(AppState.ProgramCount, 10);
    EXPECT_EQ(FileSize("korvane.pgm"), 5320);
    EXPECT_EQ(ReadFile("korvane.pgm"), pgm);
    EXPECT_EQ(FileSize("korvane.pgm.bad"), 5321); // what was there is kept
}

TEST_F(SettingsTest, OtherSettingsLayoutGivesDefaultsButKeepsTheList) {
    Restart();
    AppState.Settings.LogFrequency = 9;
    ProgramRecord r{};
    CopyText(r.Title, sizeof r.Title, "Kept");
    CopyText(r.ProgramPath, sizeof r.ProgramPath, "top");
    AddProgram(r);
    SaveSettings();
    // Stored after SaveSettings(), so that layout 20 instead of 21 is what Restart() finds.
    Store("MainVer", std::string("\x14\x00", 2)); // 20
    Restart();
    // Back to the default 3 rather than the saved 9, while the list below survives: the two have
    // separate version values.
    EXPECT_EQ(+AppState.Settings.LogFrequency, 3);
    EXPECT_EQ(Titles(), std::string("Kept|") + DefaultTitles);
    EXPECT_EQ(Stored("MainVer"), std::string("\x15\x00", 2));
}

TEST_F(SettingsTest, OtherReleaseWithTheSameLayoutKeepsTheSettings) {
    Restart();
    AppState.Settings.LogFrequency = 11;
    SaveSettings();
    Store("RelVer", std::string("2.14\0\0\0\0\0", 9));
    EXPECT_EQ(Restart(), 1);
    EXPECT_EQ(+AppState.Settings.LogFrequency, 11);
    EXPECT_EQ(Stored("RelVer"), std::string("2.15\0\0\0\0\0", 9));
}

TEST_F(SettingsTest, OtherListFormatIsReplacedByTheDefaultList) {
    Restart();
    ProgramRecord r{};
    CopyText(r.Title, sizeof r.Title, "Old format");
    CopyText(r.ProgramPath, sizeof r.ProgramPath, "old");
    AddProgram(r);
    SaveSettings();
    // The records themselves are whole; the format number 2 instead of 3 is enough to drop the
    // list, and the old eleven records move to the ".bad" file.
    Store("ProgVer", std::string("\x02\x00", 2));
    Restart();
    EXPECT_EQ(Titles(), DefaultTitles);
    EXPECT_EQ(FileSize("korvane.pgm"), 5320);
    EXPECT_EQ(FileSize("korvane.pgm.bad"), 11 * 532);
}

TEST_F(SettingsTest, ResetLeavesTheListAndZeroesTheReservedBytes) {
    Restart();
    memset(AppState.Settings.Reserved, 0xAA, sizeof AppState.Settings.Reserved);
    AppState.Settings.AutoSave = 0;
    ResetSettings();
    EXPECT_EQ(+AppState.Settings.AutoSave, 1);
    // Read from the file, not from memory, so this also shows that the reset saves the settings.
    EXPECT_EQ(Stored("MainProf").substr(0x646, 80), std::string(80, '\0'));
    EXPECT_EQ(Titles(), DefaultTitles);
}

struct DamageCase {
    const char* name;
    const char* file;
    std::string bytes;
    // False for the empty files: they hold nothing worth keeping.
    bool keptAsBad;
};

TEST_F(SettingsTest, DamagedFilesGiveDefaultsAndAreKept) {
    Restart();
    const std::string ini = ReadFile("korvane.ini");
    const std::string pgm = ReadFile("korvane.pgm");
    // The cuts cover both a value broken off midway and whole lines with MainProf missing. For the
    // list, 300 bytes are less than one record, while the 0xFF bytes have a valid length of two
    // records and fail by content alone.
    const std::vector<DamageCase> cases = {
        {"empty profile", "korvane.ini", "", false},
        {"profile cut in a value", "korvane.ini", ini.substr(0, ini.size() - 101), true},
        {"profile cut after a line", "korvane.ini", ini.substr(0, ini.find("MainProf")), true},
        {"garbage profile", "korvane.ini", std::string("\x7f\x45LF\x01\x02\x00garbage=zz\n", 18),
         true},
        {"empty list", "korvane.pgm", "", false},
        {"list shorter than a record", "korvane.pgm", pgm.substr(0, 300), true},
        {"garbage list", "korvane.pgm", std::string(532 * 2, '\xff'), true},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are made good and old ".bad" copies removed before one file is damaged, so no
        // case inherits anything from the one before.
        WriteFile("korvane.ini", ini);
        WriteFile("korvane.pgm", pgm);
        unlink(Path("korvane.ini.bad").c_str());
        unlink(Path("korvane.pgm.bad").c_str());
        WriteFile(c.file, c.bytes);
        Restart();
        EXPECT_EQ(+AppState.Settings.LogFrequency, 3);
        EXPECT_STREQ(AppState.Settings.StatusFont, "12.System VIO");
        EXPECT_EQ(Titles(), DefaultTitles);
        EXPECT_EQ(Exists(std::string(c.file) + ".bad"), c.keptAsBad);
        if (c.keptAsBad) {
            EXPECT_EQ(ReadFile(std::string(c.file) + ".bad"), c.bytes);
        }
        // Both files are whole again.
        EXPECT_EQ(Stored("MainProf").size(), 1686u);
        EXPECT_EQ(FileSize("korvane.pgm"), 5320);
    }
}

TEST_F(SettingsTest, StoredStringsWithoutTerminatorsAreCut) {
    Restart();
    std::string r = Stored("MainProf");
    // Fills all 40 bytes up to the next field at 0x0F8; the load must keep 39 and end the text
    // itself.
    memset(r.data() + 0x0D0, 'A', 40);  // StatusFont without a terminator
    memset(r.data() + 0x591, 'B', 181); // SpoolComputer, the last string
    Store("MainProf", r);
    Restart();
    EXPECT_EQ(strlen(AppState.Settings.StatusFont), 39u);
    EXPECT_EQ(strlen(AppState.Settings.SpoolComputer), 180u);
}

TEST_F(SettingsTest, ProfileTextFormat) {
    // Names carry percent escapes (%5B1%5D is "[1]"), and values are hex bytes in either case,
    // with blanks allowed between them.
    WriteFile("p.ini", "# comment\n; another\n\n[App %5B1%5D]\nKey%3DOne= 0A 0b ff\nEmpty=\n");
    HINI h = PrfOpenProfile("c:\\p.ini");
    ASSERT_NE(h, 0u);
    char buf[8] = {};
    uint32_t size = sizeof buf;
    ASSERT_TRUE(PrfQueryProfileData(h, "App [1]", "Key=One", buf, &size));
    EXPECT_EQ(std::string(buf, size), "\x0a\x0b\xff");
    size = sizeof buf;
    // An empty value exists and succeeds with size 0, unlike the missing key "None" below.
    EXPECT_TRUE(PrfQueryProfileData(h, "App [1]", "Empty", buf, &size));
    EXPECT_EQ(size, 0u);
    size = 2;
    EXPECT_TRUE(PrfQueryProfileData(h, "App [1]", "Key=One", buf, &size));
    EXPECT_EQ(size, 2u); // cut to the buffer
    EXPECT_FALSE(PrfQueryProfileData(h, "App [1]", "None", buf, &size));
    ASSERT_TRUE(PrfWriteProfileData(h, "Zed\n", "k", "\x01", 1));
    // Null data deletes the key; a null key, further down, deletes the whole section.
    ASSERT_TRUE(PrfWriteProfileData(h, "App [1]", "Empty", nullptr, 0));
    // Writing puts the file in its plain form: comments are gone and the hex is lower case without
    // blanks. It is on disk before the handle is closed.
    EXPECT_EQ(ReadFile("p.ini"), "[App %5B1%5D]\nKey%3DOne=0a0bff\n[Zed%0A]\nk=01\n");
    ASSERT_TRUE(PrfWriteProfileData(h, "App [1]", nullptr, nullptr, 0));
    EXPECT_EQ(ReadFile("p.ini"), "[Zed%0A]\nk=01\n");
    PrfCloseProfile(h);
    // No temporary file is left beside it.
    std::string cmd = "ls '" + dir_ + "' | grep -c 'p.ini.' > '" + dir_ + "/count'";
    // grep ends with status 1 when it counts no lines, so only a negative result, a command that
    // could not be started, fails here.
    ASSERT_EQ(system(cmd.c_str()) >= 0, true);
    EXPECT_EQ(ReadFile("count"), "0\n");
}

// Names that begin like a blank or a comment line read back as written (once lost: " k"
// came back as "k", "#k" and ";k" not at all).
TEST_F(SettingsTest, ProfileNamesStartingLikeCommentsReadBack) {
    HINI h = PrfOpenProfile("c:\\p.ini");
    ASSERT_NE(h, 0u);
    for (const char* key : {" k", "#k", ";k", "\tk", "k "})
        ASSERT_TRUE(PrfWriteProfileData(h, "# App", key, "\x07", 1));
    // Only a leading blank is escaped; the trailing one in "k " stays as it is and still has to be
    // read back.
    EXPECT_EQ(ReadFile("p.ini"), "[%23 App]\n%20k=07\n%23k=07\n%3Bk=07\n%09k=07\nk =07\n");
    // A second handle, so the check does not rest on the one that wrote the names.
    HINI again = PrfOpenProfile("c:\\p.ini");
    for (const char* key : {" k", "#k", ";k", "\tk", "k "}) {
        char buf[2] = {};
        uint32_t size = sizeof buf;
        EXPECT_TRUE(PrfQueryProfileData(again, "# App", key, buf, &size)) << key;
        EXPECT_EQ(std::string(buf, size), "\x07") << key;
    }
    PrfCloseProfile(again);
    PrfCloseProfile(h);
}

} // namespace
