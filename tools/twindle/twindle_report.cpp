#include "tools/twindle/twindle_report.h"

#include <cinttypes>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/fileinfo.h"

namespace twindle {

namespace {

constexpr uint32_t kNone = UINT32_MAX;

// The comparison key: the name folded to lower case (ASCII, as file names compare here),
// then, where asked for, the size and the date in fixed binary form after a NUL, which no
// name holds.
void KeyOf(const FileNode& f, const TwindleOptions& options, std::string& key) {
    key.assign(f.name);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (options.sameSize || options.sameDate)
        key.push_back('\0');
    if (options.sameSize)
        key.append(reinterpret_cast<const char*>(&f.size), sizeof f.size);
    if (options.sameDate)
        key.append(reinterpret_cast<const char*>(&f.date.value), sizeof f.date.value);
}

void PrintTwin(FILE* out, const DirNode& dir, const FileNode& file) {
    uint32_t a = file.attributes;
    char head[80];
    int n =
        std::snprintf(head, sizeof head,
                      "%c%c%c%c %02u/%02u/%02u %8" PRIu64 "  %c:", (a & FILE_HIDDEN) ? 'H' : '.',
                      (a & FILE_SYSTEM) ? 'S' : '.', (a & FILE_READONLY) ? 'R' : '.',
                      (a & FILE_ARCHIVED) ? 'A' : '.', file.date.Month(), file.date.Day(),
                      (file.date.YearOffset() + 80) % 100, file.size, dir.drive);
    std::fwrite(head, 1, static_cast<size_t>(n), out);
    std::fwrite(dir.path.data(), 1, dir.path.size(), out);
    if (dir.path.size() > 1)
        std::fputc('\\', out);
    std::fwrite(file.name.data(), 1, file.name.size(), out);
    std::fputc('\n', out);
}

} // namespace

uint64_t ReportTwins(const Tree& tree, const TwindleOptions& options, FILE* out) {
    const size_t count = tree.files.size();
    // One pass groups the files: `next` links each file to the following one of its group in
    // walk order; the first file of a group is the one that opens its block.
    std::vector<uint32_t> next(count, kNone);
    std::vector<bool> first(count, false);
    std::vector<bool> shared(count, false); // the group has at least two files
    struct Group {
        uint32_t head;
        uint32_t tail;
    };
    std::unordered_map<std::string, Group> groups;
    groups.reserve(count);
    std::string key;
    for (uint32_t i = 0; i < count; ++i) {
        KeyOf(tree.files[i], options, key);
        auto [it, added] = groups.try_emplace(key, Group{i, i});
        if (added) {
            first[i] = true;
        } else {
            next[it->second.tail] = i;
            it->second.tail = i;
            shared[it->second.head] = true;
        }
    }
    uint64_t printed = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (!first[i] || !shared[i])
            continue;
        for (uint32_t j = next[i]; j != kNone; j = next[j], ++printed)
            PrintTwin(out, tree.dirs[tree.files[j].dir], tree.files[j]);
        PrintTwin(out, tree.dirs[tree.files[i].dir], tree.files[i]);
        ++printed;
        std::fputc('\n', out);
    }
    return printed;
}

} // namespace twindle
