// SPDX-License-Identifier: MIT
#include "info/system_services.h"

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <pwd.h>
#include <strings.h>
#include <unistd.h>
#include <vector>

#include "platform/codepage.h"
#include "platform/devices.h"
#include "platform/drives.h"
#include "platform/linux/cpuinfo.h"
#include "platform/linux/sysfs.h"

namespace {

// A host path as the program shows paths: "C:\home\ann\.config" when a drive holds it.
std::string AsOs2Path(const std::string& host) {
    std::string rel;
    // DriveOfHostPath also fills rel, which is read only when a drive was found; otherwise the
    // host path goes back unchanged.
    if (const DriveInfo* d = DriveOfHostPath(host, &rel))
        return std::string(1, d->letter) + ":" + rel;
    return host;
}

// An unset variable gives an empty string, and so does a list that starts with a colon. A list
// without a colon comes back whole, because find's npos makes substr take everything:
// "/etc/a:/etc/b" gives "/etc/a", and "/etc/a" gives itself.
std::string FirstOfList(const char* list) {
    if (!list)
        return "";
    std::string s = list;
    return s.substr(0, s.find(':'));
}

// Names that start with prefix and pass the test.
template <typename Test>
int CountNamed(const std::vector<std::string>& names, const char* prefix, Test test) {
    int n = 0;
    for (const std::string& name : names)
        if (name.compare(0, std::strlen(prefix), prefix) == 0 && test(name))
            ++n;
    return n;
}

int CountNamed(const std::vector<std::string>& names, const char* prefix) {
    return CountNamed(names, prefix, [](const std::string&) { return true; });
}

// The counts are sums and can exceed a byte: 300 becomes 255, where a bare cast would wrap to 44.
uint8_t Clamp(int n) {
    return static_cast<uint8_t>(n > 255 ? 255 : n);
}

// Matches whole space-separated words: "fp" is not found in "fpu vme", because 'u' follows it, and
// the search goes on behind that hit. The word must not be empty, since each miss advances by its
// length.
bool HasWord(const std::string& words, const char* word) {
    size_t pos = 0;
    const size_t n = std::strlen(word);
    while ((pos = words.find(word, pos)) != std::string::npos) {
        bool startOk = pos == 0 || words[pos - 1] == ' ';
        bool endOk = pos + n == words.size() || words[pos + n] == ' ';
        if (startOk && endOk)
            return true;
        pos += n;
    }
    return false;
}

// On failure *value stays untouched. The digit test refuses text that strtoul would quietly turn
// into 0, and a number above 255 is refused rather than clamped, because 255 would pass for a real
// model or family.
APIRET CpuNumber(const std::string& cpuinfo, const char* key, uint8_t* value) {
    std::string v;
    if (!host::CpuinfoValue(cpuinfo, key, v) || v.empty() ||
        !std::isdigit(static_cast<unsigned char>(v[0])))
        return ERROR_NOT_SUPPORTED;
    unsigned long n = std::strtoul(v.c_str(), nullptr, 0);
    if (n > 255)
        return ERROR_NOT_SUPPORTED;
    *value = static_cast<uint8_t>(n);
    return NO_ERROR;
}

} // namespace

bool PrfQueryProfile(std::string& userProfile, std::string& systemProfile) {
    std::string user;
    // A relative value is passed over as if it were unset; HOME and XDG_CONFIG_DIRS are held to
    // the same rule below.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
        user = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') {
            const passwd* pw = getpwuid(getuid());
            home = pw ? pw->pw_dir : nullptr;
        }
        if (!home || home[0] != '/')
            return false;
        // The separator is left out when the home is the root: "/" gives "/.config", "/home/ann"
        // gives "/home/ann/.config".
        user = std::string(home) + (std::strcmp(home, "/") == 0 ? "" : "/") + ".config";
    }
    std::string system = FirstOfList(std::getenv("XDG_CONFIG_DIRS"));
    if (system.empty() || system[0] != '/')
        system = "/etc/xdg";
    // The results are written only at this point, so a false return leaves the caller's strings as
    // they were.
    userProfile = AsOs2Path(user);
    systemProfile = AsOs2Path(system);
    return true;
}

APIRET DosQueryVerify(uint32_t* verify) {
    if (!verify)
        return ERROR_INVALID_PARAMETER;
    *verify = 0;
    return NO_ERROR;
}

// Case, hyphens and underscores are removed before comparing, so "utf-8", "UTF_8" and "UTF8" all
// give 1208.
uint32_t CodePageOfCodeset(const std::string& codeset) {
    std::string c;
    for (char ch : codeset)
        if (ch != '-' && ch != '_')
            c += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (c == "UTF8")
        return 1208;
    if (c == "ANSIX3.41968" || c == "ASCII" || c == "USASCII")
        return 367;
    // ISO 8859 parts by their IBM numbers.
    static const uint32_t iso8859[] = {0,   819, 912, 913, 914, 915, 1089, 813, 916,
                                       920, 919, 874, 0,   921, 0,   923,  0};
    if (c.compare(0, 7, "ISO8859") == 0) {
        // "ISO-8859-15" has become "ISO885915", so the text after the seventh character gives part
        // 15 and the table 923. A missing number parses as 0, which holds no code page either.
        unsigned long part = std::strtoul(c.c_str() + 7, nullptr, 10);
        return part < std::size(iso8859) ? iso8859[part] : 0;
    }
    if (c == "KOI8R")
        return 878;
    for (const char* prefix : {"CP", "IBM"}) {
        size_t n = std::strlen(prefix);
        if (c.compare(0, n, prefix) == 0 && c.size() > n &&
            std::isdigit(static_cast<unsigned char>(c[n])))
            return static_cast<uint32_t>(std::strtoul(c.c_str() + n, nullptr, 10));
    }
    return 0;
}

APIRET DosQueryCtryInfo(COUNTRYINFO& out) {
    out = COUNTRYINFO{};
    locale_t loc = newlocale(LC_TELEPHONE_MASK | LC_CTYPE_MASK, "", nullptr);
    if (!loc)
        return ERROR_NOT_SUPPORTED;
    // Both strings belong to loc, so the prefix must be parsed and the codeset copied before
    // freelocale.
    const char* prefix = nl_langinfo_l(_NL_TELEPHONE_INT_PREFIX, loc);
    std::string codeset = nl_langinfo_l(CODESET, loc);
    uint32_t country = prefix && std::isdigit(static_cast<unsigned char>(prefix[0]))
                           ? static_cast<uint32_t>(std::strtoul(prefix, nullptr, 10))
                           : 0;
    freelocale(loc);
    // The plain C locale names no encoding of its own; the program speaks UTF-8 there.
    if (codeset == "ANSI_X3.4-1968")
        codeset = LocaleCodeset();
    uint32_t codepage = CodePageOfCodeset(codeset);
    // Half an answer counts as none: out keeps the zeros set at the start unless both numbers are
    // known.
    if (country == 0 || codepage == 0)
        return ERROR_NOT_SUPPORTED;
    out.country = country;
    out.codepage = codepage;
    return NO_ERROR;
}

APIRET DevConfigFrom(const std::string& sysfsRoot, const std::string& cpuinfo, uint32_t item,
                     uint8_t* value) {
    if (!value)
        return ERROR_INVALID_PARAMETER;
    switch (item) {
    case DEVINFO_PRINTER:
        *value = Clamp(CountNamed(host::ClassDevices(sysfsRoot, "printer"), "lp") +
                       CountNamed(host::ClassDevices(sysfsRoot, "usbmisc"), "lp"));
        return NO_ERROR;
    case DEVINFO_RS232: {
        // The kernel lists ttyS0..ttyS31 whether or not a UART answers; type 0 is none.
        const std::vector<std::string> tty = host::ClassDevices(sysfsRoot, "tty");
        // Only the ttyS names need the type test. With 32 of them, two of nonzero type, and one
        // ttyUSB0, the item's value is 3.
        int uarts = CountNamed(tty, "ttyS", [&](const std::string& name) {
            return host::ClassAttributeInt(sysfsRoot, "tty", name, "type", 0) != 0;
        });
        *value = Clamp(uarts + CountNamed(tty, "ttyUSB") + CountNamed(tty, "ttyACM"));
        return NO_ERROR;
    }
    case DEVINFO_FLOPPY:
        *value = Clamp(CountNamed(host::BlockDevices(sysfsRoot), "fd"));
        return NO_ERROR;
    case DEVINFO_COPROCESSOR: {
        std::string v;
        // An "fpu" line decides alone, even when it says no. Without one the feature words are
        // searched: "fpu" on x86, "fp" on 64-bit ARM, "vfp" on 32-bit ARM.
        if (host::CpuinfoValue(cpuinfo, "fpu", v)) {
            *value = v == "yes" ? 1 : 0;
            return NO_ERROR;
        }
        if (host::CpuinfoValue(cpuinfo, "flags", v) || host::CpuinfoValue(cpuinfo, "Features", v)) {
            *value = HasWord(v, "fpu") || HasWord(v, "fp") || HasWord(v, "vfp") ? 1 : 0;
            return NO_ERROR;
        }
        return ERROR_NOT_SUPPORTED;
    }
    case DEVINFO_SUBMODEL:
        return CpuNumber(cpuinfo, "model", value);
    case DEVINFO_MODEL:
        return CpuNumber(cpuinfo, "cpu family", value);
    // Kept apart from the default case: the item is valid, but HardwareValue answers it from the
    // screen.
    case DEVINFO_ADAPTER:
        return ERROR_NOT_SUPPORTED;
    default:
        return ERROR_INVALID_PARAMETER;
    }
}

APIRET DosDevConfig(uint8_t* value, uint32_t item) {
    std::string cpuinfo;
    // Just these items look at the cpuinfo text; the device counts come from sysfs, so they skip
    // the read.
    if (item == DEVINFO_COPROCESSOR || item == DEVINFO_SUBMODEL || item == DEVINFO_MODEL)
        host::ReadCpuinfo(cpuinfo);
    return DevConfigFrom(SysfsRoot(), cpuinfo, item, value);
}
