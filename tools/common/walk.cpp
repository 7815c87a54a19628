// SPDX-License-Identifier: MIT
#include "tools/common/walk.h"

#include <algorithm>
#include <cctype>
#include <sys/stat.h>
#include <utility>

#include "platform/drives.h"

namespace tools {

// Screens a walk's name pattern and picks its drive letters; "C:x" is refused for its drive, "a/b"
// for its separator, and an empty pattern too.
bool IsNamePattern(const std::string& p) {
    bool lettered = p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]));
    return !p.empty() && !lettered && p.find_first_of("\\/") == std::string::npos;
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
