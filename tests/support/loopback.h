// SPDX-License-Identifier: MIT
// Talking to a peer a test started on the loopback interface (node_exporter, Prometheus).
#pragma once
#include <string>

// A TCP port on 127.0.0.1 that nothing listens on now (the system's pick); 0 when none.
int FreePort();
// GET path on 127.0.0.1:port, waiting at most 5 s for each read; the body of a 200 reply, ""
// otherwise (nothing answering yet included).
std::string HttpGet(int port, const std::string& path);
