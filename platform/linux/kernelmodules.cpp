// SPDX-License-Identifier: MIT
#include "platform/linux/kernelmodules.h"

#include <cstdio>

#include "platform/linux/sysread.h"

namespace host {
namespace {

// Turns two line-based /proc tables, the loaded modules and the file system types, into lists.
// Each Read function fetches the whole text and hands it to its Parse function, which can equally
// be given a text from elsewhere. Both parsers walk the text through one line splitter, which also
// delivers a last line without a newline.
template <typename Each> void ForEachLine(const std::string& text, Each each) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string::npos)
            eol = text.size();
        each(text.substr(pos, eol - pos));
        pos = eol + 1;
    }
}

} // namespace

std::vector<KernelModule> ReadKernelModules() {
    std::string text;
    if (!ReadWholeFile("/proc/modules", text))
        return {};
    return ParseKernelModules(text);
}

std::vector<KernelModule> ParseKernelModules(const std::string& text) {
    std::vector<KernelModule> out;
    // "name size users holders state address"
    ForEachLine(text, [&](const std::string& line) {
        char name[256];
        unsigned long long size = 0;
        unsigned users = 0;
        // The width 255 leaves room in name for the terminator. Two values are enough: without a
        // user count the module is kept with users at 0.
        if (std::sscanf(line.c_str(), "%255s %llu %u", name, &size, &users) >= 2)
            out.push_back(KernelModule{name, size, users});
    });
    return out;
}

std::vector<std::string> ReadFileSystemTypes() {
    std::string text;
    if (!ReadWholeFile("/proc/filesystems", text))
        return {};
    return ParseFileSystemTypes(text);
}

std::vector<std::string> ParseFileSystemTypes(const std::string& text) {
    std::vector<std::string> out;
    // "nodev\tproc" or "\text4"
    ForEachLine(text, [&](const std::string& line) {
        // The name follows the last tab: "nodev\tproc" has it at 5, so the name starts at 6.
        size_t tab = line.rfind('\t');
        std::string name = tab == std::string::npos ? line : line.substr(tab + 1);
        if (!name.empty())
            out.push_back(std::move(name));
    });
    return out;
}

} // namespace host
