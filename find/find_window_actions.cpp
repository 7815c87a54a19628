// SPDX-License-Identifier: MIT
#include "find/find_window_actions.h"

#include <cctype>
#include <cstdlib>

#include <cerrno>
#include <sys/stat.h>

#include "find/find_line.h"
#include "listwin/listview.h"
#include "platform/codepage.h"
#include "platform/dirwalk.h"
#include "platform/fileinfo.h"
#include "platform/paths.h"
#include "platform/session.h"
#include "shell/messages.h"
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

QString FindRowText(std::string_view columns, std::string_view path, int32_t findView) {
    return QString::fromStdString(Cp437ToUtf8(columns) +
                                  HostTextForDisplay(FoldedFindPath(path, findView)));
}

int FindRowWidth(std::string_view columns, std::string_view path) {
    int n = int(columns.size());
    for (unsigned char c : path)
        n += (c & 0xC0) != 0x80;
    return n;
}

namespace {

// The file the line names, by its name in its directory, if it is still there under exactly
// that name: the case-blind fallback of path lookup never picks a look-alike of a file that
// has gone. A read-only file goes as any other, with no mode change (which would reach its
// other hard links): removing a name needs only the directory's permission.
APIRET DeleteFile(const std::string& path) {
    ResolvedPath r;
    if (APIRET rc = ResolveOs2PathAt(path, r))
        return rc;
    if (!r.exists || path.size() < 2 || path.compare(2, std::string::npos, r.rel) != 0)
        return ERROR_FILE_NOT_FOUND;
    struct stat st {};
    if (fstatat(r.dirFd, r.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return ApiretFromErrno(errno);
    if (S_ISDIR(st.st_mode))
        return ERROR_ACCESS_DENIED;
    if (int err = dirwalk::UnlinkListed(r.dirFd, r.name.c_str(), st.st_ino))
        return ApiretFromErrno(err);
    return NO_ERROR;
}

} // namespace

uint16_t DeleteSelected(HWND owner, ListView* list) {
    uint16_t deleted = 0;
    int row = list->QuerySelection(LIT_NONE);
    while (row != LIT_NONE) {
        const std::string path(list->Lines()->Key(row));
        APIRET rc = DeleteFile(path);
        if (rc != NO_ERROR) {
            ShowError(owner, rc, "Deleting file %s", HostText(path));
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
    const std::string parameter = QuoteParameter(std::string(list->Lines()->Key(row)));
    StartProgram(0, nullptr, nullptr, program.c_str(), parameter.c_str(), 0, 0, 0, 0, 0);
}
