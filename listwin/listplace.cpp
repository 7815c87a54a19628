// SPDX-License-Identifier: MIT
#include "listwin/listplace.h"

#include <cstring>

#include "core/appstate.h"

namespace {

constexpr int Slots = 3;
static_assert(sizeof(ListPlace) == 16);
static_assert(Slots * sizeof(ListPlace) <= sizeof(SettingsRecord::Reserved));

bool Valid(ListPlaceSlot slot) {
    return int(slot) >= 0 && int(slot) < Slots;
}

} // namespace

// The reserved bytes lie unaligned in the packed record: copied, never referenced.
ListPlace StoredListPlace(ListPlaceSlot slot) {
    ListPlace place;
    if (Valid(slot))
        std::memcpy(&place, AppState.Settings.Reserved + int(slot) * sizeof place, sizeof place);
    return place;
}

void StoreListPlace(ListPlaceSlot slot, const ListPlace& place) {
    if (Valid(slot))
        std::memcpy(AppState.Settings.Reserved + int(slot) * sizeof place, &place, sizeof place);
}
