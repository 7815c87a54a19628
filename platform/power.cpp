// SPDX-License-Identifier: MIT
#include "platform/power.h"

#include <algorithm>
#include <dirent.h>
#include <string>
#include <vector>

#include "platform/devices.h"
#include "platform/linux/sysread.h"

namespace {

// Reads the machine's power supplies from sysfs and condenses them into one status packet.
// Supplies lists each supply directory with its type, IsSystemBattery picks the batteries that
// count, and both public functions build on these two. Every call scans the directory again, so
// nothing is cached between calls. QueryPowerStatus gathers sums and flags in one pass, then
// derives charge, line state and battery state in that order, since the battery state may fall
// back on the charge.
struct Supply {
    std::string dir;
    std::string type;
};

std::vector<Supply> Supplies() {
    std::vector<Supply> out;
    std::string base = SysfsRoot() + "/class/power_supply";
    DIR* d = opendir(base.c_str());
    // A directory that cannot be opened gives an empty list, which callers see as no battery.
    if (!d)
        return out;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        Supply s{base + "/" + e->d_name, ""};
        if (!host::ReadFirstLine(s.dir + "/type", s.type))
            continue;
        out.push_back(std::move(s));
    }
    closedir(d);
    // readdir promises no order; sorting makes the first capacity level found below the same on
    // every call.
    std::sort(out.begin(), out.end(),
              [](const Supply& a, const Supply& b) { return a.dir < b.dir; });
    return out;
}

// A battery of the system itself, present in its bay.
bool IsSystemBattery(const Supply& s) {
    if (s.type != "Battery")
        return false;
    std::string scope;
    // A battery without a readable scope counts as the system's own.
    if (host::ReadFirstLine(s.dir + "/scope", scope) && scope == "Device")
        return false;
    return host::ReadFileInt(s.dir + "/present", 1) != 0;
}

} // namespace

bool BatteryPresent() {
    for (const Supply& s : Supplies())
        if (IsSystemBattery(s))
            return true;
    return false;
}

APIRET QueryPowerStatus(POWERSTATUS& out) {
    // Fields that get no reading below keep their unknown values, also when the call fails.
    out = POWERSTATUS{};
    std::vector<Supply> supplies = Supplies();
    int64_t nowSum = 0, fullSum = 0, capSum = 0;
    int batteries = 0, withCapacity = 0, withEnergy = 0;
    bool charging = false, discharging = false, full = false;
    std::string level;
    bool haveMains = false, mainsOnline = false;
    for (const Supply& s : supplies) {
        if (s.type == "Mains") {
            haveMains = true;
            if (host::ReadFileInt(s.dir + "/online", 0) > 0)
                mainsOnline = true;
            continue;
        }
        if (!IsSystemBattery(s))
            continue;
        ++batteries;
        int64_t now = host::ReadFileInt(s.dir + "/energy_now", -1);
        int64_t fullE = host::ReadFileInt(s.dir + "/energy_full", -1);
        // Both values are replaced together, so a ratio never mixes energy with charge within one
        // battery.
        if (now < 0 || fullE <= 0) {
            now = host::ReadFileInt(s.dir + "/charge_now", -1);
            fullE = host::ReadFileInt(s.dir + "/charge_full", -1);
        }
        if (now >= 0 && fullE > 0) {
            nowSum += now;
            fullSum += fullE;
            ++withEnergy;
        }
        int64_t cap = host::ReadFileInt(s.dir + "/capacity", -1);
        if (cap >= 0) {
            capSum += std::min<int64_t>(cap, 100);
            ++withCapacity;
        }
        std::string status;
        host::ReadFirstLine(s.dir + "/status", status);
        if (status == "Charging")
            charging = true;
        else if (status == "Discharging")
            discharging = true;
        else if (status == "Full" || status == "Not charging")
            full = true;
        std::string lv;
        if (host::ReadFirstLine(s.dir + "/capacity_level", lv) && level.empty())
            level = lv;
    }
    if (batteries == 0)
        return ERROR_NOT_READY;

    out.usPowerFlags = 1;
    // Sums serve only if every battery supplied them; 30 of 50 and 10 of 50 give 40 * 100 / 100 =
    // 40. Each counted full value is positive, so the divisor cannot be zero.
    if (withEnergy == batteries)
        out.bBatteryLife = static_cast<uint8_t>(std::min<int64_t>(100, nowSum * 100 / fullSum));
    else if (withCapacity > 0)
        out.bBatteryLife = static_cast<uint8_t>(capSum / withCapacity);
    else
        out.bBatteryLife = BATTERY_LIFE_UNKNOWN;

    // A mains supply decides alone; without one, a single discharging battery outweighs others
    // that charge.
    if (haveMains)
        out.bACStatus = mainsOnline ? AC_LINE_ONLINE : AC_LINE_OFFLINE;
    else if (discharging)
        out.bACStatus = AC_LINE_OFFLINE;
    else if (charging || full)
        out.bACStatus = AC_LINE_ONLINE;

    if (charging) {
        out.bBatteryStatus = BATTERY_CHARGING;
    } else if (level == "Critical") {
        out.bBatteryStatus = BATTERY_CRITICAL;
    } else if (level == "Low") {
        out.bBatteryStatus = BATTERY_LOW;
    } else if (!level.empty() && level != "Unknown") {
        out.bBatteryStatus = BATTERY_HIGH;
    } else if (out.bBatteryLife != BATTERY_LIFE_UNKNOWN) {
        // 4 percent is critical, 5 to 19 low, 20 and up high.
        out.bBatteryStatus = out.bBatteryLife < 5    ? BATTERY_CRITICAL
                             : out.bBatteryLife < 20 ? BATTERY_LOW
                                                     : BATTERY_HIGH;
    }
    return NO_ERROR;
}
