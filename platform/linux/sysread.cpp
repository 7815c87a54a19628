// SPDX-License-Identifier: MIT
#include "platform/linux/sysread.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace host {

// Reads small kernel text files through plain descriptors and picks numbers and names out of their
// text. ReadFileInto fills fixed buffers for the first-line and integer readers. ParseU64 is the
// shared digit loop; it moves the caller's pointer, so what follows the number can be examined
// next. ReadKept alone leaves its descriptor open between calls.
bool ReadWholeFile(const char* path, std::string& out) {
    out.clear();
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buf[8192];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            close(fd);
            // out still holds whatever was read before the error.
            return false;
        }
        if (n == 0)
            break;
        out.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return true;
}

long ReadFileInto(const char* path, char* buf, size_t cap) {
    if (cap == 0)
        return -1;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    size_t got = 0;
    // One byte is held back for the terminator, so a longer file is cut at cap - 1 bytes without
    // an error. The loop is needed because a read may return less than asked.
    while (got + 1 < cap) {
        ssize_t n = read(fd, buf + got, cap - 1 - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            close(fd);
            return -1;
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    buf[got] = 0;
    return static_cast<long>(got);
}

bool ReadFirstLine(const std::string& path, std::string& out) {
    char buf[512];
    if (ReadFileInto(path.c_str(), buf, sizeof buf) < 0)
        return false;
    std::string_view s(buf);
    size_t nl = s.find('\n');
    // Without a newline nl is npos and the whole buffer is taken, at most 511 bytes. An empty file
    // gives "" and true.
    out.assign(s.substr(0, nl));
    return true;
}

int64_t ReadFileInt(const std::string& path, int64_t fallback) {
    char buf[64];
    if (ReadFileInto(path.c_str(), buf, sizeof buf) <= 0)
        return fallback;
    const char* p = buf;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool neg = *p == '-';
    if (neg)
        ++p;
    // Tells text without a number from a real 0, since ParseU64 returns 0 for both.
    if (*p < '0' || *p > '9')
        return fallback;
    int64_t v = static_cast<int64_t>(ParseU64(p));
    return neg ? -v : v;
}

int64_t MeminfoBytes(std::string_view text, std::string_view key) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos)
            eol = text.size();
        std::string_view line = text.substr(pos, eol - pos);
        // The colon must follow the key at once, so "Active" does not match "Active(anon):".
        if (line.size() > key.size() && line.substr(0, key.size()) == key &&
            line[key.size()] == ':') {
            // ParseU64 stops only at a non-digit, so it needs a terminated copy of the view.
            std::string num(line.substr(key.size() + 1));
            const char* p = num.c_str();
            while (*p == ' ' || *p == '\t')
                ++p;
            uint64_t v = ParseU64(p);
            while (*p == ' ')
                ++p;
            // Every figure is in kB except the page counts (HugePages_*), which have no unit.
            return static_cast<int64_t>(*p == 'k' ? v * 1024 : v);
        }
        pos = eol + 1;
    }
    return -1;
}

std::string UnescapeOctal(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // A first digit up to 3 keeps the value within a byte: \040 is 4 * 8 = 32, a space.
        // Anything else after a backslash is copied unchanged.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' &&
            s[i + 2] >= '0' && s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
            out.push_back(
                static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

uint64_t ParseU64(const char*& p) {
    uint64_t v = 0;
    while (*p >= '0' && *p <= '9')
        v = v * 10 + static_cast<uint64_t>(*p++ - '0');
    return v;
}

long ReadKept(KeptFile& file, char* buf, size_t cap) {
    if (cap == 0)
        return -1;
    // A failed open leaves fd at -1, so the next call tries again.
    if (file.fd < 0)
        file.fd = open(file.path, O_RDONLY | O_CLOEXEC);
    if (file.fd < 0)
        return -1;
    ssize_t n;
    do
        n = pread(file.fd, buf, cap - 1, 0);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        close(file.fd);
        file.fd = -1; // opened afresh next time
        return -1;
    }
    buf[n] = 0;
    return static_cast<long>(n);
}

} // namespace host
