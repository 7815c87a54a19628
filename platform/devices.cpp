// SPDX-License-Identifier: MIT
#include "platform/devices.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>

#include "platform/handletable.h"
#include "platform/keyboard.h"
#include "platform/linux/sysfs.h"
#include "platform/power.h"

namespace {

// Opens the two named devices and answers their control calls. A handle stores nothing but the
// device kind; DosDevIOCtl looks that up and queries the live state on each call, so a device that
// opened can still fail later. The sysfs root is separate shared state, guarded by its own lock.
enum class Device { Keyboard, Power };

HandleTable<HDEVICE, Device> gDevices(1);
std::mutex gRootLock;   // guards the two below
std::string gSysfsRoot; // set by SetSysfsRoot; empty = environment or /sys
bool gSysfsSet = false;

void PutLength(uint32_t* len, uint32_t v) {
    if (len)
        *len = v;
}

} // namespace

std::string SysfsRoot() {
    {
        std::lock_guard<std::mutex> g(gRootLock);
        if (gSysfsSet)
            return gSysfsRoot;
    }
    const char* env = getenv("KORVANE_SYSFS");
    return env && *env ? env : host::kSysfsRoot;
}

void SetSysfsRoot(const std::string& root) {
    std::lock_guard<std::mutex> g(gRootLock);
    gSysfsRoot = root;
    // An empty root clears the flag, which brings the environment and the default back into force.
    gSysfsSet = !root.empty();
}

APIRET DosOpenDevice(const std::string& name, HDEVICE* handle) {
    if (!handle)
        return ERROR_INVALID_PARAMETER;
    *handle = 0;
    Device kind;
    if (strcasecmp(name.c_str(), "KBD$") == 0) {
        uint16_t state = 0;
        // The state read here is discarded; the call only probes whether a source answers.
        if (QueryLockKeys(&state) != NO_ERROR)
            return ERROR_OPEN_FAILED;
        kind = Device::Keyboard;
    } else if (strcasecmp(name.c_str(), "APM$") == 0) {
        if (!BatteryPresent())
            return ERROR_OPEN_FAILED;
        kind = Device::Power;
    } else {
        return ERROR_FILE_NOT_FOUND;
    }
    *handle = gDevices.Add(kind);
    return NO_ERROR;
}

APIRET DosCloseDevice(HDEVICE handle) {
    return gDevices.Remove(handle) ? NO_ERROR : ERROR_INVALID_HANDLE;
}

APIRET DosDevIOCtl(HDEVICE handle, uint32_t category, uint32_t function, void* parm,
                   uint32_t parmMax, uint32_t* parmLen, void* data, uint32_t dataMax,
                   uint32_t* dataLen) {
    // Copies the kind out of the table, so the rest works on its own value.
    std::optional<Device> open = gDevices.Copy(handle);
    if (!open)
        return ERROR_INVALID_HANDLE;
    const Device kind = *open;
    if (kind == Device::Keyboard) {
        if (category != IOCTL_KEYBOARD || function != KBD_GETSHIFTSTATE)
            return ERROR_INVALID_FUNCTION;
        if (!data || dataMax < 2)
            return ERROR_INVALID_PARAMETER;
        uint16_t state = 0;
        // Querying into a local first leaves the caller's buffers and lengths untouched on
        // failure.
        if (APIRET rc = QueryLockKeys(&state))
            return rc;
        uint8_t out[4] = {};
        std::memcpy(out, &state, 2);
        // Whole words only: room for 3 bytes gets 2, room for 4 gets both words, the second zero
        // from the initializer.
        uint32_t n = dataMax >= 4 ? 4 : 2;
        std::memcpy(data, out, n);
        PutLength(dataLen, n);
        PutLength(parmLen, 0);
        return NO_ERROR;
    }
    if (category != IOCTL_POWER || function != POWER_GETPOWERSTATUS)
        return ERROR_INVALID_FUNCTION;
    // Here parm is an output too: it receives the record, while data receives the status word.
    if (!parm || parmMax < sizeof(POWERSTATUS) || !data || dataMax < 2)
        return ERROR_INVALID_PARAMETER;
    POWERSTATUS ps;
    if (APIRET rc = QueryPowerStatus(ps))
        return rc;
    std::memcpy(parm, &ps, sizeof ps);
    uint16_t status = 0;
    std::memcpy(data, &status, 2);
    PutLength(parmLen, sizeof ps);
    PutLength(dataLen, 2);
    return NO_ERROR;
}
