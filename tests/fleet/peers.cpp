// SPDX-License-Identifier: MIT
#include "peers.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "processes.h"

namespace {

pid_t Spawn(const std::vector<std::string>& args, int out = -1) {
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(out >= 0 ? out : null, 1);
        dup2(null, 2);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

} // namespace

void Peer::Stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
}

bool Peer::Launch(const std::function<std::vector<std::string>(int)>& make,
                  const std::string& readyPath, const std::string& identity, int waitMs) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        port_ = FreePort();
        pid_ = Spawn(make(port_));
        for (int waited = 0; waited < waitMs; waited += 50) {
            if (HttpGet(port_, readyPath).find(identity) != std::string::npos)
                return true;
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                break; // the port was taken meanwhile: another one
            }
            usleep(50000);
        }
        Stop();
    }
    return false;
}

bool NodeExporter::Start(const std::string& folder) {
    return Launch(
        [&](int port) {
            return std::vector<std::string>{"prometheus-node-exporter",
                                            "--web.listen-address=127.0.0.1:" +
                                                std::to_string(port),
                                            "--collector.disable-defaults", "--collector.textfile",
                                            "--collector.textfile.directory=" + folder};
        },
        "/metrics", "file=\"" + folder + "/", 10000);
}

bool Prometheus::Start(const std::vector<std::string>& targets, const std::string& folder) {
    const std::string config = folder + "/prometheus.yml";
    {
        std::ofstream out(config);
        out << "global:\n  scrape_interval: 1s\n  scrape_timeout: 900ms\n"
               "  evaluation_interval: 1s\n"
               "scrape_configs:\n  - job_name: korvane\n    static_configs:\n"
               "      - targets: [";
        for (size_t i = 0; i < targets.size(); ++i)
            out << (i ? ", " : "") << "'" << targets[i] << "'";
        out << "]\n";
    }
    const bool started = Launch(
        [&](int port) {
            return std::vector<std::string>{
                "prometheus", "--config.file=" + config, "--storage.tsdb.path=" + folder + "/data",
                "--web.listen-address=127.0.0.1:" + std::to_string(port),
                "--storage.tsdb.retention.time=1h"};
        },
        "/api/v1/status/flags", "\"" + config + "\"", 60000);
    // Its flags answer before its storage is open; queries wait for that.
    return started && WaitUntil([&] { return !HttpGet(port_, "/-/ready").empty(); }, 60000);
}

HostileServer::HostileServer(const std::string& mode) {
    int pipefd[2];
    if (pipe2(pipefd, O_CLOEXEC) != 0)
        return;
    pid_ = Spawn({"python3", HOSTILE_HTTP_SCRIPT, mode}, pipefd[1]);
    close(pipefd[1]);
    // The whole line: the number and its line feed may come in two writes, and the server
    // must not find its pipe closed before it is done.
    std::string line;
    char c = 0;
    while (line.size() < 16 && read(pipefd[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(pipefd[0]);
    port_ = c == '\n' ? atoi(line.c_str()) : 0;
}

HostileServer::~HostileServer() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

bool HostileServer::Alive() const {
    return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0;
}
