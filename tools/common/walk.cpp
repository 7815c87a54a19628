// SPDX-License-Identifier: MIT
#include "tools/common/walk.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/drives.h"
#include "platform/linux/cmdline_text.h"
#include "platform/paths.h"

namespace tools {

// Screens a walk's name pattern and picks its drive letters; "C:x" is refused for its drive, "a/b"
// for its separator, and an empty pattern too.
bool IsNamePattern(const std::string& p) {
    bool lettered = p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]));
    return !p.empty() && !lettered && p.find_first_of("\\/") == std::string::npos;
}

int RefusePattern(const char* program, const std::string& pattern) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: the pattern must be a file name, without drive or directory: %s\n",
                 program, host::HostTextFor(STDERR_FILENO, pattern).c_str());
    // A Linux user may have meant a folder to search: say what is searched instead.
    uint32_t drive = 0, map = 0;
    const DriveInfo* d = nullptr;
    if (DosQueryCurrentDisk(&drive, &map) == NO_ERROR)
        d = DriveOf(static_cast<char>('A' + drive - 1));
    if (d)
        std::fprintf(stderr,
                     "%s takes a name pattern such as *.txt and walks the whole current drive, "
                     "%c: (%s); KORVANE_DRIVES maps drives to folders (C=/home/me;D=/srv)\n",
                     program, d->letter, host::HostTextFor(STDERR_FILENO, d->root).c_str());
    else
        std::fprintf(stderr,
                     "%s takes a name pattern such as *.txt and walks the whole current drive; "
                     "KORVANE_DRIVES maps drives to folders (C=/home/me;D=/srv)\n",
                     program);
    return 2;
}

std::vector<char> DistinctDrives() {
    std::vector<char> letters;
    std::vector<std::pair<dev_t, ino_t>> roots;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const DriveInfo* d = DriveOf(letter);
        struct stat st {};
        if (!d || d->realRoot.empty() || stat(d->realRoot.c_str(), &st) != 0)
            continue;
        // stat() follows links, so letters that reach one directory by different paths give the
        // same device and inode pair.
        const std::pair<dev_t, ino_t> root{st.st_dev, st.st_ino};
        if (std::find(roots.begin(), roots.end(), root) != roots.end())
            continue;
        roots.push_back(root);
        letters.push_back(letter);
    }
    return letters;
}

} // namespace tools
