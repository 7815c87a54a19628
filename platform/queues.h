// SPDX-License-Identifier: MIT
// OS/2 queues on POSIX message queues: "\QUEUES\NAME" is the message queue "/NAME".
//
// The "\QUEUES\" prefix is matched without regard to case; the rest keeps its spelling, and
// when no queue has that exact name the first one in /dev/mqueue that matches without regard
// to case is taken (OS/2 queue names are case-insensitive). The element count is mq_curmsgs:
// opening or querying a queue never takes a message from it.
#pragma once
#include <cstdint>
#include <string>

#include "platform/errors.h"
#include "platform/process.h"

using HQUEUE = uint32_t; // 0 = no queue

constexpr APIRET ERROR_QUE_DUPLICATE = 332;
constexpr APIRET ERROR_QUE_INVALID_NAME = 335;
constexpr APIRET ERROR_QUE_INVALID_HANDLE = 337;
constexpr APIRET ERROR_QUE_EMPTY = 342;

constexpr uint32_t QUE_FIFO = 0;
constexpr uint32_t QUE_LIFO = 1;
constexpr uint32_t QUE_PRIORITY = 2;

// The message queue name for an OS/2 queue name ("\QUEUES\APP\Q1" -> "/APP\Q1"), or ""
// when the name is not a queue name (no "\QUEUES\" prefix, empty, or too long).
std::string MessageQueueName(const std::string& os2Name);

// Creates a queue owned by the caller, removed again by DosCloseQueue. priority: QUE_FIFO
// or QUE_PRIORITY (messages carry their priority, 0..15); QUE_LIFO is not supported.
// ERROR_QUE_DUPLICATE when it exists, ERROR_QUE_INVALID_NAME, ERROR_QUE_NO_MEMORY.
APIRET DosCreateQueue(HQUEUE* phq, uint32_t priority, const std::string& os2Name);
// Opens an existing queue. ownerPid, when given, receives the pid of another process that
// holds the queue open (from /proc/*/fd), 0 when none is found.
// ERROR_QUE_NAME_NOT_EXIST when there is no such queue, ERROR_QUE_INVALID_NAME.
APIRET DosOpenQueue(PID* ownerPid, HQUEUE* phq, const std::string& os2Name);
// Number of elements waiting in the queue. ERROR_QUE_INVALID_HANDLE.
APIRET DosQueryQueue(HQUEUE hq, uint32_t* count);
// Adds an element; request is not stored (POSIX messages carry only data and priority).
// ERROR_QUE_NO_MEMORY when the queue is full (never blocks).
APIRET DosWriteQueue(HQUEUE hq, uint32_t request, uint32_t length, const void* data,
                     uint32_t priority);
// Closes the handle; a queue created by DosCreateQueue through this handle is removed.
APIRET DosCloseQueue(HQUEUE hq);

// The directory where the queue file system is mounted ("/dev/mqueue"), looked up in the mount
// table once per process; "" when it is not mounted.
const std::string& QueueDirectory();

// Whether a queue may have been created, removed, renamed or given other access rights since
// the last call: an inotify watch on the queue file system where it is mounted (looked up when
// the watch is set up). Where it is not mounted, or cannot be watched, every call answers true,
// so the caller opens the queue again each time. The first call answers true.
class QueueDirectoryWatch {
  public:
    QueueDirectoryWatch() = default;
    ~QueueDirectoryWatch();
    QueueDirectoryWatch(const QueueDirectoryWatch&) = delete;
    QueueDirectoryWatch& operator=(const QueueDirectoryWatch&) = delete;
    bool Changed();
    bool Watching() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
    bool tried_ = false;
};
