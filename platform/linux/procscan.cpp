// SPDX-License-Identifier: MIT
#include "platform/linux/procscan.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <unordered_map>

#include "platform/linux/sysread.h"

namespace host {

namespace {

constexpr uint64_t kPfKthread = 0x00200000;

uint64_t TicksToMs(uint64_t ticks) {
    static const uint64_t hz = [] {
        long v = sysconf(_SC_CLK_TCK);
        return v > 0 ? static_cast<uint64_t>(v) : 100;
    }();
    return ticks * 1000 / hz;
}

// Reads a file into buf (grown as needed); false when it cannot be read.
bool ReadInto(int dirfd, const char* name, std::string& buf) {
    int fd = openat(dirfd, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    buf.resize(std::max<size_t>(buf.capacity(), 4096));
    size_t got = 0;
    for (;;) {
        if (got == buf.size())
            buf.resize(buf.size() * 2);
        ssize_t n = read(fd, buf.data() + got, buf.size() - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            close(fd);
            return false;
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    buf.resize(got);
    return true;
}

// The fields of a stat line after "(comm)", numbered as proc(5) numbers them (3 = state).
struct StatFields {
    char state = '?';
    int64_t f[53] = {};
    std::string comm;
};

bool ParseStat(const std::string& text, StatFields& out) {
    size_t open = text.find('(');
    size_t close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return false;
    out.comm = text.substr(open + 1, close - open - 1);
    const char* p = text.c_str() + close + 1;
    while (*p == ' ')
        ++p;
    out.state = *p ? *p++ : '?';
    for (int i = 4; i < 53 && *p; ++i) {
        while (*p == ' ')
            ++p;
        bool neg = *p == '-';
        if (neg)
            ++p;
        int64_t v = static_cast<int64_t>(ParseU64(p));
        out.f[i] = neg ? -v : v;
        while (*p && *p != ' ')
            ++p;
    }
    return true;
}

// The interned files, stable for the run.
struct FileTable {
    std::deque<MappedFile> files;
    std::unordered_map<std::string_view, uint32_t> index;
    uint32_t Intern(std::string_view path, uint64_t inode) {
        auto it = index.find(path);
        if (it != index.end())
            return it->second;
        MappedFile f;
        f.path.assign(path);
        f.inode = inode;
        std::string_view base = path.substr(path.rfind('/') + 1);
        if (path.starts_with("/dev/shm/sem."))
            f.kind = MappedKind::PosixSem;
        else if (path.starts_with("/dev/shm/"))
            f.kind = MappedKind::PosixShm;
        else if (path.starts_with("/SYSV"))
            f.kind = MappedKind::SysvShm;
        else if (base.find(".so") != std::string_view::npos) {
            size_t at = base.find(".so");
            char after = at + 3 < base.size() ? base[at + 3] : 0;
            if (after == 0 || after == '.')
                f.kind = MappedKind::Shared;
        }
        uint32_t id = static_cast<uint32_t>(files.size());
        f.id = id;
        files.push_back(std::move(f));
        index.emplace(files.back().path, id);
        return id;
    }
};

// What is kept of a process between scans.
struct CachedMaps {
    uint64_t startTicks = 0;
    std::string comm;
    std::string program;
    uint32_t uid = 0;
    int statFd = -1; // its stat file, kept open: reading it again is half the cost of opening
    uint64_t vsize = 0;
    bool graphical = false;
    std::vector<MapRef> maps;
    bool seen = false; // in the current scan
};

std::mutex gLock;
FileTable gFiles;
std::unordered_map<uint64_t, CachedMaps> gCache;
int gStatFds = 0; // kept open

// How many stat files may stay open: a share of the descriptor limit, so that the program
// keeps plenty for itself (and its descriptors stay low for libraries that use select).
int StatFdBudget() {
    static const int budget = [] {
        rlimit rl{};
        if (getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY)
            return 256;
        long b = static_cast<long>(rl.rlim_cur) / 2 - 64;
        return static_cast<int>(std::clamp<long>(b, 0, 16384));
    }();
    return budget;
}

void DropStatFd(CachedMaps& c) {
    if (c.statFd >= 0) {
        close(c.statFd);
        --gStatFds;
        c.statFd = -1;
    }
}

// Reads a kept file again from its start; false when its process has gone.
bool Reread(int fd, std::string& buf) {
    buf.resize(std::max<size_t>(buf.capacity(), 4096));
    size_t got = 0;
    for (;;) {
        if (got == buf.size())
            buf.resize(buf.size() * 2);
        ssize_t n = pread(fd, buf.data() + got, buf.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
        // A stat line comes whole in one read: no second read to see the end.
        if (got < buf.size() && buf[got - 1] == '\n')
            break;
    }
    buf.resize(got);
    return got > 0;
}

// A one-line /proc file (stat, syscall), read with one read when it fits.
bool ReadLineFile(int dirfd, const char* name, std::string& buf) {
    int fd = openat(dirfd, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = Reread(fd, buf);
    close(fd);
    return ok;
}

bool IsGraphicalLib(std::string_view path) {
    std::string_view base = path.substr(path.rfind('/') + 1);
    for (std::string_view lib : {"libxcb.so", "libX11.so", "libwayland-client.so"})
        if (base.substr(0, lib.size()) == lib)
            return true;
    return false;
}

// Parses /proc/PID/maps: one MapRef per file, consecutive regions merged.
void ParseMaps(const std::string& text, CachedMaps& out) {
    out.maps.clear();
    out.graphical = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string::npos)
            eol = text.size();
        std::string_view line(text.data() + pos, eol - pos);
        pos = eol + 1;
        size_t slash = line.find('/');
        if (slash == std::string_view::npos)
            continue; // anonymous, [heap], [stack]
        // start-end perms offset dev inode path
        const char* p = line.data();
        uint64_t start = strtoull(p, nullptr, 16);
        const char* dash = static_cast<const char*>(memchr(p, '-', line.size()));
        if (!dash)
            continue;
        uint64_t end = strtoull(dash + 1, nullptr, 16);
        // The inode is the fifth field.
        const char* q = dash;
        for (int field = 0; field < 4; ++field) {
            q = static_cast<const char*>(memchr(q, ' ', line.data() + line.size() - q));
            if (!q)
                break;
            while (*q == ' ')
                ++q;
        }
        if (!q)
            continue;
        uint64_t inode = strtoull(q, nullptr, 10);
        std::string_view path = line.substr(slash);
        static constexpr std::string_view kDeleted = " (deleted)";
        if (path.size() > kDeleted.size() && path.substr(path.size() - kDeleted.size()) == kDeleted)
            path.remove_suffix(kDeleted.size());
        uint32_t id = gFiles.Intern(path, inode);
        if (!out.maps.empty() && out.maps.back().file == id) {
            ++out.maps.back().regions;
            out.maps.back().bytes += end - start;
            continue;
        }
        auto it = std::find_if(out.maps.begin(), out.maps.end(),
                               [id](const MapRef& r) { return r.file == id; });
        if (it != out.maps.end()) {
            ++it->regions;
            it->bytes += end - start;
        } else {
            out.maps.push_back(MapRef{id, 1, end - start, inode});
            if (IsGraphicalLib(path))
                out.graphical = true;
        }
    }
}

// The first argument of the system call a blocked thread waits in (the futex, the fd):
// threads waiting on one object share it. 0 when not readable.
uint64_t BlockId(int procFd, const char* path, std::string& buf) {
    if (!ReadLineFile(procFd, path, buf) || buf.empty())
        return 0;
    const char* p = buf.c_str();
    if (*p < '0' || *p > '9')
        return 0; // "running"
    ParseU64(p);
    while (*p == ' ')
        ++p;
    return strtoull(p, nullptr, 16);
}

// The numeric entries of a directory, read with getdents64 (no DIR stream to set up).
void ListNumeric(int fd, std::vector<uint64_t>& out) {
    out.clear();
    alignas(8) char buf[16384];
    for (;;) {
        long n = syscall(SYS_getdents64, fd, buf, sizeof buf);
        if (n <= 0)
            break;
        for (long off = 0; off < n;) {
            auto* e = reinterpret_cast<dirent64*>(buf + off);
            off += e->d_reclen;
            if (e->d_name[0] >= '0' && e->d_name[0] <= '9')
                out.push_back(strtoull(e->d_name, nullptr, 10));
        }
    }
}

void FillThread(const StatFields& st, ScanThread& t) {
    t.state = st.state;
    t.userMs = TicksToMs(static_cast<uint64_t>(st.f[14]));
    t.sysMs = TicksToMs(static_cast<uint64_t>(st.f[15]));
    t.nice = static_cast<int32_t>(st.f[19]);
    t.processor = static_cast<uint32_t>(st.f[39]);
    t.rtPriority = static_cast<uint32_t>(st.f[40]);
    t.policy = static_cast<uint32_t>(st.f[41]);
}

struct ScanOptions {
    bool detail, waits;
};

// Threads of a process. A single-threaded process is its own thread: its stat line already
// says all (its times include any threads that ended before).
void ReadThreads(int procFd, const StatFields& pst, const ScanOptions& o, ScanProcess& proc,
                 std::string& buf, std::vector<uint64_t>& ids) {
    char path[96];
    auto wait = [&](ScanThread& t) {
        if (o.waits && (t.state == 'S' || t.state == 'D')) {
            snprintf(path, sizeof path, "%llu/task/%llu/syscall",
                     static_cast<unsigned long long>(proc.pid),
                     static_cast<unsigned long long>(t.tid));
            t.blockId = BlockId(procFd, path, buf);
        }
    };
    if (pst.f[20] == 1) {
        ScanThread t;
        t.tid = proc.pid;
        if (o.detail) {
            FillThread(pst, t);
            wait(t);
        }
        proc.threads.push_back(t);
        return;
    }
    snprintf(path, sizeof path, "%llu/task", static_cast<unsigned long long>(proc.pid));
    int taskFd = openat(procFd, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (taskFd < 0)
        return;
    ListNumeric(taskFd, ids);
    close(taskFd);
    std::sort(ids.begin(), ids.end());
    // The main thread (tid = pid) first: it is thread 1 of the process.
    auto main = std::find(ids.begin(), ids.end(), proc.pid);
    if (main != ids.end())
        std::rotate(ids.begin(), main, main + 1);
    for (uint64_t tid : ids) {
        ScanThread t;
        t.tid = tid;
        if (o.detail) {
            snprintf(path, sizeof path, "%llu/task/%llu/stat",
                     static_cast<unsigned long long>(proc.pid),
                     static_cast<unsigned long long>(tid));
            StatFields st;
            if (!ReadLineFile(procFd, path, buf) || !ParseStat(buf, st))
                continue; // ended meanwhile
            FillThread(st, t);
            wait(t);
        }
        proc.threads.push_back(t);
    }
}

std::string StripDeleted(std::string s) {
    static const std::string kDeleted = " (deleted)";
    if (s.size() > kDeleted.size() &&
        s.compare(s.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
        s.resize(s.size() - kDeleted.size());
    return s;
}

// The program of a process: its executable, else its command's absolute path, else its
// name; a kernel thread's name in brackets; "" for a zombie.
std::string ProgramOf(int procFd, const ScanProcess& p, const std::string& comm, std::string& buf) {
    if (p.kernel)
        return "[" + comm + "]";
    if (p.state == 'Z' || p.state == 'X')
        return "";
    char path[64], link[PATH_MAX];
    snprintf(path, sizeof path, "%llu/exe", static_cast<unsigned long long>(p.pid));
    ssize_t n = readlinkat(procFd, path, link, sizeof link - 1);
    if (n > 0)
        return StripDeleted(std::string(link, static_cast<size_t>(n)));
    snprintf(path, sizeof path, "%llu/cmdline", static_cast<unsigned long long>(p.pid));
    if (ReadInto(procFd, path, buf) && !buf.empty() && buf[0] == '/')
        return std::string(buf.c_str());
    return comm;
}

} // namespace

bool ScanProcesses(bool threadDetail, bool threadWaits, bool mappings, ScanResult& out) {
    out.processes.clear();
    out.files.clear();
    int procFd = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (procFd < 0)
        return false;
    std::vector<uint64_t> pids, ids;
    ListNumeric(procFd, pids);
    std::sort(pids.begin(), pids.end());
    ScanOptions opts{threadDetail, threadWaits};

    std::lock_guard<std::mutex> g(gLock);
    for (auto& [pid, c] : gCache)
        c.seen = false;
    std::string buf, mapsBuf;
    buf.reserve(4096);
    out.processes.reserve(pids.size());
    char path[64];
    for (uint64_t pid : pids) {
        CachedMaps& c = gCache[pid];
        StatFields st;
        bool read = c.statFd >= 0 && Reread(c.statFd, buf) && ParseStat(buf, st);
        if (!read) {
            DropStatFd(c);
            snprintf(path, sizeof path, "%llu/stat", static_cast<unsigned long long>(pid));
            int fd = openat(procFd, path, O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue; // ended meanwhile
            read = Reread(fd, buf) && ParseStat(buf, st);
            if (read && gStatFds < StatFdBudget()) {
                c.statFd = fd;
                ++gStatFds;
            } else {
                close(fd);
            }
            if (!read)
                continue;
        }
        ScanProcess p;
        p.pid = pid;
        p.state = st.state;
        p.ppid = static_cast<uint64_t>(st.f[4]);
        p.session = static_cast<uint64_t>(st.f[6]);
        p.tty = st.f[7] != 0;
        p.kernel = (static_cast<uint64_t>(st.f[9]) & kPfKthread) != 0;
        p.userMs = TicksToMs(static_cast<uint64_t>(st.f[14]));
        p.sysMs = TicksToMs(static_cast<uint64_t>(st.f[15]));
        uint64_t startTicks = static_cast<uint64_t>(st.f[22]);
        p.startMs = TicksToMs(startTicks);
        uint64_t vsize = static_cast<uint64_t>(st.f[23]);
        ReadThreads(procFd, st, opts, p, buf, ids);
        if (p.threads.empty())
            continue; // ended meanwhile: no thread is left to show

        // What stays with a process between scans: its program and owner (an exec, the
        // usual way to change them, changes its name) and its mappings (a library loaded or
        // unloaded changes its size).
        c.seen = true;
        bool same = c.startTicks == startTicks && c.startTicks != 0;
        if (!same || c.comm != st.comm || p.state == 'Z') {
            c.program = ProgramOf(procFd, p, st.comm, buf);
            c.comm = st.comm;
            snprintf(path, sizeof path, "%llu", static_cast<unsigned long long>(pid));
            struct stat ds {};
            c.uid = fstatat(procFd, path, &ds, 0) == 0 ? ds.st_uid : 0;
        }
        p.program = c.program;
        p.uid = c.uid;
        if (!p.kernel) {
            bool fresh = same && c.vsize == vsize;
            if (!fresh && (mappings || !same)) {
                c.vsize = vsize;
                snprintf(path, sizeof path, "%llu/maps", static_cast<unsigned long long>(pid));
                if (ReadInto(procFd, path, mapsBuf))
                    ParseMaps(mapsBuf, c);
                else
                    c.maps.clear(), c.graphical = false;
            }
            p.graphical = c.graphical;
            if (mappings)
                p.maps = c.maps;
        }
        c.startTicks = startTicks;
        out.processes.push_back(std::move(p));
    }
    close(procFd);
    for (auto it = gCache.begin(); it != gCache.end();) {
        if (it->second.seen) {
            ++it;
            continue;
        }
        DropStatFd(it->second);
        it = gCache.erase(it);
    }
    // Hand out only the files this scan refers to, renumbered.
    std::unordered_map<uint32_t, uint32_t> used;
    for (ScanProcess& p : out.processes)
        for (MapRef& r : p.maps) {
            auto [it, added] = used.emplace(r.file, static_cast<uint32_t>(out.files.size()));
            if (added)
                out.files.push_back(gFiles.files[r.file]);
            r.file = it->second;
        }
    return true;
}

namespace {

// The kernel's count of threads in /proc/loadavg ("0.00 0.00 0.00 running/total last-pid")
// covers the whole system: it equals what /proc lists only when this process sees every
// task, that is in the first pid namespace and with /proc mounted without hidepid or subset.
bool LoadavgCountsAll() {
    std::string text;
    if (!ReadWholeFile("/proc/self/status", text))
        return false;
    size_t ns = text.find("\nNSpid:");
    if (ns == std::string::npos)
        return false; // a kernel too old to say: count the slow way
    {
        size_t eol = text.find('\n', ns + 1);
        std::string_view line(text.data() + ns + 7,
                              (eol == std::string::npos ? text.size() : eol) - (ns + 7));
        // One pid means the first namespace; a nested one lists one pid per level.
        size_t first = line.find_first_not_of(" \t");
        size_t gap = line.find_first_of(" \t", first);
        if (gap != std::string_view::npos &&
            line.find_first_not_of(" \t", gap) != std::string_view::npos)
            return false;
    }
    if (!ReadWholeFile("/proc/self/mountinfo", text))
        return false;
    bool found = false;
    for (size_t pos = 0; pos < text.size();) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string::npos)
            eol = text.size();
        std::string_view line(text.data() + pos, eol - pos);
        pos = eol + 1;
        // id parent dev root mountpoint options [optional...] - fstype source superoptions
        size_t sep = line.find(" - ");
        if (sep == std::string_view::npos)
            continue;
        size_t f = 0;
        std::string_view fields[5];
        for (int i = 0; i < 5 && f < sep; ++i) {
            size_t end = line.find(' ', f);
            fields[i] = line.substr(f, end - f);
            f = end + 1;
        }
        std::string_view rest = line.substr(sep + 3);
        if (fields[4] != "/proc" || rest.substr(0, 5) != "proc ")
            continue;
        // The last mount on /proc is the one seen: keep reading.
        std::string_view super = rest.substr(rest.rfind(' ') + 1);
        bool hidden = super.find("subset=") != std::string_view::npos;
        size_t h = super.find("hidepid=");
        if (h != std::string_view::npos) {
            std::string_view v = super.substr(h + 8, super.find(',', h) - (h + 8));
            hidden = hidden || (v != "0" && v != "off");
        }
        found = !hidden;
    }
    return found;
}

std::mutex gCountLock;
int gCountProcFd = -1;
KeptFile gLoadavg{"/proc/loadavg"};

// The kernel's thread count and the pid it handed out last ("running/total last-pid").
bool ReadLoadavg(uint32_t& threads, uint64_t& lastPid) {
    char buf[128];
    if (ReadKept(gLoadavg, buf, sizeof buf) <= 0)
        return false;
    const char* slash = strchr(buf, '/');
    if (!slash)
        return false;
    const char* p = slash + 1;
    if (*p < '0' || *p > '9')
        return false;
    threads = static_cast<uint32_t>(ParseU64(p));
    while (*p == ' ')
        ++p;
    if (*p < '0' || *p > '9')
        return false;
    lastPid = ParseU64(p);
    return true;
}

// The link count of /proc is its fixed entries' count plus the kernel's number of processes
// (every thread group of the system): the fixed part is learnt from a listing, and a count is
// then one fstat. It is learnt again now and then, should a module add a directory to /proc.
constexpr int CountsPerCalibration = 30;
struct LinkBase {
    bool valid = false;
    uint64_t fixed = 0;
    int uses = 0;
} gLinks;

} // namespace

bool CountProcesses(uint32_t& processes, uint32_t& threads) {
    processes = threads = 0;
    static const bool kernelCount = LoadavgCountsAll();
    std::lock_guard<std::mutex> g(gCountLock);
    // The /proc descriptor is kept and rewound: a new listing starts at offset 0.
    if (gCountProcFd < 0)
        gCountProcFd = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (gCountProcFd < 0)
        return false;
    uint32_t kernelThreads = 0;
    uint64_t lastPid = 0;
    struct stat before {};
    if (kernelCount) {
        if (!ReadLoadavg(kernelThreads, lastPid) || fstat(gCountProcFd, &before) != 0)
            return false;
        if (gLinks.valid && gLinks.uses < CountsPerCalibration && before.st_nlink >= gLinks.fixed) {
            ++gLinks.uses;
            processes = static_cast<uint32_t>(before.st_nlink - gLinks.fixed);
            threads = kernelThreads;
            return true;
        }
    }
    if (lseek(gCountProcFd, 0, SEEK_SET) != 0)
        return false;
    uint32_t np = 0, nt = 0;
    alignas(8) char buf[32768];
    char path[300]; // a directory entry's name and "/task"
    for (;;) {
        long n = syscall(SYS_getdents64, gCountProcFd, buf, sizeof buf);
        if (n < 0) {
            close(gCountProcFd);
            gCountProcFd = -1;
            return false;
        }
        if (n == 0)
            break;
        for (long off = 0; off < n;) {
            auto* e = reinterpret_cast<dirent64*>(buf + off);
            off += e->d_reclen;
            if (e->d_name[0] < '1' || e->d_name[0] > '9')
                continue;
            if (kernelCount) {
                ++np;
                continue;
            }
            // A task directory links its parent, itself and one directory per thread.
            snprintf(path, sizeof path, "%s/task", e->d_name);
            struct stat st {};
            if (fstatat(gCountProcFd, path, &st, 0) != 0)
                continue; // ended meanwhile
            ++np;
            nt += st.st_nlink > 3 ? static_cast<uint32_t>(st.st_nlink - 2) : 1;
        }
    }
    if (kernelCount) {
        // Learn the fixed part only from a listing that nothing disturbed: no task made (the
        // same last pid), as many tasks and as many links after it as before.
        uint32_t afterThreads = 0;
        uint64_t afterPid = 0;
        struct stat after {};
        if (!ReadLoadavg(afterThreads, afterPid) || fstat(gCountProcFd, &after) != 0)
            return false;
        nt = afterThreads;
        if (afterPid == lastPid && afterThreads == kernelThreads &&
            after.st_nlink == before.st_nlink && after.st_nlink >= np &&
            after.st_nlink - np < 4096) {
            gLinks.valid = true;
            gLinks.fixed = after.st_nlink - np;
            gLinks.uses = 0;
        } else if (gLinks.valid) {
            // A disturbed listing says nothing new; the part learnt before most likely holds:
            // try again after another round rather than list at every count.
            gLinks.uses = 0;
        }
    }
    processes = np;
    threads = nt;
    return true;
}

} // namespace host
