// Inside the spooler family: one connection to a CUPS server per call, IPP requests on it, and
// the one table that turns CUPS and IPP failures into spooler return codes.
#pragma once
#include <csignal>
#include <cups/cups.h>
#include <string>

#include "platform/spooler.h"

namespace spl {

// Where a computer name leads.
struct Server {
    std::string host; // host name, address, or socket path
    int port = 0;
    bool named = false; // given by the caller (else the default server)
    bool local = false; // this machine: a socket path or a loopback name
};

// nullptr or "" is the default server (CUPS_SERVER, client.conf); otherwise "host",
// "host:port", "[v6addr]:port" or a socket path, with an optional leading "\\".
APIRET ParseComputer(const char* computer, Server& server);

// What every request reply is checked with. Success is 0.
APIRET FromIpp(ipp_status_t status, const Server& server, http_t* http);

// The code for a server that cannot be reached: "spooler not running" for the default
// server, "invalid computer" for a named one.
inline APIRET Unreachable(const Server& server) {
    return server.named ? NERR_InvalidComputer : NERR_SpoolerNotLoaded;
}

// A CUPS queue name: 1 to 127 bytes, no blanks, controls, "/", "\\", "?", "'", "\"" or "#".
bool ValidQueueName(const char* name);

// SIGPIPE would end the whole program when a server closes the socket under a write: keep it
// blocked on this thread for the duration of a call and drop what it raised.
class SigpipeGuard {
  public:
    SigpipeGuard();
    ~SigpipeGuard();
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

  private:
    sigset_t old_;
    bool pendingBefore_ = false;
};

class Connection {
  public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    APIRET Open(const char* computer);
    http_t* Http() const { return http_; }
    const Server& Target() const { return server_; }

    // Sends the request (always consumed). On 0, *response is the reply, for the caller to
    // ippDelete; on failure *response is nullptr.
    APIRET Do(ipp_t* request, ipp_t** response);
    // Starts the reply time-out for a request made with a libcups call of its own.
    void StartReplyClock();

  private:
    static int StillWaiting(http_t* http, void* self);

    SigpipeGuard sigpipe_;
    Server server_;
    http_t* http_ = nullptr;
    double deadline_ = 0; // of the present request, in CLOCK_MONOTONIC seconds
};

// A request on one queue: printer-uri for the name, and the requesting user.
ipp_t* QueueRequest(ipp_op_t op, const char* name);

// The first value of an attribute as text ("" when absent); all values joined by sep.
std::string Text(ipp_attribute_t* attr, const char* sep = ",");

} // namespace spl
