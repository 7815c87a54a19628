// SPDX-License-Identifier: MIT
// What the file-reading harnesses share: a private directory mapped as drive C:, so the
// readers find their files (korvane.ini, korvane.pgm, C:\config.sys) where they look for them.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fuzz {

inline std::string& Dir() {
    static std::string dir;
    return dir;
}

// Called from LLVMFuzzerInitialize, before anything reads the drive map. /dev/shm when there
// is one: every input is written to a file and the readers' saves are synced.
inline void MapDriveC() {
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : P_tmpdir;
    std::string tmpl = std::string(base) + "/korvane-fuzz.XXXXXX";
    if (!mkdtemp(tmpl.data())) {
        perror("mkdtemp");
        abort();
    }
    Dir() = tmpl;
    setenv("KORVANE_DRIVES", ("C=" + tmpl).c_str(), 1);
    // The directory goes when the fuzzer ends normally; a crash leaves it for a look.
    atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(Dir(), ec);
    });
}

inline void WriteFile(const std::string& name, const uint8_t* data, size_t size) {
    std::string path = Dir() + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
        perror(path.c_str());
        abort();
    }
    if (size && fwrite(data, 1, size, f) != size)
        abort();
    fclose(f);
}

inline void RemoveFile(const std::string& name) {
    unlink((Dir() + "/" + name).c_str());
}

} // namespace fuzz
