// SPDX-License-Identifier: MIT
#include "pm/desktop.h"

#include <QCursor>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

#include "platform/codepage.h"
#include "platform/handletable.h"
#include "platform/linux/runtimedir.h"
#include "pm/desktopactions.h"
#include "pm/waylanddesktop.h"
#include "pm/window.h"
#include "pm/x11desktop.h"

namespace {

struct Entry {
    int fd;           // -1 on X11: the window manager keeps the list
    std::string name; // the switch file in SwitchFolder, held locked while the entry lives
};
HandleTable<HSWITCH, Entry> Entries(1);

// Only a folder of our own, that nobody else may write into, is our switch list.
int SwitchFolder() {
    return host::OpenRuntimeFolder("korvane-switch", "korvane-switch");
}

std::vector<std::string> FileSwitchTitles() {
    std::vector<std::string> titles;
    int dir = SwitchFolder();
    DIR* d = dir < 0 ? nullptr : fdopendir(dir);
    if (!d) {
        if (dir >= 0)
            close(dir);
        return titles;
    }
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        const std::string name = e->d_name;
        int fd = openat(dirfd(d), name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        bool ours = false;
        Entries.Lock().ForEach(
            [&](HSWITCH, const Entry& entry) { ours = ours || entry.name == name; });
        if (!ours && flock(fd, LOCK_SH | LOCK_NB) == 0) {
            // Nobody holds it: its process has ended.
            unlinkat(dirfd(d), name.c_str(), 0);
            close(fd);
            continue;
        }
        char title[512];
        ssize_t n = read(fd, title, sizeof title - 1);
        close(fd);
        if (n > 0)
            titles.emplace_back(title, size_t(n));
    }
    closedir(d);
    return titles;
}

} // namespace

bool OnX11Display() {
    return QtXDisplay() != nullptr;
}

std::vector<std::string> WinQuerySwitchTitles() {
    std::vector<std::string> titles;
    if (std::vector<TopWindow> windows; WaylandTopWindows(windows)) {
        for (const TopWindow& w : windows)
            titles.push_back(w.title);
        return titles;
    }
    if (host::X11ClientTitles(QtXDisplay(), titles))
        return titles;
    return FileSwitchTitles();
}

HSWITCH WinAddSwitchEntry(HWND window, const char* title) {
    std::string utf8 = Cp437ToUtf8(title ? title : "");
    if (auto* w = qobject_cast<QWidget*>(ObjectOfHandle(window)))
        w->window()->setWindowIconText(QString::fromStdString(utf8));
    if (OnX11Display())
        return Entries.Add(Entry{-1, ""});
    int dir = SwitchFolder();
    if (dir < 0)
        return 0;
    // The file is made under the lock: a listing on another thread sees it as ours at once.
    auto table = Entries.Lock();
    HSWITCH h = table.NewHandle();
    std::string name = std::to_string(getpid()) + "." + std::to_string(h);
    int fd = openat(dir, name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0 && (flock(fd, LOCK_EX | LOCK_NB) != 0 ||
                    write(fd, utf8.data(), utf8.size()) != ssize_t(utf8.size()))) {
        close(fd);
        unlinkat(dir, name.c_str(), 0);
        fd = -1;
    }
    close(dir);
    if (fd < 0)
        return 0;
    table.Put(h, Entry{fd, name});
    return h;
}

bool WinRemoveSwitchEntry(HSWITCH entry) {
    auto table = Entries.Lock();
    std::optional<Entry> e = table.Take(entry);
    if (!e)
        return false;
    if (e->fd >= 0) {
        if (int dir = SwitchFolder(); dir >= 0) {
            unlinkat(dir, e->name.c_str(), 0);
            close(dir);
        }
        close(e->fd);
    }
    return true;
}

QPoint WinQueryPointerPos() {
    return QCursor::pos();
}
