// SPDX-License-Identifier: MIT
// Inside the spooler family: the HTTP exchange that carries IPP, bounded in time and size.
// libcups's own request loop retries without limit (a redirect loop or a dripping server
// keeps it going for ever), so the exchange is driven here: one deadline for connect, send
// and the whole reply, at most two redirects and a cap on the reply's bytes.
#pragma once
#include <cerrno>
#include <string>

namespace host {

struct Server;

// Far above what 20,000 queues take (about 1 KB each), far below what would hurt.
constexpr size_t ReplyCap = 16u << 20;

// CLOCK_MONOTONIC in seconds.
double MonotonicSeconds();

// Posts one IPP message to the server's resource and reads the whole reply body before
// deadline. 0 with body set when the server answered 200 with an IPP message; otherwise the
// errno-style result (spooler_ipp.h) of what went wrong (not reachable in time, not a print server,
// too large, refused). The connection stays open for the calling thread's next exchange with the
// same server while the server keeps it; a redirect changes server to where it led.
int PostIpp(Server& server, const std::string& resource, const std::string& message,
            double deadline, std::string& body);

// Ends every wait of the exchange in the process, now and for good: a call in progress ends
// at once, later calls do not start (the program's end).
void AbortWaits();

// Whether the calling thread still holds an open, idle connection to the server: it was up a
// moment ago and has not closed on us since.
bool KeptConnectionOpen(const Server& server);

} // namespace host
