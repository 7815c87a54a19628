#include "monitors/spool.h"

#include <cstring>
#include <memory>
#include <strings.h>

#include "monitors/seams.h"
#include "platform/codepage.h"
#include "platform/spooler.h"

namespace {

uint32_t RecordsFor(uint32_t bytes) {
    return static_cast<uint32_t>((bytes + sizeof(PRQINFO6) - 1) / sizeof(PRQINFO6));
}

bool IsTooSmall(APIRET rc) {
    return rc == ERROR_MORE_DATA || rc == NERR_BufTooSmall;
}

// A record buffer of a given size (PRQINFO6 has the strictest alignment of the records).
struct SizedBuffer {
    std::unique_ptr<PRQINFO6[]> records;
    uint32_t size = 0;
    void Reserve(uint32_t bytes) {
        records.reset(new PRQINFO6[RecordsFor(bytes ? bytes : 1)]);
        size = bytes;
    }
};

// The spool monitor's buffer, kept for the whole run: 4096 bytes at first, grown (never
// shrunk) when the queue list outgrows it.
SizedBuffer g_spoolBuffer;
constexpr uint32_t SpoolBufferStart = 4096;

APIRET EnumSpoolQueues(const char* computer, uint32_t& count) {
    if (!g_spoolBuffer.records)
        g_spoolBuffer.Reserve(SpoolBufferStart);
    uint32_t total = 0, needed = 0;
    count = 0;
    APIRET rc = SplEnumQueue(computer, 6, g_spoolBuffer.records.get(), g_spoolBuffer.size, &count,
                             &total, &needed, nullptr);
    if (IsTooSmall(rc) && needed > g_spoolBuffer.size) {
        g_spoolBuffer.Reserve(needed);
        rc = SplEnumQueue(computer, 6, g_spoolBuffer.records.get(), g_spoolBuffer.size, &count,
                          &total, &needed, nullptr);
    }
    return rc;
}

// Two-call sizing: the size reported by the first call, whatever it returns.
APIRET EnumLocalQueues(SizedBuffer& buffer, uint32_t& count) {
    uint32_t total = 0, needed = 0;
    count = 0;
    SplEnumQueue(nullptr, 6, nullptr, 0, &count, &total, &needed, nullptr);
    buffer.Reserve(needed);
    return SplEnumQueue(nullptr, 6, buffer.records.get(), buffer.size, &count, &total, &needed,
                        nullptr);
}

// The queue's port: the logical address of its (first) printer, empty when it has none.
std::string QueuePort(const PRQINFO6& queue) {
    std::string printer = queue.pszPrinters ? queue.pszPrinters : "";
    printer = printer.substr(0, printer.find(','));
    uint32_t needed = 0;
    SplQueryDevice(nullptr, printer.c_str(), 3, nullptr, 0, &needed);
    SizedBuffer buffer;
    buffer.Reserve(needed);
    if (SplQueryDevice(nullptr, printer.c_str(), 3, buffer.records.get(), buffer.size, &needed) !=
        0)
        return "";
    const auto* device = reinterpret_cast<const PRDINFO3*>(buffer.records.get());
    return device->pszLogAddr ? device->pszLogAddr : "";
}

} // namespace

void FormatSpoolText(char* out, size_t size, const uint16_t* jobs, size_t count, bool total) {
    char all[512] = "Spl: ";
    if (count == 0) {
        AppendText(all, sizeof all, "?");
    } else if (total) {
        uint32_t sum = 0;
        for (size_t i = 0; i < count; ++i)
            sum += jobs[i];
        AppendText(all, sizeof all, "%u", sum);
    } else {
        for (size_t i = 0; i < count; ++i)
            AppendText(all, sizeof all, i ? "/%hu" : "%hu", jobs[i]);
        // Too many queues for the text: keep whole counts and end in "/+" for the rest.
        if (size >= 8 && std::strlen(all) > size - 1) {
            size_t cut = size - 3;
            while (cut > 5 && all[cut] != '/')
                --cut;
            all[cut + 1] = '+';
            all[cut + 2] = 0;
        }
    }
    CopyText(out, size, all);
}

void UpdateSpoolMonitor() {
    if (!MonitorIsOn(MonSpool))
        return;
    const std::string configured = SettingText(AppState.Settings.SpoolComputer);
    const char* computer = nullptr;
    if (!configured.empty() && strcasecmp(configured.c_str(), "Local") != 0)
        computer = configured.c_str();

    uint32_t count = 0;
    static std::vector<uint16_t> jobs; // kept: a refresh reuses its storage
    jobs.clear();
    if (EnumSpoolQueues(computer, count) == 0)
        for (uint32_t i = 0; i < count; ++i)
            jobs.push_back(g_spoolBuffer.records[i].cJobs);
    FormatSpoolText(AppState.SpoolText, sizeof AppState.SpoolText, jobs.data(), jobs.size(),
                    AppState.Settings.TotalAllQueues != 0);
}

APIRET FillQueueMenu(uint32_t itemId, uint32_t firstId, std::vector<QueueMenuEntry>& entries) {
    entries.clear();
    SizedBuffer buffer;
    uint32_t count = 0;
    APIRET rc = EnumLocalQueues(buffer, count);
    if (rc != 0)
        return rc;
    const bool queueCommand =
        itemId == IDM_PURGEQUEUE || itemId == IDM_RELEASEQUEUE || itemId == IDM_HOLDQUEUE;
    const PRQINFO6* queues = buffer.records.get();
    for (uint32_t i = 0; i < count && i < QueueMenuEntries; ++i) {
        QueueMenuEntry entry;
        std::string port = QueuePort(queues[i]);
        entry.id = firstId + i;
        entry.disabled = queueCommand && port.empty();
        // Shown in menus: the server's texts without control characters.
        entry.label = (port.empty() ? std::string("LAN") : VisibleUtf8(port)) + ": " +
                      VisibleUtf8(queues[i].pszComment ? queues[i].pszComment : "");
        entry.queueName = queues[i].pszName ? queues[i].pszName : "";
        entries.push_back(std::move(entry));
    }
    return 0;
}

APIRET ActOnQueue(GuiHandle window, const std::vector<QueueMenuEntry>& entries, uint32_t id,
                  uint32_t action) {
    for (const QueueMenuEntry& entry : entries) {
        if (entry.id != id)
            continue;
        const char* name = entry.queueName.c_str();
        APIRET rc;
        const char* what;
        if (action == IDM_PURGEQUEUE) {
            rc = SplPurgeQueue(nullptr, name);
            what = "Purging";
        } else if (action == IDM_RELEASEQUEUE) {
            rc = SplReleaseQueue(nullptr, name);
            what = "Releasing";
        } else {
            rc = SplHoldQueue(nullptr, name);
            what = "Holding";
        }
        if (rc != 0)
            MonitorShowError(window, rc, "%s Queue: %s", Cp437Text(what),
                             ScreenText{VisibleUtf8(name)});
        return rc;
    }
    return 0;
}
