// SPDX-License-Identifier: MIT
#include "search_fixture.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

#include "core/appstate.h"
#include "find/search_engine.h"
#include "platform/datetime.h"
#include "platform/drives.h"

// Builds real directories and files with chosen sizes, dates and attributes, then runs the search
// engine over them and collects what it reports. The drive map, the time zone and AppState are
// process-wide, so MapDrives comes before the date helpers and the searches that depend on it, and
// two searches with different settings cannot overlap. RunSearch copies a setup into AppState and
// the record, and returns after the search thread has ended. RunInChild and Joined let a search
// run in a forked process and come back as text.
void MapDrives(const std::string& root) {
    std::string map = "X=" + root + ";Y=" + root + "/no-such-directory";
    setenv("KORVANE_DRIVES", map.c_str(), 1);
    setenv("TZ", "UTC", 1);
    tzset();
    ReloadDriveMap();
}

time_t DaysAgo(int age) {
    const uint16_t today = TodayDayNumber();
    time_t now = time(nullptr);
    struct tm t {};
    localtime_r(&now, &t);
    // Step back calendar days near the wanted age until the day numbers differ by exactly it.
    for (int back = age - 3; back <= age + 3; ++back) {
        struct tm d = t;
        // mktime normalises a day of zero or below into an earlier month: 2 March less 5 gives day
        // -3, which is 25 February in a common year.
        d.tm_mday -= back;
        d.tm_hour = 12;
        d.tm_min = d.tm_sec = 0;
        d.tm_isdst = -1;
        time_t when = mktime(&d);
        struct tm check {};
        localtime_r(&when, &check);
        uint16_t number = DayNumberOf(check.tm_year, check.tm_mon + 1, check.tm_mday);
        // The unsigned difference wraps and the signed cast recovers future days: today 100 and
        // number 103 give 65533, read as -3.
        if (static_cast<int16_t>(static_cast<uint16_t>(today - number)) == age)
            return when;
    }
    ADD_FAILURE() << "no day " << age << " days ago";
    return now;
}

void MakeFile(const std::string& path, uint64_t size, time_t when) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    // Resizing updates the modification time, so the requested dates are set only afterwards.
    EXPECT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
    close(fd);
    if (when)
        SetTimes(path, when, when);
}

void WriteFile(const std::string& path, const std::string& content) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    fsync(fd); // blocks allocated now, so the slack is what the file system keeps
    close(fd);
}

void SetDosAttrib(const std::string& path, const char* text) {
    EXPECT_EQ(lsetxattr(path.c_str(), "user.DOSATTRIB", text, std::strlen(text), 0), 0) << path;
}

SearchOutcome RunSearch(FindRecord& record, const SearchSetup& setup,
                        std::function<int(FindRecord&, const std::string&, size_t)> onLine) {
    AppState.Settings.FindFilters = setup.findFilters;
    AppState.Settings.FindView = setup.findView;
    AppState.Settings.IdleTimeFinds = setup.idleTimeFinds;
    AppState.DayNumber = TodayDayNumber();

    record.Drive = setup.drive;
    std::snprintf(record.Pattern, sizeof record.Pattern, "%s", setup.pattern.c_str());
    record.AttrFilter = setup.attrFilter;
    record.LastWriteDays = setup.lastWriteDays;
    record.LastAccessDays = setup.lastAccessDays;
    record.MinSizeKb = setup.minSizeKb;

    SearchOutcome out;
    int doneCalls = 0;
    // Runs on the search thread and captures locals by reference, which is sound because RunSearch
    // joins that thread before returning. A nonzero answer leaves the line out of the outcome.
    record.Lines = [&](const std::string& line, const std::string& path,
                       const FindHostEntry& host) {
        int answer = onLine ? onLine(record, line, out.lines.size()) : 0;
        if (answer == 0) {
            out.lines.push_back(line);
            out.paths.push_back(path);
            out.hosts.push_back(std::string(host.root) + '/' + std::string(host.route));
            out.inodes.push_back(host.ino);
        }
        return answer;
    };
    record.Done = [&](int32_t result) {
        out.result = result;
        ++doneCalls;
    };
    PrepareFindSearch(record);
    std::thread search(FindThread, std::ref(record));
    search.join();
    record.SearchRunning.store(0); // as the window does when the result arrives
    EXPECT_EQ(doneCalls, 1);
    // Both sinks refer to locals of this call, so the caller's record must not keep them.
    record.Lines = nullptr;
    record.Done = nullptr;
    return out;
}

std::string RunInChild(const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0)
        return "child failed";
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string text = body();
        size_t at = 0;
        while (at < text.size()) {
            ssize_t n = write(fds[1], text.data() + at, text.size() - at);
            if (n <= 0)
                break;
            at += static_cast<size_t>(n);
        }
        // _exit skips the exit handlers and stdio buffers inherited from the parent.
        _exit(0);
    }
    // While the parent held its own write end, the read loop below would never see end of file.
    close(fds[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    // Draining precedes waitpid because a child with more text than the pipe holds would block in
    // write and never exit.
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        text.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return "child failed";
    return text;
}

std::string Joined(const SearchOutcome& outcome) {
    std::string text = "result " + std::to_string(outcome.result) + "\n";
    for (const std::string& line : outcome.lines)
        text += line + "\n";
    return text;
}
