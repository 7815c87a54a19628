// SPDX-License-Identifier: MIT
// The numbering of the handle table where the services' own tests cannot reach: the count
// coming round again (a one-byte handle gets there quickly), reserved values, open handles.
#include "platform/handletable.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(HandleTable, CountsFromFirstPastReservedValues) {
    HandleTable<uint8_t, int> table(2, {4, 255});
    std::vector<int> given;
    for (int i = 0; i < 4; ++i)
        given.push_back(table.Add(i));
    EXPECT_EQ(given, (std::vector<int>{2, 3, 5, 6}));
    auto t = table.Lock();
    EXPECT_TRUE(t.Issued(3));
    EXPECT_FALSE(t.Issued(4)) << "reserved";
    EXPECT_FALSE(t.Issued(7)) << "not yet given";
    EXPECT_FALSE(t.Issued(0));
    EXPECT_FALSE(t.Issued(1)) << "below the first";
}

TEST(HandleTable, ComingRoundSkipsOpenHandlesAndTheValuesBelowFirst) {
    HandleTable<uint8_t, int> table(0x10, {0xFF});
    // 0x10..0xFE: all given; keep 0x10 and 0x12 open.
    for (int h = 0x10; h <= 0xFE; ++h)
        ASSERT_EQ(table.Add(h), h);
    for (int h = 0x13; h <= 0xFE; ++h)
        ASSERT_TRUE(table.Remove(uint8_t(h)));
    ASSERT_TRUE(table.Remove(0x11));
    EXPECT_EQ(table.Add(0), 0x11);
    EXPECT_EQ(table.Add(0), 0x13);
    EXPECT_TRUE(table.Lock().Issued(0x80)) << "given before the count came round";
    EXPECT_EQ(table.Copy(0x12), 0x12) << "an open handle keeps its record";
}

TEST(HandleTable, StepsOnRecords) {
    HandleTable<uint32_t, std::string> table(1);
    const uint32_t a = table.Add("a");
    EXPECT_EQ(table.Copy(a), "a");
    EXPECT_EQ(table.Copy(a + 1), std::nullopt);
    {
        auto t = table.Lock();
        t.Put(40, "own");
        *t.Find(a) += "!";
        t.RemoveIf([](uint32_t h, const std::string&) { return h == 40; });
    }
    EXPECT_FALSE(table.Contains(40));
    EXPECT_EQ(table.Take(a), "a!");
    EXPECT_FALSE(table.Remove(a));
    EXPECT_EQ(table.Add("b"), a + 1) << "a closed handle is not given again";
}

} // namespace
