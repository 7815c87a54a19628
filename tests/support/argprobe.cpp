// SPDX-License-Identifier: MIT
// A small program the session tests start. `argprobe OUT [ARG...]` writes its working
// directory and then every ARG, one per line, to OUT (whole, by a rename), and exits. With
// --hold as the first ARG it then stays until the file OUT.stop appears (at most 20 s), so a
// test can keep a session running and end it when it likes.
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd))
        return 3;
    std::string out = argv[1];
    std::string tmp = out + ".part";
    FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f)
        return 4;
    std::fprintf(f, "%s\n", cwd);
    for (int i = 2; i < argc; ++i)
        std::fprintf(f, "%s\n", argv[i]);
    if (std::fclose(f) != 0 || std::rename(tmp.c_str(), out.c_str()) != 0)
        return 5;
    if (argc > 2 && std::string(argv[2]) == "--hold") {
        std::string stop = out + ".stop";
        struct stat st {};
        for (int i = 0; i < 2000 && stat(stop.c_str(), &st) != 0; ++i)
            usleep(10000);
    }
    return 0;
}
