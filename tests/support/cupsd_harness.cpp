// SPDX-License-Identifier: MIT
#include "cupsd_harness.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <ifaddrs.h>
#include <map>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <cups/cups.h>

#include "temptree.h"

// Runs a private cupsd, or a misbehaving Python server, as a child process for tests to talk to.
// Start makes a fresh directory, picks a port if asked, writes the configuration, forks the
// scheduler and polls it until it answers over IPP. Queues are then changed by running the CUPS
// command-line programs through RunProgram, while their state is read with libcups over the unix
// socket. The socket, logs and job file all hang on dir_, and signals on pid_, so the queue
// methods need a successful Start, and Stop ends the process before it removes the directory.
extern char** environ;

namespace cupsd_harness {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Entries are keyed by the name before the first '=', and a later one replaces an earlier one: an
// extra `HOME=/tmp/x` wins over the caller's HOME. Entries without '=' are dropped.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra) {
    std::map<std::string, std::string> vars;
    auto add = [&](const std::string& entry) {
        size_t eq = entry.find('=');
        if (eq != std::string::npos)
            vars[entry.substr(0, eq)] = entry;
    };
    for (char** e = environ; *e; ++e)
        add(*e);
    for (const std::string& e : extra)
        add(e);
    std::vector<std::string> out;
    for (auto& [name, entry] : vars)
        out.push_back(entry);
    return out;
}

// The result points into the given strings, so they must stay alive and unchanged while it is
// used. The closing null marks the end of the list for exec and posix_spawn.
std::vector<char*> CStrings(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
    return static_cast<bool>(f);
}

// Binding to port 0 lets the kernel choose a free port, which getsockname then reads back. Returns
// 0 when a step fails. The port is not kept reserved after the close.
int FreeLoopbackPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    close(fd);
    return port;
}

// The prompt-free way to talk to the test server from the harness itself.
const char* NoPassword(const char*, http_t*, const char*, const char*, void*) {
    return nullptr;
}

// libcups keeps the password callback per thread, so it is set again at each connect. A name that
// starts with '/' is taken as a unix socket, for which the port 0 has no meaning. The caller
// closes the connection; null means none was made.
http_t* ConnectTo(const std::string& socketPath, int timeoutMs) {
    cupsSetPasswordCB2(NoPassword, nullptr);
    return httpConnect2(socketPath.c_str(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1,
                        timeoutMs, nullptr);
}

ipp_t* PrinterRequest(ipp_op_t op, const std::string& queue) {
    ipp_t* request = ippNewRequest(op);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                     "/printers/%s", queue.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    return request;
}

} // namespace

// Both pipes are drained in one poll loop, since a program blocked on a full stderr pipe would
// never finish its stdout. The loop ends when both pipes reach end of file, not when the program
// exits: a background process that inherits them keeps it going up to the deadline, and that
// counts as a timeout.
ProgramResult RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         int timeoutMs) {
    ProgramResult result;
    if (argv.empty())
        return result;
    int outPipe[2], errPipe[2];
    // Close-on-exec keeps the pipe ends out of the started program. The dup2 copies on 1 and 2 do
    // not carry the flag, so those are what it writes to.
    if (pipe2(outPipe, O_CLOEXEC) != 0)
        return result;
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    std::vector<std::string> args = argv;
    std::vector<std::string> envs = MergedEnvironment(env);
    std::vector<char*> cargs = CStrings(args), cenv = CStrings(envs);
    pid_t pid = -1;
    // The error comes back as the return value and not in errno, hence strerror(rc). A name
    // without a slash is looked up in the PATH of this process, not in the one passed in env.
    int rc = posix_spawnp(&pid, cargs[0], &actions, nullptr, cargs.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    // While this process held the write ends, read would never report end of file and each run
    // would last until its deadline.
    close(outPipe[1]);
    close(errPipe[1]);
    if (rc != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        result.err = std::string("cannot start ") + argv[0] + ": " + std::strerror(rc);
        return result;
    }

    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    bool timedOut = false;
    while (open > 0) {
        // One deadline covers the whole run, so each poll gets only the time left. The cast cuts
        // fractions: with 0.4 ms left it gives 0, which counts as timed out.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                // poll skips an entry whose fd is -1, so the other pipe goes on being read alone.
                // The loop ends when both have been retired this way.
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (pollfd& p : fds)
        if (p.fd >= 0)
            close(p.fd);
    // The kill has to come before the waitpid, which blocks until the program ends. As the child
    // is not reaped yet, its pid cannot belong to another process.
    if (timedOut)
        kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // After a timeout exitCode stays -1 and signal stays 0, although SIGKILL was sent, so a test
    // can tell the harness's kill from a death of the program's own. Output read up to then is
    // kept.
    if (timedOut) {
        result.err += "\n[timed out]";
    } else if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

Cupsd::~Cupsd() {
    Stop();
}

// With tcp there are up to three attempts, each with a new directory and port; without it one, as
// there is no port to lose. Stop removes the directory after a failed attempt, so the log tail
// survives only as the copy in Error().
bool Cupsd::Start(bool tcp) {
    // A free port can be taken by someone else before the scheduler binds it: try again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (StartOnce(tcp))
            return true;
        std::string reason = error_;
        Stop();
        error_ = reason;
        if (!tcp)
            break;
    }
    return false;
}

bool Cupsd::WriteConfig(bool tcp) {
    const std::string& d = dir_;
    for (const char* sub :
         {"etc/ppd", "etc/ssl", "spool/tmp", "cache", "run", "log", "share/banners"})
        fs::create_directories(d + "/" + sub);
    // mkdtemp gives the directory mode 0700, which would shut out helpers that run as another user
    // when the test is root. chmod sets the exact modes, whatever the umask.
    chmod(d.c_str(), 0755);
    chmod((d + "/run").c_str(), 0755);
    chmod((d + "/spool").c_str(), 0710);
    chmod((d + "/spool/tmp").c_str(), 01770);
    // The scheduler's data files, plus the two banners without which job-sheets-default is
    // never reported.
    std::error_code ec;
    // share/banners already exists here as a real directory, so the link of that name fails, and
    // ec swallows the error. That keeps the two banner files below in the test's directory:
    // through a link they would be written to /usr/share/cups.
    for (const auto& entry : fs::directory_iterator("/usr/share/cups", ec))
        fs::create_symlink(entry.path(), d + "/share/" + entry.path().filename().string(), ec);
    WriteFile(d + "/share/banners/standard", "standard banner\n");
    WriteFile(d + "/share/banners/confidential", "confidential banner\n");
    WriteFile(d + "/job.txt", "a job that goes nowhere\n");
    // The scheduler's programs, plus the one filter a raw queue passes every job through
    // (gziptoany, which the daemon package lacks): without it a job "completes" with no
    // output. These jobs are never compressed, so it copies the document as it is.
    fs::create_directories(d + "/bin/filter");
    chmod((d + "/bin").c_str(), 0755);
    chmod((d + "/bin/filter").c_str(), 0755);
    for (const auto& entry : fs::directory_iterator("/usr/lib/cups", ec))
        if (entry.path().filename() != "filter")
            fs::create_symlink(entry.path(), d + "/bin/" + entry.path().filename().string(), ec);
    // A CUPS filter gets the document's file name as its sixth argument, or the document on stdin
    // when there is none. `${6:-/dev/stdin}` covers both cases.
    WriteFile(d + "/bin/filter/gziptoany", "#!/bin/sh\nexec cat \"${6:-/dev/stdin}\"\n");
    chmod((d + "/bin/filter/gziptoany").c_str(), 0755);

    // As root the scheduler runs its helpers as lp; as anyone else, as that user.
    std::string user = "lp", groupName = "lp", systemGroup = "root";
    // Only root can switch to another user, so otherwise the caller's own names are used. An id
    // without a passwd or group entry is written as its number: uid 1234 becomes `1234`.
    if (geteuid() != 0) {
        const passwd* pw = getpwuid(geteuid());
        const struct group* gr = getgrgid(getegid());
        user = pw ? pw->pw_name : std::to_string(geteuid());
        groupName = gr ? gr->gr_name : std::to_string(getegid());
        systemGroup = groupName;
    }
    std::string files;
    // The first pair spells out the type that the other braced entries take. FileDevice has to be
    // on for `file:` device URIs, which QueueSpec uses by default.
    for (const auto& [key, value] : {std::pair<const char*, std::string>{"ServerRoot", d + "/etc"},
                                     {"RequestRoot", d + "/spool"},
                                     {"TempDir", d + "/spool/tmp"},
                                     {"CacheDir", d + "/cache"},
                                     {"StateDir", d + "/run"},
                                     {"ServerBin", d + "/bin"},
                                     {"DataDir", d + "/share"},
                                     {"ErrorLog", d + "/log/error_log"},
                                     {"AccessLog", d + "/log/access_log"},
                                     {"PageLog", d + "/log/page_log"},
                                     {"FileDevice", "Yes"},
                                     {"SystemGroup", systemGroup},
                                     {"PeerCred", "on"},
                                     {"Printcap", d + "/printcap"}, // else cupsd writes /run/cups
                                     {"User", user},
                                     {"Group", groupName}})
        files += std::string(key) + " " + value + "\n";
    // MaxLogSize 0 turns log rotation off, so the whole log stays in the one file that
    // ErrorLogTail reads. The unix socket is listened on with or without tcp, since the harness's
    // own requests use it.
    std::string conf = "LogLevel debug\nMaxLogSize 0\nListen " + Socket() + "\n";
    if (tcp)
        conf += "Listen " + tcpAddress_ + ":" + std::to_string(port_) + "\n";
    const bool remote = tcp && tcpAddress_.rfind("127.", 0) != 0;
    // Reached by this machine's own address: the Host field and source it gives, and queues
    // shared, as a remote client sees only those.
    if (remote)
        conf += "ServerAlias *\nDefaultShared Yes\n";
    // IdleExitTimeout 0 keeps a scheduler without work from exiting in the middle of a test. No
    // authentication type is set, and the default policy's Limit All only names an order, so the
    // client programs can administer queues without a password, which the harness has no way to
    // supply.
    conf += "ServerName 127.0.0.1\n"
            "Browsing No\n"
            "BrowseLocalProtocols none\n" +
            std::string(remote ? "" : "DefaultShared No\n") +
            "WebInterface No\n"
            "DefaultAuthType None\n"
            "DefaultEncryption Never\n"
            "IdleExitTimeout 0\n"
            "ErrorPolicy stop-printer\n"
            "PreserveJobHistory No\n"
            "<Location />\n  Order allow,deny\n  Allow localhost\n" +
            std::string(remote ? "  Allow @LOCAL\n" : "") +
            "</Location>\n"
            "<Policy default>\n"
            "  JobPrivateAccess default\n  JobPrivateValues default\n"
            "  SubscriptionPrivateAccess default\n  SubscriptionPrivateValues default\n"
            "  <Limit All>\n    Order deny,allow\n  </Limit>\n"
            "</Policy>\n"
            // For queues that may be looked at (and set up by the harness) but not acted on:
            // printer-op-policy=locked, whose one allowed user does not exist.
            "<Policy locked>\n"
            "  <Limit Get-Printer-Attributes CUPS-Get-Printers Get-Jobs Get-Job-Attributes "
            "CUPS-Add-Modify-Printer CUPS-Delete-Printer>\n"
            "    Order deny,allow\n  </Limit>\n"
            "  <Limit All>\n    Require user no-such-user\n    Order deny,allow\n  </Limit>\n"
            "</Policy>\n";
    return WriteFile(d + "/cups-files.conf", files) && WriteFile(d + "/cupsd.conf", conf);
}

// Makes a single attempt, after ending any earlier scheduler and dropping its queues. On failure
// it may leave a directory and a running child behind, which Start clears with Stop.
bool Cupsd::StartOnce(bool tcp) {
    Stop();
    error_.clear();
    char tmpl[] = "/tmp/kvcupsXXXXXX"; // short: the socket path must stay under ~100 bytes
    if (!mkdtemp(tmpl)) {
        error_ = std::string("mkdtemp: ") + std::strerror(errno);
        return false;
    }
    dir_ = tmpl;
    port_ = tcp ? FreeLoopbackPort() : 0;
    if (tcp && port_ == 0) {
        error_ = "no free loopback port";
        return false;
    }
    if (!WriteConfig(tcp)) {
        error_ = "cannot write the configuration in " + dir_;
        return false;
    }

    // The arguments are built before the fork because the child must not allocate memory. -f keeps
    // cupsd in the foreground, so the forked pid stays that of the scheduler and can be signalled
    // and waited for.
    std::vector<std::string> args = {"/usr/sbin/cupsd",    "-f", "-c",
                                     dir_ + "/cupsd.conf", "-s", dir_ + "/cups-files.conf"};
    std::vector<char*> cargs = CStrings(args);
    std::string logPath = dir_ + "/log/cupsd.out";
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        error_ = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL); // a crashed test leaves no scheduler behind
        // If the parent died before prctl took effect, its death signal would never come. A
        // changed parent id shows that case, and the child ends itself.
        if (getppid() != parent)
            _exit(127);
        int null = open("/dev/null", O_RDONLY);
        int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (null >= 0)
            dup2(null, 0);
        if (log >= 0) {
            dup2(log, 1);
            dup2(log, 2);
        }
        execve(cargs[0], cargs.data(), environ);
        _exit(127);
    }
    // Both sides of the fork set the group, as either may run first. Whichever does, the group
    // exists before pid_ is stored and Stop or Freeze can signal it. Once the child has called
    // exec this call fails, but by then the child has made the group itself.
    setpgid(pid, pid);
    pid_ = pid;
    return WaitReady();
}

// A socket that accepts is not proof enough, so readiness means an answer to a real IPP request.
bool Cupsd::WaitReady() {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // The waitpid above has reaped the child, so its pid may be given to another process.
            // Clearing pid_ keeps Stop from signalling it.
            pid_ = -1;
            error_ = "cupsd ended at start-up:\n" + ErrorLogTail();
            return false;
        }
        if (http_t* http = ConnectTo(Socket(), 200)) {
            ipp_t* response = cupsDoRequest(http, ippNewRequest(IPP_OP_CUPS_GET_PRINTERS), "/");
            httpClose(http);
            // Any response will do, also one with an IPP error status, as when there are no queues
            // yet: it shows that the scheduler handles requests.
            if (response) {
                ippDelete(response);
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    error_ = "cupsd did not answer within 10 s:\n" + ErrorLogTail();
    return false;
}

// The process has to be gone before its directory is removed, or it could still write there. Each
// part is guarded by its own field, so a second call, or one before Start, finds nothing to end or
// remove. error_ and tcpAddress_ are left as they are.
void Cupsd::Stop() {
    if (pid_ > 0) {
        // The negative pid addresses the whole process group, so filters and backends that the
        // scheduler started get the signal as well.
        kill(-pid_, SIGTERM);
        kill(-pid_, SIGCONT); // a frozen scheduler must wake up to see the SIGTERM
        const auto deadline = Clock::now() + std::chrono::seconds(3);
        int status = 0;
        bool gone = false;
        while (Clock::now() < deadline) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                gone = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!gone) {
            // SIGKILL cannot be caught or held off, so the blocking waitpid that follows does
            // return.
            kill(-pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        kill(-pid_, SIGKILL); // helpers it may have left in its group
        pid_ = -1;
    }
    if (!dir_.empty()) {
        RemoveTree(dir_);
        dir_.clear();
    }
    port_ = 0;
}

// The kernel still completes connections to a listening socket whose process is stopped, so
// clients connect and then wait for an answer. That holds for this class's own queries too: call
// Thaw before asking it about queues or jobs.
void Cupsd::Freeze() {
    if (pid_ > 0)
        kill(-pid_, SIGSTOP);
}

void Cupsd::Thaw() {
    if (pid_ > 0)
        kill(-pid_, SIGCONT);
}

// setenv is not thread-safe, so call this before other threads read the environment. The socket
// path changes with each Start, so a restarted server must be made the default again.
void Cupsd::UseAsDefault() const {
    setenv("CUPS_SERVER", Socket().c_str(), 1);
    cupsSetServer(nullptr);
}

// With HOME in the test directory the programs look there for a user's `.cups` settings, so the
// caller's own default printer and options do not leak in.
ProgramResult Cupsd::Client(const std::vector<std::string>& argv) const {
    return RunProgram(argv, {ServerEnv(), "HOME=" + dir_});
}

// The queue is stopped or enabled before jobs are sent, so those of a held queue are sure to stay.
// A spec with name `q1`, jobs 2 and the defaults runs `lpadmin -p q1 -v file:/dev/null`,
// `cupsaccept q1`, `cupsdisable q1` and then `lp` twice. The first failure ends it and leaves the
// queue as far as it got.
bool Cupsd::AddQueue(const QueueSpec& q) {
    std::vector<std::string> args = {"lpadmin", "-p", q.name, "-v", q.deviceUri};
    if (!q.description.empty()) {
        args.push_back("-D");
        args.push_back(q.description);
    }
    for (const std::string& o : q.options) {
        args.push_back("-o");
        args.push_back(o);
    }
    if (q.textDriver) {
        const std::string ppd = dir_ + "/text.ppd";
        // The cupsFilter line routes text/plain through gziptoany, the small script that
        // WriteConfig puts in bin/filter. The scheduler keeps its own copy of the PPD, so one file
        // name can serve several queues.
        WriteFile(ppd, "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
                       "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n"
                       "*PCFileName: \"KVTEXT.PPD\"\n*Manufacturer: \"Test\"\n"
                       "*Product: \"(Text)\"\n*ModelName: \"Text Printer\"\n"
                       "*ShortNickName: \"Text Printer\"\n*NickName: \"Text Printer\"\n"
                       "*PSVersion: \"(3010.000) 0\"\n*cupsFilter: \"text/plain 0 gziptoany\"\n"
                       "*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n"
                       "*PageSize A4: \"\"\n*CloseUI: *PageSize\n"
                       "*DefaultPageRegion: A4\n*DefaultImageableArea: A4\n"
                       "*ImageableArea A4: \"0 0 595 842\"\n*DefaultPaperDimension: A4\n"
                       "*PaperDimension A4: \"595 842\"\n");
        args.push_back("-P");
        args.push_back(ppd);
    }
    ProgramResult r = Client(args);
    if (r.exitCode != 0) {
        error_ = "lpadmin: " + r.err;
        return false;
    }
    // New queues start disabled and rejecting.
    if (Client({"cupsaccept", q.name}).exitCode != 0)
        return false;
    // New queues also start stopped, but without the operator's "paused" reason.
    if (Client({q.held ? "cupsdisable" : "cupsenable", q.name}).exitCode != 0)
        return false;
    return SubmitJobs(q.name, q.jobs);
}

// Starts one `lp` per job and stops at the first failure; jobs sent before it stay queued. A count
// of 0 sends nothing and succeeds.
bool Cupsd::SubmitJobs(const std::string& queue, int count) {
    for (int i = 0; i < count; ++i) {
        ProgramResult r = Client({"lp", "-d", queue, dir_ + "/job.txt"});
        if (r.exitCode != 0) {
            error_ = "lp: " + r.err;
            return false;
        }
    }
    return true;
}

bool Cupsd::DeleteAllQueues() {
    bool ok = true;
    // The client call stands left of `&& ok` so that it runs for each queue even after a failure.
    // The other way round, the first failure would skip the rest.
    for (const std::string& name : QueueNames())
        ok = Client({"lpadmin", "-x", name}).exitCode == 0 && ok;
    return ok;
}

bool Cupsd::SetQueues(const std::vector<QueueSpec>& queues) {
    if (!DeleteAllQueues()) {
        error_ = "a queue could not be deleted";
        return false;
    }
    for (const QueueSpec& q : queues)
        if (!AddQueue(q))
            return false;
    return true;
}

std::vector<QueueSpec> StandardQueues() {
    return {
        {"InkQ", "file:/dev/null", "Inkjet colour", {}, false, 0},
        {"LaserQ",
         "file:/dev/null",
         "Laser printer, 2nd floor",
         {"job-priority-default=70", "job-sheets-default=standard,none"},
         true,
         2},
        {"NetQ", "ipp://127.0.0.1:1/printers/x", Utf8Description, {}, true, 0},
    };
}

std::vector<std::string> Cupsd::QueueNames() const {
    std::vector<std::string> names;
    http_t* http = ConnectTo(Socket(), 1000);
    if (!http)
        return names;
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-name");
    ipp_t* response = cupsDoRequest(http, request, "/");
    // Each queue comes as its own group with one printer-name, and the search goes on across
    // groups. A null response yields no attribute, so the list is then empty, just as with no
    // queues.
    for (ipp_attribute_t* a = ippFindAttribute(response, "printer-name", IPP_TAG_NAME); a;
         a = ippFindNextAttribute(response, "printer-name", IPP_TAG_NAME))
        names.emplace_back(ippGetString(a, 0, nullptr));
    ippDelete(response);
    httpClose(http);
    return names;
}

int Cupsd::ActiveJobs(const std::string& queue) const {
    http_t* http = ConnectTo(Socket(), 1000);
    if (!http)
        return -1;
    cups_job_t* jobs = nullptr;
    // The 0 asks for the jobs of all users, not only the caller's.
    int n = cupsGetJobs2(http, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
    // cupsGetJobs2 gives -1 on failure. The caller gets that as it is, but as a count to free it
    // becomes 0.
    cupsFreeJobs(n > 0 ? n : 0, jobs);
    httpClose(http);
    return n;
}

// False also covers a server that cannot be reached and a queue it does not know, so it does not
// prove that the queue is running.
bool Cupsd::Stopped(const std::string& queue) const {
    http_t* http = ConnectTo(Socket(), 1000);
    if (!http)
        return false;
    ipp_t* request = PrinterRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, queue);
    ipp_t* response = cupsDoRequest(http, request, "/");
    ipp_attribute_t* state = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM);
    bool stopped = state && ippGetInteger(state, 0) == IPP_PSTATE_STOPPED;
    ippDelete(response);
    httpClose(http);
    return stopped;
}

// Each log is cut on its own, so the result can be twice `bytes`: with 4000, logs of 10000 and 300
// bytes give 4300. A log that does not exist counts as empty. Call it before Stop, which deletes
// both.
std::string Cupsd::ErrorLogTail(size_t bytes) const {
    std::string text;
    for (const char* name : {"/log/cupsd.out", "/log/error_log"}) {
        std::ifstream f(dir_ + name, std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        if (all.size() > bytes)
            all = all.substr(all.size() - bytes);
        text += all;
    }
    return text;
}

HostileServer::~HostileServer() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

// Start the server once per object, as pid_ holds a single process. A false result can still leave
// the script running; pid_ is set by then, so the destructor ends it.
bool HostileServer::Start(const std::string& mode, const std::string& address) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return false;
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlives a crashed test
        dup2(out[1], STDOUT_FILENO);
        execlp("python3", "python3", HOSTILE_IPP_SCRIPT, mode.c_str(), address.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    // With the write end closed here, a script that dies early shows up as end of file at once and
    // not only after the ten seconds.
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        return false;
    }
    pid_ = pid;
    address_ = address;
    // Its first line is the port it listens on.
    std::string line;
    pollfd p{out[0], POLLIN, 0};
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (line.find('\n') == std::string::npos && Clock::now() < deadline &&
           poll(&p, 1, 100) >= 0) {
        char c[64];
        // When poll times out revents is 0 and nothing is read, so n is 0 without meaning end of
        // file. Only a read that returns 0 or less after an event ends the wait. The line may
        // arrive in pieces, which are gathered up to the newline.
        ssize_t n = p.revents ? read(out[0], c, sizeof c) : 0;
        if (p.revents && n <= 0)
            break;
        if (n > 0)
            line.append(c, static_cast<size_t>(n));
    }
    close(out[0]);
    // `40123\n` gives 40123; an empty line or one that is not a number gives 0, and Start reports
    // failure.
    port_ = std::atoi(line.c_str());
    return port_ > 0;
}

std::string HostileServer::Computer() const {
    return address_ + ":" + std::to_string(port_);
}

std::string NonLoopbackAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return "";
    std::string found;
    for (ifaddrs* i = list; i && found.empty(); i = i->ifa_next) {
        // An interface can be listed without an address, so the null test has to come before the
        // family is read. The first IPv4 address on an interface that is up and not loopback is
        // taken.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || (i->ifa_flags & IFF_LOOPBACK) ||
            !(i->ifa_flags & IFF_UP))
            continue;
        char text[INET_ADDRSTRLEN];
        auto* in = reinterpret_cast<sockaddr_in*>(i->ifa_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
            found = text;
    }
    freeifaddrs(list);
    return found;
}

} // namespace cupsd_harness
