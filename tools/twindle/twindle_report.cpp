// SPDX-License-Identifier: MIT
#include "tools/twindle/twindle_report.h"

#include <string>
#include <vector>

#include "platform/fileinfo.h"
#include "platform/linux/cmdline_text.h"
#include "tools/twindle/twindle_names.h"

namespace twindle {

namespace {

constexpr uint32_t kNone = UINT32_MAX;

// The comparison key of a file: its name without regard to ASCII case (as file names compare
// here), and, where asked for, its size and its date.
uint64_t KeyHash(const FileNode& f, const TwindleOptions& options) {
    uint64_t h = FoldedNameHash(f.name);
    if (options.sameSize)
        h = (h ^ f.size) * 0x9E3779B97F4A7C15ull;
    if (options.sameDate)
        h = (h ^ f.date.value) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 33);
}

bool SameKey(const FileNode& a, const FileNode& b, const TwindleOptions& options) {
    return !(options.sameSize && a.size != b.size) &&
           !(options.sameDate && a.date.value != b.date.value) && SameFoldedName(a.name, b.name);
}

// The paths of the directories reported from their drives' roots, beginning with a backslash
// (a lone one for a root), each made once from its parent's.
class Paths {
  public:
    explicit Paths(const Tree& tree) : tree_(tree), paths_(tree.dirs.size()) {}
    const std::string& Of(uint32_t dir) {
        // Up to the nearest directory known, then down again (no recursion: a tree may be deep).
        pending_.clear();
        uint32_t d = dir;
        while (paths_[d].empty() && tree_.dirs[d].parent != kNoParent) {
            pending_.push_back(d);
            d = tree_.dirs[d].parent;
        }
        if (paths_[d].empty())
            paths_[d].assign(1, '\\');
        for (auto it = pending_.rbegin(); it != pending_.rend(); ++it) {
            const std::string& above = paths_[tree_.dirs[*it].parent];
            const std::string_view name = NameViewOf(tree_, tree_.dirs[*it]);
            std::string p;
            p.reserve(above.size() + 1 + name.size());
            if (above.size() > 1)
                p.append(above);
            p.push_back('\\');
            p.append(name);
            paths_[*it] = std::move(p);
        }
        return paths_[dir];
    }

  private:
    const Tree& tree_;
    std::vector<std::string> paths_;
    std::vector<uint32_t> pending_;
};

// Two digits, zero-padded.
void PutTwoDigits(std::string& line, unsigned v) {
    line.push_back(static_cast<char>('0' + v / 10 % 10));
    line.push_back(static_cast<char>('0' + v % 10));
}

// The size right-aligned in eight places (more where it needs them).
void PutSize(std::string& line, uint64_t v) {
    char digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    for (int pad = 8 - n; pad > 0; --pad)
        line.push_back(' ');
    while (n > 0)
        line.push_back(digits[--n]);
}

// One line of a twin, made in `line` and written at once.
void PrintTwin(FILE* out, const Tree& tree, Paths& paths, const FileNode& file, bool terminal,
               std::string& line) {
    const DirNode& dir = tree.dirs[file.dir];
    const std::string& path = paths.Of(file.dir);
    const uint32_t a = file.attributes;
    line.clear();
    line.push_back((a & FILE_HIDDEN) ? 'H' : '.');
    line.push_back((a & FILE_SYSTEM) ? 'S' : '.');
    line.push_back((a & FILE_READONLY) ? 'R' : '.');
    line.push_back((a & FILE_ARCHIVED) ? 'A' : '.');
    line.push_back(' ');
    PutTwoDigits(line, file.date.Month());
    line.push_back('/');
    PutTwoDigits(line, file.date.Day());
    line.push_back('/');
    PutTwoDigits(line, (file.date.YearOffset() + 80) % 100);
    line.push_back(' ');
    PutSize(line, file.size);
    line.append("  ");
    line.push_back(dir.drive);
    line.push_back(':');
    line.append(terminal ? host::TerminalText(path) : path);
    if (path.size() > 1)
        line.push_back('\\');
    line.append(terminal ? host::TerminalText(file.name) : file.name);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), out);
}

} // namespace

uint64_t ReportTwins(const Tree& tree, const TwindleOptions& options, FILE* out, bool terminal) {
    const size_t count = tree.files.size();
    // One pass groups the files in an open-addressing table of group heads: `next` links each
    // file to the following one of its group in walk order; the head, the first copy in walk
    // order, opens its group's block.
    size_t capacity = 16;
    while (capacity < count * 2)
        capacity *= 2;
    const size_t mask = capacity - 1;
    std::vector<uint32_t> slots(capacity, kNone);
    std::vector<uint64_t> hashes(count);
    std::vector<uint32_t> next(count, kNone), tail(count, kNone);
    std::vector<bool> head(count, false), shared(count, false);
    for (uint32_t i = 0; i < count; ++i) {
        const FileNode& f = tree.files[i];
        const uint64_t h = hashes[i] = KeyHash(f, options);
        size_t pos = h & mask;
        for (;;) {
            uint32_t g = slots[pos];
            if (g == kNone) {
                slots[pos] = i;
                head[i] = true;
                tail[i] = i;
                break;
            }
            if (hashes[g] == h && SameKey(tree.files[g], f, options)) {
                next[tail[g]] = i;
                tail[g] = i;
                shared[g] = true;
                break;
            }
            pos = (pos + 1) & mask;
        }
    }
    uint64_t printed = 0;
    Paths paths(tree);
    std::string line;
    for (uint32_t i = 0; i < count; ++i) {
        if (!head[i] || !shared[i])
            continue;
        for (uint32_t j = next[i]; j != kNone; j = next[j], ++printed)
            PrintTwin(out, tree, paths, tree.files[j], terminal, line);
        PrintTwin(out, tree, paths, tree.files[i], terminal, line);
        ++printed;
        std::fputc('\n', out);
    }
    return printed;
}

} // namespace twindle
