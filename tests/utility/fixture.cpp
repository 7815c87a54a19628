/*
 * Helpers that let tests change the environment for one scope, wait for something to happen, and
 * read or write small text files. A child's output is first awaited by polling for its file, then
 * read line by line. Failures are not reported: a timeout or an unreadable file yields no lines.
 */
#include "fixture.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <thread>

ScopedEnv::ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is copied before setenv, which may invalidate the pointer from getenv. An
    // absent variable leaves old_ empty, and the destructor then unsets it.
    if (const char* old = getenv(name))
        old_ = old;
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (old_)
        setenv(name_.c_str(), old_->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

bool WaitUntil(const std::function<bool()>& condition, int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The condition is tested before the clock, so even a wait of 0 ms checks it at least once.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> ProbeOutput(const std::string& path) {
    WaitUntil([&] {
        struct stat st {};
        return stat(path.c_str(), &st) == 0;
    });
    return ReadLines(path);
}

std::string RealPath(const std::string& path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : path;
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}
