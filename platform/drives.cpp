// SPDX-License-Identifier: MIT
// The drive map: KORVANE_DRIVES, or the mount table. Read once, on first use, and kept for the
// life of the process; a reload publishes a new map and keeps the old ones, so a DriveInfo
// pointer a caller holds stays valid.
#include "platform/drives.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/linux/mountinfo.h"
#include "platform/linux/sysfs.h"

namespace {

using MountEntry = host::Mount;

// `prefix` is the path itself or one of its parent directories.
bool PathWithin(const std::string& prefix, const std::string& path) {
    // The general test below fails for the root: in "/home" the character after the prefix is 'h',
    // not a slash.
    if (prefix == "/")
        return !path.empty() && path[0] == '/';
    // The character after the prefix must end a component: "/home" holds "/home/ann" but not
    // "/homework".
    return path.compare(0, prefix.size(), prefix) == 0 &&
           (path.size() == prefix.size() || path[prefix.size()] == '/');
}

bool IsRemoteType(const std::string& t) {
    static const std::set<std::string> kRemote = {
        "nfs",       "nfs4",        "cifs",      "smb3",        "smbfs",          "ncpfs",
        "afs",       "ceph",        "glusterfs", "9p",          "lustre",         "gpfs",
        "beegfs",    "sshfs",       "davfs",     "fuse.sshfs",  "fuse.glusterfs", "fuse.rclone",
        "fuse.s3fs", "fuse.davfs2", "fuse.ceph", "fuse.cephfs", "coda",           "orangefs"};
    return kRemote.count(t) != 0;
}

// File systems whose tree is the system's own state, not stored files.
bool IsPseudoType(const std::string& t) {
    static const std::set<std::string> kPseudo = {
        "proc",        "sysfs",    "devtmpfs",        "devpts",      "tmpfs",      "ramfs",
        "cgroup",      "cgroup2",  "mqueue",          "debugfs",     "tracefs",    "securityfs",
        "pstore",      "bpf",      "configfs",        "fusectl",     "hugetlbfs",  "autofs",
        "binfmt_misc", "efivarfs", "rpc_pipefs",      "nsfs",        "overlay",    "squashfs",
        "selinuxfs",   "nfsd",     "fuse.gvfsd-fuse", "fuse.portal", "fuse.lxcfs", "rootfs",
        "aufs",        "shm"};
    return kPseudo.count(t) != 0;
}

// Remote types are tested first because their source, such as "server:/export", would fail the
// "/dev/" test. ZFS is named explicitly because its source is a dataset name, not a device path.
bool IsRealKind(const MountEntry& e) {
    if (IsRemoteType(e.fsType))
        return true;
    if (IsPseudoType(e.fsType))
        return false;
    return e.fsType == "zfs" || e.source.compare(0, 5, "/dev/") == 0;
}

// The mount that holds a path: the longest mount point that is a prefix; among equal ones the
// last, which covers the others.
const MountEntry* HoldingMount(const std::vector<MountEntry>& entries, const std::string& path) {
    // The result points into entries, so it is valid only while that vector is unchanged.
    const MountEntry* best = nullptr;
    for (const MountEntry& e : entries)
        if (PathWithin(e.mountPoint, path) &&
            (!best || e.mountPoint.size() >= best->mountPoint.size()))
            best = &e;
    return best;
}

// The block device's `removable` flag; a partition takes its disk's.
bool IsRemovable(const MountEntry& e, const std::string& sysfsRoot) {
    unsigned maj = e.major, min = e.minor;
    if (maj == 0) {
        // Some file systems (btrfs) show an anonymous device number: ask the source itself.
        struct stat st {};
        if (e.source.compare(0, 5, "/dev/") != 0 || stat(e.source.c_str(), &st) != 0 ||
            !S_ISBLK(st.st_mode))
            return false;
        maj = major(st.st_rdev);
        min = minor(st.st_rdev);
    }
    return host::BlockDeviceRemovable(sysfsRoot, maj, min);
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    // AT_NO_AUTOMOUNT keeps the check from mounting an automount point just by looking at it.
    // Symbolic links are still followed.
    return fstatat(AT_FDCWD, path.c_str(), &st, AT_NO_AUTOMOUNT) == 0 && S_ISDIR(st.st_mode);
}

std::string RealDirectory(const std::string& path) {
    // realpath allocates the result, so it is copied and freed. A missing path or one that is not
    // a directory gives an empty string.
    char* r = realpath(path.c_str(), nullptr);
    if (!r)
        return {};
    std::string out = r;
    free(r);
    return IsDirectory(out) ? out : std::string();
}

// Fills everything but letter and root, from the live file system and the mount table.
void Describe(DriveInfo& d, const std::vector<MountEntry>& mounts, const std::string& sysfsRoot) {
    // realRoot has symbolic links resolved, which the mount search needs to match mount points.
    // When the directory is missing, the configured text is used instead, and realRoot stays
    // empty.
    d.realRoot = RealDirectory(d.root);
    const MountEntry* m = HoldingMount(mounts, d.realRoot.empty() ? d.root : d.realRoot);
    if (!m)
        return;
    d.fsType = m->fsType;
    d.source = m->source;
    d.mountPoint = m->mountPoint;
    d.remote = IsRemoteType(m->fsType);
    // Remote drives skip the block device lookup and are never marked removable.
    d.removable = !d.remote && IsRemovable(*m, sysfsRoot);
}

// "/a//b/" -> "/a/b"; the root stays "/".
std::string TidyRoot(const std::string& p) {
    std::string out;
    for (char c : p) {
        if (c == '/' && !out.empty() && out.back() == '/')
            continue;
        out += c;
    }
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

// "C=/;D=/home": entries without a letter, an '=' or an absolute directory are left out; a
// letter given twice takes its last directory.
std::vector<DriveInfo> DrivesFromVariable(const std::string& value,
                                          const std::vector<MountEntry>& mounts) {
    std::array<std::string, 26> roots;
    size_t pos = 0;
    while (pos <= value.size()) {
        size_t end = value.find(';', pos);
        if (end == std::string::npos)
            end = value.size();
        std::string entry = Trim(value.substr(pos, end - pos));
        pos = end + 1;
        size_t eq = entry.find('=');
        if (eq == std::string::npos)
            continue;
        std::string letter = Trim(entry.substr(0, eq));
        std::string dir = Trim(entry.substr(eq + 1));
        if (letter.size() != 1 || !std::isalpha(static_cast<unsigned char>(letter[0])) ||
            dir.empty() || dir[0] != '/')
            continue;
        roots[std::toupper(static_cast<unsigned char>(letter[0])) - 'A'] = TidyRoot(dir);
    }
    std::vector<DriveInfo> drives;
    for (int i = 0; i < 26; ++i) {
        if (roots[i].empty())
            continue;
        DriveInfo d;
        d.letter = static_cast<char>('A' + i);
        d.root = roots[i];
        Describe(d, mounts, host::kSysfsRoot);
        drives.push_back(std::move(d));
    }
    return drives;
}

std::vector<DriveInfo> AutomaticDrives(const std::vector<MountEntry>& mounts,
                                       const std::string& sysfsRoot) {
    // Holds pointers into mounts, which stays unchanged throughout. The root mount goes in first,
    // so bind mounts of its tree are recognized.
    std::vector<const MountEntry*> taken; // file systems already shown by a drive
    if (const MountEntry* rootMount = HoldingMount(mounts, "/"))
        taken.push_back(rootMount);
    std::set<std::string> points = {"/"};
    std::vector<std::pair<char, std::string>> letters = {{'C', "/"}};
    // A and B are kept for removable media and the others count up from D. A third removable
    // medium takes the next letter from D on; once Z is used, fixed mounts get no drive.
    char nextRemovable = 'A', next = 'D';
    for (const MountEntry& e : mounts) {
        // The directory check comes last because it touches the file system. It drops mounts
        // placed on a single file.
        if (points.count(e.mountPoint) || !IsRealKind(e) || !IsDirectory(e.mountPoint))
            continue;
        // A bind mount of a tree some drive already shows is the same files again.
        bool again = false;
        // Same device alone is not enough; the mounted subtree must lie inside one already shown.
        // With "/" shown, a bind mount of "/home" from that device is a repeat. With "/@" shown,
        // "/@home" is a tree of its own and gets a drive.
        for (const MountEntry* t : taken)
            again |= t->major == e.major && t->minor == e.minor && PathWithin(t->root, e.root);
        if (again)
            continue;
        taken.push_back(&e);
        points.insert(e.mountPoint);
        // Removable media beyond A: and B: take their turn with the fixed ones.
        if (nextRemovable <= 'B' && !IsRemoteType(e.fsType) && IsRemovable(e, sysfsRoot))
            letters.emplace_back(nextRemovable++, e.mountPoint);
        else if (next <= 'Z')
            letters.emplace_back(next++, e.mountPoint);
    }
    std::vector<DriveInfo> drives;
    // Letters were given in mount order, with A and B mixed in; this puts the result in letter
    // order.
    for (char c = 'A'; c <= 'Z'; ++c)
        for (const auto& [letter, root] : letters)
            if (letter == c) {
                DriveInfo d;
                d.letter = c;
                d.root = root;
                Describe(d, mounts, sysfsRoot);
                drives.push_back(std::move(d));
            }
    return drives;
}

struct DriveMap {
    std::array<DriveInfo, 26> drives; // letter 0 = not mapped
};

// Serializes additions to g_generations and the publishing of g_map. Readers that find a map
// published do not take it.
std::mutex g_mapMutex;
// Maps are held by pointer so that growth of the vector does not move them; DriveInfo pointers
// handed out earlier point inside them. Entries must not be removed.
std::vector<std::unique_ptr<DriveMap>> g_generations;
std::atomic<const DriveMap*> g_map{nullptr};

std::unique_ptr<DriveMap> BuildMap() {
    auto map = std::make_unique<DriveMap>();
    std::vector<MountEntry> mounts = host::ReadMountTable();
    const char* var = std::getenv("KORVANE_DRIVES");
    std::vector<DriveInfo> drives = (var && !Trim(var).empty())
                                        ? DrivesFromVariable(var, mounts)
                                        : AutomaticDrives(mounts, host::kSysfsRoot);
    for (DriveInfo& d : drives)
        map->drives[d.letter - 'A'] = std::move(d);
    return map;
}

// Returns the published map without locking once there is one. The acquire load pairs with the
// release store, so a reader that sees the pointer also sees the finished map.
const DriveMap& Map() {
    if (const DriveMap* m = g_map.load(std::memory_order_acquire))
        return *m;
    std::lock_guard<std::mutex> lock(g_mapMutex);
    // Checked again under the lock, as another thread may have built the map while this one
    // waited.
    if (const DriveMap* m = g_map.load(std::memory_order_acquire))
        return *m;
    g_generations.push_back(BuildMap());
    g_map.store(g_generations.back().get(), std::memory_order_release);
    return *g_generations.back();
}

} // namespace

std::vector<DriveInfo> DrivesFromMountInfo(const std::string& mountinfo,
                                           const std::string& sysfsRoot) {
    // The mounts come from the given text, but mount points are still checked against the live
    // file system, so one that is not a directory here gets no drive.
    return AutomaticDrives(host::ParseMountInfo(mountinfo), sysfsRoot);
}

const DriveInfo* DriveOf(char letter) {
    unsigned char u = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(letter)));
    // Rejects anything outside A to Z before it is used as an index.
    if (u < 'A' || u > 'Z')
        return nullptr;
    const DriveInfo& d = Map().drives[u - 'A'];
    return d.letter ? &d : nullptr;
}

uint32_t LogicalDriveMap() {
    uint32_t bits = 0;
    // Bit 0 is A, so drives A and C give 1 + 4 = 5. The directory is checked anew on each call, so
    // a drive whose directory has vanished drops out without a reload.
    const DriveMap& m = Map();
    for (int i = 0; i < 26; ++i)
        if (m.drives[i].letter && !m.drives[i].realRoot.empty() &&
            IsDirectory(m.drives[i].realRoot))
            bits |= uint32_t{1} << i;
    return bits;
}

void ReloadDriveMap() {
    // Built before the lock is taken, so reading mounts and checking directories does not hold up
    // others waiting for it. Pointers from the old map keep showing the old state.
    std::unique_ptr<DriveMap> fresh = BuildMap();
    std::lock_guard<std::mutex> lock(g_mapMutex);
    g_generations.push_back(std::move(fresh));
    g_map.store(g_generations.back().get(), std::memory_order_release);
}

const DriveInfo* DriveOfHostPath(const std::string& hostPath, std::string* relOut) {
    std::string path;
    // Resolves symbolic links, so that the path compares with the drives' realRoot, which is
    // resolved too.
    if (char* r = realpath(hostPath.c_str(), nullptr)) {
        path = r;
        free(r);
    } else {
        // A path that does not exist (yet): taken as it stands, made absolute, "." and ".."
        // applied to the text.
        std::string whole = hostPath;
        if (whole.empty() || whole[0] != '/') {
            // With a null buffer, getcwd allocates the result, which is freed below.
            char* cwd = getcwd(nullptr, 0);
            if (!cwd)
                return nullptr;
            whole = std::string(cwd) + "/" + whole;
            free(cwd);
        }
        // "/home/ann/../bob/./x" becomes home, bob, x. A ".." at the root is dropped. Symbolic
        // links in the path are not followed in this branch.
        std::vector<std::string> parts;
        size_t i = 0;
        while (i < whole.size()) {
            size_t j = whole.find('/', i);
            if (j == std::string::npos)
                j = whole.size();
            std::string c = whole.substr(i, j - i);
            i = j + 1;
            if (c.empty() || c == ".")
                continue;
            if (c == "..") {
                if (!parts.empty())
                    parts.pop_back();
                continue;
            }
            parts.push_back(c);
        }
        path = "/";
        for (size_t k = 0; k < parts.size(); ++k)
            path += (k ? "/" : "") + parts[k];
    }
    // The deepest directory wins: with C at "/" and D at "/home", "/home/ann" belongs to D. The
    // strict comparison gives equal directories to the lowest letter.
    const DriveInfo* best = nullptr;
    for (const DriveInfo& d : Map().drives)
        if (d.letter && !d.realRoot.empty() && PathWithin(d.realRoot, path) &&
            (!best || d.realRoot.size() > best->realRoot.size()))
            best = &d;
    if (best && relOut) {
        // For D at "/home", "/home/ann/x" leaves "/ann/x", loses its slash and becomes "\ann\x".
        // The drive's own directory gives "\". Without a matching drive, relOut is left as it was.
        std::string rest =
            best->realRoot == "/" ? path.substr(1) : path.substr(best->realRoot.size());
        if (!rest.empty() && rest[0] == '/')
            rest.erase(0, 1);
        std::string rel = "\\" + rest;
        for (char& c : rel)
            if (c == '/')
                c = '\\';
        *relOut = rel;
    }
    return best;
}

std::vector<host::NodeId> OtherDriveRoots(char letter) {
    std::vector<host::NodeId> roots;
    const uint32_t map = LogicalDriveMap();
    for (int i = 0; i < 26; ++i) {
        const char l = static_cast<char>('A' + i);
        if (!(map & (1u << i)) || l == letter)
            continue;
        const DriveInfo* d = DriveOf(l);
        struct stat st {};
        if (d && !d->realRoot.empty() && stat(d->realRoot.c_str(), &st) == 0)
            roots.push_back({st.st_dev, st.st_ino});
    }
    return roots;
}
