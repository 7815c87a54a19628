/*
 * Asks a CUPS server about its queues or one printer and turns the IPP replies into QueueFacts and
 * DeviceFacts. Each fetch builds a request, sends it through an open Connection, and PrinterGroups
 * cuts the reply into one map per printer or job, from which the facts are copied by attribute
 * name. The maps hold pointers into the reply, so everything needed has to be read before
 * ippDelete. A busy printer costs FetchDevice a second request, for the job it is printing.
 */
#include "platform/spooler_facts.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>

#include "platform/spooler_port.h"

namespace spl {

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

// Fits a number into a record's 16 bits by saturating instead of wrapping: 70000 becomes 65535,
// and -3 becomes low.
uint16_t Clamp16(long long value, long long low = 0) {
    return static_cast<uint16_t>(std::clamp<long long>(value, low, 65535));
}

// A name read later but missing from the list simply comes back absent, and the reader falls back
// to its default. A new ParameterDefaults entry therefore needs its "-default" name in
// QueueAttributes as well.
void Request(ipp_t* request, const char* const* names, size_t count) {
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(count), nullptr, names);
}

// One printer group of a reply, by attribute name.
using Group = std::map<std::string, ipp_attribute_t*>;

// Adjacent groups of one kind stay apart because libcups puts a nameless separator with another
// group tag between them; the inner loop stops there and the outer one skips it. A name occurring
// twice in a group keeps its last attribute.
std::vector<Group> PrinterGroups(ipp_t* reply, ipp_tag_t tag) {
    std::vector<Group> groups;
    ipp_attribute_t* attr = ippFirstAttribute(reply);
    while (attr) {
        while (attr && ippGetGroupTag(attr) != tag)
            attr = ippNextAttribute(reply);
        if (!attr)
            break;
        Group g;
        for (; attr && ippGetGroupTag(attr) == tag; attr = ippNextAttribute(reply))
            if (const char* name = ippGetName(attr))
                g[name] = attr;
        groups.push_back(std::move(g));
    }
    return groups;
}

ipp_attribute_t* Find(const Group& g, const char* name) {
    auto it = g.find(name);
    return it == g.end() ? nullptr : it->second;
}

int Integer(const Group& g, const char* name, int fallback) {
    ipp_attribute_t* a = Find(g, name);
    if (!a)
        return fallback;
    // An attribute can be there without a number, such as one marked no-value; the tag check gives
    // those the fallback too. States come as enums, counts as integers.
    ipp_tag_t tag = ippGetValueTag(a);
    if (tag != IPP_TAG_INTEGER && tag != IPP_TAG_ENUM)
        return fallback;
    return ippGetInteger(a, 0);
}

// "standard,none": the banners before and after each job; no banner at all reads "".
std::string SeparatorFile(ipp_attribute_t* sheets) {
    std::string all = Text(sheets);
    bool any = false;
    // A missing attribute gives no rounds and so an empty result. "none,none" leaves any false,
    // while "none,standard" returns whole, since the position tells before from after.
    for (int i = 0, n = sheets ? ippGetCount(sheets) : 0; i < n; ++i) {
        const char* s = ippGetString(sheets, i, nullptr);
        any = any || (s && *s && std::strcmp(s, "none") != 0);
    }
    return any ? all : "";
}

QueueFacts QueueFrom(const Group& g) {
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
    // A class has no processor of its own; raw is already false for it, so it never gets
    // PRQ3_TYPE_RAW.
    q.printProcessor = isClass ? "" : raw ? "raw" : "filter";
    if (raw)
        q.type |= PRQ3_TYPE_RAW;

    // Stopped, by an operator or by an error, jobs wait until the queue is resumed: held.
    if (Integer(g, "printer-state", IPP_PSTATE_IDLE) == IPP_PSTATE_STOPPED)
        q.status = PRQ_PAUSED;

    // Only defaults with a value appear, with one blank between them: copies 1 and sides one-sided
    // give "copies=1 sides=one-sided".
    for (const char* option : ParameterDefaults) {
        std::string value = Text(Find(g, (std::string(option) + "-default").c_str()));
        if (value.empty() || value == "no-value")
            continue;
        if (!q.parameters.empty())
            q.parameters += ' ';
        q.parameters += std::string(option) + "=" + value;
    }
    RemoteOfDeviceUri(Text(Find(g, "device-uri")), q.remoteComputer, q.remoteQueue);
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
    ipp_t* reply = nullptr;
    // Best effort: on failure the job fields stay at zero and empty and FetchDevice still
    // succeeds. Do has left no reply to free.
    if (connection.Do(request, &reply) != NO_ERROR)
        return;
    std::vector<Group> jobs = PrinterGroups(reply, IPP_TAG_JOB);
    if (!jobs.empty()) {
        const Group& job = jobs.front();
        device.jobId = Clamp16(Integer(job, "job-id", 0));
        device.userName = Text(Find(job, "job-originating-user-name"));
        int started = Integer(job, "time-at-processing", 0);
        // Started 150 seconds ago gives 2 minutes. A server clock running ahead makes the
        // difference negative, which Clamp16 turns into 0; a missing start leaves 0 as well.
        if (started > 0)
            device.minutes = Clamp16((static_cast<long long>(std::time(nullptr)) - started) / 60);
    }
    ippDelete(reply);
}

} // namespace

APIRET FetchQueues(Connection& connection, std::vector<QueueFacts>& queues) {
    queues.clear();
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    Request(request, QueueAttributes, std::size(QueueAttributes));
    ipp_t* reply = nullptr;
    APIRET rc = connection.Do(request, &reply);
    if (rc == NERR_QNotFound) // cupsd answers "not found" when it has no queue at all
        return NO_ERROR;
    if (rc != NO_ERROR)
        return rc;
    for (const Group& g : PrinterGroups(reply, IPP_TAG_PRINTER)) {
        QueueFacts q = QueueFrom(g);
        // A group without a name is dropped, since the name is what later calls address a queue
        // by.
        if (!q.name.empty())
            queues.push_back(std::move(q));
    }
    ippDelete(reply);
    return NO_ERROR;
}

APIRET FetchDevice(Connection& connection, const char* printer, DeviceFacts& device) {
    device = DeviceFacts{};
    ipp_t* request = QueueRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, printer);
    Request(request, DeviceAttributes, std::size(DeviceAttributes));
    ipp_t* reply = nullptr;
    APIRET rc = connection.Do(request, &reply);
    // Do reports a missing destination with the queue code; device callers get their own code for
    // it.
    if (rc == NERR_QNotFound)
        return NERR_DestNotFound;
    if (rc != NO_ERROR)
        return rc;
    std::vector<Group> groups = PrinterGroups(reply, IPP_TAG_PRINTER);
    if (groups.empty()) {
        ippDelete(reply);
        return NERR_DestNotFound;
    }
    const Group& g = groups.front();
    device.printerName = Text(Find(g, "printer-name"));
    if (device.printerName.empty())
        device.printerName = printer;
    device.port = PortFromDeviceUri(Text(Find(g, "device-uri")), connection.Target().local);
    device.comment = Text(Find(g, "printer-info"));
    device.drivers = Text(Find(g, "printer-make-and-model"));
    device.status = Text(Find(g, "printer-state-message"));
    // Read before the reply is freed, because the busy check below comes after ippDelete.
    int state = Integer(g, "printer-state", IPP_PSTATE_IDLE);
    if (state == IPP_PSTATE_STOPPED)
        device.fsStatus = PRD_PAUSED;
    ippDelete(reply);
    if (state == IPP_PSTATE_PROCESSING)
        CurrentJob(connection, printer, device);
    return NO_ERROR;
}

} // namespace spl
