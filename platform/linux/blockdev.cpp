// SPDX-License-Identifier: MIT
#include "platform/linux/blockdev.h"

#include <blkid/blkid.h>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/hdreg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/linux/sysfs.h"
#include "platform/linux/volume_serial.h"

namespace host {

namespace {

// Little-endian whatever the host's byte order: bytes 00 02 give 0x0200, or 512. Reading by bytes
// also allows odd offsets such as 11.
uint16_t Word(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Each byte is widened to unsigned before the shift; a top byte of 0x80 or more shifted by 24 as
// an int would reach the sign bit.
uint32_t Dword(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// A power of two has one bit set, so v & (v - 1) clears it: 8 & 7 is 0, but 6 & 5 is 4. Zero is
// refused separately because it would pass that test.
bool IsPowerOfTwo(uint32_t v) {
    return v != 0 && (v & (v - 1)) == 0;
}

// A fixed-width text field of the boot sector without its trailing blanks.
std::string FieldText(const unsigned char* p, size_t n) {
    std::string s(reinterpret_cast<const char*>(p), n);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    return s;
}

std::string TrimLine(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.pop_back();
    return s;
}

// One read of at most 255 bytes, enough for the short attributes read here. On failure out keeps
// its old value.
bool ReadSysfsText(const std::string& path, std::string& out) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buf[256];
    ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (n < 0)
        return false;
    out = TrimLine(std::string(buf, static_cast<size_t>(n)));
    return true;
}

// nullopt covers a missing attribute, an empty one, text with no leading digits and an overflow.
// strtoull reports overflow through errno and does not reset it on success, hence the clearing
// beforehand.
std::optional<uint64_t> ReadSysfsNumber(const std::string& path) {
    std::string text;
    if (!ReadSysfsText(path, text) || text.empty())
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    if (errno || end == text.c_str())
        return std::nullopt;
    return v;
}

// The /dev node of a device number, from sysfs's uevent DEVNAME.
std::string DeviceNodeOf(dev_t dev) {
    std::string uevent = "/sys/dev/block/" + std::to_string(major(dev)) + ":" +
                         std::to_string(minor(dev)) + "/uevent";
    int fd = open(uevent.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "";
    char buf[1024];
    ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (n <= 0)
        return "";
    std::string text(buf, static_cast<size_t>(n));
    size_t at = text.find("DEVNAME=");
    if (at == std::string::npos)
        return "";
    size_t end = text.find('\n', at);
    // Skips the 8 characters of "DEVNAME=" and stops before the newline. With at = 18 and end = 30
    // the length is 30 - 18 - 8 = 4, as for "vda1".
    std::string node = "/dev/" + text.substr(at + 8, end == std::string::npos ? end : end - at - 8);
    dev_t got = 0;
    // The name is believed only if the node exists and carries the same device number; /dev may
    // lack it or hold another device there.
    return IsBlockDevice(node, &got) && got == dev ? node : "";
}

} // namespace

bool IsBlockDevice(const std::string& path, dev_t* rdev) {
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode))
        return false;
    if (rdev)
        *rdev = st.st_rdev;
    return true;
}

int ProbeVolumeIdentity(const std::string& path, VolumeIdentity& out) {
    out = VolumeIdentity{};
    // Open it ourselves first: libblkid reports every failure alike.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno;
    blkid_probe pr = blkid_new_probe();
    if (!pr) {
        close(fd);
        return ENOMEM;
    }
    int rc = ENOTSUP;
    if (blkid_probe_set_device(pr, fd, 0, 0) == 0) {
        blkid_probe_enable_superblocks(pr, 1);
        blkid_probe_set_superblocks_flags(pr, BLKID_SUBLKS_LABEL | BLKID_SUBLKS_UUID |
                                                  BLKID_SUBLKS_TYPE);
        blkid_probe_enable_partitions(pr, 0);
        if (blkid_do_safeprobe(pr) == 0) {
            const char* value = nullptr;
            if (blkid_probe_lookup_value(pr, "TYPE", &value, nullptr) == 0)
                out.type = value;
            if (blkid_probe_lookup_value(pr, "LABEL", &value, nullptr) == 0)
                out.label = value;
            if (blkid_probe_lookup_value(pr, "UUID", &value, nullptr) == 0) {
                out.uuid = value;
                out.serial = SerialFromVolumeUuid(out.uuid);
            }
            rc = 0;
        }
    }
    blkid_free_probe(pr);
    close(fd);
    return rc;
}

// Fields are gathered in a local BootSector and copied at the end, so out is untouched when the
// result is false.
bool ParseBootSector(const unsigned char* s, size_t size, BootSector& out) {
    if (!s || size < 512)
        return false;
    // A FAT boot sector starts with a jump over the parameter block.
    if (!(s[0] == 0xEB && s[2] == 0x90) && s[0] != 0xE9)
        return false;
    BootSector b;
    b.bytesPerSector = Word(s + 11);
    b.sectorsPerCluster = s[13];
    b.reservedSectors = Word(s + 14);
    b.fatCount = s[16];
    b.rootEntries = Word(s + 17);
    b.totalSectors = Word(s + 19);
    b.mediaDescriptor = s[21];
    uint16_t fat16Size = Word(s + 22);
    b.sectorsPerTrack = Word(s + 24);
    b.heads = Word(s + 26);
    b.hiddenSectors = Dword(s + 28);
    b.largeSectors = Dword(s + 32);
    // The jump bytes alone prove little, as other file systems use them too. These checks accept
    // sector sizes 512, 1024, 2048 and 4096, clusters of 1 to 128 sectors, media bytes 0xF0 and
    // 0xF8 to 0xFF, and require a sector count in one of the two fields.
    if (b.bytesPerSector < 512 || b.bytesPerSector > 4096 || !IsPowerOfTwo(b.bytesPerSector) ||
        !IsPowerOfTwo(b.sectorsPerCluster) || b.reservedSectors == 0 || b.fatCount == 0 ||
        (b.mediaDescriptor < 0xF8 && b.mediaDescriptor != 0xF0) ||
        (b.totalSectors == 0 && b.largeSectors == 0))
        return false;
    // A zero 16-bit FAT size marks FAT32, whose 32-bit size sits at offset 36, where the older
    // layout already has its extended record.
    b.fat32 = fat16Size == 0;
    b.sectorsPerFat = b.fat32 ? Dword(s + 36) : fat16Size;
    if (b.sectorsPerFat == 0)
        return false;
    // FAT32 puts 28 more bytes before the extended record, so it starts at 64 instead of 36. The
    // signature is then at 66 or 38, and the serial right behind it at 67 or 39.
    const unsigned char* ext = s + (b.fat32 ? 64 : 36); // drive number, reserved, signature
    if (ext[2] == 0x29 || ext[2] == 0x28) {
        b.serial = Dword(ext + 3);
        // Signature 0x28 vouches for the serial alone; label and type text follow only with 0x29.
        if (ext[2] == 0x29) {
            b.label = FieldText(ext + 7, 11);
            b.fsTypeText = FieldText(ext + 18, 8);
        }
    }
    out = b;
    return true;
}

int ReadBootSector(const std::string& path, BootSector& out) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno;
    unsigned char sector[512];
    ssize_t n = pread(fd, sector, sizeof sector, 0);
    int err = errno;
    close(fd);
    if (n < 0)
        return err;
    if (n < static_cast<ssize_t>(sizeof sector))
        return ENODATA;
    return ParseBootSector(sector, sizeof sector, out) ? 0 : ENOTSUP;
}

int QueryBlockGeometry(const std::string& devicePath, BlockGeometry& out) {
    out = BlockGeometry{};
    struct stat st {};
    if (stat(devicePath.c_str(), &st) != 0)
        return errno;
    if (!S_ISBLK(st.st_mode))
        return ENOTBLK;
    std::string dir = "/sys/dev/block/" + std::to_string(major(st.st_rdev)) + ":" +
                      std::to_string(minor(st.st_rdev));
    char real[PATH_MAX];
    if (!realpath(dir.c_str(), real))
        return ENODEV;
    dir = real;
    out.name = dir.substr(dir.rfind('/') + 1);
    struct stat pst {};
    out.partition = stat((dir + "/partition").c_str(), &pst) == 0;
    // A partition's queue and removable flag are its disk's.
    const std::string disk = out.partition ? dir.substr(0, dir.rfind('/')) : dir;
    if (auto lbs = ReadSysfsNumber(disk + "/queue/logical_block_size"); lbs && *lbs >= 512)
        out.logicalSectorSize = static_cast<uint32_t>(*lbs);
    const uint64_t per = out.logicalSectorSize / 512; // sysfs counts 512-byte units
    if (auto size = ReadSysfsNumber(dir + "/size"))
        out.sizeSectors = *size / per;
    if (out.partition)
        if (auto start = ReadSysfsNumber(dir + "/start"))
            out.startSector = *start / per;
    out.removable = host::BlockDeviceRemovable("/sys", major(st.st_rdev), minor(st.st_rdev));
    const std::string diskName = disk.substr(disk.rfind('/') + 1);
    out.floppy = diskName.compare(0, 2, "fd") == 0;

    int fd = open(devicePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        struct hd_geometry geo {};
        if (ioctl(fd, HDIO_GETGEO, &geo) == 0 && geo.heads && geo.sectors) {
            out.heads = geo.heads;
            out.sectorsPerTrack = geo.sectors;
            // The 16-bit cylinder field wraps on large disks: count them from the size.
            uint64_t perCylinder = static_cast<uint64_t>(geo.heads) * geo.sectors;
            uint64_t cyl = out.sizeSectors / perCylinder;
            out.cylinders = static_cast<uint32_t>(cyl > UINT32_MAX ? UINT32_MAX : cyl);
        }
        close(fd);
    }
    return 0;
}

std::string BlockDeviceHolding(const std::string& mountSource, const std::string& dirOnIt) {
    if (IsBlockDevice(mountSource))
        return mountSource;
    // "/dev/root" and the like: the device that holds the directory.
    struct stat st {};
    if (stat(dirOnIt.c_str(), &st) != 0 || major(st.st_dev) == 0)
        return "";
    return DeviceNodeOf(st.st_dev);
}

} // namespace host
