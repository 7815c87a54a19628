// SPDX-License-Identifier: MIT
#include "platform/linux/spooler_facts.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <iterator>

#include "platform/linux/spooler_port.h"

namespace host {

namespace {

// The job defaults shown as a queue's print processor parameters, in this order.
const char* const ParameterDefaults[] = {
    "copies",
    "media",
    "sides",
    "number-up",
    "orientation-requested",
    "print-color-mode",
    "print-quality",
    "printer-resolution",
    "output-bin",
};

// What the enumeration asks for: the record's sources and the defaults above.
const char* const QueueAttributes[] = {
    "printer-name",
    "printer-info",
    "printer-make-and-model",
    "device-uri",
    "job-sheets-default",
    "job-priority-default",
    "printer-state",
    "printer-state-message",
    "queued-job-count",
    "printer-type",
    "printer-commands",
    "copies-default",
    "media-default",
    "sides-default",
    "number-up-default",
    "orientation-requested-default",
    "print-color-mode-default",
    "print-quality-default",
    "printer-resolution-default",
    "output-bin-default",
};

const char* const DeviceAttributes[] = {
    "printer-name",           "device-uri",    "printer-info",
    "printer-make-and-model", "printer-state", "printer-state-message",
};

uint16_t Clamp16(long long value, long long low = 0) {
    return static_cast<uint16_t>(std::clamp<long long>(value, low, 65535));
}

void Request(ipp_t* request, const char* const* names, size_t count) {
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(count), nullptr, names);
}

// One printer or job group of a reply: the attributes that were asked for, nothing else, so
// that what a server adds costs nothing.
using Group = std::vector<IppAttribute>;

const IppAttribute* Find(const Group& g, const char* name) {
    for (const IppAttribute& a : g)
        if (a.name == name)
            return &a;
    return nullptr;
}

int Integer(const Group& g, const char* name, int fallback) {
    return host::Integer(Find(g, name), fallback);
}

// Calls take(group) for every group of the reply with the delimiter tag; take returns false to
// stop. Malformed replies were turned away when they arrived.
template <size_t N, typename Take>
void Groups(const std::string& reply, uint8_t tag, const char* const (&wanted)[N], Take take) {
    IppHead head;
    Group g;
    uint32_t index = 0;
    bool go = true;
    WalkIpp(reply, head, [&](const IppAttribute& a) {
        if (a.group != tag)
            return true;
        if (a.groupIndex != index && !g.empty()) {
            go = take(g);
            g.clear();
        }
        index = a.groupIndex;
        if (std::find(std::begin(wanted), std::end(wanted), a.name) != std::end(wanted) &&
            !Find(g, std::string(a.name).c_str()))
            g.push_back(a);
        return go;
    });
    if (go && !g.empty())
        take(g);
}

// "standard,none": the banners before and after each job; no banner at all reads "".
std::string SeparatorFile(const IppAttribute* sheets) {
    std::string all = Text(sheets);
    bool any = false;
    if (sheets)
        for (const IppValue& v : sheets->values)
            any = any || (!v.bytes.empty() && v.bytes != "none");
    return any ? all : "";
}

DeviceFacts DeviceFrom(const Group& g, bool localServer) {
    DeviceFacts device;
    device.printerName = Text(Find(g, "printer-name"));
    device.port = PortFromDeviceUri(Text(Find(g, "device-uri")), localServer);
    device.comment = Text(Find(g, "printer-info"));
    device.drivers = Text(Find(g, "printer-make-and-model"));
    device.status = Text(Find(g, "printer-state-message"));
    int state = Integer(g, "printer-state", IPP_PSTATE_IDLE);
    device.paused = state == IPP_PSTATE_STOPPED;
    device.processing = state == IPP_PSTATE_PROCESSING;
    return device;
}

QueueFacts QueueFrom(const Group& g, bool localServer) {
    QueueFacts q;
    q.name = Text(Find(g, "printer-name"));
    q.comment = Text(Find(g, "printer-info"));
    q.driver = Text(Find(g, "printer-make-and-model"));
    q.separatorFile = SeparatorFile(Find(g, "job-sheets-default"));
    q.priority = Clamp16(Integer(g, "job-priority-default", 50), 1);
    q.jobs = Clamp16(Integer(g, "queued-job-count", 0));

    const bool isClass = (Integer(g, "printer-type", 0) & CUPS_PRINTER_CLASS) != 0;
    // cupsd reports printer-commands only for a queue with a driver (a PPD).
    const bool raw = !isClass && !Find(g, "printer-commands");
    q.printProcessor = isClass ? "" : raw ? "raw" : "filter";
    q.raw = raw;

    // Stopped, by an operator or by an error, jobs wait until the queue is resumed: held.
    q.paused = Integer(g, "printer-state", IPP_PSTATE_IDLE) == IPP_PSTATE_STOPPED;

    for (const char* option : ParameterDefaults) {
        std::string value = Text(Find(g, (std::string(option) + "-default").c_str()));
        if (value.empty() || value == "no-value")
            continue;
        if (!q.parameters.empty())
            q.parameters += ' ';
        q.parameters += std::string(option) + "=" + value;
    }
    RemoteOfDeviceUri(Text(Find(g, "device-uri")), q.remoteComputer, q.remoteQueue);
    q.device = DeviceFrom(g, localServer);
    return q;
}

// The job being printed on a busy printer: its id, owner and start.
void CurrentJob(Connection& connection, const char* printer, DeviceFacts& device) {
    ipp_t* request = QueueRequest(IPP_OP_GET_JOBS, printer);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "processing");
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "limit", 1);
    static const char* const names[] = {"job-id", "job-originating-user-name",
                                        "time-at-processing"};
    Request(request, names, std::size(names));
    std::string reply;
    if (connection.Do(request, reply) != 0)
        return;
    Groups(reply, IPP_TAG_JOB, names, [&](const Group& job) {
        device.jobId = Clamp16(Integer(job, "job-id", 0));
        device.userName = Text(Find(job, "job-originating-user-name"));
        int started = Integer(job, "time-at-processing", 0);
        if (started > 0)
            device.minutes = Clamp16((static_cast<long long>(std::time(nullptr)) - started) / 60);
        return false; // the first job is the one
    });
}

} // namespace

int QueuesFromReply(const std::string& reply, std::vector<QueueFacts>& queues, bool localServer) {
    queues.clear();
    int rc = 0;
    Groups(reply, IPP_TAG_PRINTER, QueueAttributes, [&](const Group& g) {
        if (queues.size() == MaxQueues) {
            rc = ENOMEM;
            return false;
        }
        QueueFacts q = QueueFrom(g, localServer);
        if (!q.name.empty())
            queues.push_back(std::move(q));
        return true;
    });
    if (rc != 0)
        queues.clear();
    return rc;
}

bool DeviceFromReply(const std::string& reply, bool localServer, DeviceFacts& device) {
    bool found = false;
    Groups(reply, IPP_TAG_PRINTER, DeviceAttributes, [&](const Group& g) {
        found = true;
        device = DeviceFrom(g, localServer);
        return false;
    });
    return found;
}

int FetchQueues(Connection& connection, std::vector<QueueFacts>& queues) {
    queues.clear();
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    Request(request, QueueAttributes, std::size(QueueAttributes));
    std::string reply;
    int rc = connection.Do(request, reply);
    if (rc == ENOENT) // cupsd answers "not found" when it has no queue at all
        return 0;
    if (rc != 0)
        return rc;
    return QueuesFromReply(reply, queues, connection.Target().local);
}

void CompleteDevice(Connection& connection, const char* printer, DeviceFacts& device) {
    if (device.printerName.empty())
        device.printerName = printer;
    if (device.processing)
        CurrentJob(connection, printer, device);
}

int FetchDevice(Connection& connection, const char* printer, DeviceFacts& device) {
    device = DeviceFacts{};
    ipp_t* request = QueueRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, printer);
    Request(request, DeviceAttributes, std::size(DeviceAttributes));
    std::string reply;
    int rc = connection.Do(request, reply);
    if (rc == ENOENT)
        return ENODEV;
    if (rc != 0)
        return rc;
    if (!DeviceFromReply(reply, connection.Target().local, device))
        return ENODEV;
    CompleteDevice(connection, printer, device);
    return 0;
}

} // namespace host
