// SPDX-License-Identifier: MIT
// The process status snapshot (DosQProcStatus), built from /proc.
//
// One block holds a header and five sections of plain records, as the OS/2 snapshot lays them
// out; "addresses" are byte offsets from the block's start (0 = none), so a block stays valid
// when it is copied or swapped. The block is sized to the system: DosQProcStatus grows it as
// needed and keeps its storage between calls. Ids are full width (pid, tid 64-bit), times in
// milliseconds at 64 bits.
//
// Walks (use the helpers below or the same rules):
//  - processes: from header.processOffset; a record of type QS_END ends the list. A process's
//    thread records lie in a row at its threadOffset; the next process record follows them,
//    at threadOffset + threadCount x sizeof(QsThread).
//  - modules: from header.moduleOffset, following next until 0. A process's program is the
//    module whose handle equals its moduleHandle (none: a zombie).
//  - 16-bit semaphores: the section at header.sem16Offset opens with a QsSem16Header (not a
//    record); the first record follows it. Ends at next 0 or at a record whose index is 0
//    (that record is not used).
//  - shared memory: from header.shrMemOffset; ends at next 0 or at a record whose selector is
//    0 (that record is not used). refCount is a true attach count and may be 100 or more: it
//    does not end the walk.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/errors.h"
#include "platform/process.h"

// What a snapshot gathers. Processes and their thread records (ids) are always there.
constexpr uint32_t QS_PROCESS = 0x0001;     // processes, thread ids, program modules
constexpr uint32_t QS_SEMAPHORE = 0x0002;   // System V semaphore sets, POSIX named semaphores
constexpr uint32_t QS_MTE = 0x0004;         // shared objects, kernel modules, file systems
constexpr uint32_t QS_SHMEMORY = 0x0010;    // System V segments, POSIX shared memory
constexpr uint32_t QS_THREAD = 0x0100;      // per-thread state, priority and CPU times
constexpr uint32_t QS_THREAD_WAIT = 0x0200; // blockId of blocked threads: one read per thread
constexpr uint32_t QS_ALL =
    QS_PROCESS | QS_SEMAPHORE | QS_MTE | QS_SHMEMORY | QS_THREAD | QS_THREAD_WAIT;
// The process summary needs only counts: QS_PROCESS alone is the fast snapshot. The Load
// view needs QS_THREAD; only the Threads view needs QS_THREAD_WAIT.

constexpr uint32_t QS_PROCESS_REC = 1;
constexpr uint32_t QS_END = 3;
constexpr uint32_t QS_THREAD_REC = 0x100;

// Process types, their nearest Linux meaning.
constexpr uint32_t PT_SYSTEM = 0; // kernel thread
constexpr uint32_t PT_VIO = 2;    // has a controlling terminal
constexpr uint32_t PT_PM = 3;     // graphical client (maps libxcb, libX11 or libwayland-client)
constexpr uint32_t PT_DETACH = 4; // daemon: no terminal, no display

// Priority classes (high byte of QsThread::priority).
constexpr uint32_t PRTYC_IDLE = 1; // SCHED_IDLE
constexpr uint32_t PRTYC_REG = 2;  // SCHED_OTHER, SCHED_BATCH
constexpr uint32_t PRTYC_CRIT = 3; // SCHED_FIFO, SCHED_RR, SCHED_DEADLINE

// Thread states.
constexpr uint32_t TS_READY = 1;
constexpr uint32_t TS_BLOCKED = 2; // S, D, I (idle kernel thread)
constexpr uint32_t TS_RUNNING = 5; // R
constexpr uint32_t TS_FROZEN = 9;  // T, t
constexpr uint32_t TS_UNKNOWN = 0; // Z, X and anything else

// Module kinds: which Modules view a record belongs to.
constexpr uint32_t QS_MOD_PROGRAM = 0;    // a process's executable
constexpr uint32_t QS_MOD_SHARED = 1;     // a shared object (the ".dll" view)
constexpr uint32_t QS_MOD_KERNEL = 2;     // a kernel module, /proc/modules (the ".sys" view)
constexpr uint32_t QS_MOD_FILESYSTEM = 3; // a file system, /proc/filesystems (the ".ifs" view)
constexpr uint32_t QS_MOD_TASK = 4;       // a kernel thread's name (it has no executable)

// Semaphore and shared memory kinds.
constexpr uint32_t QS_IPC_SYSV = 1;
constexpr uint32_t QS_IPC_POSIX = 2;

struct QsHeader {
    uint32_t blockSize;     // bytes of the block in use
    uint32_t processOffset; // first process record
    uint32_t sem16Offset;   // 16-bit semaphore section (QsSem16Header), 0 when not gathered
    uint32_t moduleCount;   // module records, in a row by ascending handle
    uint32_t shrMemOffset; // first shared memory record (selector 0 when none), 0 when not gathered
    uint32_t moduleOffset; // first module record, 0 when none
    uint32_t processCount;
    uint32_t threadCount; // over all processes
    uint32_t what;        // the QS_* flags gathered
    uint32_t pad;
    uint64_t msCount; // CLOCK_BOOTTIME ms when taken
};

struct QsProcess {
    uint32_t recType;      // QS_PROCESS_REC, or QS_END for the end record
    uint32_t threadOffset; // first of threadCount QsThread records
    PID pid;
    PID ppid;
    uint32_t type;         // PT_*
    uint32_t status;       // state letter of /proc/PID/stat ('R', 'S', 'Z', ...)
    uint64_t sessionId;    // the kernel's session id
    uint32_t moduleHandle; // its program's module, 0 for none (zombie)
    uint32_t threadCount;
    uint32_t sem16Count;  // semaphores it maps or last operated on
    uint32_t moduleCount; // shared objects it maps (QS_MTE)
    uint32_t shrMemCount; // shared memory segments it maps (QS_SHMEMORY)
    uint32_t uid;         // real user id
    uint64_t userTimeMs;  // the whole process (its threads' sums, live and ended)
    uint64_t sysTimeMs;
    uint64_t startTimeMs; // after boot; with pid, identifies the process across snapshots
};

struct QsThread {
    uint32_t recType;    // QS_THREAD_REC
    uint32_t slot;       // position in its process, 1 = the main thread
    TID tid;             // the kernel's thread id
    uint64_t blockId;    // what it waits on (first argument of its system call: the futex,
                         // the fd); 0 when running, not readable or not asked for
                         // (QS_THREAD_WAIT)
    uint32_t priority;   // class << 8 | level (0..31); QS_THREAD only
    uint32_t state;      // TS_*; QS_THREAD only
    uint64_t sysTimeMs;  // QS_THREAD only; a single-threaded process's own totals
    uint64_t userTimeMs; // QS_THREAD only
    int32_t nice;        // QS_THREAD only
    uint32_t processor;  // CPU it last ran on; QS_THREAD only
};
static_assert(sizeof(QsThread) % 8 == 0, "process records follow thread records aligned");

struct QsModule {
    uint32_t next;       // 0 = end
    uint32_t handle;     // 1.. (unique in the snapshot)
    uint32_t bits;       // 0 = 16-bit module, else 32: every Linux module reads 32
    uint32_t refCount;   // processes mapping it; kernel modules and file systems: 1 + users
    uint32_t segCount;   // mapped regions (largest over the processes), else 1
    uint32_t kind;       // QS_MOD_*
    uint32_t nameOffset; // zero-terminated full path (kernel module / file system: its name)
    uint32_t pad;
    uint64_t sizeBytes; // mapped size / module size; 0 for a file system
};

struct QsSem16Header { // opens the semaphore section; not a record
    uint32_t count;
    uint32_t firstOffset;
    uint32_t reserved[2];
};
struct QsSem16 {
    uint32_t next;         // 0 = end
    uint32_t index;        // 1..; 0 ends the walk
    PID ownerPid;          // POSIX: first process mapping it; System V: last to operate (0)
    uint32_t flags;        // permission bits of the set or file
    uint32_t refCount;     // POSIX: processes mapping it; System V: semaphores in the set
    uint32_t requestCount; // System V: processes waiting on the set; POSIX: 0
    uint32_t kind;         // QS_IPC_*
    uint64_t id;           // System V: semid; POSIX: inode
    char name[8];          // zero-terminated, runs on past the record: "\<name>"
};

struct QsShrMem {
    uint32_t next;     // 0 = end
    uint32_t handle;   // System V: shmid; POSIX: low dword of the inode
    uint32_t selector; // 1..; 0 ends the walk
    uint32_t refCount; // System V: nattch; POSIX: processes mapping it
    uint32_t kind;     // QS_IPC_*
    uint32_t pad;
    PID ownerPid; // System V: creator; POSIX: first process mapping it (0)
    uint64_t sizeBytes;
    char name[8]; // zero-terminated, runs on past the record
};

// A snapshot block. Storage is 8-byte aligned and kept between calls.
struct ProcStatusBlock {
    std::vector<uint64_t> storage;
    const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(storage.data()); }
    size_t size() const { return storage.size() * 8; }
};

// Takes a snapshot into block. ERROR_NOT_ENOUGH_MEMORY, ERROR_ACCESS_DENIED when /proc
// cannot be read; after a non-zero code the block's contents are undefined. Safe to call
// from several threads (each with its own block).
APIRET DosQProcStatus(ProcStatusBlock& block, uint32_t what = QS_ALL);

// The numbers of processes and threads alone, without a snapshot and much cheaper: the
// entries of /proc and the kernel's thread count (CountProcesses; a zombie counts one thread,
// as in the snapshot). ERROR_ACCESS_DENIED when /proc cannot be read.
APIRET QueryProcessCounts(uint32_t* processes, uint32_t* threads);

// Walk helpers: nullptr at the end of each list.
const QsHeader* QsHead(const ProcStatusBlock& b);
const QsProcess* QsFirstProcess(const ProcStatusBlock& b);
const QsProcess* QsNextProcess(const ProcStatusBlock& b, const QsProcess* p);
const QsThread* QsThreads(const ProcStatusBlock& b, const QsProcess* p); // threadCount of them
const QsModule* QsFirstModule(const ProcStatusBlock& b);
const QsModule* QsNextModule(const ProcStatusBlock& b, const QsModule* m);
const QsModule* QsFindModule(const ProcStatusBlock& b, uint32_t handle);
const char* QsModuleName(const ProcStatusBlock& b, const QsModule* m);
const QsSem16* QsFirstSem16(const ProcStatusBlock& b);
const QsSem16* QsNextSem16(const ProcStatusBlock& b, const QsSem16* s);
const QsShrMem* QsFirstShrMem(const ProcStatusBlock& b);
const QsShrMem* QsNextShrMem(const ProcStatusBlock& b, const QsShrMem* s);
