// SPDX-License-Identifier: MIT
// The Fleet tests' peers, started by the test on loopback ports the system picks: Debian's
// node_exporter (its textfile collector alone) and Prometheus scraping every second, and the
// hostile HTTP server. Each ends with its object.
#pragma once
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "loopback.h"

class Peer {
  public:
    Peer() = default;
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    ~Peer() { Stop(); }
    void Stop();
    int Port() const { return port_; }
    bool Running() const { return pid_ > 0; }

  protected:
    // Starts argv (the port put in by make) and waits for path to answer 200 with a body
    // that holds `identity`: a port another test's peer took meanwhile answers too, but not
    // with this one's folder in it.
    bool Launch(const std::function<std::vector<std::string>(int port)>& make,
                const std::string& readyPath, const std::string& identity, int waitMs);
    pid_t pid_ = -1;
    int port_ = 0;
};

class NodeExporter : public Peer {
  public:
    bool Start(const std::string& textfileFolder);
};

class Prometheus : public Peer {
  public:
    // Scrapes the targets ("127.0.0.1:PORT") every second as job "korvane"; its data in
    // folder.
    bool Start(const std::vector<std::string>& targets, const std::string& folder);
};

// hostile_http.py in a mode; its port once it listens.
class HostileServer {
  public:
    explicit HostileServer(const std::string& mode);
    ~HostileServer();
    HostileServer(const HostileServer&) = delete;
    HostileServer& operator=(const HostileServer&) = delete;
    int Port() const { return port_; }
    // Still there (for a failure's message).
    bool Alive() const;

  private:
    pid_t pid_ = -1;
    int port_ = 0;
};
