// SPDX-License-Identifier: MIT
#include "platform/linux/sysfs.h"

#include <dirent.h>
#include <sys/stat.h>

#include "platform/linux/sysread.h"

namespace host {
namespace {

// Answers questions about devices by building paths under the given sysfs root, then listing a
// directory or reading a small attribute file there. Failures are not reported apart from ordinary
// answers: a list comes back empty, a number as the caller's fallback, a flag as false and a
// console as "".
std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> out;
    DIR* d = opendir(dir.c_str());
    if (!d)
        return out;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..")
            out.push_back(std::move(name));
    }
    closedir(d);
    return out;
}

} // namespace

std::vector<std::string> ClassDevices(const std::string& root, const char* cls) {
    return Names(root + "/class/" + cls);
}

int64_t ClassAttributeInt(const std::string& root, const char* cls, const std::string& device,
                          const char* name, int64_t fallback) {
    return ReadFileInt(root + "/class/" + cls + "/" + device + "/" + name, fallback);
}

std::vector<std::string> BlockDevices(const std::string& root) {
    return Names(root + "/block");
}

bool BlockDeviceRemovable(const std::string& root, unsigned major, unsigned minor) {
    const std::string dir =
        root + "/dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
    struct stat st {};
    std::string flag;
    // The dev/block entry is a link into the device tree, and ".." is taken from the link's
    // target. For a partition such as sda1 it therefore leads to the directory of sda.
    if (stat((dir + "/removable").c_str(), &st) == 0)
        ReadWholeFile((dir + "/removable").c_str(), flag);
    else
        ReadWholeFile((dir + "/../removable").c_str(), flag);
    // An unreadable flag leaves the string empty.
    return !flag.empty() && flag[0] == '1';
}

std::string KgdbConsole(const std::string& root) {
    std::string console;
    if (!ReadFirstLine(root + "/module/kgdboc/parameters/kgdboc", console))
        return "";
    return console;
}

} // namespace host
