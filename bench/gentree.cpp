// SPDX-License-Identifier: MIT
// Makes the benchmark tree: DIRS directories in a random tree (parent drawn uniformly among the
// directories made before, so depth grows like log n), FILES files spread over them, a share of
// them repeating an earlier file's name (half of those in another case). Sizes are sparse, so
// the tree takes little disk space; dates are spread over 2000-2024. The same seed gives the
// same tree, entry for entry.
//
//   gentree ROOT [DIRS FILES REPEAT_PERCENT SEED]
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: gentree ROOT [DIRS FILES REPEAT_PERCENT SEED]\n");
        return 2;
    }
    const std::string root = argv[1];
    const long dirs = argc > 2 ? std::atol(argv[2]) : 20000;
    const long files = argc > 3 ? std::atol(argv[3]) : 200000;
    const long repeatPercent = argc > 4 ? std::atol(argv[4]) : 5;
    const unsigned long seed = argc > 5 ? std::strtoul(argv[5], nullptr, 10) : 2215;
    std::mt19937_64 rng(seed);
    auto below = [&](long n) { return static_cast<long>(rng() % static_cast<unsigned long>(n)); };

    if (mkdir(root.c_str(), 0755) != 0 && errno != EEXIST) {
        std::perror(root.c_str());
        return 1;
    }
    std::vector<std::string> dirPath{root};
    for (long i = 1; i < dirs; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/d%05ld", i);
        dirPath.push_back(dirPath[static_cast<size_t>(below(i))] + name);
        if (mkdir(dirPath.back().c_str(), 0755) != 0) {
            std::perror(dirPath.back().c_str());
            return 1;
        }
    }
    static const char* const ext[] = {"txt", "dat", "log", "c", "h", "cpp", "png", "md"};
    std::vector<std::string> names;
    std::vector<std::unordered_set<std::string>> taken(static_cast<size_t>(dirs));
    const long t2000 = 946684800, t2025 = 1735689600;
    long repeated = 0;
    for (long i = 0; i < files; ++i) {
        std::string name;
        if (!names.empty() && below(100) < repeatPercent) {
            name = names[static_cast<size_t>(below(static_cast<long>(names.size())))];
            if (below(2))
                for (char& ch : name)
                    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            ++repeated;
        } else {
            char buf[48];
            std::snprintf(buf, sizeof buf, "file%06ld_%04lx.%s", i, below(65536), ext[below(8)]);
            name = buf;
        }
        long dir = below(dirs);
        while (!taken[static_cast<size_t>(dir)].insert(name).second)
            dir = below(dirs);
        names.push_back(name);
        std::string path = dirPath[static_cast<size_t>(dir)] + "/" + name;
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::perror(path.c_str());
            return 1;
        }
        if (ftruncate(fd, below(65536)) != 0)
            std::perror(path.c_str());
        timespec ts[2];
        ts[0].tv_sec = ts[1].tv_sec = t2000 + below(t2025 - t2000);
        ts[0].tv_nsec = ts[1].tv_nsec = 0;
        futimens(fd, ts);
        close(fd);
    }
    std::printf("%ld directories, %ld files (%ld with a repeated name) under %s, seed %lu\n", dirs,
                files, repeated, root.c_str(), seed);
    return 0;
}
