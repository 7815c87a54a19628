// SPDX-License-Identifier: MIT
// Semaphores and shared memory of the system: System V sets and segments
// (/proc/sysvipc), POSIX named semaphores and shared memory objects (/dev/shm).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct SysvSemSet {
    int32_t key = 0;
    int32_t semid = 0;
    uint32_t mode = 0;
    uint32_t nsems = 0;
    uint64_t lastPid = 0; // last to operate on semaphore 0; 0 when not readable
    uint32_t waiting = 0; // processes waiting for an increase or for zero, over the set
};

struct SysvShmSeg {
    int32_t key = 0;
    int32_t shmid = 0;
    uint32_t mode = 0;
    uint64_t size = 0;
    uint64_t creatorPid = 0;
    uint32_t attached = 0;
};

// A file in /dev/shm: a POSIX semaphore ("sem.NAME") or shared memory object.
struct PosixIpcFile {
    std::string name;     // without the "sem." prefix
    std::string hostPath; // "/dev/shm/sem.NAME"
    uint32_t mode = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
};

std::vector<SysvSemSet> ScanSysvSemaphores();
std::vector<SysvShmSeg> ScanSysvSharedMemory();
// semaphores: the sem.* files; else the other regular files.
std::vector<PosixIpcFile> ScanPosixIpc(bool semaphores);

} // namespace host
