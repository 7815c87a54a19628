// SPDX-License-Identifier: MIT
// DosQueryAppType: program kinds from file headers, on real files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core_support.h"
#include "platform/apptype.h"

namespace {

std::string Elf(unsigned char cls, unsigned char data, unsigned type) {
    std::string h(64, '\0');
    h[0] = 0x7F, h[1] = 'E', h[2] = 'L', h[3] = 'F';
    h[4] = static_cast<char>(cls);
    h[5] = static_cast<char>(data);
    h[data == 2 ? 17 : 16] = static_cast<char>(type);
    return h;
}

TEST(AppType, FromTheHeader) {
    const struct {
        const char* what;
        std::string header;
        APIRET rc;
        uint32_t type;
    } cases[] = {
        {"32-bit executable", Elf(1, 1, 2), NO_ERROR, FAPPTYP_32BIT},
        {"64-bit shared object (also a PIE executable)", Elf(2, 1, 3), NO_ERROR, FAPPTYP_32BIT},
        {"big-endian executable", Elf(2, 2, 2), NO_ERROR, FAPPTYP_32BIT},
        {"relocatable object", Elf(2, 1, 1), ERROR_BAD_FORMAT, 0},
        {"core dump", Elf(2, 1, 4), ERROR_BAD_FORMAT, 0},
        {"no class", Elf(0, 1, 2), ERROR_BAD_FORMAT, 0},
        {"cut short", Elf(2, 1, 2).substr(0, 10), ERROR_BAD_FORMAT, 0},
        {"script", "#!/bin/sh\n", NO_ERROR, FAPPTYP_NOTSPEC},
        {"DOS program", std::string("MZ\x90\0", 4), NO_ERROR, FAPPTYP_DOS},
        {"text", "hello\n", ERROR_BAD_FORMAT, 0},
        {"empty", "", ERROR_BAD_FORMAT, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t type = 0xFFFF;
        APIRET rc = AppTypeOfHeader(reinterpret_cast<const unsigned char*>(c.header.data()),
                                    c.header.size(), &type);
        EXPECT_EQ(rc, c.rc);
        if (rc == NO_ERROR) {
            EXPECT_EQ(type, c.type);
        }
    }
}

TEST(AppType, OnFiles) {
    TempTree t;
    const std::string map = "X=" + t.Root();
    DriveScope drives(map.c_str());
    t.File("Tool.Sh", "#!/bin/sh\n");
    t.Dir("dir");
    ASSERT_EQ(symlink("/proc/self/exe", (t / "link").c_str()), 0);
    ASSERT_EQ(mkfifo((t / "fifo").c_str(), 0644), 0);

    char exe[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    uint32_t type = 0;
    EXPECT_EQ(QueryAppTypeAt(AT_FDCWD, exe, &type), NO_ERROR); // this test, a real ELF
    EXPECT_EQ(type, FAPPTYP_32BIT);
    // By OS/2 path, without regard to case.
    EXPECT_EQ(DosQueryAppType("X:\\tool.sh", &type), NO_ERROR);
    EXPECT_EQ(type, FAPPTYP_NOTSPEC);
    EXPECT_EQ(DosQueryAppType("X:\\missing", &type), ERROR_FILE_NOT_FOUND);
    // Neither a directory, a link nor a FIFO is a program; the FIFO is not waited on.
    for (const char* name : {"dir", "link", "fifo"})
        EXPECT_EQ(QueryAppTypeAt(AT_FDCWD, (t / name).c_str(), &type), ERROR_BAD_FORMAT) << name;
}

} // namespace
