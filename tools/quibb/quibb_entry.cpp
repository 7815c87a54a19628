// SPDX-License-Identifier: MIT
#include "tools/quibb/quibb_entry.h"

#include <cctype>
#include <cinttypes>

#include "platform/fileinfo.h"
#include "platform/linux/cmdline_text.h"
#include "platform/linux/dirwalk.h"

namespace quibb {

namespace {

// Two digits of a value below 100.
char* Two(char* p, unsigned v) {
    p[0] = static_cast<char>('0' + v / 10 % 10);
    p[1] = static_cast<char>('0' + v % 10);
    return p + 2;
}

// A number right-aligned in `width` columns (wider when it needs more), as "%8llu" does.
char* Number(char* p, uint64_t v, int width) {
    char digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    for (int pad = width - n; pad > 0; --pad)
        *p++ = ' ';
    while (n > 0)
        *p++ = digits[--n];
    return p;
}

} // namespace

// "HSRAD mm/dd/yy hh:mmx size  X:" by hand: the line is written for every listed entry.
void PrintEntry(FILE* out, char drive, const std::string& path, const FileFindBuf& entry,
                bool terminal) {
    uint32_t a = entry.attrFile;
    FDATE d = entry.fdateLastWrite;
    FTIME t = entry.ftimeLastWrite;
    unsigned hour = t.Hours();
    char half = hour < 12 ? 'a' : 'p';
    if (hour > 12)
        hour -= 12;
    char head[64];
    char* p = head;
    *p++ = (a & FILE_HIDDEN) ? 'H' : '.';
    *p++ = (a & FILE_SYSTEM) ? 'S' : '.';
    *p++ = (a & FILE_READONLY) ? 'R' : '.';
    *p++ = (a & FILE_ARCHIVED) ? 'A' : '.';
    *p++ = (a & FILE_DIRECTORY) ? 'D' : '.';
    *p++ = ' ';
    p = Two(p, d.Month());
    *p++ = '/';
    p = Two(p, d.Day());
    *p++ = '/';
    p = Two(p, (d.YearOffset() + 80) % 100);
    *p++ = ' ';
    p = Two(p, hour);
    *p++ = ':';
    p = Two(p, t.Minutes());
    *p++ = half;
    *p++ = ' ';
    p = Number(p, entry.cbFile, 8);
    *p++ = ' ';
    *p++ = ' ';
    *p++ = drive;
    *p++ = ':';
    std::fwrite(head, 1, static_cast<size_t>(p - head), out);
    // Into a pipe or a file names go out byte for byte, whatever they hold.
    host::PutHostText(out, path, terminal);
    if (path.size() > 1)
        std::fputc('\\', out);
    host::PutHostText(out, entry.achName, terminal);
    std::fputc('\n', out);
}

void EraseEntry(FILE* out, int dirFd, const FileFindBuf& entry, ino_t listedIno) {
    if (entry.attrFile & FILE_DIRECTORY)
        return;
    if (host::UnlinkListed(dirFd, entry.achName.c_str(), listedIno) != 0)
        std::fputs("\tUnable to delete\n", out);
}

} // namespace quibb
