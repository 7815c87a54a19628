// SPDX-License-Identifier: MIT
#include "processes.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Helpers for tests that start children and look at what those leave behind. Output files are
// awaited by polling and then read as lines, while the two runners wait for their child and turn
// its wait status into an int. InMountNamespace forks and runs a function of the test itself, and
// a pipe tells a failed setup from the function's own result. RunProgram spawns another program
// with this process's environment, which is what environ is declared for.
extern char** environ;

bool WaitUntil(const std::function<bool()>& condition, int ms) {
    // The steady clock keeps the limit right when the system time is changed. The condition is
    // tested before the clock, so it runs at least once even with ms at 0.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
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
    // The result of the wait is dropped: if the file never appears, ReadLines returns an empty
    // list and the caller's comparison fails.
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

int InMountNamespace(const std::function<int()>& body, bool realRoot) {
    // The pipe carries one byte saying whether the setup worked. The exit code alone could not, as
    // body may return any value.
    int pipefd[2];
    if (pipe(pipefd) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(pipefd[0]);
        // Taken before unshare, because inside a new user namespace the ids read as the overflow
        // id until the maps are written.
        uid_t uid = geteuid();
        gid_t gid = getegid();
        bool ok = unshare(CLONE_NEWNS) == 0;
        if (!ok && !realRoot && unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
            // The kernel accepts an unprivileged gid_map only after setgroups is denied, so this
            // comes first. A map such as "0 1000 1" makes outside user 1000 appear as root inside,
            // for that single id.
            WriteText("/proc/self/setgroups", "deny");
            WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
            WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
            ok = true;
        }
        // Nothing mounted here may show outside.
        ok = ok && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        char answer = ok ? 1 : 0;
        (void)!write(pipefd[1], &answer, 1);
        close(pipefd[1]);
        // _exit skips the exit handlers and stdio buffers copied from the test process, which
        // would otherwise run or be flushed twice.
        _exit(ok ? body() : 0);
    }
    // With its own write end still open, the parent would wait in read forever if the child died
    // before answering. Closed, read sees the end of the pipe and answer stays 0.
    close(pipefd[1]);
    char answer = 0;
    (void)!read(pipefd[0], &answer, 1);
    close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!answer)
        return -1;
    // 99 stands for a body ended by a signal, so a crash does not look like the -1 of a missing
    // namespace.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

int RunProgram(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    // The pointers borrow the strings of argv, which outlive the spawn. The cast only satisfies
    // the char* signature.
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int err = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
