// SPDX-License-Identifier: MIT
// Standard output of a command-line program that cannot fail unnoticed: the first write that
// fails (a full disk, a closed descriptor, a reader that went away while SIGPIPE is ignored)
// ends the program at once with a message on standard error and exit status 1, as find does.
// Ending at the failing write, not at the end, also stops a tool from going on acting (erasing
// files, deleting queues) while nobody can see what it does.
#pragma once
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace host {

inline const char* g_program = "";

[[noreturn]] inline void WriteFailed(int err) {
    std::fprintf(stderr, "%s: cannot write standard output: %s\n", g_program, std::strerror(err));
    _exit(1);
}

inline ssize_t WriteAll(void*, const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(STDOUT_FILENO, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            WriteFailed(n < 0 ? errno : EIO);
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(size);
}

} // namespace host

// Puts standard output on descriptor 1 through the checks above, buffered as stdio would
// (by lines on a terminal). `program` prefixes the message ("QUIBB").
inline void GuardStandardOutput(const char* program) {
    host::g_program = program;
    cookie_io_functions_t io{nullptr, host::WriteAll, nullptr, nullptr};
    FILE* guarded = fopencookie(nullptr, "w", io);
    if (!guarded)
        return;
    std::setvbuf(guarded, nullptr, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, BUFSIZ);
    std::fflush(stdout);
    stdout = guarded;
}

// The end of the run: whatever is still buffered goes out (or the program ends as above),
// then the descriptor is closed, since some errors (a network file system's) only show then;
// a descriptor that was never open is no error when nothing was written to it. Returns
// `status`.
inline int FinishStandardOutput(int status) {
    std::fflush(stdout);
    if (close(STDOUT_FILENO) != 0 && errno != EBADF && errno != EINTR)
        host::WriteFailed(errno);
    return status;
}
