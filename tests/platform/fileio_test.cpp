// SPDX-License-Identifier: MIT
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core_support.h"
#include "platform/fileinfo.h"
#include "platform/fileio.h"

namespace {

// A child process that opens a file and keeps it open until it is ended.
class Holder {
  public:
    // flags for open(2); asNobody: the child becomes uid 65534 first.
    Holder(const std::string& path, int flags, bool asNobody = false) {
        // The pipe tells the parent when the child has finished its attempt to open the file.
        // Without it, a test could look for the other process before the file is open. If the pipe
        // cannot be made, no child is started and Holding() stays false.
        int ready[2];
        if (pipe(ready) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            // Only the file asked for: none of the test's own descriptors.
            for (int fd = 3; fd < 1024; ++fd)
                if (fd != ready[1])
                    close(fd);
            // Switching users comes before the open, so the file is opened with that user's
            // rights. If it fails, the child exits without writing, and the parent reads end of
            // file.
            if (asNobody && !BecomeNobody())
                _exit(2);
            // A failed open is reported as 'n', but the child stays alive all the same until
            // Stop() ends it.
            int fd = open(path.c_str(), flags);
            char ok = fd >= 0 ? 'y' : 'n';
            if (write(ready[1], &ok, 1) != 1)
                _exit(3);
            // Keeps the descriptor open until the child is killed. The _exit after it keeps the
            // child from ever running the parent's test code or exit handlers.
            pause();
            _exit(0);
        }
        // The parent must drop its own copy of the write end before reading. Otherwise a child
        // that dies without writing would leave the read waiting forever instead of seeing end of
        // file.
        close(ready[1]);
        char ok = 0;
        holding_ = read(ready[0], &ok, 1) == 1 && ok == 'y';
        close(ready[0]);
    }
    ~Holder() { Stop(); }
    bool Holding() const { return holding_; }
    // Waiting for the child guarantees that its descriptors are closed on return, so a check made
    // right afterwards no longer finds the file held. Resetting pid_ makes a second call, such as
    // the one from the destructor, do nothing. The test for a positive pid matters because kill
    // with -1 would signal every process it may reach.
    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

  private:
    pid_t pid_ = -1;
    bool holding_ = false;
};

class FileIoTest : public ::testing::Test {
  protected:
    // Sets up one drive C: on a fresh tree and moves to its root, so the bare names in the tests
    // refer to files made through t.
    void SetUp() override {
        std::string value = "C=" + t.Root();
        scope = std::make_unique<DriveScope>(value.c_str());
        ASSERT_EQ(chdir(t.Root().c_str()), 0);
    }
    void TearDown() override { scope.reset(); }

    // Reads the file with plain system calls, so the result does not depend on the DosRead under
    // test. A file that cannot be opened gives an empty string, just as an empty file does.
    std::string Content(const std::string& rel) {
        std::string out;
        int fd = open(t.Path(rel).c_str(), O_RDONLY);
        char buf[256];
        for (ssize_t n; fd >= 0 && (n = read(fd, buf, sizeof buf)) > 0;)
            out.append(buf, static_cast<size_t>(n));
        if (fd >= 0)
            close(fd);
        return out;
    }

    TempTree t;
    std::unique_ptr<DriveScope> scope;
};

// Every open has to name a share mode; without one it is refused as an invalid parameter. Denying
// nothing keeps sharing out of the tests that are about something else.
constexpr uint32_t kRead = OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE;
constexpr uint32_t kWrite = OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE;

// The flags say separately what happens to a file that exists and to one that does not; leaving
// out one half means failure in that case. The initial size applies to new and replaced files, and
// the added bytes read as zero: size 3 gives three zero bytes.
TEST_F(FileIoTest, OpenActions) {
    struct Case {
        bool exists;
        uint32_t flags;
        uint64_t size;
        APIRET rc;
        uint32_t action;
        std::string content; // afterwards
    } cases[] = {
        {false, OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS, 0, ERROR_OPEN_FAILED, 0, ""},
        {false, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS, 0, NO_ERROR, FILE_CREATED,
         ""},
        {false, OPEN_ACTION_CREATE_IF_NEW, 3, NO_ERROR, FILE_CREATED, std::string(3, '\0')},
        {true, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS, 0, ERROR_OPEN_FAILED, 0,
         "old"},
        {true, OPEN_ACTION_OPEN_IF_EXISTS, 0, NO_ERROR, FILE_EXISTED, "old"},
        {true, OPEN_ACTION_REPLACE_IF_EXISTS, 0, NO_ERROR, FILE_TRUNCATED, ""},
        {true, OPEN_ACTION_REPLACE_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW, 2, NO_ERROR,
         FILE_TRUNCATED, std::string(2, '\0')},
    };
    int i = 0;
    for (const Case& c : cases) {
        std::string name = "f" + std::to_string(i++);
        SCOPED_TRACE(name);
        if (c.exists)
            t.File(name, "old");
        // Neither starting value is a plausible result, so a success that fails to fill them in
        // shows up in the checks below.
        HFILE hf = -1;
        uint32_t action = 99;
        EXPECT_EQ(DosOpen(name, &hf, &action, c.size, FILE_NORMAL, c.flags, kWrite), c.rc);
        if (c.rc == NO_ERROR) {
            EXPECT_EQ(action, c.action);
            EXPECT_EQ(DosClose(hf), NO_ERROR);
        }
        // Checked after failures too: a refused open must leave the old content as it was.
        EXPECT_EQ(Content(name), c.content);
    }
}

TEST_F(FileIoTest, ReadWriteClose) {
    HFILE hf = -1;
    uint32_t action = 0, n = 0;
    // The name is stored with its case as given, which the content check below relies on, yet a
    // later open finds it as NEW.TXT.
    ASSERT_EQ(DosOpen("New.Txt", &hf, &action, 0, FILE_NORMAL,
                      OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
                      OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE),
              NO_ERROR);
    ASSERT_EQ(DosWrite(hf, "hello world", 11, &n), NO_ERROR);
    EXPECT_EQ(n, 11u);
    EXPECT_EQ(DosClose(hf), NO_ERROR);
    // A closed handle has to be remembered as closed, so that closing it twice is an error.
    EXPECT_EQ(DosClose(hf), ERROR_INVALID_HANDLE);
    EXPECT_EQ(Content("New.Txt"), "hello world");

    ASSERT_EQ(DosOpen("NEW.TXT", &hf, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS, kRead),
              NO_ERROR);
    char buf[32];
    // Reads continue where the last one stopped: 5 bytes first, then the remaining 6 although 32
    // are asked for. At the end of the file a read succeeds with a count of 0.
    ASSERT_EQ(DosRead(hf, buf, 5, &n), NO_ERROR);
    EXPECT_EQ(std::string(buf, n), "hello");
    ASSERT_EQ(DosRead(hf, buf, sizeof buf, &n), NO_ERROR);
    EXPECT_EQ(std::string(buf, n), " world");
    ASSERT_EQ(DosRead(hf, buf, sizeof buf, &n), NO_ERROR);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(DosWrite(hf, "x", 1, &n), ERROR_INVALID_HANDLE); // opened for reading only
    EXPECT_EQ(DosClose(hf), NO_ERROR);
    EXPECT_EQ(DosRead(hf, buf, 1, &n), ERROR_INVALID_HANDLE);
}

TEST_F(FileIoTest, Refusals) {
    t.Dir("dir");
    t.File("ro", "keep", 0444);
    t.Link(t.Path("elsewhere"), "dangling");
    HFILE hf = -1;
    uint32_t action = 0;
    // Inside this test the name hides the system call open.
    const uint32_t open = OPEN_ACTION_OPEN_IF_EXISTS;
    EXPECT_EQ(DosOpen("dir", &hf, &action, 0, 0, open, kRead), ERROR_ACCESS_DENIED);
    // The kernel lets root write to a 0444 file, so the refusal must follow from the mode bits and
    // not from a failed system call.
    EXPECT_EQ(DosOpen("ro", &hf, &action, 0, 0, open, kWrite), ERROR_ACCESS_DENIED);
    // Only read access is asked for, but replacing would empty the file, so read-only has to block
    // this as well.
    EXPECT_EQ(DosOpen("ro", &hf, &action, 0, 0, OPEN_ACTION_REPLACE_IF_EXISTS, kRead),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(Content("ro"), "keep");
    ASSERT_EQ(DosOpen("ro", &hf, &action, 0, 0, open, kRead), NO_ERROR);
    DosClose(hf);
    // Creating through a link whose target is missing would make a file at the place the link
    // points to. The call is refused, and the check below confirms that nothing appeared there.
    EXPECT_EQ(DosOpen("dangling", &hf, &action, 0, 0, OPEN_ACTION_CREATE_IF_NEW, kWrite),
              ERROR_ACCESS_DENIED);
    struct stat st {};
    EXPECT_NE(lstat(t.Path("elsewhere").c_str(), &st), 0); // nothing made through the link
    EXPECT_EQ(DosOpen("nodir\\x", &hf, &action, 0, 0, OPEN_ACTION_CREATE_IF_NEW, kWrite),
              ERROR_PATH_NOT_FOUND);

    struct Bad {
        uint32_t flags, mode, attribute;
    } bad[] = {
        {0, kRead, 0},    // neither open nor create
        {0x03, kRead, 0}, // no such action
        {0x20 | OPEN_ACTION_OPEN_IF_EXISTS, kRead, 0},
        {open, OPEN_ACCESS_READONLY, 0}, // no share mode
        {open, OPEN_ACCESS_READONLY | 0x50, 0},
        {open, 0x3 | OPEN_SHARE_DENYNONE, 0},                // no such access
        {OPEN_ACTION_CREATE_IF_NEW, kWrite, FILE_DIRECTORY}, // files only
    };
    // Wrong parameters must be rejected before the file system is touched. Some of these calls ask
    // for creation, so a late check would leave a file behind, which the test looks for at the
    // end.
    for (const Bad& b : bad)
        EXPECT_EQ(DosOpen("new", &hf, &action, 0, b.attribute, b.flags, b.mode),
                  ERROR_INVALID_PARAMETER)
            << b.flags << " " << b.mode << " " << b.attribute;
    EXPECT_EQ(DosOpen("new", nullptr, &action, 0, 0, OPEN_ACTION_CREATE_IF_NEW, kWrite),
              ERROR_INVALID_PARAMETER);
    EXPECT_NE(lstat(t.Path("new").c_str(), &st), 0);
}

TEST_F(FileIoTest, CreatedWithAttributes) {
    HFILE hf = -1;
    uint32_t action = 0, n = 0;
    ASSERT_EQ(DosOpen("made", &hf, &action, 0, FILE_READONLY | FILE_HIDDEN | FILE_ARCHIVED,
                      OPEN_ACTION_CREATE_IF_NEW, OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE),
              NO_ERROR);
    // Linux checks permission when a file is opened, so a descriptor opened for writing keeps
    // working after the mode has lost its write bits.
    EXPECT_EQ(DosWrite(hf, "abc", 3, &n), NO_ERROR); // the new handle may still write
    DosClose(hf);
    FileStatus st;
    ASSERT_EQ(DosQueryPathInfo("made", FIL_STANDARD, st), NO_ERROR);
    EXPECT_EQ(st.attrFile, FILE_READONLY | FILE_HIDDEN | FILE_ARCHIVED);
    EXPECT_EQ(st.cbFile, 3u);
}

TEST_F(FileIoTest, ShareModesAgainstAnotherProcess) {
    t.File("shared", "data");
    const std::string path = t.Path("shared");
    HFILE hf = -1;
    uint32_t action = 0;
    const uint32_t open = OPEN_ACTION_OPEN_IF_EXISTS;
    // Closes the file again after a success, so each attempt starts without an open left over from
    // the one before.
    auto tryOpen = [&](uint32_t share) {
        APIRET rc = DosOpen("shared", &hf, &action, 0, 0, open, OPEN_ACCESS_READONLY | share);
        if (rc == NO_ERROR)
            DosClose(hf);
        return rc;
    };
    EXPECT_FALSE(IsOpenElsewhere(path));
    EXPECT_EQ(tryOpen(OPEN_SHARE_DENYREADWRITE), NO_ERROR);
    {
        Holder reader(path, O_RDONLY);
        ASSERT_TRUE(reader.Holding());
        EXPECT_TRUE(IsOpenElsewhere(path));
        EXPECT_FALSE(IsOpenForWriteElsewhere(path));
        // Denying reads conflicts with any other reader, with or without denying writes as well.
        // Denying writes alone conflicts only with a writer, which is why it passes here and fails
        // in the next block.
        EXPECT_EQ(tryOpen(OPEN_SHARE_DENYREADWRITE), ERROR_SHARING_VIOLATION);
        EXPECT_EQ(tryOpen(OPEN_SHARE_DENYREAD), ERROR_SHARING_VIOLATION);
        EXPECT_EQ(tryOpen(OPEN_SHARE_DENYWRITE), NO_ERROR); // a reader does not write
        EXPECT_EQ(tryOpen(OPEN_SHARE_DENYNONE), NO_ERROR);
    }
    {
        Holder writer(path, O_WRONLY);
        ASSERT_TRUE(writer.Holding());
        EXPECT_TRUE(IsOpenForWriteElsewhere(path));
        EXPECT_EQ(tryOpen(OPEN_SHARE_DENYWRITE), ERROR_SHARING_VIOLATION);
        EXPECT_EQ(tryOpen(OPEN_SHARE_DENYNONE), NO_ERROR);
    }
    // The destructor of the writer has waited for its process to end, so the file must be free at
    // this point.
    EXPECT_FALSE(IsOpenElsewhere(path));

    // This process's own opens do not count, even while another process holds it too.
    int own = ::open(path.c_str(), O_RDWR);
    // Opened for reading and writing on purpose, so that it would count as a writer if it were
    // mistaken for another process's open.
    ASSERT_GE(own, 0);
    EXPECT_FALSE(IsOpenElsewhere(path));
    EXPECT_EQ(tryOpen(OPEN_SHARE_DENYREADWRITE), NO_ERROR);
    {
        // The child is forked while own is open and inherits it, but closes it before opening the
        // file itself. Without that it would hold the file for writing too, and the last check in
        // this block would fail.
        Holder reader(path, O_RDONLY);
        ASSERT_TRUE(reader.Holding());
        EXPECT_TRUE(IsOpenElsewhere(path));
        EXPECT_FALSE(IsOpenForWriteElsewhere(path));
    }
    EXPECT_FALSE(IsOpenElsewhere(path));
    close(own);
}

TEST_F(FileIoTest, ProcScan) {
    t.File("scanned", "data");
    struct stat st {};
    // The scan identifies a file by device and inode, not by its path.
    ASSERT_EQ(stat(t.Path("scanned").c_str(), &st), 0);
    EXPECT_FALSE(OpenElsewhereInProc(st.st_dev, st.st_ino, false, 0));
    {
        Holder reader(t.Path("scanned"), O_RDONLY);
        ASSERT_TRUE(reader.Holding());
        EXPECT_TRUE(OpenElsewhereInProc(st.st_dev, st.st_ino, false, 0));
        // With the third argument true only opens for writing count, so a reader is not reported.
        EXPECT_FALSE(OpenElsewhereInProc(st.st_dev, st.st_ino, true, 0));
        // Stopping early lets the next two checks run with the holder gone; the destructor then
        // finds nothing left to do.
        reader.Stop();
        // Within its age the snapshot still answers as it was taken; a fresh one does not.
        EXPECT_TRUE(OpenElsewhereInProc(st.st_dev, st.st_ino, false, 60000));
        // An age of 0 accepts no stored snapshot and forces a new scan.
        EXPECT_FALSE(OpenElsewhereInProc(st.st_dev, st.st_ino, false, 0));
    }
    int own = open(t.Path("scanned").c_str(), O_RDONLY); // this process is never counted
    EXPECT_FALSE(OpenElsewhereInProc(st.st_dev, st.st_ino, false, 0));
    close(own);
}

// A file of another owner takes no lease: the /proc snapshot answers, for an unprivileged
// caller too.
TEST_F(FileIoTest, WithoutALeaseAsAnotherUser) {
    t.File("roots", "data", 0644);
    t.File("idle", "data", 0644);
    const std::string held = t.Path("roots"), idle = t.Path("idle");
    // The holder runs as the same user as the process that asks below. An unprivileged process may
    // look at the descriptors of its own user's processes but not at those of others, so a holder
    // running as root would stay invisible to it.
    Holder reader(held, O_RDONLY, true);
    if (!reader.Holding())
        GTEST_SKIP() << "cannot become an unprivileged user";
    int rc = RunInChild([&] {
        if (!BecomeNobody())
            return 77;
        if (!IsOpenElsewhere(held))
            return 10;
        if (IsOpenForWriteElsewhere(held))
            return 11;
        // The file nobody holds shows that the answer is not simply "yes" whenever a lease is
        // refused.
        if (IsOpenElsewhere(idle))
            return 12;
        return 0;
    });
    if (rc == 77)
        GTEST_SKIP() << "cannot become an unprivileged user";
    EXPECT_EQ(rc, 0);
}

} // namespace
