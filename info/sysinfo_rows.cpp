// SPDX-License-Identifier: MIT
#include "info/sysinfo_rows.h"

#include <cstring>

#include "core/appstate.h"
#include "info/system_services.h"
#include "listwin/listtext.h"
#include "platform/codepage.h"
#include "platform/spooler_sized.h"
#include "platform/sysinfo.h"

uint16_t SysInfoView = IDM_SYSINFOSYSTEM;

namespace {

// Every row is built in a buffer of this size, as the list takes it.
constexpr size_t RowSize = 256;

// Parallel to SystemFacts::sysInfo: the text at position i names item i + 1, so the order must
// follow the item numbers. Position 16, for example, labels item 17, the total physical memory.
const char* const SysInfoTexts[23] = {
    "Max path length",
    "Max VIO text sessons",
    "Max PM sessions",
    "Max virtual DOS sessions",
    "Current boot drive (1=a, 2=b, 3=c, ...)",
    "Dynamic priority (0=absolute 1=dynamic)",
    "Max wait (seconds)",
    "Min time slice (ms)",
    "Max time slice (ms)",
    "Page size (kb)",
    "OS/2 major version",
    "OS/2 minor version",
    "OS/2 revision letter",
    "Free running counter (ms)",
    "Low dword of time (seconds)",
    "High dword of time (seconds)",
    "Total physical memory (bytes)",
    "Total resident memory (bytes)",
    "Total available memory (bytes)",
    "Total available private memory (bytes)",
    "Total available shared memory (bytes)",
    "Timer interval",
    "Max length of 1 path component",
};

// What a query could not answer shows in the value column.
constexpr const char* Unknown = "Unknown";
// ... and what one still under way shows.
constexpr const char* Waiting = "Asking...";
// Shared by the pending, failed and answered rows, so that only the value column changes when the
// spooler answers.
constexpr const char* QueueCountText = "Total printer queues configured";

// "%-15s%s" by characters, except that a value that fills the column keeps one blank before
// the text behind it, so the two never run together.
void AddText(std::vector<std::string>& rows, const char* value, const char* text) {
    // "Yes" gets 12 blanks behind it; a 16-digit number gets one, which pushes its text to the
    // right.
    std::string row = ValueColumnRow(value, 15, text);
    // One less than RowSize leaves room for the terminating zero.
    CutScreenText(row, RowSize - 1);
    rows.push_back(std::move(row));
}

void AddNumber(std::vector<std::string>& rows, uint64_t value, const char* text) {
    AddText(rows, std::to_string(value).c_str(), text);
}

void AddSigned(std::vector<std::string>& rows, int64_t value, const char* text) {
    AddText(rows, std::to_string(value).c_str(), text);
}

// A row that names the fact first, then what the system has: a host path, shown as the
// locale shows it.
void AddNamed(std::vector<std::string>& rows, const char* label, const std::string& hostValue) {
    // The label takes the value column here: "Swap file" is padded with 6 blanks and the path
    // follows as the text.
    AddText(rows, label, HostTextForDisplay(hostValue).c_str());
}

// Rows of an index table: yes/no entries as "Yes"/"No", the others as signed numbers.
template <size_t N>
std::vector<std::string> ValueRows(const IndexText (&entries)[N], const SysValueLookup& lookup) {
    std::vector<std::string> rows;
    for (const IndexText& e : entries) {
        // Calling an empty std::function would throw, so an empty lookup counts as no answer and
        // gives a full set of "Unknown" rows. Zero is an answer: it shows as "0" or "No".
        std::optional<int32_t> v = lookup ? lookup(e.index) : std::nullopt;
        if (!v)
            AddText(rows, Unknown, e.text);
        else if (e.yesNo)
            AddText(rows, *v ? "Yes" : "No", e.text);
        else
            AddSigned(rows, *v, e.text);
    }
    return rows;
}

// The records stay valid while the buffer lives.
struct QueueList {
    SpoolBuffer buffer;
    uint32_t count = 0;
};

APIRET EnumQueues(QueueList& list) {
    const APIRET rc = SizedEnumQueue(nullptr, list.buffer, &list.count);
    // With the count at zero, a loop over the records does nothing after a failure.
    if (rc != NO_ERROR)
        list.count = 0;
    return rc;
}

// The port of a queue's (first) printer; "" when it has none or the spooler did not say.
std::string PrinterPort(const PRQINFO6& q) {
    std::string printer = q.pszPrinters ? q.pszPrinters : "";
    // Without a comma, find returns npos and substr keeps the whole name; "LASER1,LASER2" becomes
    // "LASER1".
    printer = printer.substr(0, printer.find(','));
    SpoolBuffer device;
    if (SizedQueryDevice(nullptr, printer.c_str(), device) != NO_ERROR)
        return "";
    const PRDINFO3* d = device.As<PRDINFO3>();
    // The address points into device's buffer. It is copied into the returned string before device
    // is destroyed.
    return d->pszLogAddr ? d->pszLogAddr : "";
}

} // namespace

// Rows appear in table order, not by index, so entries can be moved freely. The size must match
// the declaration in the header and the number of entries: a short list would still compile and
// leave a last entry with a null text. ColorRows does not read the yesNo flag.
const IndexText SysColorEntries[41] = {
    {-50, "Shadow hilite background", false},
    {-49, "Shadow hilite foreground", false},
    {-48, "Shadow text", false},
    {-47, "Entry field/List box background", false},
    {-18, "Menu text", false},
    {-46, "Menu disabled text", false},
    {-21, "Menu background", false},
    {-45, "Menu hilite text", false},
    {-44, "Menu hilite background", false},
    {-43, "Page background", false},
    {-42, "Field background", false},
    {-41, "Pushbutton light", false},
    {-40, "Pushbutton background", false},
    {-39, "Pushbutton dark", false},
    {-38, "Pushbutton border", false},
    {-37, "Title Bottom", false},
    {-36, "Shadow text", false},
    {-35, "Icon Text", false},
    {-34, "Dialog background", false},
    {-33, "Hilite foreground", false},
    {-32, "Hilite background", false},
    {-29, "Inactive title text", false},
    {-31, "Inactive title text background", false},
    {-22, "Inactive title background", false},
    {-28, "Active title text", false},
    {-30, "Active title text background", false},
    {-23, "Active title background", false},
    {-15, "Active border", false},
    {-27, "Output text", false},
    {-26, "Static text", false},
    {-25, "Scroll bar background", false},
    {-24, "Screen background", false},
    {-17, "Window text", false},
    {-20, "Window background", false},
    {-19, "Window frame", false},
    {-16, "Title text", false},
    {-14, "Inactive border", false},
    {-13, "Application workspace", false},
    {-12, "Help background", false},
    {-11, "Help text", false},
    {-10, "Help hilite", false},
};

// The index is what the lookup receives, while the position sets the row. The flag turns a value
// into "Yes" or "No", so it belongs only on entries where any nonzero value means yes.
const IndexText PmValueEntries[38] = {
    {20, "Screen width", false},
    {21, "Screen height", false},
    {22, "Vert scroll bar width", false},
    {23, "Horz scroll bar width", false},
    {24, "Vert scroll bar arrow BMP height", false},
    {25, "Horz scroll bar arrow BMP width", false},
    {30, "Title bar height", false},
    {26, "Nominal border width", false},
    {27, "Nominal border height", false},
    {4, "Sizing border width", false},
    {5, "Sizing border height", false},
    {28, "Dialog frame border width", false},
    {29, "Dialog frame border height", false},
    {31, "Vert scroll bar thumb height", false},
    {32, "Horz scroll bar thumb width", false},
    {33, "Min/Max button width", false},
    {34, "Min/Max button height", false},
    {35, "Single-line menu height", false},
    {36, "Client area width when maximized", false},
    {37, "Client area height when maximized", false},
    {38, "Icon width", false},
    {39, "Icon height", false},
    {40, "Pointer width", false},
    {41, "Pointer height", false},
    {42, "Kernal debug installed", true},
    {43, "Number of buttons on mouse", false},
    {47, "Number of timers available", false},
    {0, "Mouse buttons are swapped", true},
    {9, "Cursor blinking rate (ms)", false},
    {1, "Double-click time (ms)", false},
    {6, "Alarm sound enabled", true},
    {10, "Delay b/4 autoscroll starts (ms)", false},
    {11, "Delay between scroll ops (ms)", false},
    {58, "Set keyboard lights", true},
    {48, "Mouse installed", true},
    {93, "Animation enabled", true},
    {96, "Hardware ID of keyboard", false},
    {97, "Print screen enabled", true},
};

// Index 5 stands before 4 on purpose of row order: the model row comes above the sub-model row.
const IndexText HardwareEntries[7] = {
    {0, "Number of printers attached", false},
    {1, "Number of RS232 ports available", false},
    {2, "Number of diskette drives", false},
    {3, "Math coprocessor present", true},
    {5, "PC model type", false},
    {4, "PC sub-model type", false},
    {6, "Color monitor", true},
};

const char* SysInfoTitle(uint16_t view) {
    switch (view) {
    case IDM_SYSINFOSYSTEM:
        return "Korvane System Information";
    case IDM_SYSINFOCOLORS:
        return "Korvane System RGB Colors";
    case IDM_SYSINFOPM:
        return "Korvane PM Information";
    case IDM_SYSINFOHARDWARE:
        return "Korvane Hardware Information";
    default:
        return nullptr;
    }
}

std::string SysInfoHeader(uint16_t view) {
    char header[RowSize];
    FormatText(header, sizeof header, "%-15sDescription",
               view == IDM_SYSINFOCOLORS ? "RGB Value" : "Value");
    return header;
}

std::string SwapFileText(const SwapFigures& swap) {
    if (swap.areas.empty())
        return "none";
    std::string text;
    for (const SwapArea& a : swap.areas) {
        if (!text.empty())
            text += ", ";
        text += a.hostPath;
    }
    return text;
}

SystemFacts QueryLocalFacts() {
    SystemFacts f;
    uint32_t values[23] = {};
    // One call fills the whole range in item order, so values[0] is item 1 and values[22] is item
    // 23.
    f.sysInfoRc = DosQuerySysInfo(QSV_MAX_PATH_LENGTH, QSV_MAX_COMP_LENGTH, values, sizeof values);
    for (int i = 0; i < 23; ++i)
        f.sysInfo[i] = values[i];
    // The counter and the memory figures outgrow 32 bits on today's machines.
    for (uint32_t item : {QSV_MS_COUNT, QSV_TOTPHYSMEM, QSV_TOTRESMEM, QSV_TOTAVAILMEM,
                          QSV_MAXPRMEM, QSV_MAXSHMEM}) {
        uint64_t wide = 0;
        // Replaces the 32-bit figure only when the wide query succeeds; otherwise the narrow one
        // stays. 8 GB is 8589934592 bytes, beyond the 32-bit maximum of 4294967295. Items count
        // from 1, hence the index item - 1.
        if (f.sysInfoRc == NO_ERROR && QuerySysInfo64(item, wide) == NO_ERROR)
            f.sysInfo[item - 1] = wide;
    }
    SwapFigures swap;
    // A failed query gives "Unknown", which keeps it apart from "none", the answer of a system
    // without swap.
    f.swapFile = QuerySwapFigures(swap) == NO_ERROR ? SwapFileText(swap) : Unknown;
    f.profilesKnown = PrfQueryProfile(f.userProfile, f.systemProfile);
    f.apm = AppState.ApmHandle != 0;
    f.verifyRc = DosQueryVerify(&f.verify);
    COUNTRYINFO ctry;
    f.countryRc = DosQueryCtryInfo(ctry);
    f.country = ctry.country;
    f.codepage = ctry.codepage;
    // Must be set, since the field starts as Answered, and SystemRows shows no queue row at all
    // for an answer without queues.
    f.queueState = QueueState::Pending;
    return f;
}

APIRET QueryQueueFacts(std::vector<QueueFact>& queues) {
    queues.clear();
    // Owns the records that q points into below. The texts are copied into each QueueFact, so the
    // results outlive this list.
    QueueList list;
    const APIRET rc = EnumQueues(list);
    if (rc != NO_ERROR)
        return rc;
    for (uint32_t i = 0; i < list.count; ++i) {
        const PRQINFO6& q = list.buffer.As<PRQINFO6>()[i];
        QueueFact qf;
        // A print server's texts are outside input: no control characters in a row.
        qf.description = VisibleUtf8(q.pszComment ? q.pszComment : "");
        qf.port = VisibleUtf8(PrinterPort(q));
        // PrinterPort returns an empty string both for a printer without a port and for a failed
        // device query, so both show as "LAN".
        if (qf.port.empty())
            qf.port = "LAN";
        qf.name = VisibleUtf8(q.pszName ? q.pszName : "");
        qf.driver = VisibleUtf8(q.pszDriverName ? q.pszDriverName : "");
        qf.held = q.fsStatus != 0;
        queues.push_back(std::move(qf));
    }
    return NO_ERROR;
}

// Replaces the queue list as a whole, so facts that already hold an earlier answer can be updated
// again. On failure the passed queues are dropped.
void SetQueueFacts(SystemFacts& facts, APIRET rc, std::vector<QueueFact> queues) {
    facts.queueState = rc == NO_ERROR ? QueueState::Answered : QueueState::Failed;
    facts.queues = rc == NO_ERROR ? std::move(queues) : std::vector<QueueFact>{};
}

// Waits for the spooler on the calling thread. SysInfoWindow uses the separate steps instead, to
// keep its GUI thread free.
SystemFacts QuerySystemFacts() {
    SystemFacts f = QueryLocalFacts();
    std::vector<QueueFact> queues;
    const APIRET rc = QueryQueueFacts(queues);
    SetQueueFacts(f, rc, std::move(queues));
    return f;
}

std::vector<std::string> SystemRows(const SystemFacts& f) {
    std::vector<std::string> rows;
    for (int i = 0; i < 23; ++i) {
        // One return code covers the whole range, so either all 23 items show values or all show
        // "Unknown".
        if (f.sysInfoRc == NO_ERROR)
            AddNumber(rows, f.sysInfo[i], SysInfoTexts[i]);
        else
            AddText(rows, Unknown, SysInfoTexts[i]);
    }
    AddNamed(rows, "Swap file", f.swapFile);
    AddNamed(rows, "User INI", f.profilesKnown ? f.userProfile : Unknown);
    AddNamed(rows, "System INI", f.profilesKnown ? f.systemProfile : Unknown);
    AddText(rows, f.apm ? "Yes" : "No", "Advanced Power Mgmt");
    AddText(rows, f.verifyRc != NO_ERROR ? Unknown : f.verify ? "On" : "Off", "Write verification");
    // Two 32-bit numbers need at most 10 digits each, which with ", " and the terminating zero
    // makes 23 characters.
    char country[64];
    if (f.countryRc == NO_ERROR)
        FormatText(country, sizeof country, "%lu, %lu", static_cast<unsigned long>(f.country),
                   static_cast<unsigned long>(f.codepage));
    else
        CopyText(country, sizeof country, Unknown);
    AddText(rows, country, "Country code, Code page");

    // The count's row stands in while the spooler has not answered, and when it could not.
    if (f.queueState == QueueState::Pending)
        AddText(rows, Waiting, QueueCountText);
    else if (f.queueState == QueueState::Failed)
        AddText(rows, Unknown, QueueCountText);
    else if (!f.queues.empty()) {
        // Reached only with at least one queue; an answer of zero queues adds neither a count nor
        // detail rows.
        AddNumber(rows, f.queues.size(), QueueCountText);
        for (const QueueFact& q : f.queues) {
            char row[RowSize];
            // The single blank is padded to 15, which indents the details under the text column.
            // "Name=" carries the queue's comment, while the queue's own name follows "Phys=".
            FormatText(row, sizeof row, "%-15sName=%s, Port=%s, Phys=%s, Driver=%s (%s)", " ",
                       q.description.c_str(), q.port.c_str(), q.name.c_str(), q.driver.c_str(),
                       q.held ? "Held" : "Released");
            rows.emplace_back(row);
        }
    }
    return rows;
}

std::vector<std::string> ColorRows(const SysValueLookup& color) {
    std::vector<std::string> rows;
    for (const IndexText& e : SysColorEntries) {
        std::optional<int32_t> rgb = color ? color(e.index) : std::nullopt;
        if (!rgb) {
            AddText(rows, Unknown, e.text);
            continue;
        }
        char row[RowSize];
        // Three 3-digit fields, two blanks between them and four behind make 15 characters, the
        // width of the value column. 0x00CC8040 gives "204 128  64". The masks also drop the top
        // byte, so a negative value still yields parts from 0 to 255.
        FormatText(row, sizeof row, "%3u %3u %3u    %s", (*rgb >> 16) & 0xFFu, (*rgb >> 8) & 0xFFu,
                   *rgb & 0xFFu, e.text);
        rows.emplace_back(row);
    }
    return rows;
}

std::vector<std::string> PmRows(const SysValueLookup& value) {
    return ValueRows(PmValueEntries, value);
}

std::vector<std::string> HardwareRows(const SysValueLookup& item) {
    // Each item is one byte.
    return ValueRows(HardwareEntries, [&](int32_t i) -> std::optional<int32_t> {
        // ValueRows sees the lambda, which is never empty, so an empty item has to be caught here.
        std::optional<int32_t> v = item ? item(i) : std::nullopt;
        // Masked before ValueRows formats it: a sign-extended byte of -4 shows as 252, and a
        // yes/no item is judged by its low byte alone.
        if (v)
            *v &= 0xFF;
        return v;
    });
}
