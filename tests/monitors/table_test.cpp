// SPDX-License-Identifier: MIT
// The monitors' table: what a new row must bring so that the line, the options dialog, the
// stored switches and the log all take it without another edit.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/appstate.h"
#include "monitors/monitor.h"

namespace {

TEST(MonitorTable, EveryRowIsComplete) {
    std::set<std::string> keys;
    for (const Monitor* m : MonitorLine()) {
        ASSERT_NE(m->key, nullptr);
        SCOPED_TRACE(m->key);
        EXPECT_TRUE(keys.insert(m->key).second) << "two rows share the key";
        EXPECT_NE(m->read, nullptr);
        EXPECT_GT(m->logWidth, 0);
        if (m->refresh == MonitorRefresh::Period) {
            EXPECT_NE(m->period, nullptr);
        }
        EXPECT_GE(m->switches[0].id, 0) << "a row without a switch never shows";
    }
}

// The list's item i is the stored MonitorOn[i]: every stored place is named by exactly one row
// (a gap would shift the dialog's names against the switches they turn).
TEST(MonitorTable, EveryStoredSwitchHasOneRowAndOneName) {
    int named[MonitorCount] = {};
    std::set<std::string> names;
    for (const Monitor* m : MonitorLine())
        for (const MonitorSwitch& s : m->switches) {
            if (s.id < 0)
                continue;
            ASSERT_LT(s.id, MonitorCount) << m->key;
            ++named[s.id];
            ASSERT_NE(s.name, nullptr) << m->key;
            EXPECT_TRUE(names.insert(s.name).second) << s.name;
        }
    for (int i = 0; i < MonitorCount; ++i) {
        EXPECT_EQ(named[i], 1) << "stored switch " << i;
        EXPECT_STRNE(MonitorSwitchName(i), "") << "stored switch " << i;
    }
}

// Every column at its width, with its separator and the line end, fits the log line: a row
// too wide would cut the columns behind it off every logged line.
TEST(MonitorTable, TheLogColumnsFitTheLogLine) {
    size_t width = 2; // "\r\n"
    for (const Monitor* m : MonitorLine())
        width += 1 + size_t(m->logWidth);
    EXPECT_LT(width, sizeof AppState.LogLine);
}

} // namespace
