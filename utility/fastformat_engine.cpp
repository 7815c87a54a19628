// SPDX-License-Identifier: MIT
#include "utility/fastformat_engine.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/drives.h"
#include "platform/fileinfo.h"
#include "platform/fsinfo.h"
#include "platform/linux/dirwalk.h"
#include "platform/volume.h"

const char* const FormatStatusReading = "Reading volume...";
const char* const FormatStatusDriveError = "Drive error.";
const char* const FormatStatusErasing = "Fast Formatting...";
const char* const FormatStatusLabel = "Writing label.";
const char* const FormatStatusDone = "Completed successfully.";

namespace {

// A read-only directory keeps its entries on Linux; it is being removed, so let it go. (A
// directory has no other names, so its mode reaches nothing outside the drive.)
void MakeRemovable(int dirFd) {
    struct stat st {};
    if (fstat(dirFd, &st) == 0 && (st.st_mode & (S_IWUSR | S_IXUSR)) != (S_IWUSR | S_IXUSR) &&
        st.st_uid == geteuid())
        fchmod(dirFd, (st.st_mode & 07777) | S_IWUSR | S_IXUSR);
}

// The files of every directory below the open directory `dirFd`, then every subdirectory that
// is neither hidden nor system, deepest first, through the platform's walker: nothing is
// reached through a link or on another mount, nor in the root of another drive than `drive`.
void EraseContents(int dirFd, char drive) {
    host::TreeWalk w;
    w.ReportLeaves(true);
    if (w.OpenAt(dirFd, ".") != 0)
        return;
    if (drive)
        w.Exclude(OtherDriveRoots(drive));
    for (host::TreeWalk::Step s; (s = w.Next()) != host::TreeWalk::End;) {
        if (s == host::TreeWalk::Leave) {
            unlinkat(w.fd(), w.name().c_str(), AT_REMOVEDIR);
            continue;
        }
        if (s != host::TreeWalk::Visit)
            continue;
        if (w.depth() > 0)
            MakeRemovable(w.fd());
        for (host::Listed e; w.NextEntry(e);) {
            if (e.name[0] == '.')
                continue; // neither deleted nor entered
            if (!w.IsDirectory(e))
                host::UnlinkListed(w.fd(), e.name, e.ino);
            else if (!(ReadDosAttrib(w.fd(), e.name) & (FILE_HIDDEN | FILE_SYSTEM)))
                w.EnterLater(e);
        }
    }
}

} // namespace

APIRET FastFormat(char drive, const char* label, const FastFormatReport& report) {
    auto status = [&](const char* text) {
        if (report.Status)
            report.Status(text);
    };
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
    if (letter != 'A' && letter != 'B') {
        status(FormatStatusDriveError);
        return ERROR_INVALID_DRIVE;
    }
    uint32_t number = static_cast<uint32_t>(letter - 'A' + 1);

    status(FormatStatusReading);
    FSINFO info;
    APIRET rc = DosQueryFSInfo(number, FSIL_VOLSER, &info, sizeof info);
    if (rc != NO_ERROR && rc != ERROR_NO_VOLUME_LABEL) {
        status(FormatStatusDriveError);
        return rc;
    }

    VOLUMELABEL volumeLabel;
    size_t length = label ? std::strlen(label) : 0;
    if (length > FormatLabelMax)
        length = FormatLabelMax;
    bool writeLabel = length > 0;
    if (writeLabel) {
        volumeLabel.cch = static_cast<uint8_t>(length);
        std::memcpy(volumeLabel.szVolLabel, label, length);
    }

    status(FormatStatusErasing);
    if (const DriveInfo* d = DriveOf(letter); d && !d->realRoot.empty()) {
        int root = open(d->realRoot.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (root >= 0) {
            EraseContents(root, letter);
            close(root);
        }
    }

    if (writeLabel) {
        status(FormatStatusLabel);
        rc = DosSetFSInfo(number, FSIL_VOLSER, &volumeLabel, sizeof volumeLabel);
        if (rc != NO_ERROR && report.Error)
            report.Error(rc, FormatStatusLabel);
    }
    status(FormatStatusDone);
    return NO_ERROR;
}
