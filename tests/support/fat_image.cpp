// SPDX-License-Identifier: MIT
#include "fat_image.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "cupsd_harness.h"

namespace {

// The number in front of `after` ("16 sectors per track" finds 16 with after " sectors per").
bool NumberBefore(const std::string& text, const char* after, unsigned& value) {
    // Works back from the phrase to the digits that touch it, so the same figure elsewhere in the
    // report is not picked up. Without the phrase it returns false and leaves value alone.
    size_t at = text.find(after);
    if (at == std::string::npos)
        return false;
    size_t start = at;
    while (start > 0 && std::isxdigit(static_cast<unsigned char>(text[start - 1])))
        --start;
    // The second test refuses a match when no digit touched the phrase, where sscanf would be
    // reading text from the phrase onward.
    return std::sscanf(text.c_str() + start, "%u", &value) == 1 && start < at;
}

// Reads at the first place the text occurs, so `before` has to be long enough to be unique in the
// report. With "%x" the number may carry a 0x prefix or not.
bool NumberAfter(const std::string& text, const char* before, unsigned& value,
                 const char* format = "%u") {
    size_t at = text.find(before);
    return at != std::string::npos &&
           std::sscanf(text.c_str() + at + std::strlen(before), format, &value) == 1;
}

} // namespace

Made MakeFatImage(const std::string& path, unsigned kb, const std::vector<std::string>& args,
                  FatImage& out, std::string& error) {
    std::vector<std::string> argv = {"mkfs.fat", "-v"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.insert(argv.end(), {"-C", path, std::to_string(kb)});
    cupsd_harness::ProgramResult r =
        cupsd_harness::RunProgram(argv, {"PATH=/usr/sbin:/sbin:/usr/bin:/bin"});
    // Tested ahead of the general nonzero case, because 127, the customary code for a command that
    // was not found, would otherwise count as a refusal and fail the test instead of skipping it.
    if (r.exitCode == -1 || r.exitCode == 127) {
        error = "mkfs.fat cannot be run here";
        return Made::NoTool;
    }
    if (r.exitCode != 0) {
        error = "mkfs.fat refused: " + r.err;
        return Made::Failed;
    }
    const std::string& t = r.out;
    // Clears what an earlier call left in the struct. The two returns above come before this, so
    // they leave out as the caller passed it.
    out = FatImage{};
    out.path = path;
    // The chain stops at the first figure that is not found, and the fields after it keep their
    // zeros.
    bool ok = NumberBefore(t, " heads and", out.heads) &&
              NumberAfter(t, "heads and ", out.sectorsPerTrack) &&
              NumberAfter(t, "hidden sectors ", out.hiddenSectors, "%x") &&
              NumberAfter(t, "using ", out.mediaDescriptor, "%x") &&
              NumberAfter(t, "media descriptor, with ", out.totalSectors) &&
              NumberAfter(t, "filesystem has ", out.fatCount) &&
              NumberBefore(t, "-bit FATs", out.fatBits) &&
              NumberAfter(t, "FAT size is ", out.sectorsPerFat) &&
              NumberBefore(t, " reserved sector", out.reservedSectors);
    ok = ok && NumberAfter(t, "FATs and ", out.sectorsPerCluster); // "FATs and 4 sectors"
    // Kept out of ok, since a missing root directory line is a valid report and not a failure.
    if (!NumberAfter(t, "Root directory contains ", out.rootEntries))
        out.rootEntries = 0; // FAT32 keeps its root in clusters
    unsigned serial = 0;
    ok = ok && NumberAfter(t, "Volume ID is ", serial, "%x");
    out.serial = serial;
    size_t at = t.find("volume label ");
    if (at != std::string::npos) {
        size_t end = t.find('.', at);
        // The phrase is 13 characters long: found at 100 with the full stop at 124, the label
        // starts at 113 and takes 11 characters. Padding blanks are cut off below.
        out.label = t.substr(at + 13, end - at - 13);
        while (!out.label.empty() && out.label.back() == ' ')
            out.label.pop_back();
    }
    if (!ok)
        error = "mkfs.fat's report lacks a figure:\n" + t;
    return ok ? Made::Ok : Made::Failed;
}
