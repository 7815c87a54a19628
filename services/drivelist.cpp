// SPDX-License-Identifier: MIT
#include "services/drivelist.h"

#include "core/appstate.h"
#include "platform/drives.h"
#include "platform/fsinfo.h"

uint16_t ListDrives(char* buffer, size_t size, bool includeFloppies) {
    const uint32_t map = LogicalDriveMap();
    uint16_t count = 0;
    for (int bit = includeFloppies ? 0 : 2; bit < 26; ++bit) {
        if ((map >> bit & 1) && count + 1u < size)
            buffer[count++] = static_cast<char>('A' + bit);
    }
    if (size)
        buffer[count] = 0;
    return count;
}

DriveList FillDriveList(bool includeFloppies) {
    DriveList list;
    char letters[27];
    ListDrives(letters, sizeof letters, includeFloppies);
    bool matched = false;
    for (const char* p = letters; *p; ++p) {
        std::string line{*p, ':'};
        if (*p == 'A' || *p == 'B') {
            line += " Local  FAT"; // diskette drives are never touched
        } else {
            FsAttachInfo info;
            if (DosQueryFSAttach(line, 0, FSAIL_QUERYNAME, info) != 0)
                line += " Unmounted";
            else
                line += std::string(" ") + (info.iType == FSAT_LOCALDRV ? "Local " : "Remote") +
                        " " + info.fsdName;
        }
        if (!matched && *p == AppState.Settings.MonitorDrives[0]) {
            list.selected = list.lines.size();
            matched = true;
        }
        list.lines.push_back(std::move(line));
    }
    if (!list.lines.empty())
        list.letter = list.lines[list.selected][0];
    return list;
}
