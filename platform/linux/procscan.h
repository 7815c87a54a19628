// SPDX-License-Identifier: MIT
// The /proc reading behind DosQProcStatus: processes, threads and what each maps.
//
// Each process's mappings are kept between scans and read again only when the process is
// new or its virtual size changed (a library loaded or unloaded changes it), so that a
// repeated snapshot costs little more than one stat file per process.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace host {

// What a mapped file is.
enum class MappedKind : uint8_t { Other, Shared, PosixSem, PosixShm, SysvShm };

// A file path seen in some process's mappings, interned: its id is stable for the run.
struct MappedFile {
    std::string path; // host path; for System V segments "/SYSV<key hex>"
    MappedKind kind = MappedKind::Other;
    uint64_t inode = 0; // when first seen
    uint32_t id = 0;    // stable for the run: the same path keeps its id in every scan
};

struct MapRef {
    uint32_t file;    // index into ScanResult::files
    uint32_t regions; // mapped regions of this file
    uint64_t bytes;   // mapped bytes
    uint64_t inode;   // of the file mapped now (a path may name a newer file than before)
};

struct ScanThread {
    uint64_t tid = 0;
    char state = '?';
    int32_t nice = 0;
    uint32_t policy = 0;
    uint32_t rtPriority = 0;
    uint32_t processor = 0;
    uint64_t userMs = 0, sysMs = 0;
    uint64_t blockId = 0;
};

struct ScanProcess {
    uint64_t pid = 0, ppid = 0; // full width, as PID in the services
    uint64_t session = 0;
    char state = '?';
    bool kernel = false; // kernel thread
    bool tty = false;    // has a controlling terminal
    bool graphical = false;
    uint32_t uid = 0;
    uint64_t userMs = 0, sysMs = 0, startMs = 0;
    std::string program; // executable path, "[name]" for a kernel thread, "" for none
    std::vector<ScanThread> threads;
    std::vector<MapRef> maps; // when mappings were asked for
};

struct ScanResult {
    std::vector<ScanProcess> processes; // ascending pid
    std::vector<MappedFile> files;      // referenced by MapRef::file
};

// threadDetail: each thread's state, priority and times; threadWaits: what each blocked
// thread waits on (one more read per thread); mappings: read (or reuse) /proc/PID/maps.
// False when /proc cannot be listed.
bool ScanProcesses(bool threadDetail, bool threadWaits, bool mappings, ScanResult& out);

// Processes (the /proc listing) and threads of the system now, without reading any process's
// own files: the thread count is the kernel's (/proc/loadavg) when /proc shows every task of
// the system, else the sum of the processes' task links. There, after a first listing, the
// process count is /proc's link count less its fixed entries (one fstat), the fixed part
// learnt again from a listing every 30 counts. False when /proc cannot be listed.
bool CountProcesses(uint32_t& processes, uint32_t& threads);

} // namespace host
