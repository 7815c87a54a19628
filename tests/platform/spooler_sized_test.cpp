// SPDX-License-Identifier: MIT
// The sizing protocol against a list whose size changes between calls, as a spooler's does
// when queues are added meanwhile: a table of what each call finds.
#include "platform/spooler_sized.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct Case {
    const char* what;
    uint32_t kept;               // the caller's buffer before the first call (0: none)
    std::vector<uint32_t> list;  // the list's size at each call; past the end: the last
    APIRET failure;              // the server's answer instead, at every call (0: none)
    APIRET rc;                   // expected
    std::vector<uint32_t> asked; // the sizes the calls were made with
};

const Case Cases[] = {
    {"sizing call, then one that fits", 0, {300}, 0, NO_ERROR, {0, 300}},
    {"kept buffer fits: one call", 4096, {300}, 0, NO_ERROR, {4096}},
    {"kept buffer too small: grown once", 4096, {5000}, 0, NO_ERROR, {4096, 5000}},
    {"grown between the two calls", 0, {300, 450}, 0, NO_ERROR, {0, 300, 450}},
    {"shrunk between the two calls", 0, {300, 100}, 0, NO_ERROR, {0, 300}},
    {"grows at every call: given back after the retries",
     0,
     {100, 200, 300, 400, 500},
     0,
     ERROR_MORE_DATA,
     {0, 100, 200, 300}},
    {"empty list: the sizing call is the answer", 0, {0}, 0, NO_ERROR, {0}},
    {"no answer: not asked twice", 0, {300}, NERR_SpoolerNotLoaded, NERR_SpoolerNotLoaded, {0}},
};

TEST(SizedCall, ListChangingBetweenCalls) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.what);
        SpoolBuffer buffer;
        if (c.kept)
            buffer.Reserve(c.kept);
        std::vector<uint32_t> asked;
        const APIRET rc = SizedCall(buffer, [&](void* data, uint32_t size, uint32_t* needed) {
            const size_t call = asked.size();
            asked.push_back(size);
            EXPECT_TRUE(size == 0 || data != nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % alignof(PRQINFO6), 0u);
            if (c.failure)
                return c.failure;
            *needed = c.list[std::min(call, c.list.size() - 1)];
            if (size >= *needed)
                return NO_ERROR;
            return size == 0 ? NERR_BufTooSmall : ERROR_MORE_DATA;
        });
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(asked, c.asked);
    }
}

TEST(SpoolBuffer, KeptBufferNeverShrinks) {
    SpoolBuffer buffer;
    buffer.Reserve(4096);
    const void* first = buffer.Data();
    buffer.Reserve(100);
    EXPECT_EQ(buffer.Data(), first);
    EXPECT_EQ(buffer.Size(), 4096u);
    buffer.Reserve(5000);
    EXPECT_EQ(buffer.Size(), 5000u);
}

} // namespace
