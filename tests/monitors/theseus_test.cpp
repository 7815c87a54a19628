// SPDX-License-Identifier: MIT
// The Theseus/2 link: the CONFIG.SYS trigger, loading the Theseus0 module, its figures, and
// every message of a broken installation.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "core/appstate.h"
#include "fixture.h"
#include "monitors/configline.h"
#include "monitors/memory.h"
#include "monitors/swap.h"
#include "monitors/theseus.h"
#include "platform/drives.h"

namespace {

// Each test can tell its figure by the number: MemAvailable is the free memory the module answers,
// and SwapFree the free swap.
const char* const MeminfoFixture = "MemTotal:       16000000 kB\n"
                                   "MemFree:         1000000 kB\n"
                                   "MemAvailable:    8000000 kB\n"
                                   "Buffers:          100000 kB\n"
                                   "Cached:          2000000 kB\n"
                                   "SwapTotal:       4194304 kB\n"
                                   "SwapFree:        2097152 kB\n";

// The boot drive C: is a temporary directory, so its config.sys is the test's own.
class TheseusLink : public ::testing::Test {
  protected:
    // The variable must point C: at the temporary directory before ReloadDriveMap reads it, or the
    // tests would look for CONFIG.SYS on the drives of the machine.
    void SetUp() override {
        tmp.Dir("c");
        drives.emplace("KORVANE_DRIVES", ("C=" + (tmp / "c")).c_str());
        ReloadDriveMap();
        tmp.File("meminfo", MeminfoFixture);
        meminfo.emplace("THESEUS0_MEMINFO", (tmp / "meminfo").c_str());
        FreshState();
    }
    void TearDown() override {
        // The link goes first, while the variables still name this test's module and figures. The
        // drive map is read again last, after its variable has been given back.
        UnloadTheseus();
        module.reset();
        drives.reset();
        ReloadDriveMap();
    }
    void Config(const std::string& text) { tmp.File("c/CONFIG.SYS", text); }
    // emplace destroys the earlier ScopedEnv before it makes the next one, so a loop can name one
    // module after another.
    void UseModule(const std::string& path) { module.emplace("KORVANE_THESEUS", path.c_str()); }

    TempTree tmp;
    // Declared after tmp, so these are destroyed before the directory their values point into.
    std::optional<ScopedEnv> drives, meminfo, module;
    MessageCapture messages;
};

// With a text given, the answer starts at that text and the path before it is cut off; without
// one, it starts right after the key. Either way it is in lower case and without the line end. The
// long line has 614 characters: the first 511 hold "DEVICE=" and 504 x, the other 103 hold 96 x
// and "theseus", so no piece has both key and text.
TEST_F(TheseusLink, FindConfigLine) {
    Config("REM boot\n"
           "SWAPPATH=C:\\OS2\\SYSTEM 2048 4096\n"
           "  DEVICE=C:\\THESEUS\\THESEUS2.SYS\n"
           "DEVICE=C:\\OS2\\BOOT\\TESTCFG.SYS\n"
           "Device=C:\\Tools\\Theseus2.sys /Q\r\n"
           "DEVICE=" +
           std::string(600, 'x') + "theseus\n");
    struct Case {
        const char* key;
        const char* text;
        bool found;
        const char* rest;
    } cases[] = {
        {"swappath=", nullptr, true, "c:\\os2\\system 2048 4096"},
        {"SwapPath=", nullptr, true, "c:\\os2\\system 2048 4096"},
        {"DEVICE=", "Theseus", true, "theseus2.sys /q"}, // a line with a leading blank never
        {"DEVICE=", "TESTCFG", true, "testcfg.sys"},     // matches
        {"DEVICE=", "nothing", false, ""},
        {"DEVICE=", "xtheseus", false, ""}, // its second 511-byte piece has no key
        {"IFS=", nullptr, false, ""},
    };
    for (const Case& c : cases) {
        std::string rest;
        EXPECT_EQ(FindConfigLine(c.key, c.text, rest), c.found) << c.key << " " << c.text;
        // The answer is compared after a hit; what a miss leaves in rest is not fixed here.
        if (c.found) {
            EXPECT_EQ(rest, c.rest);
        }
    }
}

TEST_F(TheseusLink, DriverLineOfTheComposedConfigWhenInstalled) {
    // No config.sys on the boot drive: the platform composes one from the live system.
    UseModule(THESEUS0_PATH);
    std::string rest;
    ASSERT_TRUE(FindConfigLine("DEVICE=", "Theseus", rest));
    // The composed driver line triggers the load just as a line in a real CONFIG.SYS does.
    EXPECT_EQ(LoadTheseus(), 1);
    EXPECT_TRUE(messages.messages().empty());
}

// The module is there and could be loaded, so the 0 comes from the missing driver line alone.
TEST_F(TheseusLink, NoDriverLineIsSilent) {
    Config("DEVICE=C:\\OS2\\BOOT\\TESTCFG.SYS\n");
    UseModule(THESEUS0_PATH);
    EXPECT_EQ(LoadTheseus(), 0);
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(TheseusLink, FiguresFromTheModule) {
    Config("DEVICE=C:\\THESEUS2\\THESEUS2.SYS\n");
    UseModule(THESEUS0_PATH);
    ASSERT_EQ(LoadTheseus(), 1);
    EXPECT_NE(TheseusHandle(), 0u);

    uint64_t free = 0;
    EXPECT_EQ(TheseusFreeMemory(free), 0u);
    EXPECT_EQ(free, 8000000ull * 1024); // MemAvailable
    uint32_t first = 0, second = 0;
    EXPECT_EQ(TheseusAnalyzeSwap(first, second), 0u);
    EXPECT_EQ(second, 2097152u / 4); // free swap in 4096-byte pages

    AppState.TheseusAvailable = 1;
    AppState.Settings.TheseusRam = 1;
    AppState.Settings.TheseusSwap = 1;
    AppState.Settings.MonitorOn[MonFreeRam] = 1;
    AppState.Settings.MonitorOn[MonSwap] = 1;
    CopyText(AppState.SwapFilePath, sizeof AppState.SwapFilePath, "C:\\NO\\SWAPPER.DAT");
    RunMonitor(monitors::Ram);
    char expected[SlotSize];
    FormatRamText(expected, sizeof expected, 8000000ll * 1024, PhysicalMemory(), false, true);
    EXPECT_STREQ(monitors::Ram.reading.text, expected);
    EXPECT_EQ(std::string(monitors::Ram.reading.text).rfind("TRam: 7812.5m", 0), 0u)
        << monitors::Ram.reading.text;
    RunMonitor(monitors::Swap);
    EXPECT_STREQ(monitors::Swap.reading.text, "T 2097152kf"); // no swap file: only the free room
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(TheseusLink, ErrorCallbackDropsTheLink) {
    Config("DEVICE=C:\\THESEUS2\\THESEUS2.SYS\n");
    UseModule(THESEUS0_PATH);
    ASSERT_EQ(LoadTheseus(), 1);
    AppState.TheseusAvailable = 1;
    AppState.Settings.TheseusRam = 1;
    AppState.Settings.TheseusSwap = 1;
    AppState.Settings.MonitorOn[MonFreeRam] = 1;

    tmp.Remove("meminfo"); // the module can no longer answer
    RunMonitor(monitors::Ram);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].rc, 0u);
    EXPECT_EQ(messages.messages()[0].text,
              "Theseus error: 2/2/0.\nTHESEUS2.SYS device driver or\nTHESEUS0.DLL file not found.");
    EXPECT_EQ(AppState.TheseusAvailable, 0);
    EXPECT_EQ(+AppState.Settings.TheseusRam, 0);
    EXPECT_EQ(+AppState.Settings.TheseusSwap, 0);
    EXPECT_EQ(std::string(monitors::Ram.reading.text).rfind("Ram: ", 0), 0u)
        << monitors::Ram.reading.text;
}

TEST_F(TheseusLink, BrokenModuleMessages) {
    Config("DEVICE=C:\\THESEUS2\\THESEUS2.SYS\n");
    // A missing entry point gives rc 127 and a message with its name. A failing initialisation
    // gives rc 0 and the handle message; the status 7 that the module sets is not passed on as rc.
    struct Case {
        const char* module;
        unsigned rc;
        const char* text;
    } cases[] = {
        {"theseus_no_initialize", 127, "Theseus t2Initialize0 failed"},
        {"theseus_no_terminate", 127, "Theseus t2Terminate failed"},
        {"theseus_no_gethandle", 127, "Theseus t2Gethandle0 failed"},
        {"theseus_no_freememory", 127, "Theseus t2FreeMemory failed"},
        {"theseus_no_analyzeswapper", 127, "Theseus t2AnalyzeSwapper failed"},
        {"theseus_init_fails", 0, "Theseus t2Handle failed"},
    };
    for (const Case& c : cases) {
        // A capture of its own for each case, so that exactly one message can be asked for.
        MessageCapture capture;
        UseModule(std::string(THESEUS_VARIANT_DIR) + "/lib" + c.module + ".so");
        EXPECT_EQ(LoadTheseus(), 0) << c.module;
        ASSERT_EQ(capture.messages().size(), 1u) << c.module;
        EXPECT_EQ(capture.messages()[0].rc, c.rc) << c.module;
        EXPECT_EQ(capture.messages()[0].text, c.text);
        uint64_t free = 0;
        // The module without T2AnalyzeSwapper does have a working T2FreeMemory, so an error here
        // shows that a failed load gives up the entry points it had already found.
        EXPECT_NE(TheseusFreeMemory(free), 0u) << "link left half open by " << c.module;
    }
}

} // namespace
