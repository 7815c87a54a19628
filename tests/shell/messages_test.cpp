// SPDX-License-Identifier: MIT
// The boxes' titles, styles and texts, the broadcast to the program's windows, and the
// start-up steps that need no window.
#include <cstring>
#include <unistd.h>

#include "core/appstate.h"
#include "core/messages.h"
#include "platform/drives.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "shell/arguments.h"
#include "shell/startpaths.h"
#include "shell_fixture.h"
#include <sys/stat.h>

namespace {

using MessagesTest = ShellTest;

TEST_F(MessagesTest, BoxesHaveTheirTitlesAndStyles) {
    ShowMessage(0x10, "%s %d", Cp437Text("count"), 3);
    ShowError(HWND_DESKTOP, 0, "plain %s", Cp437Text("text"));
    // The stubbed box returns this value, so the next check shows that ConfirmBox passes the
    // user's choice back unchanged.
    answer = MBID_CANCEL;
    EXPECT_EQ(ConfirmBox(0x10, "Ok to delete log file(s) ?"), MBID_CANCEL);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].title, "Attention");
    EXPECT_EQ(boxes[0].style, 0x30u);
    EXPECT_EQ(boxes[0].text, "count 3");
    EXPECT_EQ(boxes[0].owner, HWND(0x10));
    EXPECT_EQ(boxes[1].title, "Error Condition");
    EXPECT_EQ(boxes[1].style, 0x40u);
    EXPECT_EQ(boxes[1].text, "plain text"); // no code: only the caller's text
    EXPECT_EQ(boxes[2].title, "Korvane 2.15, by Dremmox");
    EXPECT_EQ(boxes[2].style, 0x11u);
}

// The two codes take different paths: 1234 has no system text and falls back to "Error 1234!",
// while a known code brings its own wording. Both put a blank line before the caller's text.
TEST_F(MessagesTest, ErrorTextStartsWithTheSystemsTextForTheCode) {
    ShowError(HWND_DESKTOP, 1234, "Opening log file:\n%s", HostText("c:\\x.log"));
    ShowError(HWND_DESKTOP, ERROR_FILE_NOT_FOUND, "Opening log file:\n%s", HostText("c:\\x.log"));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Error 1234!\n\nOpening log file:\nc:\\x.log");
    const char* system = SystemErrorText(ERROR_FILE_NOT_FOUND);
    // Checked before use, because building a std::string from a null pointer is undefined.
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(boxes[1].text, std::string(system) + "\n\nOpening log file:\nc:\\x.log");
}

TEST_F(MessagesTest, EveryBoxTextIsBounded) {
    std::string huge(1000, 'y');
    ShowMessage(0, "%s", HostText(huge));
    ShowError(0, 1234, "%s", HostText(huge));
    ConfirmBox(0, "%s", HostText(huge));
    for (const RecordedBox& b : boxes)
        EXPECT_EQ(b.text.size(), 255u);
    // The prefix counts towards the limit: its 13 characters leave room for 242 of the 1000 'y's,
    // and the cut falls on the caller's text, not on the error code.
    EXPECT_EQ(boxes[1].text.substr(0, 13), "Error 1234!\n\n");
}

// Host strings in a box are shown as the locale decodes them, never read as code page 437.
TEST_F(MessagesTest, HostStringsInABoxAreShownAsTheLocaleDecodesThem) {
    struct Case {
        const char* host;
        const char* shown;
    };
    // Valid UTF-8 passes through unchanged, whether typed or spelled as bytes. A lone 0xFF cannot
    // be decoded and becomes U+FFFD. A newline inside the host string is shown as a backslash and
    // 'n', while those of the format string still break lines.
    const Case cases[] = {{"/home/anna/Größe", "/home/anna/Größe"},
                          {"/srv/日本語", "/srv/日本語"},
                          {"B\xC3\xBCro", "Büro"},
                          {"bad\xFFname", "bad\uFFFDname"},
                          {"new\nline", "new\\nline"}};
    for (const Case& c : cases) {
        boxes.clear();
        ShowError(HWND_DESKTOP, ERROR_FILE_NOT_FOUND, "Opening log file:\n%s", HostText(c.host));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, std::string(SystemErrorText(ERROR_FILE_NOT_FOUND)) +
                                     "\n\nOpening log file:\n" + c.shown)
            << c.host;
    }
    // The cut to 255 characters never leaves half a character.
    boxes.clear();
    std::string wide;
    for (int i = 0; i < 300; ++i)
        wide += "語";
    ShowMessage(0, "%s", HostText(wide));
    ASSERT_EQ(boxes.size(), 1u);
    // The limit counts characters, not bytes: each one here takes three bytes in UTF-8, so 255 of
    // them make 765 bytes.
    EXPECT_EQ(boxes[0].text.size(), 255u * 3);
}

TEST_F(MessagesTest, PmErrorShowsSeverityAndCode) {
    // The upper 16 bits hold the severity and the lower 16 the code: 0x0004 is shown as 4, and
    // 0x1234 in decimal as 4660.
    Seam.GetLastError = [] { return uint32_t(0x00041234); };
    ShowPmError(0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "HighErr=4  LowErr=4660");
    EXPECT_EQ(boxes[0].title, "Attention");
}

TEST_F(MessagesTest, ExitIsPostedToTheProgramsWindowsOnlyOnOk) {
    AppState.HwndStatus = 0x30;
    answer = MBID_CANCEL;
    EXPECT_EQ(ConfirmExit(0x30), MBID_CANCEL);
    EXPECT_TRUE(posts.empty());
    EXPECT_EQ(boxes.back().text, "OK to exit Korvane?\n\n");
    answer = MBID_OK;
    EXPECT_EQ(ConfirmExit(0x30), MBID_OK);
    ASSERT_EQ(posts.size(), 1u); // no list window open: the status window only
    EXPECT_EQ(posts[0].window, HWND(0x30));
    EXPECT_EQ(posts[0].msg, WM_QUIT);
    posts.clear();
    // HwndStatus is still 0x30 from above, so three windows are now open. The message goes to them
    // in a fixed order, with the status window last.
    AppState.HwndPStat = 0x10;
    AppState.HwndFind = 0x20;
    PostToWindows(0x1003);
    ASSERT_EQ(posts.size(), 3u);
    EXPECT_EQ(posts[0].window, HWND(0x10));
    EXPECT_EQ(posts[1].window, HWND(0x20));
    EXPECT_EQ(posts[2].window, HWND(0x30));
}

TEST_F(MessagesTest, ChangeDriveDirMovesToTheDriveAndDirectory) {
    ASSERT_EQ(mkdir(Path("sub").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(Path("d").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(Path("d/deep").c_str(), 0755), 0);
    // D: is a folder inside C:'s tree, so the host path from getcwd tells which drive's root was
    // used.
    setenv("KORVANE_DRIVES", ("C=" + dir_ + ";D=" + dir_ + "/d").c_str(), 1);
    ReloadDriveMap();
    // With no drive letter the path is taken on the current drive, and "Sub" finds the directory
    // "sub" whatever its case.
    ChangeDriveDir("\\Sub");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(std::string(cwd), Path("sub"));
    ChangeDriveDir("d:deep");
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(std::string(cwd), Path("d/deep"));
    // A bare drive goes to that drive's root, even though the current directory is already deeper
    // on it.
    ChangeDriveDir("d:");
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(std::string(cwd), Path("d"));
    ChangeDriveDir(""); // nothing
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(std::string(cwd), Path("d"));
}

TEST(Arguments, SwitchesByTheirLetterToolkitOptionsWholeAndNothingElse) {
    struct Case {
        std::vector<const char*> args;
        bool hide;
        const char* refused; // nullptr: taken
    };
    const Case cases[] = {
        {{"/c25", "-C25", "/C-40", "/C"}, false, nullptr},
        {{"-d"}, true, nullptr},
        {{"/Dhide"}, true, nullptr}, // only the letter counts
        {{"C25", "notes.txt", "-", "/"}, false, nullptr},
        {{"/Data/x"}, false, nullptr}, // a path, never /D
        {{"/X"}, false, "/X"},
        {{"-x", "/D"}, false, "-x"},
        {{"/D", "-q"}, true, "-q"},
        // Qt's own, and what follows a valued one is its value: -display is no /D.
        {{"-display", ":1", "-platform", "-x", "-style=fusion", "-reverse"}, false, nullptr},
        {{"-session", "1a2b", "-widgetcount", "-qwindowtitle", "/X"}, false, nullptr},
        {{"-reversed"}, false, "-reversed"},
        {{"--bogus"}, false, "--bogus"},
        {{"--help", "--bogus"}, false, nullptr}, // --help answers first
        {{"--version", "-D"}, true, nullptr},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv = {const_cast<char*>("korvane")};
        std::string label;
        for (const char* a : c.args) {
            argv.push_back(const_cast<char*>(a));
            label += std::string(" ") + a;
        }
        argv.push_back(nullptr);
        Arguments a = ReadArguments(int(argv.size()) - 1, argv.data());
        EXPECT_EQ(a.hideSelf, c.hide) << label;
        EXPECT_STREQ(a.refused, c.refused) << label;
    }
}

TEST_F(MessagesTest, SwapFileFromTheSwapPathLine) {
    struct Case {
        const char* line;
        const char* path;
        uint64_t minFree;
    };
    // The first number is the minimum free space in kB, kept in bytes: 4096 gives 4194304. A
    // missing number, a 0 or no line at all gives 2048 kB. The path is upper-cased and gets a
    // backslash before the file name only if it lacks one. In the last case 2^54 * 1024 is 2^64,
    // one more than 64 bits hold, so the result stays at UINT64_MAX.
    const Case cases[] = {
        {"d:\\swap\\ 4096 8192", "D:\\SWAP\\SWAPPER.DAT", 4096ull * 1024},
        {"c:\\os2\\system", "C:\\OS2\\SYSTEM\\SWAPPER.DAT", 2048ull * 1024},
        {"c:\\ 0", "C:\\SWAPPER.DAT", 2048ull * 1024},
        {nullptr, "C:\\OS2\\SYSTEM\\SWAPPER.DAT", 2048ull * 1024},
        // 2^54 kB once wrapped to 0 bytes
        {"c:\\ 18014398509481984", "C:\\SWAPPER.DAT", UINT64_MAX},
    };
    for (const Case& c : cases) {
        FindSwapFile(c.line);
        EXPECT_STREQ(AppState.SwapFilePath, c.path) << (c.line ? c.line : "(none)");
        EXPECT_EQ(AppState.SwapMinFree, c.minFree);
    }
    std::string longLine(400, 'x');
    FindSwapFile(longLine.c_str());
    // An overlong directory is cut far enough that the file name and the terminating zero still
    // fit in the buffer.
    EXPECT_LT(strlen(AppState.SwapFilePath), sizeof AppState.SwapFilePath);
    EXPECT_NE(strstr(AppState.SwapFilePath, "\\SWAPPER.DAT"), nullptr);
}

TEST_F(MessagesTest, StartAndTmpDirectoriesAreLowerCased) {
    EXPECT_STREQ(AppState.StartDir, "c:\\"); // the root: with its backslash
    ASSERT_EQ(mkdir(Path("Tools").c_str(), 0755), 0);
    // FindStartDir reads the process's current directory, so the move has to come first.
    ASSERT_EQ(chdir(Path("Tools").c_str()), 0);
    ASSERT_EQ(FindStartDir(), 0u);
    EXPECT_STREQ(AppState.StartDir, "c:\\tools");
    setenv("TMP", "D:\\Temp", 1);
    FindTmpDir();
    EXPECT_STREQ(AppState.TmpDir, "d:\\temp");
    // Both variables must be gone to reach the fallback, which is the bare drive without a
    // backslash.
    unsetenv("TMP");
    unsetenv("TMPDIR");
    FindTmpDir();
    EXPECT_STREQ(AppState.TmpDir, "c:");
    // Linux names its temporary folder by host path: it is offered in its drive form.
    ASSERT_EQ(mkdir(Path("Scratch").c_str(), 0755), 0);
    setenv("TMPDIR", Path("Scratch").c_str(), 1);
    FindTmpDir();
    EXPECT_STREQ(AppState.TmpDir, "c:\\scratch");
    // TMPDIR is still set here, so this also shows that TMP wins over it, and that a host path in
    // TMP is turned into drive form too.
    setenv("TMP", Path("Tools").c_str(), 1);
    FindTmpDir();
    EXPECT_STREQ(AppState.TmpDir, "c:\\tools");
    // The environment belongs to the whole process, so values left here would reach later tests.
    unsetenv("TMP");
    unsetenv("TMPDIR");
}

} // namespace
