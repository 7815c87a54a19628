// SPDX-License-Identifier: MIT
// The texts of the monitors for known figures: RAM, drives, spool, battery, and the bounded
// formatting that keeps every text inside its 36-byte slot.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/appstate.h"
#include "monitors/battery.h"
#include "monitors/drivemon.h"
#include "monitors/memory.h"
#include "monitors/spool.h"

namespace {

// Checks the text formatters against tables of known figures, then the bounds of text slots and
// settings fields. Each table row holds the inputs and the exact text or number expected, and a
// loop runs the formatter on a local buffer of slot size. Bar builds the expected graph of 11
// cells and a closing blank: Bar(6) is six full cells and five empty ones. Its argument must stay
// within 0 to 11, since a negative count would turn into a huge string length.
std::string Bar(int full) {
    return std::string(full, '\xDB') + std::string(11 - full, '\xB1') + " ";
}

constexpr uint64_t GiB = 1ull << 30;

TEST(RamText, Forms) {
    struct Case {
        int64_t free;
        uint64_t physical;
        bool graph, theseus;
        std::string text;
    } cases[] = {
        {8388608, 16 * GiB, false, false, "Ram: 8.0m  0%"},         // 8 MB: megabytes
        {8388607, 16 * GiB, false, false, "Ram: 8191kf  0%"},       // one byte less: kilobytes
        {-5, GiB, false, false, "Ram: 0kf  0%"},                    // an estimate below 0
        {2 * (int64_t)GiB, GiB, false, false, "Ram: 1024.0m 100%"}, // above physical memory
        {(int64_t)GiB / 2, GiB, false, true, "TRam: 512.0m 50%"},
        {(int64_t)GiB / 2, GiB, true, true, Bar(6) + "512.0m 50%"},         // graph: no label
        {(int64_t)(48 * GiB), 64 * GiB, false, false, "Ram: 49152.0m 75%"}, // beyond 32 bits
    };
    for (const Case& c : cases) {
        char text[SlotSize];
        const int cells = FormatRamText(text, sizeof text, c.free, c.physical, c.graph, c.theseus);
        EXPECT_EQ(text, c.text) << c.free;
        EXPECT_EQ(cells, c.graph ? 6 : -1) << c.free; // the one graph: 50 %
    }
}

TEST(DriveText, Forms) {
    struct Case {
        // A count of 2 or more drops the blank after the colon; 0 is laid out like 1.
        int count;
        uint64_t free;
        const char* text;
    } cases[] = {
        {1, 1048576, "C: 1.0m"}, {1, 1048575, "C: 1023k"},
        {0, 0, "C: 0k"},         {2, 1048576, "C:1.0m"},
        {3, 1572864, "C:1.5m"},  {1, 6597069766656ull, "C: 6291456.0m"}, // 6 TB: no 32-bit wrap
    };
    for (const Case& c : cases) {
        char text[SlotSize];
        FormatFreeBytes('C', text, sizeof text, c.count, c.free);
        EXPECT_STREQ(text, c.text);
    }
}

TEST(SpoolText, Forms) {
    const uint16_t three[] = {2, 0, 11};
    // The slot holds 35 characters. The label takes 5 and nine counts with their slashes 27, so
    // the plus sign makes 33; a tenth count would leave no room for it.
    const uint16_t many[20] = {11, 11, 11, 11, 11, 11, 11, 11, 11, 11,
                               11, 11, 11, 11, 11, 11, 11, 11, 11, 11};
    struct Case {
        const uint16_t* jobs;
        size_t count;
        bool total;
        const char* text;
    } cases[] = {
        {three, 3, false, "Spl: 2/0/11"},
        {three, 3, true, "Spl: 13"},
        {nullptr, 0, false, "Spl: ?"},
        {nullptr, 0, true, "Spl: ?"},
        {many, 20, false, "Spl: 11/11/11/11/11/11/11/11/11/+"}, // whole counts only
        {many, 20, true, "Spl: 220"},
    };
    for (const Case& c : cases) {
        char text[SlotSize];
        FormatSpoolText(text, sizeof text, c.jobs, c.count, c.total);
        EXPECT_STREQ(text, c.text);
    }
}

TEST(BatteryText, PercentAboveZero) {
    // The range from zero to 100 is stretched to 0 to 100: 61 over a zero of 40 gives 21 * 100 /
    // 60 = 35. At or below the zero the result is 0, also for a zero of 100, where the divisor
    // would be 0.
    struct Case {
        uint8_t life;
        int32_t zero;
        uint16_t percent;
    } cases[] = {{60, 20, 50}, {15, 20, 0}, {20, 20, 0},  {100, 20, 100}, {45, 0, 45},
                 {95, 90, 50}, {37, 90, 0}, {61, 40, 35}, {50, 100, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(BatteryPercent(c.life, c.zero), c.percent) << int(c.life) << "/" << c.zero;
}

TEST(TextSlots, FormattingNeverPassesTheSlot) {
    struct Guarded {
        TextSlot slot;
        char guard[8];
    } g;
    // The guard lies behind the slot, so a write past the slot would replace one of its G bytes.
    std::memset(&g, 'G', sizeof g);
    const std::string longText(100, 'x');
    EXPECT_EQ(FormatText(g.slot, sizeof g.slot, "%s", longText.c_str()), SlotSize - 1);
    EXPECT_EQ(std::string(g.slot), std::string(SlotSize - 1, 'x'));
    // The slot is already full: nothing is added, and the stored length comes back.
    EXPECT_EQ(AppendText(g.slot, sizeof g.slot, "%s", "more"), SlotSize - 1);
    EXPECT_EQ(CopyText(g.slot, sizeof g.slot, longText.c_str()), SlotSize - 1);
    EXPECT_EQ(std::string(g.guard, sizeof g.guard), std::string(8, 'G'));

    FormatText(g.slot, sizeof g.slot, "q1:%u", 3u);
    AppendText(g.slot, sizeof g.slot, " q2:%u", 5u);
    EXPECT_STREQ(g.slot, "q1:3 q2:5");
}

TEST(SettingsRecord, StringFieldWithoutTerminatorStaysInside) {
    ResetAppState();
    std::memset(AppState.Settings.Queue1Name, 'Q', sizeof AppState.Settings.Queue1Name);
    // A different letter here makes a read that runs on into this field show up as R.
    std::memset(AppState.Settings.Queue2Name, 'R', sizeof AppState.Settings.Queue2Name);
    EXPECT_EQ(SettingText(AppState.Settings.Queue1Name), std::string(181, 'Q'));
    EXPECT_EQ(AppState.LastWeekday, -1);
}

} // namespace
