// SPDX-License-Identifier: MIT
#include "pm/pointertheme.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Keeps replaced pointers in a cursor theme below the home directory and makes the user's default
// theme inherit it. Saving writes one Xcursor file under several names, sets the user's own
// default index aside once, and only then redirects the default. Removing deletes the names of one
// pointer and, when no name of either pointer is left, puts the earlier default back. The two
// share no state in memory: the files on disk tell each call what was done before. Folders and
// files are reached through directory descriptors, one step at a time.
const char* const ArrowNames[] = {"left_ptr", "default", "arrow", "top_left_arrow", nullptr};
// The null at the end stops the loops over the names, so both lists must keep it.
const char* const WaitNames[] = {"watch", "wait", "progress", "left_ptr_watch", nullptr};

constexpr const char* ThemeName = "korvane";
constexpr const char* Backup = "previous-default-index.theme";
// Kept instead when the user's default index.theme was a link: where it pointed.
constexpr const char* BackupLink = "previous-default-index.theme.link";
constexpr const char* NoBackup = "# there was no ~/.icons/default/index.theme\n";
// Where the theme was kept before: libXcursor 1.2.1 does not search it.
const std::vector<const char*> OldThemePath = {".local", "share", "icons", ThemeName};
const std::vector<const char*> ThemePath = {".icons", ThemeName};
// The system's default theme, a link kept by the alternatives system.
constexpr const char* SystemDefault = "/usr/share/icons/default/index.theme";

// Owns one descriptor and closes it at the end of its life; it can be moved but not copied, so
// none is closed twice.
struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    Fd(Fd&& o) noexcept : fd(o.fd) { o.fd = -1; }
    Fd& operator=(Fd&& o) noexcept {
        // The old descriptor passes to the temporary, which closes it. In OpenPath a parent folder
        // thus stays open until its child has been opened.
        std::swap(fd, o.fd);
        return *this;
    }
    ~Fd() {
        if (fd >= 0)
            close(fd);
    }
    bool ok() const { return fd >= 0; }
};

// Adds the system's reason when errno is set. The two public functions clear errno first, so that
// an older failure isn't reported as the cause.
bool Fail(std::string* error, const std::string& why) {
    if (error)
        *error = why + (errno ? std::string(": ") + strerror(errno) : std::string());
    return false;
}

// A directory below `parent`, made when missing (create), never through a link.
Fd OpenDir(int parent, const char* name, bool create) {
    // A link at this name makes the open fail with something other than ENOENT, so no folder is
    // made in that case either.
    int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && create && mkdirat(parent, name, 0755) == 0)
        fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return Fd(fd);
}

// The folders of a path below the home directory, in turn.
Fd OpenPath(const std::vector<const char*>& parts, bool create) {
    const char* home = getenv("HOME");
    // A missing or relative HOME gives no folder at all, rather than one below the current
    // directory.
    if (!home || home[0] != '/')
        return Fd();
    // The home directory itself may be a link; only the parts below it may not.
    Fd dir(open(home, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (const char* part : parts) {
        if (!dir.ok())
            break;
        dir = OpenDir(dir.fd, part, create);
    }
    return dir;
}

// Links are followed only where asked: reading a file korvane never writes is harmless.
std::optional<std::string> ReadAt(int dir, const char* name, bool followLinks = false) {
    Fd f(openat(dir, name, O_RDONLY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW)));
    if (!f.ok())
        return std::nullopt;
    struct stat st {};
    if (fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > (1 << 20))
        return std::nullopt;
    std::string text(size_t(st.st_size), '\0');
    ssize_t n = read(f.fd, text.data(), text.size());
    if (n < 0)
        return std::nullopt;
    text.resize(size_t(n));
    return text;
}

// Written beside the final name and renamed over it: a link at the name is replaced, never
// followed, and a reader sees the old file or the new one.
bool WriteAt(int dir, const char* name, const std::string& bytes, std::string* error) {
    // In the same folder, since a rename can't cross file systems. The process number keeps two
    // running programs from sharing the name: ".watch.tmp1234" for process 1234.
    std::string temp = std::string(".") + name + ".tmp" + std::to_string(getpid());
    Fd f(openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!f.ok())
        return Fail(error, std::string("cannot write ") + name);
    size_t done = 0;
    // A write may take only part of the bytes, so it goes on from where the last one stopped.
    while (done < bytes.size()) {
        ssize_t n = write(f.fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            unlinkat(dir, temp.c_str(), 0);
            return Fail(error, std::string("cannot write ") + name);
        }
        done += size_t(n);
    }
    if (renameat(dir, temp.c_str(), dir, name) != 0) {
        unlinkat(dir, temp.c_str(), 0);
        return Fail(error, std::string("cannot write ") + name);
    }
    return true;
}

// A link at `name` to `target`, made beside it and renamed over it.
bool LinkAt(int dir, const char* name, const std::string& target, std::string* error) {
    std::string temp = std::string(".") + name + ".tmp" + std::to_string(getpid());
    if (symlinkat(target.c_str(), dir, temp.c_str()) != 0)
        return Fail(error, std::string("cannot write ") + name);
    if (renameat(dir, temp.c_str(), dir, name) != 0) {
        unlinkat(dir, temp.c_str(), 0);
        return Fail(error, std::string("cannot write ") + name);
    }
    return true;
}

std::optional<std::string> LinkTargetAt(int dir, const char* name) {
    char target[4096];
    ssize_t n = readlinkat(dir, name, target, sizeof target);
    if (n <= 0 || size_t(n) >= sizeof target)
        return std::nullopt;
    return std::string(target, size_t(n));
}

// The value of "Inherits=" in an index.theme text, "" when none.
std::string InheritsOf(const std::string& text) {
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.rfind("Inherits", 0) == 0) {
            size_t eq = line.find('=');
            if (eq != std::string::npos) {
                std::string v = line.substr(eq + 1);
                v.erase(0, v.find_first_not_of(" \t"));
                // If nothing but blanks was there, v is empty by now, the search gives npos, and
                // npos + 1 is 0, which is still a valid position.
                v.erase(v.find_last_not_of(" \t\r") + 1);
                return v;
            }
        }
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return "";
}

// True while any name of either pointer exists; a link counts as itself, even when its target is
// gone.
bool AnyOurs(int cursors) {
    for (ThemePointer p : {ThemePointer::Arrow, ThemePointer::Wait})
        for (const char* const* n = ThemePointerNames(p); *n; ++n) {
            struct stat st {};
            if (fstatat(cursors, *n, &st, AT_SYMLINK_NOFOLLOW) == 0)
                return true;
        }
    return false;
}

// The way back kept by a theme folder of an earlier version moves to the theme's folder, and
// the earlier folder's files go.
void MoveOldTheme(int theme) {
    Fd old = OpenPath(OldThemePath, false);
    if (!old.ok())
        return;
    struct stat st {};
    bool kept = fstatat(theme, Backup, &st, AT_SYMLINK_NOFOLLOW) == 0 ||
                fstatat(theme, BackupLink, &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!kept) {
        if (std::optional<std::string> link = ReadAt(old.fd, BackupLink))
            WriteAt(theme, BackupLink, *link, nullptr);
        else if (std::optional<std::string> text = ReadAt(old.fd, Backup))
            WriteAt(theme, Backup, *text, nullptr);
    }
    Fd cursors = OpenDir(old.fd, "cursors", false);
    if (cursors.ok()) {
        for (ThemePointer p : {ThemePointer::Arrow, ThemePointer::Wait})
            for (const char* const* n = ThemePointerNames(p); *n; ++n)
                unlinkat(cursors.fd, *n, 0);
        unlinkat(old.fd, "cursors", AT_REMOVEDIR);
    }
    for (const char* name : {Backup, BackupLink, "index.theme"})
        unlinkat(old.fd, name, 0);
    if (Fd icons = OpenPath({".local", "share", "icons"}, false); icons.ok())
        unlinkat(icons.fd, ThemeName, AT_REMOVEDIR);
}

// The theme the user's default inherited before ours: theirs, else the system's.
// A link's target is read as the link would be: relative to the folder that held it.
std::string PreviousTheme(int theme, int defaults) {
    std::string previous;
    if (std::optional<std::string> link = ReadAt(theme, BackupLink)) {
        if (std::optional<std::string> text = ReadAt(defaults, link->c_str(), true))
            previous = InheritsOf(*text);
    } else if (std::optional<std::string> kept = ReadAt(theme, Backup)) {
        previous = InheritsOf(*kept);
    }
    if (previous.empty())
        if (std::optional<std::string> sys = ReadAt(AT_FDCWD, SystemDefault, true))
            previous = InheritsOf(*sys);
    if (previous == ThemeName || previous == "default")
        previous.clear();
    return previous;
}

} // namespace

const char* const* ThemePointerNames(ThemePointer which) {
    return which == ThemePointer::Arrow ? ArrowNames : WaitNames;
}

bool SaveThemePointer(ThemePointer which, const std::string& xcursorBytes, std::string* error) {
    errno = 0;
    Fd icons = OpenPath({".icons"}, true);
    Fd theme = icons.ok() ? OpenDir(icons.fd, ThemeName, true) : Fd();
    Fd cursors = theme.ok() ? OpenDir(theme.fd, "cursors", true) : Fd();
    Fd defaults = icons.ok() ? OpenDir(icons.fd, "default", true) : Fd();
    if (!theme.ok() || !cursors.ok() || !defaults.ok())
        return Fail(error, "cannot make the cursor theme's folders");
    MoveOldTheme(theme.fd);
    for (const char* const* n = ThemePointerNames(which); *n; ++n)
        if (!WriteAt(cursors.fd, *n, xcursorBytes, error))
            return false;
    // The user's default theme: kept once for the way back, then pointed at ours.
    std::optional<std::string> link = LinkTargetAt(defaults.fd, "index.theme");
    std::optional<std::string> current = ReadAt(defaults.fd, "index.theme", true);
    bool ours = !link && current && InheritsOf(*current) == ThemeName;
    if (!ours) {
        bool kept = link ? WriteAt(theme.fd, BackupLink, *link, error)
                         : WriteAt(theme.fd, Backup, current ? *current : NoBackup, error);
        if (!kept)
            return false;
        unlinkat(theme.fd, link ? Backup : BackupLink, 0);
    }
    std::string previous = PreviousTheme(theme.fd, defaults.fd);
    std::string index = "[Icon Theme]\nName=Korvane\nComment=Pointers replaced in Korvane\n";
    if (!previous.empty())
        index += "Inherits=" + previous + "\n";
    if (!WriteAt(theme.fd, "index.theme", index, error))
        return false;
    if (!ours && !WriteAt(defaults.fd, "index.theme",
                          std::string("[Icon Theme]\nInherits=") + ThemeName + "\n", error))
        return false;
    return true;
}

bool RemoveThemePointer(ThemePointer which, std::string* error) {
    errno = 0;
    Fd theme = OpenPath(ThemePath, false);
    bool old = !theme.ok();
    if (old)
        theme = OpenPath(OldThemePath, false); // only an earlier version's
    else
        MoveOldTheme(theme.fd);
    if (!theme.ok())
        return true; // nothing of ours
    Fd cursors = OpenDir(theme.fd, "cursors", false);
    if (cursors.ok()) {
        for (const char* const* n = ThemePointerNames(which); *n; ++n)
            if (unlinkat(cursors.fd, *n, 0) != 0 && errno != ENOENT)
                return Fail(error, std::string("cannot remove ") + *n);
        if (AnyOurs(cursors.fd))
            return true;
    }
    // Nothing replaced any more: the earlier default comes back.
    Fd defaults = OpenPath({".icons", "default"}, false);
    std::optional<std::string> link = ReadAt(theme.fd, BackupLink);
    std::optional<std::string> kept = ReadAt(theme.fd, Backup);
    if (defaults.ok()) {
        std::optional<std::string> current = ReadAt(defaults.fd, "index.theme");
        if (current && InheritsOf(*current) == ThemeName) {
            if (link) {
                if (!LinkAt(defaults.fd, "index.theme", *link, error))
                    return false;
            } else if (kept && *kept != NoBackup) {
                if (!WriteAt(defaults.fd, "index.theme", *kept, error))
                    return false;
            } else if (unlinkat(defaults.fd, "index.theme", 0) != 0 && errno != ENOENT) {
                return Fail(error, "cannot remove ~/.icons/default/index.theme");
            }
        }
    }
    for (const char* name : {Backup, BackupLink, "index.theme"})
        unlinkat(theme.fd, name, 0);
    if (cursors.ok())
        unlinkat(theme.fd, "cursors", AT_REMOVEDIR);
    std::vector<const char*> parent = old ? OldThemePath : ThemePath;
    parent.pop_back();
    if (Fd icons = OpenPath(parent, false); icons.ok())
        unlinkat(icons.fd, ThemeName, AT_REMOVEDIR);
    return true;
}
