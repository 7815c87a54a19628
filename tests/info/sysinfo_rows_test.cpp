// SPDX-License-Identifier: MIT
// The system information views: row texts and order, the formats of each kind of row, the
// print queue rows from a private cupsd, and the device counts from a fixture sysfs tree.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core_support.h"
#include "cupsd_suite.h"
#include "info/pm_facts.h"
#include "info/sysinfo_rows.h"
#include "info/system_services.h"
#include "platform/linux/sysread.h"
#include "platform/spooler.h"

using cupsd_harness::QueueSpec;

namespace {

// Builds the text rows of four information views from hand-made facts, query callbacks or the live
// host, and compares them as strings. The table here drives the system view: ExpectSystemOrder
// walks it index by index, so it fixes both the order and the number of rows, and queue rows are
// expected behind them. The queue tests share one private scheduler and its queues, which makes
// their order matter. Device, keyboard and debugger facts come from temporary sysfs trees, and the
// locale checks run in forked children whose exit status carries the verdict back.
const char* const SystemTexts[] = {"Max path length",
                                   "Max VIO text sessons",
                                   "Max PM sessions",
                                   "Max virtual DOS sessions",
                                   "Current boot drive (1=a, 2=b, 3=c, ...)",
                                   "Dynamic priority (0=absolute 1=dynamic)",
                                   "Max wait (seconds)",
                                   "Min time slice (ms)",
                                   "Max time slice (ms)",
                                   "Page size (kb)",
                                   "OS/2 major version",
                                   "OS/2 minor version",
                                   "OS/2 revision letter",
                                   "Free running counter (ms)",
                                   "Low dword of time (seconds)",
                                   "High dword of time (seconds)",
                                   "Total physical memory (bytes)",
                                   "Total resident memory (bytes)",
                                   "Total available memory (bytes)",
                                   "Total available private memory (bytes)",
                                   "Total available shared memory (bytes)",
                                   "Timer interval",
                                   "Max length of 1 path component",
                                   "Swap file",
                                   "User INI",
                                   "System INI",
                                   "Advanced Power Mgmt",
                                   "Write verification",
                                   "Country code, Code page"};
constexpr size_t SystemRowCount = std::size(SystemTexts);
// The rows that name their fact first, the host's value behind it ("%-15s%s", label first).
constexpr size_t NamedFirst[] = {23, 24, 25};

// The indexes count from 0, so 23, 24 and 25 are the Swap file, User INI and System INI entries of
// SystemTexts. A row inserted before them has to move these numbers too.
bool IsNamedFirst(size_t row) {
    return std::find(std::begin(NamedFirst), std::end(NamedFirst), row) != std::end(NamedFirst);
}

// Each row in its place: the named rows start with their label in the 15-character column,
// the others end with their text behind the value.
void ExpectSystemOrder(const std::vector<std::string>& rows) {
    // The count is exact: a row beyond the table fails as well, so callers that expect queue rows
    // cut them off first. Stopping here also keeps the loop from indexing past the end.
    ASSERT_EQ(rows.size(), SystemRowCount);
    for (size_t i = 0; i < SystemRowCount; ++i) {
        const std::string text = SystemTexts[i];
        // "Swap file" has 9 characters, so the row must begin with it and six blanks. The
        // subtraction is unsigned, so a named label may not be longer than 15 characters.
        if (IsNamedFirst(i))
            EXPECT_EQ(rows[i].substr(0, 15), text + std::string(15 - text.size(), ' ')) << rows[i];
        else
            EXPECT_TRUE(rows[i].ends_with(text)) << rows[i];
    }
}

// A file of a fixture tree, its directories made on the way.
void Put(const TempTree& tree, const std::string& rel, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(tree.Path(rel)).parent_path());
    tree.File(rel, content);
}

// Cuts the 15-character column off the front and drops its padding: a row beginning with "Off" and
// twelve blanks gives "Off". A value wider than the column would come back cut, so use it only
// where the value fits.
std::string Value(const std::string& row) {
    std::string v = row.substr(0, 15);
    while (!v.empty() && v.back() == ' ')
        v.pop_back();
    return v;
}

TEST(SysInfoHeaders, TitlesAndHeaderLines) {
    EXPECT_STREQ(SysInfoTitle(IDM_SYSINFOSYSTEM), "Korvane System Information");
    EXPECT_STREQ(SysInfoTitle(IDM_SYSINFOCOLORS), "Korvane System RGB Colors");
    EXPECT_STREQ(SysInfoTitle(IDM_SYSINFOPM), "Korvane PM Information");
    EXPECT_STREQ(SysInfoTitle(IDM_SYSINFOHARDWARE), "Korvane Hardware Information");
    EXPECT_EQ(SysInfoTitle(5504), nullptr);
    EXPECT_EQ(SysInfoHeader(IDM_SYSINFOSYSTEM), "Value          Description");
    EXPECT_EQ(SysInfoHeader(IDM_SYSINFOCOLORS), "RGB Value      Description");
    EXPECT_EQ(SysInfoView, IDM_SYSINFOSYSTEM);
}

TEST(SystemView, RowsInOrderFromLiveValues) {
    SystemFacts facts = QueryLocalFacts();
    // QueryLocalFacts leaves the state at Pending, which would add an "Asking..." row and break
    // the exact count in ExpectSystemOrder.
    facts.queueState = QueueState::Answered; // the queue rows have tests of their own
    std::vector<std::string> rows = SystemRows(facts);
    ExpectSystemOrder(rows);
    ASSERT_EQ(facts.sysInfoRc, NO_ERROR);
    // The padding counts on a page size of four digits: 4096 is followed by eleven blanks.
    EXPECT_EQ(rows[9],
              std::to_string(sysconf(_SC_PAGESIZE)) + std::string(15 - 4, ' ') + "Page size (kb)");
    // Memory in bytes at full width, not cut to 32 bits.
    std::string meminfo;
    ASSERT_TRUE(host::ReadWholeFile("/proc/meminfo", meminfo));
    // MemTotal stays the same between the two readings of the file, which the figures for free
    // memory would not.
    EXPECT_EQ(Value(rows[16]), std::to_string(host::MeminfoBytes(meminfo, "MemTotal")));
    EXPECT_EQ(Value(rows[27]), "Off");
    // The swap row names what the system swaps to, or says it has none.
    SwapFigures swap;
    ASSERT_EQ(QuerySwapFigures(swap), NO_ERROR);
    // Position 15 is where the value of a named row starts, behind its padded label.
    EXPECT_EQ(rows[23].substr(15), swap.areas.empty() ? "none" : swap.areas[0].hostPath.c_str())
        << rows[23];
}

TEST(SystemView, SwapRowSaysWhatTheSystemHas) {
    EXPECT_EQ(SwapFileText(SwapFigures{}), "none");
    // The kernel writes a blank inside a path as the octal escape \040, so the parser has to turn
    // it back. The heading line gives no area, and the areas keep the order of the table when they
    // are joined with a comma.
    SwapFigures two = ParseSwapTable("Filename Type Size Used Priority\n"
                                     "/swap\\040file file 1024 0 -2\n"
                                     "/dev/sda2 partition 2048 0 -3\n");
    EXPECT_EQ(SwapFileText(two), "/swap file, /dev/sda2");
}

TEST(SystemView, AFullValueColumnKeepsABlankBeforeItsText) {
    // Default facts add no queue row, otherwise the count in ExpectSystemOrder would fail. Figures
    // left alone read 0, as row 18 shows with one digit and fourteen blanks.
    SystemFacts facts;
    facts.sysInfo[16] = 123456789012345678ull; // 18 digits: wider than the column
    facts.sysInfo[17] = 123456789012345ull;    // 15 digits: exactly the column
    facts.swapFile = "/var/lib/a-very-long-swap-file-name";
    const std::vector<std::string> rows = SystemRows(facts);
    ExpectSystemOrder(rows);
    EXPECT_EQ(rows[16], "123456789012345678 Total physical memory (bytes)");
    // Fifteen digits leave no padding at all, so the separating blank has to be added on top, just
    // as for the 18 digits above. Without it the number would run into its text.
    EXPECT_EQ(rows[17], "123456789012345 Total resident memory (bytes)");
    EXPECT_EQ(rows[18], "0              Total available memory (bytes)");
    // In a named row it is the label that gets padded, so a long path runs on to its full length.
    EXPECT_EQ(rows[23], "Swap file      /var/lib/a-very-long-swap-file-name");
}

TEST(SystemView, FailedQueriesReadUnknown) {
    SystemFacts facts;
    // The system figures and the country query fail separately, each with its own return code;
    // both are set here.
    facts.sysInfoRc = ERROR_INVALID_PARAMETER;
    facts.countryRc = ERROR_NOT_SUPPORTED;
    std::vector<std::string> rows = SystemRows(facts);
    ExpectSystemOrder(rows);
    EXPECT_EQ(rows[0], "Unknown        Max path length");
    EXPECT_EQ(rows[24], "User INI       Unknown");
    // This row answers No, not Unknown, even though both queries have failed.
    EXPECT_EQ(rows[26], "No             Advanced Power Mgmt");
    EXPECT_EQ(rows[28], "Unknown        Country code, Code page");
}

// The queue rows while the spooler is asked, when it could not answer, and when it has none:
// one count row that says so, or none at all.
TEST(SystemView, QueueCountRowByTheSpoolersAnswer) {
    struct Case {
        QueueState state;
        const char* row; // nullptr: no queue row
    } cases[] = {{QueueState::Pending, "Asking...      Total printer queues configured"},
                 {QueueState::Failed, "Unknown        Total printer queues configured"},
                 {QueueState::Answered, nullptr}};
    for (const Case& c : cases) {
        SystemFacts facts;
        facts.queueState = c.state;
        const std::vector<std::string> rows = SystemRows(facts);
        // The row pointer decides the count as well: 30 rows for Pending and Failed, 29 for
        // Answered with an empty queue list.
        ASSERT_EQ(rows.size(), SystemRowCount + (c.row ? 1 : 0)) << int(c.state);
        // The iterator pair copies just the first 29 rows, because the helper refuses a longer
        // list.
        ExpectSystemOrder({rows.begin(), rows.begin() + SystemRowCount});
        if (c.row) {
            EXPECT_EQ(rows.back(), c.row);
        }
    }
    // A failed answer keeps no queue from before.
    SystemFacts facts;
    SetQueueFacts(facts, NO_ERROR, {QueueFact{"Laser", "LAN", "Q", "raw", false}});
    EXPECT_EQ(facts.queueState, QueueState::Answered);
    // Two more rows for one queue: the count row and the queue's own.
    ASSERT_EQ(SystemRows(facts).size(), SystemRowCount + 2);
    // The same queue is handed in again along with an error, so an empty list afterwards shows
    // that both the old entry and the new one were dropped.
    SetQueueFacts(facts, NERR_SpoolerNotLoaded, {QueueFact{"Laser", "LAN", "Q", "raw", false}});
    EXPECT_EQ(facts.queueState, QueueState::Failed);
    EXPECT_TRUE(facts.queues.empty());
    // The local query does not wait for the spooler: its facts come back as still to be asked.
    EXPECT_EQ(QueryLocalFacts().queueState, QueueState::Pending);
}

class QueueRowsTest : public cupsd_harness::CupsdSuite<false, true> {
  protected:
    std::vector<cupsd_harness::QueueSpec> StartingQueues() const override {
        return {{"HeldQ", "file:/dev/null", "Laser, 2nd floor", {}, true, 1},
                {"OpenQ", "file:/dev/null", "Inkjet", {}, false, 0}};
    }
};

TEST_F(QueueRowsTest, CountThenOneRowPerQueueEndingInItsState) {
    // Unlike QueryLocalFacts, this query includes the spooler's answer. Three rows are added to
    // the 29: one for the count and one for each queue.
    std::vector<std::string> rows = SystemRows(QuerySystemFacts());
    ASSERT_EQ(rows.size(), SystemRowCount + 3);
    EXPECT_EQ(rows[SystemRowCount], "2              Total printer queues configured");
    const std::string blanks(15, ' ');
    // The driver's name is taken from the row itself, so everything up to "Driver=" (7 characters)
    // is compared exactly and the rest is left open. If that word were missing, npos + 7 would
    // wrap to 6, and the built text, which contains the word, still could not match.
    EXPECT_EQ(rows[SystemRowCount + 1],
              blanks + "Name=Laser, 2nd floor, Port=/dev/null, Phys=HeldQ, Driver=" +
                  rows[SystemRowCount + 1].substr(rows[SystemRowCount + 1].find("Driver=") + 7));
    EXPECT_TRUE(rows[SystemRowCount + 1].ends_with(" (Held)")) << rows[SystemRowCount + 1];
    // "Name=Inkjet," has 12 characters. Inkjet comes after Laser, so the rows are not sorted by
    // description.
    EXPECT_EQ(rows[SystemRowCount + 2].substr(0, 15 + 12), blanks + "Name=Inkjet,");
    EXPECT_NE(rows[SystemRowCount + 2].find(", Phys=OpenQ, "), std::string::npos);
    EXPECT_TRUE(rows[SystemRowCount + 2].ends_with(" (Released)")) << rows[SystemRowCount + 2];
}

TEST_F(QueueRowsTest, NoQueueNoQueueRow) {
    ASSERT_TRUE(server_->DeleteAllQueues());
    EXPECT_EQ(SystemRows(QuerySystemFacts()).size(), SystemRowCount);
}

TEST(ColorsView, ThreeRightAlignedBytesThenFourBlanks) {
    // Three kinds of answer stand in for the system's colours: one distinct value, one missing
    // value and a common value for the rest.
    std::vector<std::string> rows = ColorRows([](int32_t index) -> std::optional<int32_t> {
        if (index == -48)
            return 0xFF8001;
        if (index == -10)
            return std::nullopt;
        return 0x0A0B0C;
    });
    ASSERT_EQ(rows.size(), 41u);
    // 0x0A0B0C splits into 10, 11 and 12, each three wide with a blank between. That makes 11
    // characters, and four blanks bring the text to column 15.
    EXPECT_EQ(rows[0], " 10  11  12    Shadow hilite background");
    // 0xFF8001 gives 255, 128 and 1, so the highest byte comes first.
    EXPECT_EQ(rows[2], "255 128   1    Shadow text");
    // The text serves two rows.
    EXPECT_EQ(rows[16], " 10  11  12    Shadow text");
    EXPECT_EQ(rows[21], " 10  11  12    Inactive title text");
    EXPECT_EQ(rows[40], "Unknown        Help hilite");
}

TEST(PmView, SignedNumbersAndYesNo) {
    // The indexes asked for do not follow the order of the rows: 20 answers row 0, 42 row 24 and
    // 96 row 36.
    std::vector<std::string> rows = PmRows([](int32_t index) -> std::optional<int32_t> {
        switch (index) {
        case 20:
            return -1280;
        case 42:
            return 0;
        case 0:
            return 1;
        case 96:
            return 0xAB41;
        default:
            return 7;
        }
    });
    ASSERT_EQ(rows.size(), 38u);
    EXPECT_EQ(rows[0], "-1280          Screen width");
    EXPECT_EQ(rows[1], "7              Screen height");
    EXPECT_EQ(rows[19], "7              Client area height when maximized");
    EXPECT_EQ(rows[24], "No             Kernal debug installed");
    EXPECT_EQ(rows[27], "Yes            Mouse buttons are swapped");
    // 0xAB41 is 171 * 256 + 65 = 43841; it must not turn negative as a signed 16-bit number would.
    EXPECT_EQ(rows[36], "43841          Hardware ID of keyboard");
    // The callback's default 7 prints as a number in row 1 but as Yes here, so a yes/no row does
    // not depend on the value being 1.
    EXPECT_EQ(rows[37], "Yes            Print screen enabled");
}

TEST(HardwareView, OneByteEachInItsOrder) {
    std::vector<std::string> rows = HardwareRows([](int32_t item) -> std::optional<int32_t> {
        // The added 0x100 lies above the low byte, so a row that printed the whole answer would
        // show 256 for item 0 instead of 0.
        return item == 6 ? std::nullopt : std::optional<int32_t>(0x100 + item);
    });
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0], "0              Number of printers attached");
    EXPECT_EQ(rows[1], "1              Number of RS232 ports available");
    EXPECT_EQ(rows[2], "2              Number of diskette drives");
    EXPECT_EQ(rows[3], "Yes            Math coprocessor present");
    // Item 5 is shown before item 4: the model comes ahead of its sub-model although its number is
    // higher.
    EXPECT_EQ(rows[4], "5              PC model type");
    EXPECT_EQ(rows[5], "4              PC sub-model type");
    EXPECT_EQ(rows[6], "Unknown        Color monitor");
}

// Device counts under a fixture sysfs tree, processor facts from cpuinfo texts.
TEST(DevConfig, CountsWhatSysfsListsAndCpuinfoSays) {
    TempTree sys;
    // Two serial ports are expected: ttyS0 by its nonzero type and ttyUSB0, which has no type
    // file. The console tty1 does not count.
    Put(sys, "class/tty/ttyS0/type", "4\n");
    Put(sys, "class/tty/ttyS1/type", "0\n"); // listed but no UART behind it
    Put(sys, "class/tty/ttyUSB0/dev", "188:0\n");
    Put(sys, "class/tty/tty1/dev", "4:1\n");
    // The two lp0 entries lie under different classes and count as two printers, while hiddev0 is
    // left out.
    Put(sys, "class/printer/lp0/dev", "6:0\n");
    Put(sys, "class/usbmisc/lp0/dev", "180:0\n");
    Put(sys, "class/usbmisc/hiddev0/dev", "180:96\n");
    // Both disks have the same size, so the one diskette drive expected has to be told by its
    // name.
    Put(sys, "block/fd0/size", "2880\n");
    Put(sys, "block/sda/size", "2880\n");
    // The second processor's family 99 must not replace the first one's 6, and "model name" must
    // not be taken for "model", which is 85.
    const std::string x86 = "processor\t: 0\nvendor_id\t: GenuineIntel\ncpu family\t: 6\n"
                            "model\t\t: 85\nmodel name\t: Xeon\nfpu\t\t: yes\n\n"
                            "processor\t: 1\ncpu family\t: 99\n";
    // There is no fpu line here, so the coprocessor shows only as fp among the features. A family
    // line is missing too, which makes the model unsupported.
    const std::string arm = "processor\t: 0\nFeatures\t: half thumb fp asimd\nCPU part\t: 0xd0c\n";
    struct Case {
        const std::string& cpuinfo;
        uint32_t item;
        APIRET rc;
        uint8_t value;
    } cases[] = {
        {x86, DEVINFO_PRINTER, NO_ERROR, 2},
        {x86, DEVINFO_RS232, NO_ERROR, 2},
        {x86, DEVINFO_FLOPPY, NO_ERROR, 1},
        {x86, DEVINFO_COPROCESSOR, NO_ERROR, 1},
        {x86, DEVINFO_MODEL, NO_ERROR, 6},
        {x86, DEVINFO_SUBMODEL, NO_ERROR, 85},
        {arm, DEVINFO_COPROCESSOR, NO_ERROR, 1},
        {arm, DEVINFO_MODEL, ERROR_NOT_SUPPORTED, 0},
        {x86, DEVINFO_ADAPTER, ERROR_NOT_SUPPORTED, 0},
        {x86, 7, ERROR_INVALID_PARAMETER, 0},
    };
    for (const Case& c : cases) {
        // Starts at 0 for each case, so a value left by the case before cannot pass for this
        // one's.
        uint8_t v = 0;
        EXPECT_EQ(DevConfigFrom(sys.Root(), c.cpuinfo, c.item, &v), c.rc) << "item " << c.item;
        if (c.rc == NO_ERROR) {
            EXPECT_EQ(v, c.value) << "item " << c.item;
        }
    }
}

TEST(PmFacts, KeyboardIdLightsAndDebugger) {
    const std::string usbThenAt =
        "I: Bus=0003 Vendor=046d Product=c31c Version=0110\nN: Name=\"USB Keyboard\"\n"
        "H: Handlers=sysrq kbd leds event3\n\n"
        "I: Bus=0011 Vendor=0001 Product=0001 Version=ab41\nN: Name=\"AT Keyboard\"\n"
        "H: Handlers=sysrq kbd event0\n\n"
        "I: Bus=0011 Vendor=0002 Product=0013 Version=0006\nH: Handlers=mouse0 event1\n";
    // The AT keyboard wins although it is listed second. Its id is the Version field, while the
    // USB keyboard alone gives its Product field.
    EXPECT_EQ(KeyboardHardwareId(usbThenAt), 0xab41);
    // Cutting behind the first empty line leaves just the USB keyboard's block.
    EXPECT_EQ(KeyboardHardwareId(usbThenAt.substr(0, usbThenAt.find("\n\n") + 2)), 0xc31c);
    // The mouse sits on the same bus as the AT keyboard but has no kbd handler, so it gives no id.
    EXPECT_EQ(KeyboardHardwareId("I: Bus=0011 Vendor=0002 Product=0013 Version=0006\n"
                                 "H: Handlers=mouse0 event1\n"),
              std::nullopt);

    TempTree sys;
    // In an empty tree the missing files read as no, not as an error.
    EXPECT_FALSE(KeyboardLightsSet(sys.Root()));
    EXPECT_FALSE(KernelDebuggerInstalled(sys.Root()));
    // The brightness is 0 and the answer is still yes: it is the presence of the light that
    // counts, not whether it is lit.
    Put(sys, "class/leds/input0::numlock/brightness", "0\n");
    // The parameter file exists but holds only a line end, which means that no debugger port is
    // set.
    Put(sys, "module/kgdboc/parameters/kgdboc", "\n");
    EXPECT_TRUE(KeyboardLightsSet(sys.Root()));
    EXPECT_FALSE(KernelDebuggerInstalled(sys.Root()));
    Put(sys, "module/kgdboc/parameters/kgdboc", "ttyS0,115200\n");
    EXPECT_TRUE(KernelDebuggerInstalled(sys.Root()));
    EXPECT_GT(TimersAvailable(), 0);
}

TEST(Country, CodePagesOfCodesets) {
    EXPECT_EQ(CodePageOfCodeset("UTF-8"), 1208u);
    EXPECT_EQ(CodePageOfCodeset("utf8"), 1208u);
    EXPECT_EQ(CodePageOfCodeset("ISO-8859-1"), 819u);
    // A match on the beginning alone would take this for ISO-8859-1 and answer 819.
    EXPECT_EQ(CodePageOfCodeset("ISO-8859-15"), 923u);
    EXPECT_EQ(CodePageOfCodeset("CP850"), 850u);
    EXPECT_EQ(CodePageOfCodeset("IBM437"), 437u);
    // A codeset without a known code page gives 0.
    EXPECT_EQ(CodePageOfCodeset("EUC-JP"), 0u);
}

// A German locale compiled for the test: the country is its telephone prefix.
TEST(Country, FromTheLocalesTerritory) {
    TempTree locales;
    if (cupsd_harness::RunProgram(
            {"localedef", "-i", "de_DE", "-f", "UTF-8", locales.Path("de_DE.UTF-8")})
            .exitCode != 0)
        GTEST_SKIP() << "localedef cannot compile de_DE here";
    // In a child: glibc keeps what it loaded from LOCPATH for the rest of the process.
    pid_t pid = fork();
    // The child leaves through _exit, so it runs none of the parent's exit handlers or the rest of
    // the tests. LC_ALL takes precedence over the other locale variables.
    if (pid == 0) {
        setenv("LOCPATH", locales.Root().c_str(), 1);
        setenv("LC_ALL", "de_DE.UTF-8", 1);
        COUNTRYINFO c;
        _exit(DosQueryCtryInfo(c) == NO_ERROR && c.country == 49 && c.codepage == 1208 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A child ended by a signal fails here too, since it has no exit status to read.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // This child starts from the parent's environment, which the first child's setenv calls did
    // not touch. The C locale names no territory, so there is no country to report.
    pid = fork();
    if (pid == 0) {
        setenv("LC_ALL", "C", 1);
        COUNTRYINFO c;
        _exit(DosQueryCtryInfo(c) == ERROR_NOT_SUPPORTED ? 0 : 1);
    }
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
