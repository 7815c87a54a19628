// SPDX-License-Identifier: MIT
#include "find/find_window_actions.h"

#include <cctype>
#include <cstdlib>

#include <cerrno>
#include <sys/stat.h>

#include "core/messages.h"
#include "find/find_line.h"
#include "listwin/listview.h"
#include "platform/codepage.h"
#include "platform/fileinfo.h"
#include "platform/linux/dirwalk.h"
#include "platform/paths.h"
#include "platform/session.h"
#include "utility/program_start.h"

uint16_t FieldNumber(const char* text) {
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p == '+' || *p == '-')
        ++p;
    uint32_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = value * 10 + uint32_t(*p - '0'); // wraps modulo 2^32, so the low 16 bits hold
    return uint16_t(value);
}

std::string SuggestedPattern(const std::string& pattern) {
    std::string lower = pattern;
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "*")
        return pattern;
    for (const char* ext : {".exe", ".dll", ".com", ".sys", ".drv"})
        if (lower.find(ext) != std::string::npos)
            return pattern;
    return "*.exe";
}

QString FindRowText(std::string_view columns, std::string_view key, int32_t findView) {
    return QString::fromStdString(Cp437ToUtf8(columns) + HostTextForDisplay(FoldedFindPath(
                                                             FindRowPartsOf(key).path, findView)));
}

int FindRowWidth(std::string_view columns, std::string_view key) {
    int n = int(columns.size());
    for (unsigned char c : FindRowPartsOf(key).path)
        n += (c & 0xC0) != 0x80;
    return n;
}

namespace {

// The file the line names, by its own name in its directory: the directories are entered name
// by name from the drive's root, never through a link, and the file goes only while its name
// still names the inode the search listed, so a file that has gone is never replaced by a
// look-alike (another case, or a backslash read as a separator). A read-only file goes as any
// other, with no mode change (which would reach its other hard links): removing a name needs
// only the directory's permission.
int DeleteListed(const FindHostEntry& host) {
    if (host.root.empty() || host.route.empty())
        return ENOENT;
    host::DirChain chain(2);
    if (int err = chain.OpenRoot(std::string(host.root)))
        return err;
    std::string_view route = host.route;
    for (size_t slash; (slash = route.find('/')) != std::string_view::npos;) {
        const std::string name(route.substr(0, slash));
        if (int err = chain.Enter(name.c_str(), 0))
            return err == host::DirChain::kNotEntered ? ENOENT : err;
        route.remove_prefix(slash + 1);
    }
    return host::UnlinkListed(chain.fd(), std::string(route).c_str(), ino_t(host.ino));
}

APIRET DeleteFile(const FindHostEntry& host) {
    switch (int err = DeleteListed(host)) {
    case 0:
        return NO_ERROR;
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
        return ERROR_FILE_NOT_FOUND;
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    default:
        return ApiretFromErrno(err);
    }
}

// The entry's exact host path.
std::string HostPathOf(const FindHostEntry& host) {
    std::string path(host.root);
    if (path.empty() || path.back() != '/')
        path += '/';
    return path.append(host.route);
}

} // namespace

uint16_t DeleteSelected(HWND owner, ListView* list) {
    uint16_t deleted = 0;
    int row = list->QuerySelection(LIT_NONE);
    while (row != LIT_NONE) {
        const FindRowParts entry = FindRowPartsOf(list->Lines()->Key(row));
        APIRET rc = DeleteFile(entry.host);
        if (rc != NO_ERROR) {
            ShowError(owner, rc, "Deleting file %s", HostText(std::string(entry.path)));
            row = list->QuerySelection(row);
            continue;
        }
        // The line that moves up into this row is looked at next.
        list->DeleteItem(row);
        ++deleted;
        row = list->QuerySelection(row - 1);
    }
    return deleted;
}

void RunOnSelected(ListView* list, const std::string& program) {
    const int row = list->QuerySelection(LIT_NONE);
    if (row == LIT_NONE)
        return;
    const FindRowParts parts = FindRowPartsOf(list->Lines()->Key(row));
    if (parts.host.route.empty())
        return;
    const std::string parameter = QuoteParameter(HostPathOf(parts.host));
    StartProgram(0, nullptr, nullptr, program.c_str(), parameter.c_str(), 0, 0, 0, 0, 0);
}
