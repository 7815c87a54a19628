// SPDX-License-Identifier: MIT
#include "listwin/listplace.h"

#include <cstring>
#include <iterator>

#include "core/appstate.h"
#include "platform/profile.h"

namespace {

constexpr const char* PlaceApp = "KorvaneWindows";
constexpr const char* Keys[] = {"FindPlace", "SysInfoPlace", "DriveInfoPlace"};
constexpr int Slots = int(std::size(Keys));
static_assert(std::size(AppStateFields{}.ListPlaces) == Slots);
static_assert(Slots * sizeof(ListPlace) <= sizeof(SettingsRecord::Reserved));

bool Valid(ListPlaceSlot slot) {
    return int(slot) >= 0 && int(slot) < Slots;
}

void PutLe(unsigned char* at, int32_t v) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(uint32_t(v) >> (8 * i));
}
int32_t GetLe(const unsigned char* at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(at[i]) << (8 * i);
    return int32_t(v);
}

// The places from korvane.ini, once; a place still in the record's reserved bytes (an earlier
// version's, native order) is taken when the file has none for its window, and the bytes go.
void ReadPlaces() {
    if (AppState.ListPlacesRead)
        return;
    AppState.ListPlacesRead = true;
    const HINI ini = HINI(AppState.ProfileHandle);
    unsigned char* reserved = AppState.Settings.Reserved;
    for (int i = 0; i < Slots; ++i) {
        auto& p = AppState.ListPlaces[i];
        unsigned char bytes[16];
        uint32_t size = sizeof bytes;
        if (ini && PrfQueryProfileData(ini, PlaceApp, Keys[i], bytes, &size) &&
            size == sizeof bytes) {
            p = {GetLe(bytes), GetLe(bytes + 4), GetLe(bytes + 8), GetLe(bytes + 12)};
        } else {
            ListPlace old;
            std::memcpy(&old, reserved + i * sizeof old, sizeof old);
            if (old.Known())
                p = {old.x, old.y, old.cx, old.cy};
        }
    }
    std::memset(reserved, 0, Slots * sizeof(ListPlace));
}

} // namespace

ListPlace StoredListPlace(ListPlaceSlot slot) {
    if (!Valid(slot))
        return {};
    ReadPlaces();
    const auto& p = AppState.ListPlaces[int(slot)];
    return ListPlace{p.x, p.y, p.cx, p.cy};
}

void StoreListPlace(ListPlaceSlot slot, const ListPlace& place) {
    if (!Valid(slot))
        return;
    ReadPlaces();
    AppState.ListPlaces[int(slot)] = {place.x, place.y, place.cx, place.cy};
}

bool KeepListPlace(ListPlaceSlot slot) {
    const HINI ini = HINI(AppState.ProfileHandle);
    if (!Valid(slot) || !ini)
        return false;
    const ListPlace p = StoredListPlace(slot);
    if (!p.Known())
        return PrfWriteProfileData(ini, PlaceApp, Keys[int(slot)], nullptr, 0);
    unsigned char bytes[16];
    PutLe(bytes, p.x), PutLe(bytes + 4, p.y), PutLe(bytes + 8, p.cx), PutLe(bytes + 12, p.cy);
    return PrfWriteProfileData(ini, PlaceApp, Keys[int(slot)], bytes, sizeof bytes);
}
