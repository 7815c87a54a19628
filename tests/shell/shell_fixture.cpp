// SPDX-License-Identifier: MIT
#include "shell_fixture.h"
#include "monitors/monitor.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "core/appstate.h"
#include "core/seam.h"
#include "monitors/cpu.h"
#include "platform/drives.h"
#include "platform/fileio.h"
#include "platform/profile.h"
#include "shell/startpaths.h"
#include "utility/programlist.h"

// Prepares and clears away the surroundings of one shell test. SetUp() maps the drive, enters the
// directory, resets the shared state and puts recording functions into the seam; TearDown() closes
// what the test left open and undoes the rest. The records are static because the seam's functions
// capture nothing, so SetUp() has to empty them for each test.
std::vector<RecordedBox> ShellTest::boxes;
std::vector<RecordedPost> ShellTest::posts;
int ShellTest::paints = 0;
uint32_t ShellTest::answer = MBID_OK;

void ShellTest::SetUp() {
    tree_.emplace("shell");
    dir_ = tree_->Root();
    char cwd[4096];
    oldCwd_ = getcwd(cwd, sizeof cwd) ? cwd : "/";
    setenv("KORVANE_DRIVES", ("C=" + dir_).c_str(), 1);
    ReloadDriveMap();
    ASSERT_EQ(chdir(dir_.c_str()), 0);

    ClearPrograms();
    ResetAppState();
    ResetMonitors();
    ASSERT_EQ(FindStartDir(), 0u);
    boxes.clear();
    posts.clear();
    paints = 0;
    answer = MBID_OK;
    Seam = ShellSeam{};
    Seam.MessageBox = [](HWND owner, const char* text, const char* title, uint32_t style) {
        boxes.push_back({owner, text, title, style});
        return answer;
    };
    Seam.PostMsg = [](HWND window, uint32_t msg, MPARAM mp1, MPARAM) {
        posts.push_back({window, msg, mp1});
        return true;
    };
    Seam.PaintStatusLine = [](HWND) { ++paints; };
}

void ShellTest::TearDown() {
    // Handles are closed before ResetAppState() forgets them.
    if (AppState.LogHandle)
        DosClose(AppState.LogHandle);
    if (AppState.ProfileHandle)
        PrfCloseProfile(HINI(AppState.ProfileHandle));
    ClearPrograms();
    ResetAppState();
    ResetMonitors();
    Seam = ShellSeam{};
    // Leaves the directory before it is removed. ADD_FAILURE() does not return, so the remaining
    // cleanup still runs.
    if (chdir(oldCwd_.c_str()) != 0)
        ADD_FAILURE() << "cannot return to " << oldCwd_;
    tree_.reset();
    unsetenv("KORVANE_DRIVES");
    ReloadDriveMap();
}

std::string ShellTest::ReadFile(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void ShellTest::WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool ShellTest::Exists(const std::string& name) const {
    struct stat st;
    return stat(Path(name).c_str(), &st) == 0;
}

long ShellTest::FileSize(const std::string& name) const {
    struct stat st;
    // A missing file gives -1, distinct from an empty one.
    return stat(Path(name).c_str(), &st) == 0 ? long(st.st_size) : -1;
}
