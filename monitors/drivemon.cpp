// SPDX-License-Identifier: MIT
#include "monitors/drivemon.h"

#include "core/appstate.h"
#include "platform/drives.h"
#include "platform/fsinfo.h"
#include "services/drivelist.h"

void FormatDriveFree(char letter, char* out, size_t size, int count, std::vector<Figure>* figures,
                     uint8_t field) {
    FSALLOCATE alloc;
    const char* separator = count <= 1 ? ": " : ":";
    const APIRET rc =
        DosQueryFSInfo(static_cast<uint32_t>(letter - 64), FSIL_ALLOC, &alloc, sizeof alloc);
    if (figures && rc == 0)
        figures->push_back({.kind = FigureKind::DriveFreeBytes,
                            .value = FsAvailableBytes(alloc),
                            .field = field,
                            .name = std::string(1, letter)});
    if (rc != 0) {
        FormatText(out, size, "%c%s?", letter, separator);
        return;
    }
    FormatFreeBytes(letter, out, size, count, FsAvailableBytes(alloc));
}

void FormatFreeBytes(char letter, char* out, size_t size, int count, uint64_t freeBytes) {
    const char* separator = count <= 1 ? ": " : ":";
    // 1048575 bytes show as 1023k, since the division drops the rest; 1572864 bytes show as 1.5m.
    if (freeBytes < 1048576u)
        FormatText(out, size, "%c%s%luk", letter, separator,
                   static_cast<unsigned long>(freeBytes / 1024u));
    else
        FormatText(out, size, "%c%s%.1fm", letter, separator,
                   static_cast<double>(freeBytes) / 1048576.0);
}

namespace {

// The letters of the existing drives.
void ReadDrivesOnline(const MonitorContext&, Reading& out) {
    ListDrives(out.text, SlotSize, AppState.Settings.DisplayFloppies != 0);
}

// The free space of the drive monitors that are on; left as it is with all three off.
void ReadDriveFree(const MonitorContext& context, Reading& out) {
    int count = 0;
    for (bool on : context.on)
        count += on ? 1 : 0;
    if (count == 0)
        return;
    char text[SlotSize] = "";
    std::vector<Figure> figures;
    for (int i = 0; i < 3; ++i) {
        if (!context.on[i])
            continue;
        if (i > 0)
            AppendText(text, sizeof text, " ");
        char one[SlotSize];
        FormatDriveFree(AppState.Settings.MonitorDrives[i], one, sizeof one, count, &figures,
                        uint8_t(i));
        AppendText(text, sizeof text, "%s", one);
    }
    CopyText(out.text, SlotSize, text);
    out.figures = std::move(figures);
}

} // namespace

Monitor monitors::DrivesOnline{
    .key = "drives-online",
    .switches = {{MonDrivesOnline, "Drives Online", true}},
    .logWidth = 12,
    .refresh = MonitorRefresh::Period,
    .period = [] { return AppState.Settings.DrivesRefresh; },
    .read = ReadDrivesOnline,
};

Monitor monitors::Drives{
    .key = "drives",
    .switches = {{MonDrive1, "Drive1 Monitor", true},
                 {MonDrive2, "Drive2 Monitor", true},
                 {MonDrive3, "Drive3 Monitor", false}},
    .logWidth = 26,
    .refresh = MonitorRefresh::Period,
    .period = [] { return AppState.Settings.DrivesRefresh; },
    .read = ReadDriveFree,
    .figures = true,
};
