// SPDX-License-Identifier: MIT
// Where the list windows without a place of their own in the settings (Fast Find and the two
// information windows) were last: kept in the first 48 of the settings record's reserved
// bytes, saved and loaded with the other settings. All zero (an old or reset record) means
// "not placed yet".
#pragma once
#include <cstdint>

struct ListPlace {
    int32_t x = 0, y = 0, cx = 0, cy = 0;
    bool Known() const { return cx > 0 && cy > 0; }
};

enum class ListPlaceSlot : int { None = -1, Find = 0, SysInfo = 1, DriveInfo = 2 };

ListPlace StoredListPlace(ListPlaceSlot slot);
void StoreListPlace(ListPlaceSlot slot, const ListPlace& place);
