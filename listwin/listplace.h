// SPDX-License-Identifier: MIT
// Where the list windows without a place of their own in the settings (Fast Find and the two
// information windows) were last: kept in korvane.ini under the application "KorvaneWindows"
// (keys "FindPlace", "SysInfoPlace", "DriveInfoPlace": x, y, cx, cy as four 32-bit
// little-endian numbers), read at the first opening and written when the window closes. A
// place an earlier version kept in the settings record's reserved bytes moves there, and
// those bytes are zero again. No key (or a zero size) means "not placed yet".
#pragma once
#include <cstdint>

struct ListPlace {
    int32_t x = 0, y = 0, cx = 0, cy = 0;
    bool Known() const { return cx > 0 && cy > 0; }
};

enum class ListPlaceSlot : int { None = -1, Find = 0, SysInfo = 1, DriveInfo = 2 };

ListPlace StoredListPlace(ListPlaceSlot slot);
// Kept for this run; KeepListPlace writes it to korvane.ini (false when that failed).
void StoreListPlace(ListPlaceSlot slot, const ListPlace& place);
bool KeepListPlace(ListPlaceSlot slot);
