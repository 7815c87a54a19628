/*
 * Walks /proc and builds a list of processes, their threads and, on request, the files they map.
 * ScanProcesses drives the work: for each numeric directory it parses the stat line, then resolves
 * the program name, the threads and the mappings. Mapped paths are interned in a table that lives
 * as long as the program, and parsed mappings are cached per pid, so a repeated scan can skip the
 * maps file of an unchanged process. One mutex guards both and is held for the whole directory
 * walk. Processes that end during the walk are dropped without failing the scan.
 */
#include "platform/procscan.h"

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
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

#include "platform/sysread.h"

namespace {

// Bit tested in field 9 (flags) of the stat line; it marks a kernel thread.
constexpr uint64_t kPfKthread = 0x00200000;

// The tick rate is asked for once and kept; 100 stands in when sysconf gives no positive value. At
// 100 ticks a second, 250 ticks become 250 * 1000 / 100 = 2500 ms.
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
    // Files under /proc report no useful size, so the buffer starts from whatever capacity earlier
    // reads left, at least 4096 bytes, and the loop reads until end of file.
    buf.resize(std::max<size_t>(buf.capacity(), 4096));
    size_t got = 0;
    for (;;) {
        // A full buffer must grow before the next read: a read of 0 bytes returns 0, which would
        // look like end of file and cut the text short.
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
    // Trims to the bytes read. After a failed read this step is not reached, so callers must not
    // use buf when the result is false.
    buf.resize(got);
    return true;
}

// The fields of a stat line after "(comm)", numbered as proc(5) numbers them (3 = state).
struct StatFields {
    char state = '?';
    // Indexed directly by field number, so slots 0 to 3 stay unused. Fields absent from a shorter
    // line keep the value 0.
    int64_t f[53] = {};
    std::string comm;
};

// The command name may itself hold spaces and parentheses, so it runs from the first '(' to the
// last ')'. For "42 (a) b) S 1" the name is "a) b", the state is 'S' and f[4] is 1.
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
        // Moves to the next blank whatever the field held, so an odd field cannot shift the
        // numbering of those after it.
        while (*p && *p != ' ')
            ++p;
    }
    return true;
}

// The interned files, stable for the run.
struct FileTable {
    // A deque, because the index keys are views into the path strings stored here: push_back on a
    // deque leaves existing elements in place, where a vector would move them and leave the keys
    // dangling. Entries must not be removed either, since an id is a position in this deque and
    // cached maps hold such ids.
    std::deque<MappedFile> files;
    std::unordered_map<std::string_view, uint32_t> index;
    uint32_t Intern(std::string_view path, uint64_t inode) {
        auto it = index.find(path);
        if (it != index.end())
            return it->second;
        MappedFile f;
        f.path.assign(path);
        f.inode = inode;
        // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is the base
        // name.
        std::string_view base = path.substr(path.rfind('/') + 1);
        // The semaphore prefix must be tested before the plain "/dev/shm/" one, which it also
        // matches.
        if (path.starts_with("/dev/shm/sem."))
            f.kind = MappedKind::PosixSem;
        else if (path.starts_with("/dev/shm/"))
            f.kind = MappedKind::PosixShm;
        else if (path.starts_with("/SYSV"))
            f.kind = MappedKind::SysvShm;
        else if (base.find(".so") != std::string_view::npos) {
            size_t at = base.find(".so");
            // ".so" counts when it ends the name or a dot follows: "libm.so" and "libm.so.6" are
            // shared libraries, "x.socket" is not.
            char after = at + 3 < base.size() ? base[at + 3] : 0;
            if (after == 0 || after == '.')
                f.kind = MappedKind::Shared;
        }
        uint32_t id = static_cast<uint32_t>(files.size());
        f.id = id;
        files.push_back(std::move(f));
        // The key must view the stored copy, not the caller's path, which points into a read
        // buffer that is reused.
        index.emplace(files.back().path, id);
        return id;
    }
};

// Mappings last parsed for one pid. The start time tells a reused pid from the same process, and
// the virtual size serves as a cheap sign that the mappings have changed.
struct CachedMaps {
    uint64_t startTicks = 0;
    uint64_t vsize = 0;
    bool graphical = false;
    std::vector<MapRef> maps;
    bool seen = false; // in the current scan
};

std::mutex gLock;
FileTable gFiles;
std::unordered_map<PID, CachedMaps> gCache;

// Compares the start of the base name, so a version suffix as in "libxcb.so.1" still matches.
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
        // Starting at the dash inside the address range, four runs of blanks are skipped: past the
        // range, permissions, offset and device, which leaves q on the inode.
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
        // A file deleted or replaced while mapped gets this suffix; without it the path interns to
        // the same entry as the live file.
        if (path.size() > kDeleted.size() && path.substr(path.size() - kDeleted.size()) == kDeleted)
            path.remove_suffix(kDeleted.size());
        uint32_t id = gFiles.Intern(path, inode);
        // Regions of one file usually follow each other, so the last entry is tried before the
        // search of the whole list. Regions 1000-3000 and 3000-4000 (hex) of one file give regions
        // 2 and bytes 0x3000.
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
            out.maps.push_back(MapRef{id, 1, end - start});
            if (IsGraphicalLib(path))
                out.graphical = true;
        }
    }
}

// The first argument of the system call a blocked thread waits in (the futex, the fd):
// threads waiting on one object share it. 0 when not readable.
uint64_t BlockId(int taskDir, std::string& buf) {
    if (!ReadInto(taskDir, "syscall", buf) || buf.empty())
        return 0;
    const char* p = buf.c_str();
    if (*p < '0' || *p > '9')
        return 0; // "running"
    // Steps over the system call number; the first argument follows in hexadecimal, so "202 0x7f10
    // 0x80" yields 0x7f10.
    ParseU64(p);
    while (*p == ' ')
        ++p;
    return strtoull(p, nullptr, 16);
}

// Fills proc.threads from the task directory. Without detail just the tids are set, which saves
// opening each thread's files. proc.pid must be set beforehand, since it picks out the main
// thread.
void ReadThreads(int procDir, bool detail, ScanProcess& proc, std::string& buf) {
    int taskFd = openat(procDir, "task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (taskFd < 0)
        return;
    DIR* d = fdopendir(taskFd);
    if (!d) {
        // fdopendir takes over the descriptor when it succeeds, and closedir then closes it; it
        // has to be closed by hand just on this failure path.
        close(taskFd);
        return;
    }
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9')
            continue;
        ScanThread t;
        t.tid = strtoull(e->d_name, nullptr, 10);
        if (detail) {
            int td = openat(dirfd(d), e->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (td < 0)
                continue; // ended meanwhile
            StatFields st;
            bool ok = ReadInto(td, "stat", buf) && ParseStat(buf, st);
            if (ok) {
                t.state = st.state;
                t.userMs = TicksToMs(static_cast<uint64_t>(st.f[14]));
                t.sysMs = TicksToMs(static_cast<uint64_t>(st.f[15]));
                t.nice = static_cast<int32_t>(st.f[19]);
                t.processor = static_cast<uint32_t>(st.f[39]);
                t.rtPriority = static_cast<uint32_t>(st.f[40]);
                t.policy = static_cast<uint32_t>(st.f[41]);
                // Sleeping threads alone are asked what they wait on. This reuses buf, which is
                // fine because st already holds the parsed values.
                if (t.state == 'S' || t.state == 'D')
                    t.blockId = BlockId(td, buf);
            }
            close(td);
            if (!ok)
                continue;
        }
        proc.threads.push_back(t);
    }
    closedir(d);
    std::sort(proc.threads.begin(), proc.threads.end(),
              [](const ScanThread& a, const ScanThread& b) { return a.tid < b.tid; });
    // The main thread (tid = pid) first: it is thread 1 of the process.
    auto main = std::find_if(proc.threads.begin(), proc.threads.end(),
                             [&](const ScanThread& t) { return t.tid == proc.pid; });
    if (main != proc.threads.end())
        std::rotate(proc.threads.begin(), main, main + 1);
}

// The program of a process: its executable, else its command's absolute path, else its
// name; a kernel thread's name in brackets; "" for a zombie.
std::string ProgramOf(int procDir, const ScanProcess& p, const std::string& comm,
                      std::string& buf) {
    if (p.kernel)
        return "[" + comm + "]";
    if (p.state == 'Z' || p.state == 'X')
        return "";
    char link[PATH_MAX];
    ssize_t n = readlinkat(procDir, "exe", link, sizeof link - 1);
    if (n > 0) {
        // readlinkat writes no terminator, so the length it returns bounds the string.
        std::string s(link, static_cast<size_t>(n));
        static const std::string kDeleted = " (deleted)";
        if (s.size() > kDeleted.size() &&
            s.compare(s.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
            s.resize(s.size() - kDeleted.size());
        return s;
    }
    if (ReadInto(procDir, "cmdline", buf) && !buf.empty() && buf[0] == '/')
        return std::string(buf.c_str());
    return comm;
}

} // namespace

bool ScanProcesses(bool threadDetail, bool mappings, ScanResult& out) {
    out.processes.clear();
    out.files.clear();
    int procFd = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (procFd < 0)
        return false;
    DIR* proc = fdopendir(procFd);
    if (!proc) {
        close(procFd);
        return false;
    }
    std::lock_guard<std::mutex> g(gLock);
    for (auto& [pid, c] : gCache)
        c.seen = false;
    std::string buf, mapsBuf;
    buf.reserve(4096);
    while (dirent* e = readdir(proc)) {
        if (e->d_name[0] < '1' || e->d_name[0] > '9')
            continue;
        int pd = openat(dirfd(proc), e->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (pd < 0)
            continue;
        StatFields st;
        if (!ReadInto(pd, "stat", buf) || !ParseStat(buf, st)) {
            close(pd); // ended meanwhile
            continue;
        }
        ScanProcess p;
        p.pid = strtoull(e->d_name, nullptr, 10);
        p.state = st.state;
        p.ppid = static_cast<PID>(st.f[4]);
        p.session = static_cast<uint64_t>(st.f[6]);
        p.tty = st.f[7] != 0;
        p.kernel = (static_cast<uint64_t>(st.f[9]) & kPfKthread) != 0;
        p.userMs = TicksToMs(static_cast<uint64_t>(st.f[14]));
        p.sysMs = TicksToMs(static_cast<uint64_t>(st.f[15]));
        uint64_t startTicks = static_cast<uint64_t>(st.f[22]);
        p.startMs = TicksToMs(startTicks);
        uint64_t vsize = static_cast<uint64_t>(st.f[23]);
        struct stat ds {};
        // The owner of the /proc/PID directory gives the user id.
        if (fstat(pd, &ds) == 0)
            p.uid = ds.st_uid;
        // Needs p.kernel and p.state, set above.
        p.program = ProgramOf(pd, p, st.comm, buf);
        ReadThreads(pd, threadDetail, p, buf);
        if (p.threads.empty()) {
            close(pd); // ended meanwhile: no thread is left to show
            continue;
        }
        if (!p.kernel) {
            CachedMaps& c = gCache[p.pid];
            // A new cache entry has start time 0 and must not pass for an up-to-date one, hence
            // the last test.
            bool fresh = c.startTicks == startTicks && c.vsize == vsize && c.startTicks != 0;
            // A changed size alone triggers a new parse just when mappings are wanted. Otherwise
            // the old graphical flag is kept and the stored size is left alone, so a later scan
            // with mappings still notices the change.
            if (!fresh && (mappings || c.startTicks != startTicks)) {
                c.startTicks = startTicks;
                c.vsize = vsize;
                if (ReadInto(pd, "maps", mapsBuf))
                    ParseMaps(mapsBuf, c);
                else
                    c.maps.clear(), c.graphical = false;
            }
            c.seen = true;
            p.graphical = c.graphical;
            if (mappings)
                p.maps = c.maps;
        }
        close(pd);
        out.processes.push_back(std::move(p));
    }
    closedir(proc);
    // Drops entries of processes not met in this scan, so the cache does not grow with every pid
    // that ever ran.
    for (auto it = gCache.begin(); it != gCache.end();)
        it = it->second.seen ? std::next(it) : gCache.erase(it);
    std::sort(out.processes.begin(), out.processes.end(),
              [](const ScanProcess& a, const ScanProcess& b) { return a.pid < b.pid; });
    // Hand out only the files this scan refers to, renumbered.
    std::unordered_map<uint32_t, uint32_t> used;
    for (ScanProcess& p : out.processes)
        for (MapRef& r : p.maps) {
            // The candidate number is the next free slot in out.files; emplace ignores it if the
            // file already has one. Table ids 7, 3, 7 become 0, 1, 0. The maps here are copies, so
            // the cache keeps its table ids.
            auto [it, added] = used.emplace(r.file, static_cast<uint32_t>(out.files.size()));
            if (added)
                out.files.push_back(gFiles.files[r.file]);
            r.file = it->second;
        }
    return true;
}
