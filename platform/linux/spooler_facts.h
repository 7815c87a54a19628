// SPDX-License-Identifier: MIT
// Inside the spooler family: what the CUPS server says about its queues and devices, before
// it is packed into the callers' records (platform/spooler.cpp). Results are errno-style, as
// spooler_ipp.h lists them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/linux/spooler_ipp.h"

namespace host {

struct DeviceFacts {
    std::string printerName;
    std::string userName; // owner of the job being printed
    std::string port;     // see PortFromDeviceUri
    std::string status;   // printer-state-message
    std::string comment;  // printer-info
    std::string drivers;  // printer-make-and-model
    uint16_t jobId = 0;   // the job being printed, 0 when none
    bool paused = false;  // the printer is stopped
    uint16_t minutes = 0; // how long that job has been printing
    bool processing = false;
};

struct QueueFacts {
    std::string name;           // printer-name
    std::string comment;        // printer-info
    std::string printProcessor; // "raw" without a driver, "filter" with one, "" for a class
    std::string parameters;     // the queue's job defaults, "name=value" separated by blanks
    std::string driver;         // printer-make-and-model
    std::string separatorFile;  // job-sheets-default, "" when no banner is printed
    std::string remoteComputer; // of a network device URI
    std::string remoteQueue;
    uint16_t priority = 50; // job-priority-default
    bool paused = false;    // stopped: jobs wait until it is resumed
    bool raw = false;       // no driver: jobs go to the device as they are
    uint16_t jobs = 0;      // queued-job-count: jobs not yet done
    // Its printer as the same reply tells it (the job being printed aside): a device query
    // right after the enumeration needs no request of its own.
    DeviceFacts device;
};

// Far above any real server's queue count; a reply with more is refused, not kept.
constexpr size_t MaxQueues = 50000;

// The queue records of a CUPS-Get-Printers reply, in its order; ENOMEM for more than
// MaxQueues. Ports are local paths only when the reply came from this machine's
// own server.
int QueuesFromReply(const std::string& reply, std::vector<QueueFacts>& queues,
                    bool localServer = false);
// The first printer of a Get-Printer-Attributes reply; false when it has none. Its port is
// a local path only when the reply came from this machine's own server.
bool DeviceFromReply(const std::string& reply, bool localServer, DeviceFacts& device);

// Every queue of the server, in its order.
int FetchQueues(Connection& connection, std::vector<QueueFacts>& queues);
// One printer (a CUPS destination) by name.
int FetchDevice(Connection& connection, const char* printer, DeviceFacts& device);
// What a printer's record from the enumeration lacks: the job it prints (a request, only
// while it prints), and its name when the server gave none.
void CompleteDevice(Connection& connection, const char* printer, DeviceFacts& device);

} // namespace host
