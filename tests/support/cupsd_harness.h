// SPDX-License-Identifier: MIT
// A private CUPS scheduler for tests: its own directory under /tmp, a unix socket there (and,
// on request, a TCP listener on a free 127.0.0.1 port), its own queues whose devices go
// nowhere. It never touches the system's scheduler or /etc/cups. The scheduler is stopped when
// the object goes (also when a test fails) and dies with the test process if that crashes.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

namespace cupsd_harness {

struct ProgramResult {
    int exitCode = -1; // -1 when the program did not end by itself (signal, timeout, no start)
    int signal = 0;    // the signal that ended it, if any
    std::string out;
    std::string err;
};

// Runs argv (argv[0] a path, or a name looked up in PATH) with stdin on /dev/null, the extra
// environment entries ("NAME=value") laid over the caller's, and at most timeoutMs to finish.
ProgramResult RunProgram(const std::vector<std::string>& argv,
                         const std::vector<std::string>& env = {}, int timeoutMs = 20000);

struct QueueSpec {
    std::string name;
    std::string deviceUri = "file:/dev/null";
    std::string description;          // printer-info; empty: CUPS uses the name
    std::vector<std::string> options; // lpadmin -o values, e.g. "job-priority-default=70"
    bool held = true;                 // stopped, so that submitted jobs stay queued
    int jobs = 0;                     // single-document jobs submitted after set-up
    // A driver that copies plain text to the device as it is. A raw queue with a file: device
    // writes nothing of a single document (the scheduler starts no program for it).
    bool textDriver = false;
};

// The queues the spooler's tests start from: InkQ released and empty, LaserQ held with two
// jobs and options of its own, NetQ a network device (held) described beyond ASCII.
inline constexpr char Utf8Description[] = "B\xC3\xBCro \xE2\x80\x94 Caf\xC3\xA9 \xE2\x98\x95";
std::vector<QueueSpec> StandardQueues();

class Cupsd {
  public:
    Cupsd() = default;
    ~Cupsd();
    Cupsd(const Cupsd&) = delete;
    Cupsd& operator=(const Cupsd&) = delete;

    // Starts the scheduler and waits until it answers; with tcp it also listens on
    // 127.0.0.1:Port(). False, with the reason in Error(), when it does not come up.
    bool Start(bool tcp = false);
    // The TCP listener's address (before Start): another address of this machine makes the
    // scheduler a server that its own clients reach as a remote one.
    void ListenOn(const std::string& address) { tcpAddress_ = address; }
    // SIGTERM to its process group (SIGKILL when it lingers), then removes its directory.
    void Stop();
    bool Running() const { return pid_ > 0; }
    // SIGSTOP / SIGCONT: a server whose sockets still accept but that no longer answers.
    void Freeze();
    void Thaw();

    const std::string& Error() const { return error_; }
    const std::string& Dir() const { return dir_; }
    std::string Socket() const { return dir_ + "/run/cups.sock"; } // a CUPS_SERVER value
    int Port() const { return port_; }                             // 0 without tcp
    std::string TcpServer() const { return tcpAddress_ + ":" + std::to_string(port_); }
    std::string ServerEnv() const { return "CUPS_SERVER=" + Socket(); }
    // Makes this server the default one of the process (CUPS_SERVER), also for the calling
    // thread, whose libcups may have read the old default already.
    void UseAsDefault() const;

    // A CUPS client program (lpadmin, lp, cupsenable, ...) run against this server.
    ProgramResult Client(const std::vector<std::string>& argv) const;
    // Creates, accepts and (when held) stops the queue, then submits its jobs.
    bool AddQueue(const QueueSpec& queue);
    bool SubmitJobs(const std::string& queue, int count);
    bool DeleteAllQueues();
    // Deletes every queue and adds these; false at the first that cannot be deleted or added.
    bool SetQueues(const std::vector<QueueSpec>& queues);

    // Facts read from the scheduler directly, not through the code under test.
    std::vector<std::string> QueueNames() const;    // in the scheduler's order
    int ActiveJobs(const std::string& queue) const; // -1 when it cannot be asked
    bool Stopped(const std::string& queue) const;
    std::string ErrorLogTail(size_t bytes = 4000) const;

  private:
    bool StartOnce(bool tcp);
    bool WriteConfig(bool tcp);
    bool WaitReady();

    std::string dir_;
    std::string error_;
    pid_t pid_ = -1;
    int port_ = 0;
    std::string tcpAddress_ = "127.0.0.1";
};

// A print server that misbehaves on purpose (tests/support/hostile_ipp.py): one mode for all
// its connections, on a free port of address. Ended when the object goes.
class HostileServer {
  public:
    HostileServer() = default;
    ~HostileServer();
    HostileServer(const HostileServer&) = delete;
    HostileServer& operator=(const HostileServer&) = delete;

    // drip, dripheaders, stream, redirect, http404, http500, html, empty200, controls.
    bool Start(const std::string& mode, const std::string& address = "127.0.0.1");
    // "address:port", as a computer name or a CUPS_SERVER value.
    std::string Computer() const;

  private:
    pid_t pid_ = -1;
    std::string address_;
    int port_ = 0;
};

// An IPv4 address of this machine that is not a loopback one; "" when it has none.
std::string NonLoopbackAddress();

} // namespace cupsd_harness
