// SPDX-License-Identifier: MIT
// SPOOLMAR as a Linux user meets it, against a private cupsd: --help and --version send the
// server nothing, deleting or purging every queue is asked about at a terminal (and only
// there), and output that cannot be written ends the run before any queue is touched.
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cupsd_suite.h"

using cupsd_harness::Cupsd;
using cupsd_harness::QueueSpec;

namespace {

const std::string kBanner = "SPOOLMAR 2.1, by Dremmox (?=help)\n\n";

struct Result {
    std::string out, err;
    int exitCode = -1;
};

enum class Input { Terminal, Null };

// Runs the built spoolmar with standard input a terminal (a pseudo-terminal the answer is
// typed into) or /dev/null, standard output a pipe or `outputFile`.
Result Spoolmar(const std::string& server, std::vector<std::string> args, Input input,
                const std::string& answer = "", const std::string& outputFile = "") {
    Result result;
    int master = -1;
    std::string slave;
    if (input == Input::Terminal) {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return result;
        slave = ptsname(master);
    }
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
        return result;
    std::vector<char*> argv{const_cast<char*>(SPOOLMAR_BIN)};
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int in = open(input == Input::Terminal ? slave.c_str() : "/dev/null", O_RDWR | O_NOCTTY);
        int o = outputFile.empty() ? out[1] : open(outputFile.c_str(), O_WRONLY);
        if (in < 0 || o < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(err[1], 2) < 0)
            _exit(126);
        setenv("CUPS_SERVER", server.c_str(), 1);
        execv(SPOOLMAR_BIN, argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    if (master >= 0 && !answer.empty() &&
        write(master, answer.data(), answer.size()) != static_cast<ssize_t>(answer.size()))
        ADD_FAILURE() << "cannot type the answer";
    int fds[3] = {out[0], err[0], master};
    for (;;) {
        pollfd p[3];
        int n = 0;
        for (int fd : fds)
            if (fd >= 0)
                p[n++] = {fd, POLLIN, 0};
        // The terminal never ends by itself: only the two pipes say when the program has.
        if (fds[0] < 0 && fds[1] < 0)
            break;
        if (poll(p, static_cast<nfds_t>(n), 20000) <= 0)
            break;
        for (int i = 0; i < n; ++i) {
            if (!p[i].revents)
                continue;
            char buf[4096];
            ssize_t r = read(p[i].fd, buf, sizeof buf);
            int slot = p[i].fd == fds[0] ? 0 : p[i].fd == fds[1] ? 1 : 2;
            if (r > 0 && slot < 2)
                (slot == 0 ? result.out : result.err).append(buf, static_cast<size_t>(r));
            if (r <= 0 && slot < 2) {
                close(fds[slot]);
                fds[slot] = -1;
            }
            // The terminal's echo of the answer is read and dropped.
        }
    }
    for (int fd : fds)
        if (fd >= 0)
            close(fd);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

class SpoolmarCli : public cupsd_harness::CupsdSuite<false, false> {
  protected:
    std::vector<QueueSpec> StartingQueues() const override {
        return {{"InkQ", "file:/dev/null", "Ink", {}, true, 1},
                {"LaserQ", "file:/dev/null", "Laser", {}, true, 2}};
    }
    Result Run(std::vector<std::string> args, Input input, const std::string& answer = "",
               const std::string& outputFile = "") {
        return Spoolmar(server_->Socket(), std::move(args), input, answer, outputFile);
    }
    std::vector<std::string> Queues() const { return server_->QueueNames(); }
    int Jobs() const { return server_->ActiveJobs("InkQ") + server_->ActiveJobs("LaserQ"); }
    // Connections the scheduler has accepted so far, from its debug log.
    size_t Requests() const {
        std::string log = server_->ErrorLogTail(1 << 24);
        size_t n = 0;
        for (size_t at = log.find("Accepted from"); at != std::string::npos;
             at = log.find("Accepted from", at + 1))
            ++n;
        return n;
    }
};

const std::vector<std::string> kBoth{"InkQ", "LaserQ"};

TEST_F(SpoolmarCli, HelpAndVersionSendTheServerNothing) {
    Result usage = Run({"?"}, Input::Null);
    ASSERT_EQ(usage.exitCode, 0);
    ASSERT_NE(usage.out.find("Usage: qname"), std::string::npos) << usage.out;
    struct Case {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"--help"}, usage.out},
        {{"/D", "--help"}, usage.out},
        {{"-h", "--help"}, usage.out},
        {{"ALL", "/P", "--version"}, "spoolmar (Korvane) 2.15\n"},
        {{"--version", "/D"}, "spoolmar (Korvane) 2.15\n"},
    };
    const size_t before = Requests();
    for (const Case& k : cases) {
        Result r = Run(k.args, Input::Terminal, "y\n");
        EXPECT_EQ(r.out, k.out) << k.args[0];
        EXPECT_EQ(r.err, "") << k.args[0];
        EXPECT_EQ(r.exitCode, 0) << k.args[0];
    }
    EXPECT_EQ(Requests(), before);
    EXPECT_EQ(Queues(), kBoth);
    EXPECT_EQ(Jobs(), 3);
    // A run that asks the server is seen in its log: the count above can tell.
    EXPECT_EQ(Run({}, Input::Null).exitCode, 0);
    EXPECT_GT(Requests(), before);
}

// At a terminal the question comes first; anything but y leaves every queue as it was.
TEST_F(SpoolmarCli, DeletingOrPurgingEveryQueueIsAskedAtATerminal) {
    Result r = Run({"/D"}, Input::Terminal, "n\n");
    EXPECT_EQ(r.err, "Delete all 2 print queues? (y/n) ");
    EXPECT_EQ(r.out, kBanner);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Queues(), kBoth);

    r = Run({"all", "/P"}, Input::Terminal, "\n");
    EXPECT_EQ(r.err, "Purge all 2 print queues? (y/n) ");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Jobs(), 3);

    r = Run({"/P"}, Input::Terminal, "Y\n");
    EXPECT_EQ(r.err, "Purge all 2 print queues? (y/n) ");
    EXPECT_EQ(r.out,
              kBanner + "InkQ queue purged\nLaserQ queue purged\n\n2 print queues configured.\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(Jobs(), 0);

    r = Run({"/D"}, Input::Terminal, "yes\n");
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(Queues(), std::vector<std::string>{});
}

// One queue by name is not asked about, nor is anything when no one is at a terminal.
TEST_F(SpoolmarCli, NamedQueuesAndScriptsAreNotAsked) {
    Result r = Run({"laserq", "/D"}, Input::Terminal);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(Queues(), std::vector<std::string>{"InkQ"});

    r = Run({"/P"}, Input::Null);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(server_->ActiveJobs("InkQ"), 0);
}

TEST_F(SpoolmarCli, OutputThatCannotBeWrittenEndsTheRunFirst) {
    const std::string message = "SPOOLMAR: cannot write standard output: No space left on device\n";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"/D"}, {"--version"}}) {
        Result r = Run(args, Input::Null, "", "/dev/full");
        EXPECT_EQ(r.err, message) << args.size();
        EXPECT_EQ(r.exitCode, 1) << args.size();
    }
    EXPECT_EQ(Queues(), kBoth);
}

} // namespace
