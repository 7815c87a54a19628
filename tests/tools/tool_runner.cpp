// SPDX-License-Identifier: MIT
#include "tool_runner.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <map>
#include <optional>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "temptree.h"

// Starts a tool with a controlled environment, feeds its standard input and collects its output
// and exit status. RunTool prepares the strings and pointer arrays before the fork; the child then
// only rearranges descriptors, optionally drops privileges, and executes the program, while the
// parent polls the pipes until both outputs close and reaps the child. For unprivileged runs the
// program path is first swapped for a cached copy, which CanRunUnprivileged also uses for its
// check.
extern char** environ;

namespace {

void DropPrivileges() {
    // The order matters: setuid comes last because giving up root also gives up the right to
    // change groups. Ending with 126 keeps a tool from running with more rights than the test
    // asked for.
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
        _exit(126);
}

// The test's own environment with the tool's settings on top: TZ fixed, so that dates print
// the same everywhere, and the drive map of the test.
std::vector<std::string> ChildEnvironment(const ToolCall& call) {
    std::vector<std::string> env;
    // Inherited values are removed, not just followed by new ones, since a lookup could find the
    // first of two entries. The lengths 3 and 15 include the equals sign, so TZDIR, for example,
    // is kept.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "TZ=", 3) != 0 && std::strncmp(*e, "KORVANE_DRIVES=", 15) != 0)
            env.emplace_back(*e);
    env.emplace_back("TZ=UTC");
    if (!call.drives.empty())
        env.push_back("KORVANE_DRIVES=" + call.drives);
    return env;
}

// Copies of the tools that uid 65534 may run: the build tree may sit where that user cannot
// reach it (a home directory), and the unprivileged cases must not be skipped for that.
class ReachableCopies {
  public:
    std::string Of(const std::string& program) {
        auto it = copies_.find(program);
        if (it != copies_.end())
            return it->second;
        if (!dir_) {
            try {
                dir_.emplace("tools-bin");
            } catch (const std::exception&) {
                // Falling back to the original path is not cached, so a later call tries the copy
                // again.
                return program;
            }
        }
        std::string copy = dir_->Path(std::filesystem::path(program).filename().string());
        std::error_code ec;
        std::filesystem::copy_file(program, copy, ec);
        if (ec)
            return program;
        chmod(copy.c_str(), 0755);
        return copies_[program] = copy;
    }

  private:
    std::optional<TempTree> dir_;
    std::map<std::string, std::string> copies_;
};

ReachableCopies g_copies;

} // namespace

ToolResult RunTool(const ToolCall& call) {
    int in[2], out[2], err[2];
    // Close-on-exec drops the spare pipe ends at execve, while the dup2 copies on 0 to 2 stay
    // open. A child that kept in[1] would never see the end of its own input.
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
        return {};
    std::vector<std::string> env = ChildEnvironment(call);
    const std::string program = call.unprivileged ? g_copies.Of(call.program) : call.program;
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : call.args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        if (!call.outputFile.empty()) {
            // Opened before privileges are dropped, whereas the chdir below is done as the
            // unprivileged user. Replacing descriptor 1 leaves the output pipe without a writer
            // after execve, so result.out stays empty.
            int fd = open(call.outputFile.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0 || dup2(fd, 1) < 0)
                _exit(124);
        }
        if (call.unprivileged)
            DropPrivileges();
        if (!call.cwd.empty() && chdir(call.cwd.c_str()) != 0)
            _exit(125);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    // The parent must close its copies of the write ends, or the reads below would never reach end
    // of file.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // A tool may exit without reading its input; the write then fails with an error instead of
    // killing the test process.
    signal(SIGPIPE, SIG_IGN);
    ToolResult result;
    size_t written = 0;
    int inFd = in[1];
    if (call.input.empty()) {
        close(inFd);
        inFd = -1;
    }
    int outFd = out[0], errFd = err[0];
    // Both outputs are drained in one loop, so a tool filling one pipe is not left blocked while
    // the parent waits on the other.
    while (outFd >= 0 || errFd >= 0) {
        pollfd fds[3];
        int n = 0;
        if (outFd >= 0)
            fds[n++] = {outFd, POLLIN, 0};
        if (errFd >= 0)
            fds[n++] = {errFd, POLLIN, 0};
        if (inFd >= 0)
            fds[n++] = {inFd, POLLOUT, 0};
        // After an interrupted poll the revents are still the zeros set above, so the pass does
        // nothing and the loop polls again.
        if (poll(fds, static_cast<nfds_t>(n), -1) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < n; ++i) {
            if (!fds[i].revents)
                continue;
            if (fds[i].fd == inFd) {
                ssize_t w = write(inFd, call.input.data() + written, call.input.size() - written);
                if (w > 0)
                    written += static_cast<size_t>(w);
                if (w < 0 || written == call.input.size()) {
                    close(inFd);
                    inFd = -1;
                }
                continue;
            }
            char buf[65536];
            ssize_t r = read(fds[i].fd, buf, sizeof buf);
            std::string& sink = fds[i].fd == outFd ? result.out : result.err;
            if (r > 0) {
                sink.append(buf, static_cast<size_t>(r));
            } else {
                close(fds[i].fd);
                (fds[i].fd == outFd ? outFd : errFd) = -1;
            }
        }
    }
    if (inFd >= 0)
        close(inFd);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

std::string ToolPath(const char* name) {
    return std::string(KORVANE_BIN_DIR) + "/" + name;
}

bool CanRunUnprivileged() {
    if (geteuid() != 0)
        return false;
    // The copy is made before the fork so that the cache entry stays in this process for later
    // RunTool calls.
    const std::string copy = g_copies.Of(ToolPath("quibb"));
    pid_t pid = fork();
    if (pid == 0) {
        DropPrivileges();
        // access checks the real user id, which setuid called by root changes as well, so the
        // answer holds for uid 65534.
        _exit(access(copy.c_str(), X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
