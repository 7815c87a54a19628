// SPDX-License-Identifier: MIT
// IPP replies from a print server: the in-place reader and the attribute walks that build the
// queue and device records, on arbitrary bytes. Properties: the walk ends; a malformed message
// is said to be one; what the records hold came from the input (no text longer than it, no
// more queues than it could describe); a whole message read twice gives the same records.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/linux/spooler_facts.h"
#include "platform/linux/spooler_wire.h"

namespace {

size_t TextBytes(const host::QueueFacts& q) {
    return q.name.size() + q.comment.size() + q.printProcessor.size() + q.parameters.size() +
           q.driver.size() + q.separatorFile.size() + q.remoteComputer.size() +
           q.remoteQueue.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string message(reinterpret_cast<const char*>(data), size);

    host::IppHead head;
    size_t attributes = 0, values = 0;
    host::WalkResult walk = host::WalkIpp(message, head, [&](const host::IppAttribute& a) {
        ++attributes;
        values += a.values.size();
        if (a.name.empty() || a.values.empty())
            abort(); // every attribute has a name and a first value
        for (const host::IppValue& v : a.values)
            if (v.bytes.data() < message.data() ||
                v.bytes.data() + v.bytes.size() > message.data() + size)
                abort(); // values are views into the message
        (void)host::Text(&a);
        return true;
    });
    if (walk == host::WalkResult::Done && size < 9)
        abort(); // the head and the end tag take nine bytes at least
    if (values * 5 > size)
        abort(); // each value costs at least five bytes of the message

    std::vector<host::QueueFacts> queues;
    const int rc = host::QueuesFromReply(message, queues);
    if (rc != 0 && !queues.empty())
        abort();
    if (queues.size() > host::MaxQueues || queues.size() * 19 > size + 19)
        abort();
    for (const host::QueueFacts& q : queues)
        if (q.name.empty() || q.priority < 1)
            abort();
    std::vector<host::QueueFacts> again;
    host::QueuesFromReply(message, again);
    if (again.size() != queues.size())
        abort();
    for (size_t i = 0; i < queues.size(); ++i)
        if (TextBytes(again[i]) != TextBytes(queues[i]) || again[i].name != queues[i].name)
            abort();

    for (bool local : {false, true}) {
        host::DeviceFacts device;
        if (host::DeviceFromReply(message, local, device) && !local && !device.port.empty())
            abort(); // another machine's device is never a port here
    }
    return 0;
}
