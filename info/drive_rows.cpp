// SPDX-License-Identifier: MIT
#include "info/drive_rows.h"

#include <cctype>

#include "core/appstate.h"
#include "listwin/listtext.h"
#include "platform/codepage.h"
#include "platform/linux/blockdev.h"

namespace {

// Collects what can be learned about one drive into a DriveSummary, then turns that structure into
// list rows with the value on the left and its description from the 16th character on.
// QueryDriveSummary must run first; DriveSummaryRows makes no queries and works only from the
// structure, which is all the two share. Parts that no query answered still get their row, with a
// blank or "Unknown" as the value, so the number and order of rows are the same for each drive.
constexpr size_t RowSize = 256;
constexpr const char* Unknown = "Unknown";

template <typename... Args>
void Add(std::vector<std::string>& rows, const char* format, Args... args) {
    // The row is built in this fixed buffer and then copied into the list. The arguments must fit
    // the format's conversions in width, which is why callers cast to unsigned long for %lu.
    char row[RowSize];
    FormatText(row, sizeof row, format, args...);
    rows.emplace_back(row);
}

// A value in the 15-character column (a filled column keeps one blank before the text).
void AddText(std::vector<std::string>& rows, const std::string& value, const char* text) {
    rows.push_back(ValueColumnRow(value, 15, text));
}

// A device figure in its row's format, or an empty value column when nothing answered it.
template <typename T>
void AddFigure(std::vector<std::string>& rows, const char* format, const std::optional<T>& v,
               const char* text) {
    // Only a missing figure leaves the column blank; a figure of 0 prints as 0. Below, the size of
    // T and not the value picks the cast, so a field widened past 4 bytes also needs %lu in its
    // format.
    if (!v)
        Add(rows, "%-15s%s", "", text);
    else if constexpr (sizeof(T) > 4)
        Add(rows, format, static_cast<unsigned long>(*v), text);
    else
        Add(rows, format, static_cast<unsigned>(*v), text);
}

// A number the names do not cover, as "Unknown (%u)".
std::string UnknownNumber(unsigned n) {
    // The longest result, "Unknown (4294967295)", takes 20 characters and the terminator.
    char text[32];
    FormatText(text, sizeof text, "Unknown (%u)", n);
    return text;
}

} // namespace

std::string DeviceTypeName(unsigned type) {
    // The position is the type number: 0 gives "48 TPI", 5 "Fixed disk" and 7 "Floppy Drive",
    // while 8 falls through to "Unknown (8)". Inserting a name anywhere but at the end would shift
    // those after it.
    static const char* const names[] = {"48 TPI",   "96 TPI",     "3 1/2 HD",   "5 1/4 SD",
                                        "5 1/4 DD", "Fixed disk", "Tape drive", "Floppy Drive"};
    return type < std::size(names) ? names[type] : UnknownNumber(type);
}

std::string MediaTypeName(unsigned descriptor) {
    // Descriptors without a name are shown in decimal, so 0xFA reads "Unknown (250)".
    switch (descriptor) {
    case 0xF0:
        return "Removable";
    case 0xF8:
        return "Non-removable";
    case 0xF9:
        return "Floppy Disk";
    default:
        return UnknownNumber(descriptor);
    }
}

std::string LocationName(uint16_t attachType) {
    switch (attachType) {
    case 3:
        return "Local drive";
    case 4:
        return "Remote drive";
    default:
        return UnknownNumber(attachType); // "%hu" and "%u" print a word alike
    }
}

std::string DriveInfoTitle(char letter) {
    char title[64];
    FormatText(title, sizeof title, "Korvane Drive %c Summary", letter);
    return title;
}

std::string DriveInfoHeader() {
    // "Value" is padded to the same 15 characters as the rows' values, which puts "Description"
    // above their texts.
    char header[RowSize];
    FormatText(header, sizeof header, "%-15sDescription", "Value");
    return header;
}

APIRET QueryDriveSummary(char letter, DriveSummary& out) {
    out = DriveSummary{};
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    out.letter = letter;
    if (letter < 'A' || letter > 'Z')
        return ERROR_INVALID_DRIVE;
    const uint32_t drive = static_cast<uint32_t>(letter - 64);
    APIRET rc = DosQueryFSInfo(drive, FSIL_ALLOC, &out.alloc, sizeof out.alloc);
    if (rc != NO_ERROR)
        return rc;

    FSINFO volume;
    if (DosQueryFSInfo(drive, FSIL_VOLSER, &volume, sizeof volume) == NO_ERROR) {
        out.label = volume.szVolLabel;
        out.serial = volume.ulVSN;
    }
    FsAttachInfo attach;
    const char name[3] = {letter, ':', 0};
    if (DosQueryFSAttach(name, 0, FSAIL_QUERYNAME, attach) == NO_ERROR)
        out.attach = attach;

    // The medium itself, where the drive lies on a block device we may read.
    const std::string device = BlockDeviceOfDrive(letter);
    if (!device.empty()) {
        host::VolumeIdentity id;
        if (host::ProbeVolumeIdentity(device, id) == 0) {
            out.label = id.label;
            if (id.serial)
                out.serial = id.serial;
        }
        QueryDeviceParams(device, out.device);
    }
    return NO_ERROR;
}

std::vector<std::string> DriveSummaryRows(const DriveSummary& s) {
    std::vector<std::string> rows;
    // The label and the file system's name are the host's: shown as the locale shows them.
    AddText(rows, HostTextForDisplay(s.label.value_or("")), "Volume label");
    if (s.serial)
        Add(rows, "%04x:%04x      %s", *s.serial >> 16, *s.serial & 0xFFFFu, "Volume serial");
    else
        AddText(rows, Unknown, "Volume serial");
    AddText(rows, s.attach ? HostTextForDisplay(s.attach->fsdName) : Unknown, "File system type");

    const FSALLOCATE& a = s.alloc;
    Add(rows, "%-15lu%s", static_cast<unsigned long>(a.cUnit), "Allocation units");
    Add(rows, "%-15lu%s", static_cast<unsigned long>(a.cSectorUnit), "Sectors per allocation unit");
    Add(rows, "%-15lu%s", static_cast<unsigned long>(a.cbSector), "Bytes per sector");
    Add(rows, "%-15lu%s", static_cast<unsigned long>(a.cUnitAvail), "Allocation units available");
    // At 64 bits: the 32-bit product wraps on any drive with more than 4 GB free.
    Add(rows, "%-15lu%s", static_cast<unsigned long>(FsAvailableBytes(a)), "Total bytes available");

    const DeviceParams& d = s.device;
    AddFigure(rows, "%-15u%s", d.sectorsPerCluster, "Sectors per cluster");
    AddFigure(rows, "%-15u%s", d.reservedSectors, "Reserved sectors");
    AddFigure(rows, "%-15u%s", d.fatCount, "File allocation tables (FATs)");
    AddFigure(rows, "%-15u%s", d.rootEntries, "Root entries");
    AddFigure(rows, "%-15u%s", d.totalSectors, "Total sectors");
    AddFigure(rows, "%-15u%s", d.sectorsPerFat, "Sectors per FAT");
    AddFigure(rows, "%-15u%s", d.sectorsPerTrack, "Sectors per track");
    AddFigure(rows, "%-15u%s", d.heads, "Number of heads");
    AddFigure(rows, "%-15lu%s", d.hiddenSectors, "Hidden sectors");
    AddFigure(rows, "%-15lu%s", d.largeSectors, "Large sectors");
    AddFigure(rows, "%-15u%s", d.cylinders, "Number of cylinders");
    AddText(rows, d.deviceType ? DeviceTypeName(*d.deviceType) : Unknown, "Device type");
    AddText(rows, d.mediaDescriptor ? MediaTypeName(*d.mediaDescriptor) : Unknown, "Media type");
    AddText(rows, s.attach ? LocationName(s.attach->iType) : Unknown, "Location");
    return rows;
}
