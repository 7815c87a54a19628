// SPDX-License-Identifier: MIT
#include "platform/queues.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mqueue.h>
#include <strings.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/handletable.h"
#include "platform/linux/casefold.h"
#include "platform/linux/mountinfo.h"
#include "platform/linux/procfds.h"
#include "platform/linux/procpid.h"

namespace {

// A queue closed on one thread while another writes to it: the descriptor is closed when the
// last of them lets it go, so the write never reaches a descriptor reused meanwhile.
struct QueueEntry {
    mqd_t mq;
    std::string name; // message queue name, "/NAME"
    bool owned;       // created here: removed on close
    QueueEntry(mqd_t m, std::string n, bool o) : mq(m), name(std::move(n)), owned(o) {}
    QueueEntry(const QueueEntry&) = delete; // a copy would close the descriptor twice
    ~QueueEntry() { mq_close(mq); }
};
using Queue = std::shared_ptr<const QueueEntry>;

HandleTable<HQUEUE, Queue> gQueues(1);

constexpr char kPrefix[] = "\\QUEUES\\";
constexpr size_t kPrefixLen = sizeof kPrefix - 1;

HQUEUE AddQueue(mqd_t mq, std::string name, bool owned) {
    return gQueues.Add(Queue(new QueueEntry(mq, std::move(name), owned)));
}

Queue Lookup(HQUEUE hq) {
    return gQueues.Copy(hq).value_or(nullptr);
}

// The first mount of the queue file system in a mount table; "" when none.
std::string QueueMountPoint() {
    for (const host::Mount& m : host::ReadMountTable())
        if (m.fsType == "mqueue")
            return m.mountPoint;
    return "";
}

// A queue in the queue file system whose name matches without regard to case in the user's
// language; "" when none (or when the queue file system is not mounted).
std::string FindCaseless(const std::string& mqName) {
    const std::string& dir = QueueDirectory();
    if (dir.empty())
        return "";
    DIR* d = opendir(dir.c_str());
    if (!d)
        return "";
    std::string found;
    while (dirent* e = readdir(d)) {
        if (host::SameFolded(e->d_name, std::string_view(mqName).substr(1))) {
            found = std::string("/") + e->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

// Another process holding the queue open: a descriptor of another process on the same inode.
PID FindHolder(mqd_t mq) {
    struct stat mine {};
    if (fstat(mq, &mine) != 0)
        return 0;
    const pid_t self = getpid();
    std::vector<host::OpenFd> fds;
    for (pid_t pid : host::ProcessIds()) {
        if (pid == self)
            continue;
        fds.clear();
        host::AppendProcessFds(pid, fds);
        for (const host::OpenFd& f : fds)
            if (f.dev == mine.st_dev && f.ino == mine.st_ino)
                return static_cast<PID>(pid);
    }
    return 0;
}

} // namespace

std::string MessageQueueName(const std::string& os2Name) {
    if (os2Name.size() <= kPrefixLen || strncasecmp(os2Name.c_str(), kPrefix, kPrefixLen) != 0)
        return "";
    std::string rest = os2Name.substr(kPrefixLen);
    // A message queue name holds no further slash and at most NAME_MAX bytes.
    if (rest.find('/') != std::string::npos || rest.find('\0') != std::string::npos ||
        rest.size() > 255)
        return "";
    return "/" + rest;
}

APIRET DosCreateQueue(HQUEUE* phq, uint32_t priority, const std::string& os2Name) {
    if (!phq)
        return ERROR_INVALID_PARAMETER;
    *phq = 0;
    if (priority != QUE_FIFO && priority != QUE_PRIORITY)
        return ERROR_INVALID_PARAMETER;
    std::string name = MessageQueueName(os2Name);
    if (name.empty())
        return ERROR_QUE_INVALID_NAME;
    if (!FindCaseless(name).empty())
        return ERROR_QUE_DUPLICATE;
    mqd_t mq =
        mq_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, 0600, nullptr);
    if (mq == static_cast<mqd_t>(-1)) {
        if (errno == EEXIST)
            return ERROR_QUE_DUPLICATE;
        if (errno == EINVAL || errno == ENAMETOOLONG || errno == EACCES)
            return ERROR_QUE_INVALID_NAME;
        return ERROR_QUE_NO_MEMORY;
    }
    *phq = AddQueue(mq, name, true);
    return NO_ERROR;
}

APIRET DosOpenQueue(PID* ownerPid, HQUEUE* phq, const std::string& os2Name) {
    if (ownerPid)
        *ownerPid = 0;
    if (!phq)
        return ERROR_INVALID_PARAMETER;
    *phq = 0;
    std::string name = MessageQueueName(os2Name);
    if (name.empty())
        return ERROR_QUE_INVALID_NAME;
    // Opened for writing only when allowed; O_NONBLOCK so no later call can hang.
    mqd_t mq = mq_open(name.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (mq == static_cast<mqd_t>(-1) && errno == EACCES)
        mq = mq_open(name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (mq == static_cast<mqd_t>(-1) && errno == ENOENT) {
        std::string other = FindCaseless(name);
        if (!other.empty()) {
            name = other;
            mq = mq_open(name.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        }
    }
    // Without the queue file system to list, the name's lower and upper case are tried.
    for (bool upper : {false, true}) {
        if (mq != static_cast<mqd_t>(-1) || errno != ENOENT)
            break;
        std::string other = name;
        for (char& ch : other)
            ch = static_cast<char>(upper ? toupper(static_cast<unsigned char>(ch))
                                         : tolower(static_cast<unsigned char>(ch)));
        if (other == name)
            continue;
        mq = mq_open(other.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (mq == static_cast<mqd_t>(-1) && errno == EACCES)
            mq = mq_open(other.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (mq != static_cast<mqd_t>(-1))
            name = other;
        else if (errno != ENOENT)
            break;
    }
    if (mq == static_cast<mqd_t>(-1)) {
        if (errno == ENOENT)
            return ERROR_QUE_NAME_NOT_EXIST;
        if (errno == EINVAL || errno == ENAMETOOLONG)
            return ERROR_QUE_INVALID_NAME;
        if (errno == EACCES)
            return ERROR_ACCESS_DENIED;
        return ERROR_QUE_NO_MEMORY;
    }
    if (ownerPid)
        *ownerPid = FindHolder(mq);
    *phq = AddQueue(mq, name, false);
    return NO_ERROR;
}

APIRET DosQueryQueue(HQUEUE hq, uint32_t* count) {
    if (!count)
        return ERROR_INVALID_PARAMETER;
    *count = 0;
    Queue e = Lookup(hq);
    if (!e)
        return ERROR_QUE_INVALID_HANDLE;
    mq_attr attr{};
    if (mq_getattr(e->mq, &attr) != 0)
        return ERROR_QUE_INVALID_HANDLE;
    *count = static_cast<uint32_t>(attr.mq_curmsgs);
    return NO_ERROR;
}

APIRET DosWriteQueue(HQUEUE hq, uint32_t request, uint32_t length, const void* data,
                     uint32_t priority) {
    (void)request;
    Queue e = Lookup(hq);
    if (!e)
        return ERROR_QUE_INVALID_HANDLE;
    if (length && !data)
        return ERROR_INVALID_PARAMETER;
    if (priority > 15)
        priority = 15;
    static const char empty = 0;
    if (mq_send(e->mq, length ? static_cast<const char*>(data) : &empty, length, priority) != 0) {
        if (errno == EBADF)
            return ERROR_ACCESS_DENIED; // opened without write access
        return ERROR_QUE_NO_MEMORY;     // full, or message too long
    }
    return NO_ERROR;
}

APIRET DosCloseQueue(HQUEUE hq) {
    std::optional<Queue> e = gQueues.Take(hq);
    if (!e)
        return ERROR_QUE_INVALID_HANDLE;
    if ((*e)->owned)
        mq_unlink((*e)->name.c_str());
    return NO_ERROR; // closed here unless a call on another thread still holds it
}

const std::string& QueueDirectory() {
    static const std::string dir = QueueMountPoint();
    return dir;
}

QueueDirectoryWatch::~QueueDirectoryWatch() {
    if (fd_ >= 0)
        close(fd_);
}

bool QueueDirectoryWatch::Changed() {
    if (!tried_) {
        tried_ = true;
        // Looked up afresh, not through QueueDirectory(): a watch set up again after an
        // unmount follows where the file system is now.
        const std::string dir = QueueMountPoint();
        if (!dir.empty()) {
            fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            if (fd_ >= 0 &&
                inotify_add_watch(fd_, dir.c_str(),
                                  IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                                      IN_DELETE_SELF | IN_UNMOUNT | IN_ONLYDIR) < 0) {
                close(fd_);
                fd_ = -1;
            }
        }
        return true; // set up before the caller's first open: nothing falls between
    }
    if (fd_ < 0)
        return true;
    bool changed = false;
    bool lost = false;
    alignas(inotify_event) char buf[4096];
    for (;;) {
        ssize_t n = read(fd_, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // EAGAIN: no more events
        changed = true;
        for (ssize_t off = 0; off + ssize_t(sizeof(inotify_event)) <= n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + off);
            lost |= (e->mask & (IN_IGNORED | IN_UNMOUNT | IN_DELETE_SELF | IN_Q_OVERFLOW)) != 0;
            off += ssize_t(sizeof(inotify_event) + e->len);
        }
    }
    if (lost) {
        // The watched directory went away (or events were dropped): set up again next time.
        close(fd_);
        fd_ = -1;
        tried_ = false;
    }
    return changed;
}
