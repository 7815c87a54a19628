// SPDX-License-Identifier: MIT
#include "platform/procstatus.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <unordered_map>

#include "platform/linux/ipcscan.h"
#include "platform/linux/kernelmodules.h"
#include "platform/linux/mountinfo.h"
#include "platform/linux/procscan.h"
#include "platform/linux/sysread.h"

namespace {

// Rounds up to a multiple of 8: 13 becomes 16, and 16 stays 16.
constexpr size_t Round8(size_t n) {
    return (n + 7) & ~size_t{7};
}

// Appends zeroed, 8-byte aligned records to a block; records are reached by offset because
// the storage may move while the block grows.
class Builder {
  public:
    // Takes the expected size in bytes to avoid repeated growth. It is a hint, since Alloc
    // enlarges the storage when needed, and storage that is already larger is kept.
    explicit Builder(ProcStatusBlock& b, size_t estimate) : b_(b) {
        if (b_.storage.size() * 8 < estimate)
            b_.storage.resize(Round8(estimate) / 8);
    }
    // Returns the offset of the new record and moves the end by the rounded size: with 40 bytes
    // used, Alloc(13) returns 40 and leaves 56 used. Any pointer obtained from At before this call
    // may dangle afterwards.
    uint32_t Alloc(size_t bytes) {
        size_t off = used_;
        used_ += Round8(bytes);
        if (used_ > b_.storage.size() * 8)
            b_.storage.resize(std::max(used_ / 8, b_.storage.size() * 2));
        // The storage may still hold an earlier snapshot, so the record is cleared here; code that
        // fills records relies on untouched fields being zero.
        std::memset(Base() + off, 0, used_ - off);
        return static_cast<uint32_t>(off);
    }
    // Copies the text with its terminator, which QsModuleName looks for when reading it back.
    uint32_t AllocString(const std::string& s) {
        uint32_t off = Alloc(s.size() + 1);
        std::memcpy(Base() + off, s.c_str(), s.size() + 1);
        return off;
    }
    // The pointer is good until the next Alloc, AllocString or AppendNamed.
    template <class T> T* At(uint32_t off) { return reinterpret_cast<T*>(Base() + off); }
    // Appends a record that ends in its name and links it behind prev (or makes it first).
    template <class T>
    uint32_t AppendNamed(const std::string& name, uint32_t& prev, uint32_t& first) {
        // The name is stored inline at the end of the record, so the size is the offset of the
        // name plus its length and terminator.
        uint32_t off = Alloc(offsetof(T, name) + name.size() + 1);
        std::memcpy(At<T>(off)->name, name.c_str(), name.size() + 1);
        // Offset 0 can mean "no previous record" because the block header is allocated first and
        // occupies it.
        if (prev)
            At<T>(prev)->next = off;
        else
            first = off;
        prev = off;
        return off;
    }
    size_t Used() const { return used_; }

  private:
    uint8_t* Base() { return reinterpret_cast<uint8_t*>(b_.storage.data()); }
    ProcStatusBlock& b_;
    size_t used_ = 0;
};

// One module while the snapshot is being collected; it is copied into a QsModule record once all
// counts are final.
struct ModEntry {
    uint32_t handle = 0;
    uint32_t kind = 0;
    std::string name;
    uint32_t refCount = 0;
    uint32_t segCount = 0;
    uint64_t size = 0;
};

// Module handles stay the same for a module between snapshots.
std::mutex gHandleLock;
std::unordered_map<std::string, uint32_t> gHandles;

// The kind is part of the key, so a file system and a kernel module with the same name get
// different handles. Handles count up from 1, which leaves 0 to mean no module, and since no entry
// is removed, size + 1 is always unused.
uint32_t HandleOf(uint32_t kind, const std::string& name) {
    std::string key = std::to_string(kind) + ":" + name;
    std::lock_guard<std::mutex> g(gHandleLock);
    auto it = gHandles.find(key);
    if (it != gHandles.end())
        return it->second;
    uint32_t h = static_cast<uint32_t>(gHandles.size() + 1);
    gHandles.emplace(std::move(key), h);
    return h;
}

// Collects the modules of one snapshot, one entry per kind and name. Get hands out a reference
// into a vector, so the next Get may invalidate it.
class ModuleTable {
  public:
    ModEntry& Get(uint32_t kind, const std::string& name) {
        std::string key = std::to_string(kind) + ":" + name;
        auto it = index_.find(key);
        if (it != index_.end())
            return entries_[it->second];
        // Stores the position the entry is about to take, so this must come before the push_back.
        index_.emplace(std::move(key), entries_.size());
        ModEntry e;
        e.handle = HandleOf(kind, name);
        e.kind = kind;
        e.name = name;
        entries_.push_back(std::move(e));
        return entries_.back();
    }
    // Reordering this list makes the positions in index_ stale, so Get must not be called after a
    // sort.
    std::vector<ModEntry>& Entries() { return entries_; }

  private:
    std::vector<ModEntry> entries_;
    std::unordered_map<std::string, size_t> index_;
};

// Milliseconds since boot, including time spent suspended. Should the clock call fail, the zeroed
// ts gives 0.
uint64_t BootMs() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

// Packs the class into the bits above the low byte and a level from 0 to 31 into the low byte.
uint32_t PriorityOf(const host::ScanThread& t) {
    uint32_t cls, level;
    switch (t.policy) {
    case 5: // SCHED_IDLE
        cls = PRTYC_IDLE;
        level = 0;
        break;
    case 1: // SCHED_FIFO
    case 2: // SCHED_RR
    case 6: // SCHED_DEADLINE
        cls = PRTYC_CRIT;
        // Scales real-time priority 0..99 to 0..31 with rounding: 50 gives (1550 + 49) / 99 = 16,
        // and 99 gives 31.
        level = std::min<uint32_t>(31, (t.rtPriority * 31 + 49) / 99);
        break;
    default: { // SCHED_OTHER, SCHED_BATCH: nice 19..-20 spread over 0..31
        int nice = std::clamp(t.nice, -20, 19);
        cls = PRTYC_REG;
        // Turns nice upside down, since a lower nice means a higher priority: 19 gives 0, 0 gives
        // (589 + 19) / 39 = 15, and -20 gives (1209 + 19) / 39 = 31.
        level = static_cast<uint32_t>(((19 - nice) * 31 + 19) / 39);
        break;
    }
    }
    return cls << 8 | level;
}

// Both kinds of sleep and idle kernel threads count as blocked, stopped and traced threads as
// frozen. Other letters, among them 'Z' and the '?' of an unparsed state, give unknown.
uint32_t StateOf(char s) {
    switch (s) {
    case 'R':
        return TS_RUNNING;
    case 'S':
    case 'D':
    case 'I':
        return TS_BLOCKED;
    case 'T':
    case 't':
        return TS_FROZEN;
    default:
        return TS_UNKNOWN;
    }
}

// The order of the tests decides: a graphical program started from a terminal has a tty too, but
// is reported as PT_PM.
uint32_t TypeOf(const host::ScanProcess& p) {
    if (p.kernel)
        return PT_SYSTEM;
    if (p.graphical)
        return PT_PM;
    if (p.tty)
        return PT_VIO;
    return PT_DETACH;
}

void AddKernelModules(ModuleTable& mods) {
    for (const host::KernelModule& m : host::ReadKernelModules()) {
        ModEntry& e = mods.Get(QS_MOD_KERNEL, m.name);
        // A module held by two others gets 1 + 2 = 3.
        e.refCount = 1 + m.users; // loaded once, plus each holder
        e.segCount = 1;
        e.size = m.sizeBytes;
    }
}

void AddFileSystems(ModuleTable& mods) {
    const std::vector<std::string> types = host::ReadFileSystemTypes();
    if (types.empty())
        return;
    std::unordered_map<std::string, uint32_t> inUse;
    // Without a dot find returns npos and substr keeps the whole type.
    for (const host::Mount& m : host::ReadMountTable())
        ++inUse[m.fsType.substr(0, m.fsType.find('.'))]; // "fuse.sshfs" is a fuse mount
    for (const std::string& name : types) {
        ModEntry& e = mods.Get(QS_MOD_FILESYSTEM, name);
        // For a type with no mount, inUse[name] creates a 0, so the count is 1; two ext4 mounts
        // give 3. Mounted types missing from the list of registered types are not reported.
        e.refCount = 1 + inUse[name]; // registered, plus each mount
        e.segCount = 1;
    }
}

} // namespace

// Builds the snapshot in stages: scan the processes, collect and sort the modules, gather the
// semaphores and shared memory asked for, then write everything into the block. A failed scan
// returns before the block is touched.
APIRET DosQProcStatus(ProcStatusBlock& block, uint32_t what) {
    // Process records are part of every snapshot, and the header's what field reports this added
    // bit.
    what |= QS_PROCESS;
    host::ScanResult scan;
    // Mappings are needed to list shared libraries and to tell which processes use which shared
    // memory or semaphore.
    bool mappings = (what & (QS_MTE | QS_SEMAPHORE | QS_SHMEMORY)) != 0;
    if (!host::ScanProcesses((what & QS_THREAD) != 0, (what & QS_THREAD_WAIT) != 0, mappings, scan))
        return ERROR_ACCESS_DENIED;

    ModuleTable mods;
    // Handles are kept by value, because references into the module table do not survive later Get
    // calls. A process without a program name keeps 0.
    std::vector<uint32_t> programHandle(scan.processes.size(), 0);
    std::vector<uint32_t> sharedCount(scan.processes.size(), 0);
    for (size_t i = 0; i < scan.processes.size(); ++i) {
        const host::ScanProcess& p = scan.processes[i];
        if (!p.program.empty()) {
            ModEntry& e = mods.Get(p.kernel ? QS_MOD_TASK : QS_MOD_PROGRAM, p.program);
            // Counts the processes that run this program; the mapping loop below therefore leaves
            // refCount alone for the program's own file.
            ++e.refCount;
            e.segCount = std::max<uint32_t>(e.segCount, 1);
            programHandle[i] = e.handle;
        }
        for (const host::MapRef& r : p.maps) {
            const host::MappedFile& f = scan.files[r.file];
            bool isProgram = f.path == p.program;
            if (isProgram) {
                ModEntry& e = mods.Get(QS_MOD_PROGRAM, p.program);
                // Processes may map the same file differently, so the largest region count and
                // size seen are reported rather than a sum.
                e.segCount = std::max(e.segCount, r.regions);
                e.size = std::max(e.size, r.bytes);
            } else if (f.kind == host::MappedKind::Shared && (what & QS_MTE)) {
                ModEntry& e = mods.Get(QS_MOD_SHARED, f.path);
                ++e.refCount;
                e.segCount = std::max(e.segCount, r.regions);
                e.size = std::max(e.size, r.bytes);
                ++sharedCount[i];
            }
        }
    }
    if (what & QS_MTE) {
        AddKernelModules(mods);
        AddFileSystems(mods);
    }
    std::vector<ModEntry>& modList = mods.Entries();
    // QsFindModule does a binary search by handle, so the records must be written in this order.
    // No Get may follow.
    std::sort(modList.begin(), modList.end(),
              [](const ModEntry& a, const ModEntry& b) { return a.handle < b.handle; });

    // Who maps each POSIX object, by inode: glibc makes a semaphore under a temporary name
    // and links it to its own, so the mapping may show another (deleted) path.
    std::unordered_map<uint64_t, std::vector<PID>> mappers;
    std::vector<uint32_t> semCount(scan.processes.size(), 0);
    std::vector<uint32_t> shmCount(scan.processes.size(), 0);
    for (size_t i = 0; i < scan.processes.size(); ++i)
        for (const host::MapRef& r : scan.processes[i].maps) {
            const host::MappedFile& f = scan.files[r.file];
            if (f.kind == host::MappedKind::SysvShm)
                ++shmCount[i];
            if (f.kind != host::MappedKind::PosixSem && f.kind != host::MappedKind::PosixShm)
                continue;
            ++(f.kind == host::MappedKind::PosixSem ? semCount : shmCount)[i];
            mappers[r.inode].push_back(scan.processes[i].pid);
        }

    std::vector<host::SysvSemSet> sysvSems;
    std::vector<host::PosixIpcFile> posixSems, posixShms;
    std::vector<host::SysvShmSeg> sysvShms;
    if (what & QS_SEMAPHORE) {
        sysvSems = host::ScanSysvSemaphores();
        posixSems = host::ScanPosixIpc(true);
        // System V semaphores do not appear in a process's mappings, so a set is credited to the
        // process that last operated on it. This adds to the POSIX semaphores counted above.
        std::unordered_map<PID, uint32_t> lastOps;
        for (const host::SysvSemSet& s : sysvSems)
            if (s.lastPid)
                ++lastOps[s.lastPid];
        for (size_t i = 0; i < scan.processes.size(); ++i) {
            auto it = lastOps.find(scan.processes[i].pid);
            if (it != lastOps.end())
                semCount[i] += it->second;
        }
    }
    if (what & QS_SHMEMORY) {
        sysvShms = host::ScanSysvSharedMemory();
        posixShms = host::ScanPosixIpc(false);
    }

    size_t threads = 0;
    for (const host::ScanProcess& p : scan.processes)
        threads += p.threads.size();
    // Allows 64 bytes for each name and one extra record for each list's end marker. Longer names
    // are no problem, as the builder grows.
    size_t estimate = sizeof(QsHeader) + (scan.processes.size() + 1) * sizeof(QsProcess) +
                      threads * sizeof(QsThread) + modList.size() * (sizeof(QsModule) + 64) +
                      (sysvSems.size() + posixSems.size() + 1) * (sizeof(QsSem16) + 64) +
                      (sysvShms.size() + posixShms.size() + 1) * (sizeof(QsShrMem) + 64) + 4096;
    Builder b(block, estimate);
    // Must be the first allocation: QsHead reads the header at offset 0, and all other records use
    // offset 0 as "none".
    uint32_t headOff = b.Alloc(sizeof(QsHeader));

    uint32_t firstProc = 0;
    for (size_t i = 0; i < scan.processes.size(); ++i) {
        const host::ScanProcess& p = scan.processes[i];
        uint32_t off = b.Alloc(sizeof(QsProcess));
        if (i == 0)
            firstProc = off;
        // The thread array has to follow its process record directly, with nothing allocated in
        // between, because QsNextProcess finds the next process at the end of this array. Both
        // allocations are made before At, as the second may move the storage.
        uint32_t thOff = b.Alloc(sizeof(QsThread) * p.threads.size());
        QsProcess* r = b.At<QsProcess>(off);
        r->recType = QS_PROCESS_REC;
        r->threadOffset = thOff;
        r->pid = p.pid;
        r->ppid = p.ppid;
        r->type = TypeOf(p);
        r->status = static_cast<uint8_t>(p.state);
        r->sessionId = p.session;
        r->moduleHandle = programHandle[i];
        r->threadCount = static_cast<uint32_t>(p.threads.size());
        r->sem16Count = semCount[i];
        r->moduleCount = sharedCount[i];
        r->shrMemCount = shmCount[i];
        r->uid = p.uid;
        r->userTimeMs = p.userMs;
        r->sysTimeMs = p.sysMs;
        r->startTimeMs = p.startMs;
        QsThread* t = b.At<QsThread>(thOff);
        for (size_t k = 0; k < p.threads.size(); ++k) {
            const host::ScanThread& s = p.threads[k];
            t[k].recType = QS_THREAD_REC;
            // Slots count from 1 in scan order.
            t[k].slot = static_cast<uint32_t>(k + 1);
            t[k].tid = s.tid;
            t[k].blockId = s.blockId;
            // Without QS_THREAD these fields keep the zeros from Alloc.
            if (what & QS_THREAD) {
                t[k].priority = PriorityOf(s);
                t[k].state = StateOf(s.state);
                t[k].sysTimeMs = s.sysMs;
                t[k].userTimeMs = s.userMs;
                t[k].nice = s.nice;
                t[k].processor = s.processor;
            }
        }
    }
    // The end marker is a full-size record, so the reader's bounds check accepts it and its type
    // can be read.
    uint32_t endOff = b.Alloc(sizeof(QsProcess));
    b.At<QsProcess>(endOff)->recType = QS_END;
    b.At<QsProcess>(endOff)->threadOffset = endOff + sizeof(QsProcess);
    // With no processes the list starts at the end marker, so the first-process offset is still
    // valid.
    if (scan.processes.empty())
        firstProc = endOff;

    uint32_t modOff = 0;
    if (!modList.empty()) {
        // All module records are allocated as one array so that QsFindModule can index them; the
        // names go behind it.
        modOff = b.Alloc(sizeof(QsModule) * modList.size());
        for (size_t i = 0; i < modList.size(); ++i) {
            uint32_t nameOff = b.AllocString(modList[i].name);
            // Fetched anew for each module, since AllocString may have moved the storage.
            QsModule* m = b.At<QsModule>(modOff + static_cast<uint32_t>(i * sizeof(QsModule)));
            m->next = i + 1 < modList.size()
                          ? modOff + static_cast<uint32_t>((i + 1) * sizeof(QsModule))
                          : 0;
            m->handle = modList[i].handle;
            m->bits = 32;
            m->refCount = modList[i].refCount;
            m->segCount = modList[i].segCount;
            m->kind = modList[i].kind;
            m->nameOffset = nameOff;
            m->sizeBytes = modList[i].size;
        }
    }

    uint32_t semOff = 0;
    if (what & QS_SEMAPHORE) {
        // The first semaphore record must come right after this header, because QsFirstSem16 looks
        // there. Nothing else may be allocated between the two.
        semOff = b.Alloc(sizeof(QsSem16Header));
        uint32_t index = 0, prev = 0, first = 0;
        auto add = [&](const std::string& name) {
            return b.AppendNamed<QsSem16>(name, prev, first);
        };
        char buf[64];
        for (const host::SysvSemSet& s : sysvSems) {
            // Key 0 marks a private set, which many sets can share, so its id goes into the name
            // instead. Key 0x1234 gives "\sysv\00001234".
            if (s.key)
                snprintf(buf, sizeof buf, "\\sysv\\%08x", static_cast<uint32_t>(s.key));
            else
                snprintf(buf, sizeof buf, "\\sysv\\private.%d", s.semid);
            uint32_t off = add(buf);
            QsSem16* r = b.At<QsSem16>(off);
            r->index = ++index;
            r->ownerPid = s.lastPid;
            r->flags = s.mode;
            // For a System V set this field carries the number of semaphores in it, not a number
            // of users.
            r->refCount = s.nsems;
            r->requestCount = s.waiting;
            r->kind = QS_IPC_SYSV;
            r->id = static_cast<uint64_t>(s.semid);
        }
        for (const host::PosixIpcFile& f : posixSems) {
            uint32_t off = add("\\" + f.name);
            QsSem16* r = b.At<QsSem16>(off);
            auto it = mappers.find(f.inode);
            r->index = ++index;
            // A semaphore that no scanned process maps keeps owner 0 and count 0. Otherwise the
            // first process found mapping it stands as owner, and the count is the number of
            // mappings recorded.
            if (it != mappers.end()) {
                r->ownerPid = it->second.front();
                r->refCount = static_cast<uint32_t>(it->second.size());
            }
            r->flags = f.mode;
            r->kind = QS_IPC_POSIX;
            r->id = f.inode;
        }
        add(""); // index 0: the end
        QsSem16Header* h = b.At<QsSem16Header>(semOff);
        // The end marker is not counted.
        h->count = index;
        h->firstOffset = first;
    }

    uint32_t shmOff = 0;
    if (what & QS_SHMEMORY) {
        uint32_t selector = 0, prev = 0;
        auto add = [&](const std::string& name) {
            // Passing shmOff as the first-record variable makes the header point straight at the
            // first record; this list has no header of its own. With no segments it points at the
            // end marker.
            return b.AppendNamed<QsShrMem>(name, prev, shmOff);
        };
        char buf[64];
        for (const host::SysvShmSeg& s : sysvShms) {
            if (s.key)
                snprintf(buf, sizeof buf, "\\sharemem\\sysv\\%08x", static_cast<uint32_t>(s.key));
            else
                snprintf(buf, sizeof buf, "\\sharemem\\sysv\\private.%d", s.shmid);
            uint32_t off = add(buf);
            QsShrMem* r = b.At<QsShrMem>(off);
            r->handle = static_cast<uint32_t>(s.shmid);
            r->selector = ++selector;
            r->refCount = s.attached;
            r->kind = QS_IPC_SYSV;
            r->ownerPid = s.creatorPid;
            r->sizeBytes = s.size;
        }
        for (const host::PosixIpcFile& f : posixShms) {
            uint32_t off = add("\\sharemem\\" + f.name);
            QsShrMem* r = b.At<QsShrMem>(off);
            auto it = mappers.find(f.inode);
            r->handle = static_cast<uint32_t>(f.inode);
            r->selector = ++selector;
            if (it != mappers.end()) {
                r->ownerPid = it->second.front();
                r->refCount = static_cast<uint32_t>(it->second.size());
            }
            r->kind = QS_IPC_POSIX;
            r->sizeBytes = f.size;
        }
        add(""); // selector 0: the end
    }

    // Filled last, when the offsets, counts and total size are known and no further allocation can
    // move the header.
    QsHeader* h = b.At<QsHeader>(headOff);
    h->blockSize = static_cast<uint32_t>(b.Used());
    h->processOffset = firstProc;
    h->sem16Offset = semOff;
    h->moduleCount = static_cast<uint32_t>(modList.size());
    h->shrMemOffset = shmOff;
    h->moduleOffset = modOff;
    h->processCount = static_cast<uint32_t>(scan.processes.size());
    h->threadCount = static_cast<uint32_t>(threads);
    h->what = what;
    h->msCount = BootMs();
    return NO_ERROR;
}

// Either pointer may be null if that count is not wanted. The outputs are written even when
// counting fails, so the return code must be checked before using them.
APIRET QueryProcessCounts(uint32_t* processes, uint32_t* threads) {
    uint32_t np = 0, nt = 0;
    bool ok = host::CountProcesses(np, nt);
    if (processes)
        *processes = np;
    if (threads)
        *threads = nt;
    return ok ? NO_ERROR : ERROR_ACCESS_DENIED;
}

// Walks. Every offset is checked against the block so that a damaged block ends a walk.

namespace {
// Accepts an offset if it is not 0, is 8-byte aligned and leaves room for a whole T. The offset is
// 64 bits wide, so adding the size to a 32-bit field's value cannot wrap around.
template <class T> const T* RecordAt(const ProcStatusBlock& b, uint64_t off) {
    if (off == 0 || off + sizeof(T) > b.size() || off % 8)
        return nullptr;
    return reinterpret_cast<const T*>(b.data() + off);
}
} // namespace

// Checks the size itself, as RecordAt would reject the header's offset 0.
const QsHeader* QsHead(const ProcStatusBlock& b) {
    if (b.size() < sizeof(QsHeader))
        return nullptr;
    return reinterpret_cast<const QsHeader*>(b.data());
}

// Gives null for an empty list, since the end marker is then the first record.
const QsProcess* QsFirstProcess(const ProcStatusBlock& b) {
    const QsHeader* h = QsHead(b);
    const QsProcess* p = h ? RecordAt<QsProcess>(b, h->processOffset) : nullptr;
    return p && p->recType != QS_END ? p : nullptr;
}

const QsProcess* QsNextProcess(const ProcStatusBlock& b, const QsProcess* p) {
    if (!p)
        return nullptr;
    // Thread counts differ, so the step varies: the next process starts where this one's threads
    // end. Computed in 64 bits, as a damaged count could overflow 32.
    uint64_t next = uint64_t{p->threadOffset} + uint64_t{p->threadCount} * sizeof(QsThread);
    const QsProcess* n = RecordAt<QsProcess>(b, next);
    return n && n->recType != QS_END ? n : nullptr;
}

const QsThread* QsThreads(const ProcStatusBlock& b, const QsProcess* p) {
    if (!p || p->threadCount == 0)
        return nullptr;
    // RecordAt checks just the first thread, so the extent of the whole array is tested here.
    if (uint64_t{p->threadOffset} + uint64_t{p->threadCount} * sizeof(QsThread) > b.size())
        return nullptr;
    return RecordAt<QsThread>(b, p->threadOffset);
}

const QsModule* QsFirstModule(const ProcStatusBlock& b) {
    const QsHeader* h = QsHead(b);
    return h ? RecordAt<QsModule>(b, h->moduleOffset) : nullptr;
}

// The last module has next 0, which RecordAt turns into null.
const QsModule* QsNextModule(const ProcStatusBlock& b, const QsModule* m) {
    return m ? RecordAt<QsModule>(b, m->next) : nullptr;
}

const QsModule* QsFindModule(const ProcStatusBlock& b, uint32_t handle) {
    const QsHeader* h = QsHead(b);
    if (!h || handle == 0 || !RecordAt<QsModule>(b, h->moduleOffset))
        return nullptr;
    // The search below can touch any element, so the whole array must lie inside the block.
    if (uint64_t{h->moduleOffset} + uint64_t{h->moduleCount} * sizeof(QsModule) > b.size())
        return nullptr;
    const QsModule* first = RecordAt<QsModule>(b, h->moduleOffset);
    const QsModule* last = first + h->moduleCount;
    // Relies on the records being sorted by handle. lower_bound stops at the first handle not
    // below the wanted one, so equality is still checked.
    const QsModule* it = std::lower_bound(
        first, last, handle, [](const QsModule& m, uint32_t v) { return m.handle < v; });
    return it != last && it->handle == handle ? it : nullptr;
}

// Returns an empty string instead of null for a missing module or a bad name offset, so the result
// can be printed directly.
const char* QsModuleName(const ProcStatusBlock& b, const QsModule* m) {
    if (!m || m->nameOffset == 0 || m->nameOffset >= b.size())
        return "";
    const char* s = reinterpret_cast<const char*>(b.data() + m->nameOffset);
    // The terminator must lie within the block, or reading the name would run past its end.
    return memchr(s, 0, b.size() - m->nameOffset) ? s : "";
}

const QsSem16* QsFirstSem16(const ProcStatusBlock& b) {
    const QsHeader* h = QsHead(b);
    if (!h || h->sem16Offset == 0)
        return nullptr;
    // Takes the record directly behind the header, where DosQProcStatus places it, and does not
    // consult firstOffset.
    const QsSem16* s = RecordAt<QsSem16>(b, uint64_t{h->sem16Offset} + sizeof(QsSem16Header));
    return s && s->index != 0 ? s : nullptr;
}

// The end marker, with index 0, is turned into null, so callers do not see it.
const QsSem16* QsNextSem16(const ProcStatusBlock& b, const QsSem16* s) {
    if (!s)
        return nullptr;
    const QsSem16* n = RecordAt<QsSem16>(b, s->next);
    return n && n->index != 0 ? n : nullptr;
}

// If shared memory was not requested, the header offset is 0 and RecordAt gives null; if it was
// but none exists, the end marker's selector 0 does the same.
const QsShrMem* QsFirstShrMem(const ProcStatusBlock& b) {
    const QsHeader* h = QsHead(b);
    const QsShrMem* s = h ? RecordAt<QsShrMem>(b, h->shrMemOffset) : nullptr;
    return s && s->selector != 0 ? s : nullptr;
}

// Follows the stored link and stops at selector 0 or at an offset that fails the check.
const QsShrMem* QsNextShrMem(const ProcStatusBlock& b, const QsShrMem* s) {
    if (!s)
        return nullptr;
    const QsShrMem* n = RecordAt<QsShrMem>(b, s->next);
    return n && n->selector != 0 ? n : nullptr;
}
