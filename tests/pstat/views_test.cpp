// SPDX-License-Identifier: MIT
// The views' rows from snapshots laid out by the test, where the figures must be exact: the
// Load shares between two snapshots, the thread shares, the names and the row layouts.
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "pstat/resource.h"
#include "pstat/views.h"

namespace {

// Packs short process descriptions into snapshot blocks and checks the text rows the views make of
// them. Snapshot turns a list of FakeProcess values into one ProcStatusBlock, the row functions
// turn that block into strings, and Columns and LoadOf take the strings apart again for
// comparison. Load figures need two blocks, an earlier and a later one, while the thread shares
// come from one. The tests share no state, since each builds its own blocks.
struct FakeThread {
    uint32_t state = TS_BLOCKED;
    uint64_t sysMs = 0, userMs = 0;
    // The priority class is in the high byte and the level in the low one: (PRTYC_IDLE << 8) |
    // 0x1f is shown as "Idle 1f".
    uint32_t priority = (PRTYC_REG << 8) | 0x10;
};

struct FakeProcess {
    // The tests fill this struct by position, so the order of the fields matters: {10, 1, 500,
    // 100, "/bin/a"} is id 10, start time 1, 500 ms of user time and 100 ms of system time.
    PID pid = 0;
    uint64_t startMs = 0;
    uint64_t userMs = 0, sysMs = 0;
    const char* program = nullptr; // nullptr: none (a zombie)
    uint32_t kind = QS_MOD_PROGRAM;
    std::vector<FakeThread> threads = {FakeThread{}};
    uint32_t type = PT_DETACH;
};

// Lays the records out as the snapshot does: header, each process followed by its threads,
// the end record, then the programs' module records by ascending handle with their names.
ProcStatusBlock Snapshot(const std::vector<FakeProcess>& procs) {
    // Room for the header comes first, but its contents are written last, when the offsets, counts
    // and total size are known.
    std::vector<uint8_t> bytes(sizeof(QsHeader));
    // Returns an offset, not a pointer, because a later resize may move the bytes. Sizes are
    // rounded up to a multiple of 8, so a 13-byte name takes 16, and the new bytes are zero.
    auto alloc = [&](size_t n) {
        size_t off = bytes.size();
        bytes.resize(off + ((n + 7) & ~size_t{7}));
        return uint32_t(off);
    };
    std::vector<uint32_t> procOffsets;
    for (const FakeProcess& f : procs) {
        uint32_t off = alloc(sizeof(QsProcess));
        uint32_t th = alloc(sizeof(QsThread) * f.threads.size());
        procOffsets.push_back(off);
        QsProcess p{};
        p.recType = QS_PROCESS_REC;
        p.threadOffset = th;
        p.pid = f.pid;
        p.ppid = 1;
        p.type = f.type;
        p.sessionId = f.pid;
        p.threadCount = uint32_t(f.threads.size());
        p.userTimeMs = f.userMs;
        p.sysTimeMs = f.sysMs;
        p.startTimeMs = f.startMs;
        memcpy(bytes.data() + off, &p, sizeof p);
        for (size_t i = 0; i < f.threads.size(); ++i) {
            QsThread t{};
            t.recType = QS_THREAD_REC;
            t.slot = uint32_t(i + 1);
            // Slots count from 1 and thread ids from the process id, so the first thread of
            // process 0x30 has slot 1 and id 0x30, and the second slot 2 and id 0x31.
            t.tid = f.pid + i;
            t.state = f.threads[i].state;
            t.sysTimeMs = f.threads[i].sysMs;
            t.userTimeMs = f.threads[i].userMs;
            t.priority = f.threads[i].priority;
            memcpy(bytes.data() + th + i * sizeof(QsThread), &t, sizeof t);
        }
    }
    // The end record takes the room of a whole process record. With no processes it is also where
    // the header's process offset points.
    uint32_t end = alloc(sizeof(QsProcess));
    QsProcess e{};
    e.recType = QS_END;
    memcpy(bytes.data() + end, &e, sizeof e);

    std::vector<const FakeProcess*> programs;
    for (const FakeProcess& f : procs)
        if (f.program)
            programs.push_back(&f);
    // The module records are reserved in one piece, ahead of their names, so that the offset of
    // each follows from its index. Without any program the offset stays 0.
    uint32_t mods = programs.empty() ? 0 : alloc(sizeof(QsModule) * programs.size());
    for (size_t i = 0; i < programs.size(); ++i) {
        uint32_t name = alloc(strlen(programs[i]->program) + 1);
        memcpy(bytes.data() + name, programs[i]->program, strlen(programs[i]->program) + 1);
        QsModule m{};
        // The link is an offset from the start of the block, and 0 ends the chain: of two records
        // the first holds mods + sizeof(QsModule), the second 0.
        m.next = i + 1 < programs.size() ? mods + uint32_t((i + 1) * sizeof(QsModule)) : 0;
        m.bits = 32;
        m.refCount = 1;
        m.segCount = 1;
        m.kind = programs[i]->kind;
        m.nameOffset = name;
        memcpy(bytes.data() + mods + i * sizeof(QsModule), &m, sizeof m);
    }
    // Handles 1, 2, ... in the processes' order; a process without a program keeps 0.
    for (size_t i = 0, k = 0; i < procs.size(); ++i) {
        // i counts all processes but k only those with a program. With a zombie third of four, the
        // handles are 1, 2, 0 and 3.
        if (!procs[i].program)
            continue;
        // Pointers into the bytes are taken only here, after the last alloc, since another resize
        // could leave them dangling.
        auto* p = reinterpret_cast<QsProcess*>(bytes.data() + procOffsets[i]);
        p->moduleHandle = uint32_t(k + 1);
        reinterpret_cast<QsModule*>(bytes.data() + mods + k * sizeof(QsModule))->handle =
            uint32_t(k + 1);
        ++k;
    }
    QsHeader h{};
    h.blockSize = uint32_t(bytes.size());
    h.processOffset = procOffsets.empty() ? end : procOffsets.front();
    h.moduleOffset = mods;
    h.moduleCount = uint32_t(programs.size());
    h.processCount = uint32_t(procs.size());
    memcpy(bytes.data(), &h, sizeof h);

    ProcStatusBlock b;
    // The storage is sized in units of 8 bytes, rounded up so that a last partial unit still fits.
    b.storage.resize((bytes.size() + 7) / 8);
    memcpy(b.storage.data(), bytes.data(), bytes.size());
    return b;
}

// The columns of a row, split at the vertical line.
std::vector<std::string> Columns(const std::string& row) {
    // The line is one byte in code page 437 but three in UTF-8, so the search steps on by
    // bar.size(). A row with n lines gives n + 1 columns, and a row without any gives itself.
    const std::string bar = Cp437ToUtf8("\xB3");
    std::vector<std::string> out;
    size_t at = 0;
    for (size_t next; (next = row.find(bar, at)) != std::string::npos; at = next + bar.size())
        out.push_back(row.substr(at, next - at));
    out.push_back(row.substr(at));
    return out;
}

// Skips blanks and the three bytes of the running mark, then reads digits up to the blank before
// the percent sign: "►  0 %" gives 0. A row with fewer than four columns makes at() throw.
unsigned LoadOf(const std::string& row) {
    std::string load = Columns(row).at(3); // mark, three digits, " %"
    return unsigned(std::stoul(load.substr(load.find_first_not_of(" \xE2\x96\xBA"))));
}

// The id as the rows show it: lower-case hex, padded with zeros to PidWidth(), so that expected
// rows hold for any id width.
std::string Pid(PID pid) {
    char text[32];
    snprintf(text, sizeof text, "%0*llx", PidWidth(), static_cast<unsigned long long>(pid));
    return text;
}

TEST(LoadView, SharesOfTheTimeUsedBetweenTwoSnapshots) {
    struct Case {
        const char* what;
        std::vector<FakeProcess> before, now;
        // By position: cut paths to names, hide the own process, and the own process's id.
        ViewOptions options;
        std::vector<unsigned> loads; // per row shown, in order
    };
    // A load is the process's user and system time gained, divided by the gain of all. In the case
    // of the process started since, id 10 gains 50 ms and id 12 brings 150, which makes 25 and 75
    // of 200. With the own process hidden, 100 of 400 ms still gives 25. For the reused id,
    // subtracting the old 900 ms from 40 would go below zero, so the start time has to tell the
    // two processes apart.
    const Case cases[] = {
        {"the same snapshot twice: 0 for everyone",
         {{10, 1, 500, 100, "/bin/a"}, {11, 1, 40, 0, "/bin/b"}},
         {{10, 1, 500, 100, "/bin/a"}, {11, 1, 40, 0, "/bin/b"}},
         {},
         {0, 0}},
        {"one process used all the time: 99, never 100",
         {{10, 1, 100, 0, "/bin/a"}, {11, 1, 40, 0, "/bin/b"}},
         {{10, 1, 300, 50, "/bin/a"}, {11, 1, 40, 0, "/bin/b"}},
         {},
         {99, 0}},
        {"shares truncated toward zero",
         {{10, 1, 0, 0, "/bin/a"}, {11, 1, 0, 0, "/bin/b"}, {12, 1, 0, 0, "/bin/c"}},
         {{10, 1, 1, 0, "/bin/a"}, {11, 1, 1, 0, "/bin/b"}, {12, 1, 1, 0, "/bin/c"}},
         {},
         {33, 33, 33}},
        {"a process started since counts its whole time",
         {{10, 1, 100, 0, "/bin/a"}},
         {{10, 1, 150, 0, "/bin/a"}, {12, 9, 150, 0, "/bin/new"}},
         {},
         {25, 75}},
        {"a reused id with another start time is a new process",
         {{10, 1, 900, 0, "/bin/old"}},
         {{10, 5, 30, 10, "/bin/new"}, {11, 1, 0, 0, "/bin/b"}},
         {},
         {99, 0}},
        {"the hidden own process still counts in the total",
         {{10, 1, 0, 0, "/bin/korvane"}, {11, 1, 0, 0, "/bin/b"}},
         {{10, 1, 300, 0, "/bin/korvane"}, {11, 1, 100, 0, "/bin/b"}},
         {false, true, 10},
         {25}},
        // Whole-process times include ended threads: a process whose busy thread ended
        // has not gone back in time.
        {"time well above 99,999 ms between two refreshes is still shown",
         {{10, 1, 0, 0, "/bin/a"}, {11, 1, 0, 0, "/bin/b"}},
         {{10, 1, 150000, 0, "/bin/a"}, {11, 1, 150000, 0, "/bin/b"}},
         {},
         {50, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProcStatusBlock before = Snapshot(c.before), now = Snapshot(c.now);
        std::vector<std::string> rows;
        // The later snapshot goes first, the earlier one second.
        LoadRows(now, before, c.options, rows);
        // Must stop the test on a mismatch, because the loop below indexes c.loads by row.
        ASSERT_EQ(rows.size(), c.loads.size());
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(LoadOf(rows[i]), c.loads[i]) << rows[i];
    }
}

TEST(LoadView, RowLayout) {
    FakeProcess running{0x2a, 1, 0, 0, "/usr/Bin/Sleep"};
    // One running thread among several is enough for the mark, even when it is not the first.
    running.threads = {{TS_BLOCKED}, {TS_RUNNING}};
    FakeProcess idle{0x2b, 1, 0, 0, "/usr/bin/cat"};
    FakeProcess zombie{0x2c, 1, 0, 0, nullptr};
    FakeProcess kernel{0x2d, 1, 0, 0, "[kworker/0:1H-Events]", QS_MOD_TASK};
    kernel.type = PT_SYSTEM;
    ProcStatusBlock b = Snapshot({running, idle, zombie, kernel});
    std::vector<std::string> rows;
    // The same block serves as both snapshots, so no time has passed and the loads are 0.
    LoadRows(b, b, {}, rows);
    ASSERT_EQ(rows.size(), 4u);
    const std::string bar = Cp437ToUtf8("\xB3"), mark = Cp437ToUtf8("\x10");
    EXPECT_EQ(rows[0], Pid(0x2a) + bar + "Detach " + bar + "  2" + bar + mark + "  0 %" + bar +
                           "/usr/bin/sleep");
    EXPECT_EQ(rows[1],
              Pid(0x2b) + bar + "Detach " + bar + "  1" + bar + "   0 %" + bar + "/usr/bin/cat");
    // Without a program the module handle is 0, and the name column says so.
    EXPECT_EQ(Columns(rows[2]).back(), "Zombie");
    EXPECT_EQ(Columns(rows[3]).at(1), "System ");
    EXPECT_EQ(Columns(rows[3]).back(), "[kworker/0:1h-events]");

    // Hide Paths cuts paths to their names, but a kernel thread's name is no path.
    LoadRows(b, b, {true, false, 0}, rows);
    EXPECT_EQ(Columns(rows[0]).back(), "sleep");
    // Cutting at the slash would have left "0:1h-events]".
    EXPECT_EQ(Columns(rows[3]).back(), "[kworker/0:1h-events]");
}

TEST(ThreadsView, SharesAndRowLayout) {
    FakeProcess p{0x30, 1, 0, 0, "/bin/a"};
    p.threads = {{TS_RUNNING, 0, 300, (PRTYC_IDLE << 8) | 0x1f},
                 {TS_BLOCKED, 0, 100, (PRTYC_CRIT << 8)},
                 {TS_FROZEN, 0, 0, (7 << 8) | 1}};
    ProcStatusBlock b = Snapshot({p});
    std::vector<std::string> rows;
    // 0x31 is the id of the second thread, not of a process, so the lookup must fail.
    EXPECT_FALSE(ThreadRows(b, 0x31, rows));
    ASSERT_TRUE(ThreadRows(b, 0x30, rows));
    ASSERT_EQ(rows.size(), 3u);
    const std::string bar = Cp437ToUtf8("\xB3");
    // No system time yet anywhere: its share is 0, not a division by zero.
    EXPECT_EQ(rows[0], Pid(0x30) + bar + "0001" + bar + "000000000000" + bar + "Idle 1f" + bar +
                           "       0  0" + bar + "     300 75" + bar + "5 Running");
    EXPECT_EQ(Columns(rows[1]).at(3), "Crit 00");
    EXPECT_EQ(Columns(rows[1]).at(5), "     100 25");
    EXPECT_EQ(Columns(rows[2]).at(3), "???  01");
    EXPECT_EQ(Columns(rows[2]).back(), "9 Frozen");
}

TEST(Names, TypesClassesAndStates) {
    // Type 1 alone does not settle the name: the second argument chooses between the first two.
    EXPECT_STREQ(ProcessTypeName(1, 0), "DOS VDM");
    EXPECT_STREQ(ProcessTypeName(1, 4), "OS2 VIO");
    EXPECT_STREQ(ProcessTypeName(3, 4), "PM");
    EXPECT_STREQ(ProcessTypeName(10, 4), "Unknown");
    EXPECT_STREQ(ThreadStateName(1), "Ready");
    EXPECT_STREQ(ThreadStateName(3), "Unknown");
    EXPECT_STREQ(PriorityClassName(4), "Fore");
}

TEST(Rows, TheIdIsReadWhole) {
    const std::string bar = Cp437ToUtf8("\xB3");
    // Six digits, because a reader that stopped after four would return 0x3fff. Text that does not
    // start with a hex number gives 0.
    EXPECT_EQ(RowPid(("3fff12" + bar + "Detach").c_str()), PID(0x3fff12));
    EXPECT_EQ(RowPid(("0001" + bar + "x").c_str()), PID(1));
    EXPECT_EQ(RowPid(""), PID(0));
    EXPECT_EQ(RowPid(("zz" + bar).c_str()), PID(0));
}

TEST(Headers, LineUpWithTheRows) {
    // Each header word starts where its column does, whatever width the ids take.
    FakeProcess p{0x2a, 1, 0, 0, "/bin/a"};
    ProcStatusBlock b = Snapshot({p});
    std::vector<std::string> load, summary, threads;
    LoadRows(b, b, {}, load);
    SummaryRows(b, {}, summary);
    ThreadRows(b, 0x2a, threads);
    const struct {
        uint16_t view;
        // Leading blanks are part of the word: "  State" stands over the name in "5 Running", past
        // the number and its blank.
        std::vector<const char*> words;
        std::string row;
    } cases[] = {
        {IDM_PSTATLOAD, {"PID", "SType", "Thd", " Load", "Name"}, load.at(0)},
        {IDM_PSTATSUMMARY,
         {"PID", "PPID", "SID", "SType", "Thd", "Sem", "Mod", "Shr", "MMT", "Name"},
         summary.at(0)},
        {IDM_THREADS,
         {"TID", "Slot", "Blk ID", "Pri", "SysTime Pct", "AppTime Pct", "  State"},
         threads.at(0)},
    };
    for (const auto& c : cases) {
        const std::string header = ViewHeader(c.view);
        std::vector<std::string> cols = Columns(c.row);
        ASSERT_EQ(cols.size(), c.words.size()) << c.row;
        size_t at = 0;
        for (size_t i = 0; i < cols.size(); ++i) {
            EXPECT_EQ(header.compare(at, strlen(c.words[i]), c.words[i]), 0)
                << c.words[i] << " in '" << header << "'";
            // Sizes are in bytes, which equal screen positions here only because the columns are
            // plain ASCII. The process's thread is blocked, so the load column has no three-byte
            // mark to push the later positions off. The 1 is the separator's place in the header.
            at += cols[i].size() + 1;
        }
    }
}

} // namespace
