// Inside the spooler family: what the CUPS server says about its queues and devices, before
// it is packed into the callers' records.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/spooler_ipp.h"

namespace spl {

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
    uint16_t status = PRQ_ACTIVE;
    uint16_t jobs = 0; // queued-job-count: jobs not yet done
    uint16_t type = 0;
};

struct DeviceFacts {
    std::string printerName;
    std::string userName; // owner of the job being printed
    std::string port;     // see PortFromDeviceUri
    std::string status;   // printer-state-message
    std::string comment;  // printer-info
    std::string drivers;  // printer-make-and-model
    uint16_t jobId = 0;   // the job being printed, 0 when none
    uint16_t fsStatus = PRD_ACTIVE;
    uint16_t minutes = 0; // how long that job has been printing
};

// Every queue of the server, in its order.
APIRET FetchQueues(Connection& connection, std::vector<QueueFacts>& queues);
// One printer (a CUPS destination) by name.
APIRET FetchDevice(Connection& connection, const char* printer, DeviceFacts& device);

} // namespace spl
