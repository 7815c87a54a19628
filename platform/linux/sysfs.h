// SPDX-License-Identifier: MIT
// Readers of the device tree the kernel shows in sysfs. Each takes the tree's root ("/sys", or
// a fixture tree in tests) so that the callers keep one place that chooses it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace host {

// The live system's tree.
constexpr const char* kSysfsRoot = "/sys";

// The devices of a class (<root>/class/<cls>: "leds", "tty", "printer"), by name, in the
// directory's order; empty when the class is absent or unreadable.
std::vector<std::string> ClassDevices(const std::string& root, const char* cls);
// An attribute of a class device as a decimal integer (<root>/class/<cls>/<device>/<name>);
// fallback when unreadable.
int64_t ClassAttributeInt(const std::string& root, const char* cls, const std::string& device,
                          const char* name, int64_t fallback);
// The block devices (<root>/block: "sda", "fd0", "loop1").
std::vector<std::string> BlockDevices(const std::string& root);
// The removable flag of block device major:minor (<root>/dev/block/M:m/removable); a partition,
// which has none of its own, takes its disk's. False when unknown.
bool BlockDeviceRemovable(const std::string& root, unsigned major, unsigned minor);
// The console kgdb is set to talk over (<root>/module/kgdboc/parameters/kgdboc); "" when kgdb
// is not configured or not there.
std::string KgdbConsole(const std::string& root);

} // namespace host
