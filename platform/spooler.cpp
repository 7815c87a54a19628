// SPDX-License-Identifier: MIT
// The six spooler calls. Connections are kept per thread, so any thread may call any of them
// at any time.
#include "platform/spooler.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "platform/linux/spooler_facts.h"
#include "platform/linux/spooler_http.h"
#include "platform/linux/spooler_ipp.h"

namespace {

using host::Connection;

// The spooler's return code for a result of the CUPS client (platform/linux/spooler_ipp.h).
APIRET SpoolerCode(int err) {
    switch (err) {
    case 0:
        return NO_ERROR;
    case ECONNREFUSED:
        return NERR_SpoolerNotLoaded;
    case EHOSTUNREACH:
        return NERR_InvalidComputer;
    case ENOENT:
        return NERR_QNotFound;
    case ENODEV:
        return NERR_DestNotFound;
    case EACCES:
        return ERROR_ACCESS_DENIED;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case EOPNOTSUPP:
        return ERROR_NOT_SUPPORTED;
    case EBUSY:
        return ERROR_BUSY;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return NERR_InternalError;
    }
}

// Writes texts behind the records: each gets its own terminated copy.
class TextArea {
  public:
    TextArea(char* at) : at_(at) {}
    const char* Put(const std::string& s) {
        char* p = at_;
        std::memcpy(p, s.c_str(), s.size() + 1);
        at_ += s.size() + 1;
        return p;
    }

  private:
    char* at_;
};

size_t TextBytes(const host::QueueFacts& q) {
    // The printer's name is the queue's own: the two share one copy.
    return q.name.size() + q.separatorFile.size() + q.printProcessor.size() + q.parameters.size() +
           q.comment.size() + q.driver.size() + q.remoteComputer.size() + q.remoteQueue.size() + 8;
}

size_t TextBytes(const host::DeviceFacts& d) {
    return d.printerName.size() + d.userName.size() + d.port.size() + d.status.size() +
           d.comment.size() + d.drivers.size() + 6;
}

PRQINFO6 Record(const host::QueueFacts& q, TextArea& texts) {
    PRQINFO6 r{};
    r.pszName = texts.Put(q.name);
    r.uPriority = q.priority;
    r.uStartTime = 0; // CUPS queues keep no hours: always open
    r.uUntilTime = 0;
    r.fsType = q.raw ? PRQ3_TYPE_RAW : 0;
    r.pszSepFile = texts.Put(q.separatorFile);
    r.pszPrProc = texts.Put(q.printProcessor);
    r.pszParms = texts.Put(q.parameters);
    r.pszComment = texts.Put(q.comment);
    r.fsStatus = q.paused ? PRQ_PAUSED : PRQ_ACTIVE;
    r.cJobs = q.jobs;
    r.pszPrinters = r.pszName;
    r.pszDriverName = texts.Put(q.driver);
    r.pDriverData = nullptr;
    r.pszRemoteComputerName = texts.Put(q.remoteComputer);
    r.pszRemoteQueueName = texts.Put(q.remoteQueue);
    return r;
}

// Whole records only, as many as fit, then their texts. 0 when all fit, ERROR_MORE_DATA when
// some did, NERR_BufTooSmall when none did; *needed is always the size for all of them.
APIRET PackQueues(const std::vector<host::QueueFacts>& queues, void* buffer, uint32_t size,
                  uint32_t* returned, uint32_t* needed) {
    const size_t n = queues.size();
    size_t all = n * sizeof(PRQINFO6);
    for (const auto& q : queues)
        all += TextBytes(q);
    if (all > UINT32_MAX)
        return ERROR_NOT_ENOUGH_MEMORY;
    *needed = static_cast<uint32_t>(all);

    size_t fit = 0, texts = 0;
    while (fit < n && (fit + 1) * sizeof(PRQINFO6) + texts + TextBytes(queues[fit]) <= size)
        texts += TextBytes(queues[fit++]);
    char* base = static_cast<char*>(buffer);
    TextArea area(base + fit * sizeof(PRQINFO6));
    for (size_t i = 0; i < fit; ++i) {
        PRQINFO6 r = Record(queues[i], area);
        std::memcpy(base + i * sizeof(PRQINFO6), &r, sizeof r);
    }
    *returned = static_cast<uint32_t>(fit);
    if (fit == n)
        return NO_ERROR;
    return fit == 0 ? NERR_BufTooSmall : ERROR_MORE_DATA;
}

void ForgetPrinters();

template <typename Action> APIRET OnQueue(const char* computer, const char* name, Action act) {
    ForgetPrinters();                // an action may change what the last enumeration said
    if (!host::ValidQueueName(name)) // no queue can have it; never let it shape a URI
        return NERR_QNotFound;
    Connection connection;
    APIRET rc = SpoolerCode(connection.Open(computer));
    return rc != NO_ERROR ? rc : act(connection);
}

APIRET Simple(Connection& connection, ipp_op_t op, const char* name) {
    std::string reply;
    return SpoolerCode(connection.Do(host::QueueRequest(op, name), reply));
}

// The two-call sizing asks the same question twice: the first call's answer (also a failure)
// serves the second call on the same thread, so the pair costs one request and one deadline.
template <typename Facts> struct Sizing {
    std::string key; // computer, and the printer for a device
    double until = 0;
    APIRET rc = NO_ERROR;
    Facts facts;

    // A filling call takes the answer; a second sizing call only a failure (the caller then
    // has no size to fill with).
    bool Take(const std::string& k, bool filling, APIRET& outRc, Facts& out) {
        if (until == 0 || k != key || host::MonotonicSeconds() > until || (!filling && rc == 0))
            return false;
        until = 0;
        outRc = rc;
        out = std::move(facts);
        return true;
    }
    void Keep(const std::string& k, APIRET r, const Facts& f) {
        key = k;
        rc = r;
        facts = f;
        // The pair's second call follows at once; a later call asks the server afresh.
        until = host::MonotonicSeconds() + 0.2;
    }
};

thread_local Sizing<std::vector<host::QueueFacts>> t_queueSizing;
thread_local Sizing<host::DeviceFacts> t_deviceSizing;

// The printers of the thread's last enumeration: the device queries that follow it (one per
// queue in a listing) are answered from the same reply, not by a request each.
struct Printers {
    std::string server;
    double until = 0;
    std::vector<host::DeviceFacts> devices;

    void Keep(const std::string& key, const std::vector<host::QueueFacts>& queues) {
        server = key;
        devices.clear();
        devices.reserve(queues.size());
        for (const host::QueueFacts& q : queues)
            devices.push_back(q.device);
        until = host::MonotonicSeconds() + 2.0; // a listing's queries follow at once
        next = 0;
    }
    // The queries come in the enumeration's order: each search starts behind the last find.
    const host::DeviceFacts* Find(const std::string& key, const char* printer) {
        if (key != server || host::MonotonicSeconds() > until)
            return nullptr;
        for (size_t i = 0; i < devices.size(); ++i) {
            const size_t at = (next + i) % devices.size();
            if (strcasecmp(devices[at].printerName.c_str(), printer) == 0) { // as CUPS matches
                next = at + 1;
                return &devices[at];
            }
        }
        return nullptr;
    }
    size_t next = 0;
};
thread_local Printers t_printers;

void ForgetPrinters() {
    t_printers.until = 0;
}

// The server the name leads to now (the default one may change between calls), and the printer.
std::string SizingKey(const char* computer, const char* printer = "") {
    host::Server server;
    std::string where = host::ParseComputer(computer, server) == 0
                            ? server.host + ':' + std::to_string(server.port)
                            : std::string("?") + (computer ? computer : "");
    return where + '\n' + (printer ? printer : "");
}

} // namespace

APIRET SplEnumQueue(const char* computer, uint32_t level, void* buffer, uint32_t cbBuf,
                    uint32_t* pcReturned, uint32_t* pcTotal, uint32_t* pcbNeeded, void*) {
    uint32_t returned = 0, total = 0, needed = 0;
    APIRET rc = NO_ERROR;
    if (level != 6) {
        rc = ERROR_INVALID_LEVEL;
    } else if (!buffer && cbBuf != 0) {
        rc = ERROR_INVALID_PARAMETER;
    } else {
        std::vector<host::QueueFacts> queues;
        const std::string key = SizingKey(computer);
        if (!t_queueSizing.Take(key, cbBuf > 0, rc, queues)) {
            Connection connection;
            rc = SpoolerCode(connection.Open(computer));
            if (rc == NO_ERROR)
                rc = SpoolerCode(host::FetchQueues(connection, queues));
            if (rc == NO_ERROR)
                t_printers.Keep(key, queues);
        }
        if (rc == NO_ERROR) {
            total = static_cast<uint32_t>(queues.size());
            rc = PackQueues(queues, buffer, cbBuf, &returned, &needed);
        }
        if (rc == ERROR_MORE_DATA || rc == NERR_BufTooSmall || (rc != NO_ERROR && cbBuf == 0))
            t_queueSizing.Keep(key, rc == ERROR_MORE_DATA || rc == NERR_BufTooSmall ? 0 : rc,
                               queues);
    }
    if (pcReturned)
        *pcReturned = returned;
    if (pcTotal)
        *pcTotal = total;
    if (pcbNeeded)
        *pcbNeeded = needed;
    return rc;
}

APIRET SplQueryDevice(const char* computer, const char* printerName, uint32_t level, void* buffer,
                      uint32_t cbBuf, uint32_t* pcbNeeded) {
    uint32_t needed = 0;
    APIRET rc = NO_ERROR;
    host::DeviceFacts d;
    if (level != 3) {
        rc = ERROR_INVALID_LEVEL;
    } else if (!buffer && cbBuf != 0) {
        rc = ERROR_INVALID_PARAMETER;
    } else {
        const std::string key = SizingKey(computer, printerName);
        if (!t_deviceSizing.Take(key, cbBuf > 0, rc, d)) {
            Connection connection;
            rc = SpoolerCode(connection.Open(computer));
            // Only while the server still holds the connection the enumeration came by: one
            // that has gone since is asked, and its loss reported.
            const host::DeviceFacts* known = rc == NO_ERROR && host::ValidQueueName(printerName) &&
                                                     host::KeptConnectionOpen(connection.Target())
                                                 ? t_printers.Find(SizingKey(computer), printerName)
                                                 : nullptr;
            if (known) {
                d = *known;
                host::CompleteDevice(connection, printerName, d);
            } else if (rc == NO_ERROR) {
                rc = host::ValidQueueName(printerName)
                         ? SpoolerCode(host::FetchDevice(connection, printerName, d))
                         : NERR_DestNotFound;
            }
        }
        if (cbBuf == 0)
            t_deviceSizing.Keep(key, rc, d);
    }
    if (rc == NO_ERROR) {
        needed = static_cast<uint32_t>(sizeof(PRDINFO3) + TextBytes(d));
        if (cbBuf < needed) {
            rc = NERR_BufTooSmall;
        } else {
            char* base = static_cast<char*>(buffer);
            TextArea texts(base + sizeof(PRDINFO3));
            PRDINFO3 r{};
            r.pszPrinterName = texts.Put(d.printerName);
            r.pszUserName = texts.Put(d.userName);
            r.pszLogAddr = texts.Put(d.port);
            r.uJobId = d.jobId;
            r.fsStatus = d.paused ? PRD_PAUSED : PRD_ACTIVE;
            r.pszStatus = texts.Put(d.status);
            r.pszComment = texts.Put(d.comment);
            r.pszDrivers = texts.Put(d.drivers);
            r.time = d.minutes;
            r.usTimeOut = 0; // CUPS keeps no device time-out
            std::memcpy(base, &r, sizeof r);
        }
    }
    if (pcbNeeded)
        *pcbNeeded = needed;
    return rc;
}

APIRET SplHoldQueue(const char* computer, const char* queueName) {
    return OnQueue(computer, queueName,
                   [&](Connection& c) { return Simple(c, IPP_OP_PAUSE_PRINTER, queueName); });
}

APIRET SplReleaseQueue(const char* computer, const char* queueName) {
    return OnQueue(computer, queueName,
                   [&](Connection& c) { return Simple(c, IPP_OP_RESUME_PRINTER, queueName); });
}

APIRET SplPurgeQueue(const char* computer, const char* queueName) {
    return OnQueue(computer, queueName, [&](Connection& c) {
        // Purge-Jobs: every job of the queue, whatever its state, cancelled (the history
        // keeps them, as cancel -a does).
        ipp_t* request = host::QueueRequest(IPP_OP_PURGE_JOBS, queueName);
        ippAddBoolean(request, IPP_TAG_OPERATION, "purge-jobs", 0);
        std::string reply;
        return SpoolerCode(c.Do(request, reply));
    });
}

APIRET SplDeleteQueue(const char* computer, const char* queueName) {
    return OnQueue(computer, queueName, [&](Connection& c) {
        // A class is deleted by its own operation; ask what the name is first.
        ipp_t* request = host::QueueRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, queueName);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                     "printer-type");
        std::string reply;
        APIRET rc = SpoolerCode(c.Do(request, reply));
        if (rc != NO_ERROR)
            return rc;
        bool isClass = false;
        host::IppHead head;
        host::WalkIpp(reply, head, [&](const host::IppAttribute& a) {
            if (a.group == IPP_TAG_PRINTER && a.name == "printer-type")
                isClass = (host::Integer(&a, 0) & CUPS_PRINTER_CLASS) != 0;
            return true;
        });
        return Simple(c, isClass ? IPP_OP_CUPS_DELETE_CLASS : IPP_OP_CUPS_DELETE_PRINTER,
                      queueName);
    });
}

APIRET SplPrintText(const char* computer, const char* queueName, const char* jobName,
                    const std::string& text) {
    return OnQueue(computer, queueName, [&](Connection& c) {
        // A stopped queue would keep the job and print nothing: the caller hears so instead.
        // One that rejects jobs says so first, as the job's own answer would.
        ipp_t* ask = host::QueueRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, queueName);
        static const char* const asked[] = {"printer-state", "printer-is-accepting-jobs"};
        ippAddStrings(ask, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr,
                      asked);
        std::string state;
        if (APIRET rc = SpoolerCode(c.Do(ask, state)); rc != NO_ERROR)
            return rc;
        bool stopped = false, accepting = true;
        host::IppHead head;
        host::WalkIpp(state, head, [&](const host::IppAttribute& a) {
            if (a.group == IPP_TAG_PRINTER && a.name == "printer-state")
                stopped = host::Integer(&a, 0) == IPP_PSTATE_STOPPED;
            if (a.group == IPP_TAG_PRINTER && a.name == "printer-is-accepting-jobs" &&
                a.values[0].tag == IPP_TAG_BOOLEAN && a.values[0].bytes.size() == 1)
                accepting = a.values[0].bytes[0] != 0;
            return true;
        });
        if (!accepting)
            return ERROR_BUSY;
        if (stopped)
            return NERR_QInvalidState;
        ipp_t* request = host::QueueRequest(IPP_OP_PRINT_JOB, queueName);
        std::string title = jobName ? jobName : "";
        if (title.size() > 255) // a name value's limit
            title.resize(255);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.c_str());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                     CUPS_FORMAT_TEXT);
        std::string reply;
        return SpoolerCode(c.Do(request, reply, text));
    });
}

void SplSetTimeouts(int connectMs, int replyMs) {
    host::SetTimeouts(connectMs, replyMs);
}

void SplAbortWaits() {
    host::AbortWaits();
}
