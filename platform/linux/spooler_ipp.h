// SPDX-License-Identifier: MIT
// Inside the spooler family: one spooler operation on a CUPS server (its requests share one
// deadline), the requests it sends, and the one table that turns CUPS and IPP failures into
// errno-style results, which platform/spooler.cpp maps to the spooler's return codes:
//   0             success
//   ECONNREFUSED  the default server cannot be reached (or none is set)
//   EHOSTUNREACH  a named computer is no valid name, or cannot be reached
//   ENOENT        no such queue            ENODEV      no such printer
//   EACCES        refused for lack of rights
//   EINVAL        a request the server calls malformed
//   EOPNOTSUPP    an operation the server does not offer
//   EBUSY         the queue takes no job now
//   ENOMEM        a reply over its cap
//   EPROTO        any other failure the server reports
#pragma once
#include <cerrno>
#include <cups/cups.h>
#include <string>

#include "platform/linux/spooler_wire.h"

namespace host {

// Where a computer name leads.
struct Server {
    std::string host; // host name, address, or socket path
    int port = 0;
    bool named = false; // given by the caller (else the default server)
    bool local = false; // this machine: a socket path or a loopback name
};

// nullptr or "" is the default server (CUPS_SERVER, client.conf); otherwise "host",
// "host:port", "[v6addr]:port" or a socket path, with an optional leading "\\".
int ParseComputer(const char* computer, Server& server);

// What every IPP reply's status is checked with. Success is 0.
int FromIpp(int status, const Server& server);

// The code for a server that cannot be reached: "spooler not running" for the default
// server, "invalid computer" for a named one.
inline int Unreachable(const Server& server) {
    return server.named ? EHOSTUNREACH : ECONNREFUSED;
}

// A CUPS queue name: 1 to 127 bytes, no blanks, controls, "/", "\\", "?", "'", "\"" or "#".
bool ValidQueueName(const char* name);

// The connect wait and the whole call's deadline, in milliseconds (a value <= 0 keeps the
// one set); 2000 and 5000 at first.
void SetTimeouts(int connectMs, int replyMs);
// The connect wait, in milliseconds.
int ConnectWaitMs();

// One spooler call's requests: all of them, connect, send and reply, end by one deadline.
class Connection {
  public:
    int Open(const char* computer);
    const Server& Target() const { return server_; }

    // Sends the request (always consumed), with document behind it when given. On 0, reply
    // is the server's IPP message and its status is a success.
    int Do(ipp_t* request, std::string& reply, const std::string& document = {});

  private:
    Server server_;
    double deadline_ = 0; // CLOCK_MONOTONIC seconds
};

// A request on one queue: printer-uri for the name, and the requesting user.
ipp_t* QueueRequest(ipp_op_t op, const char* name);

} // namespace host
