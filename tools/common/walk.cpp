#include "tools/common/walk.h"

#include <cctype>

#include "platform/fileinfo.h"
#include "platform/find.h"

namespace tools {

std::string EntryPath(const std::string& name) {
    bool lettered =
        name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
    bool backslash = name.find('\\') != std::string::npos;
    if (!lettered)
        return backslash && name[0] == '\\' ? std::string() : name;
    return backslash ? std::string() : ".\\" + name;
}

bool IsNamePattern(const std::string& p) {
    bool lettered = p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]));
    return !p.empty() && !lettered && p.find_first_of("\\/") == std::string::npos;
}

std::vector<std::string> Subdirectories(uint32_t attribute) {
    std::vector<std::string> names;
    FileFindBuf entry;
    HDIR h = HDIR_CREATE;
    uint32_t count = 1;
    // Names only: the walk needs nothing else of a directory before it enters it.
    if (DosFindFirst("*", &h, attribute | FILE_DIRECTORY | MUST_HAVE_DIRECTORY | FIND_NO_DOT_NAMES,
                     entry, &count, FIL_NAMES) != NO_ERROR)
        return names;
    do {
        if (entry.attrFile & FILE_DIRECTORY)
            names.push_back(std::move(entry.achName));
        count = 1;
    } while (DosFindNext(h, entry, &count) == NO_ERROR);
    DosFindClose(h);
    return names;
}

} // namespace tools
