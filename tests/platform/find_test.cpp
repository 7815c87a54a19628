// SPDX-License-Identifier: MIT
#include <algorithm>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <set>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core_support.h"
#include "platform/fileinfo.h"
#include "platform/find.h"

namespace {

// Every name a search returns, in order, with the handle closed.
std::vector<std::string> Names(const std::string& fileSpec, uint32_t attribute,
                               uint32_t level = FIL_STANDARD, APIRET* firstRc = nullptr,
                               HDIR handle = HDIR_CREATE) {
    // Runs one whole search, from DosFindFirst through DosFindNext to DosFindClose. If the first
    // call fails there is no handle to close, so the list comes back empty and the reason is
    // available only through firstRc.
    std::vector<std::string> names;
    HDIR h = handle;
    FileFindBuf buf;
    uint32_t count = 1;
    APIRET rc = DosFindFirst(fileSpec, &h, attribute, buf, &count, level);
    if (firstRc)
        *firstRc = rc;
    if (rc != NO_ERROR)
        return names;
    // The first call has already delivered an entry, so the name is stored before asking for the
    // next. count stays 1 after each success and can be passed again; the failing last call sets
    // it to 0, which is checked below.
    do
        names.push_back(buf.achName);
    while (DosFindNext(h, buf, &count) == NO_ERROR);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(DosFindClose(h), NO_ERROR);
    return names;
}

// Directory order is up to the file system, so tests compare sorted copies. Sorting is by byte: a
// dot comes before letters, and capitals before lower case.
std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Files and directories of every attribute at C:'s root and again in C:\sub.
class FindTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The same entries are made at both levels, so results for the root and for sub may differ
        // only in "." and ".." and in sub itself.
        for (const std::string prefix : {"", "sub/"}) {
            if (!prefix.empty())
                t.Dir("sub");
            t.File(prefix + "plain.txt", "12345");
            t.File(prefix + "ro.txt", "", 0444);
            t.File(prefix + "hid.txt");
            t.Xattr(prefix + "hid.txt", "user.DOSATTRIB", "0x2");
            t.File(prefix + "sys.dat");
            t.Xattr(prefix + "sys.dat", "user.DOSATTRIB", "0x4");
            t.File(prefix + "arc.TXT");
            t.Xattr(prefix + "arc.TXT", "user.DOSATTRIB", "0x20");
            t.File(prefix + "hs.txt");
            t.Xattr(prefix + "hs.txt", "user.DOSATTRIB", "0x6");
            t.Dir(prefix + "dir");
            t.Dir(prefix + "hdir");
            t.Xattr(prefix + "hdir", "user.DOSATTRIB", "0x2");
            t.Dir(prefix + "sdir");
            t.Xattr(prefix + "sdir", "user.DOSATTRIB", "0x4");
            // The target is relative to the link's own directory, so the two links lead to dir and
            // sub/dir.
            t.Link("dir", prefix + "link");
            t.File(prefix + ".dotfile");
        }
        t.File("sub/dir/inner");
        std::string value = "C=" + t.Root();
        scope = std::make_unique<DriveScope>(value.c_str());
        ASSERT_EQ(chdir(t.Root().c_str()), 0);
    }
    void TearDown() override { scope.reset(); }

    TempTree t;
    std::unique_ptr<DriveScope> scope;
};

// The low byte of the search attribute says which kinds may be returned in addition to normal
// files; the byte above it holds the same bits shifted by 8 and says what an entry must have. An
// entry carrying a hidden, system or directory bit that is not allowed is left out even if the
// rest fits: with FILE_HIDDEN alone, hs.txt is missing because it is also a system file.
TEST_F(FindTest, SearchAttributes) {
    using V = std::vector<std::string>;
    // Returned whenever nothing is demanded. A leading dot does not make a file hidden, and a link
    // to a directory counts as a file.
    const V normal = {".dotfile", "arc.TXT", "link", "plain.txt", "ro.txt"};
    auto with = [&](V extra) {
        V all = normal;
        all.insert(all.end(), extra.begin(), extra.end());
        return Sorted(all);
    };
    struct Case {
        uint32_t attribute;
        V root;
    } cases[] = {
        {0, with({})}, // normal, read-only and archived files always
        {FILE_READONLY | FILE_ARCHIVED, with({})},
        {FILE_HIDDEN, with({"hid.txt"})},
        {FILE_SYSTEM, with({"sys.dat"})},
        {FILE_HIDDEN | FILE_SYSTEM, with({"hid.txt", "sys.dat", "hs.txt"})},
        {FILE_DIRECTORY, with({"dir"})},
        {0x37, with({"hid.txt", "sys.dat", "hs.txt", "dir", "hdir", "sdir"})},
        {0x27, with({"hid.txt", "sys.dat", "hs.txt"})},
        {MUST_HAVE_DIRECTORY | FILE_DIRECTORY, {"dir"}},       // hidden, system: not entered
        {MUST_HAVE_DIRECTORY | 0x37, {"dir", "hdir", "sdir"}}, // never the link
        {MUST_HAVE_HIDDEN | 0x37, {"hdir", "hid.txt", "hs.txt"}},
        {MUST_HAVE_HIDDEN, {"hid.txt"}}, // hidden asked for by itself; system still not allowed
        {MUST_HAVE_READONLY | 0x37, {"ro.txt"}},
        {MUST_HAVE_ARCHIVED | 0x37, {"arc.TXT"}},
        {MUST_HAVE_SYSTEM | MUST_HAVE_HIDDEN | 0x37, {"hs.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        // The directory sub and the dots are plain directories: wherever directories may be
        // returned and nothing else is demanded, they are too ("." and ".." first, and only
        // below the root).
        const bool dirs = (c.attribute | (c.attribute >> 8)) & FILE_DIRECTORY;
        // sub and the dots carry no attribute besides directory, so demanding any other excludes
        // them. For example, MUST_HAVE_HIDDEN | 0x37 has the hidden bit in its upper byte and
        // gives false, while MUST_HAVE_DIRECTORY | 0x37 gives true.
        const bool plainDirs =
            dirs &&
            !((c.attribute >> 8) & (FILE_HIDDEN | FILE_SYSTEM | FILE_READONLY | FILE_ARCHIVED));
        V root = c.root;
        if (plainDirs)
            root.push_back("sub");
        EXPECT_EQ(Sorted(Names("*", c.attribute)), Sorted(root)) << "root";
        V sub = Names("sub\\*", c.attribute);
        if (plainDirs) {
            // Stops the test before the two elements are read and erased from a list that may be
            // too short.
            ASSERT_GE(sub.size(), 2u);
            EXPECT_EQ(sub[0], ".");
            EXPECT_EQ(sub[1], "..");
            sub.erase(sub.begin(), sub.begin() + 2);
        }
        EXPECT_EQ(Sorted(sub), Sorted(c.root)) << "sub";
    }
}

TEST_F(FindTest, Patterns) {
    EXPECT_EQ(Sorted(Names("*.TXT", 0x37)),
              (std::vector<std::string>{"arc.TXT", "hid.txt", "hs.txt", "plain.txt", "ro.txt"}));
    // A name without wildcards is matched without regard to case, and the result carries the
    // spelling on disk.
    EXPECT_EQ(Names("PLAIN.TXT", 0), std::vector<std::string>{"plain.txt"});
    EXPECT_EQ(Names("C:\\SUB\\P*", 0), std::vector<std::string>{"plain.txt"});
    // Without a backslash after the colon the pattern is relative to the current directory of C:,
    // which is the root here.
    EXPECT_EQ(Names("C:p*", 0), std::vector<std::string>{"plain.txt"});
    EXPECT_EQ(Names("sub/dir/*", 0), std::vector<std::string>{"inner"});
    // ".." as the last part is the name to look for, not a step up, so it comes back under that
    // very name.
    EXPECT_EQ(Names("sub\\..", 0x37), std::vector<std::string>{".."});

    APIRET rc = 0;
    Names("nomatch*", 0x37, FIL_STANDARD, &rc);
    // A pattern that matches nothing in an existing directory is reported as the end of the
    // search. A missing directory, or a file used as one, is a path error, and a letter other than
    // the configured C: is a drive error.
    EXPECT_EQ(rc, ERROR_NO_MORE_FILES);
    Names("nodir\\*", 0x37, FIL_STANDARD, &rc);
    EXPECT_EQ(rc, ERROR_PATH_NOT_FOUND);
    Names("plain.txt\\*", 0x37, FIL_STANDARD, &rc);
    EXPECT_EQ(rc, ERROR_PATH_NOT_FOUND);
    Names("Q:\\*", 0x37, FIL_STANDARD, &rc);
    EXPECT_EQ(rc, ERROR_INVALID_DRIVE);
}

TEST_F(FindTest, EntryFacts) {
    t.Xattr("plain.txt", "user.comment", "abc"); // 4+1+1+2 + 7+1 + 3 = 19 -> 20
    t.Times("plain.txt", 951831931, 951831931);
    HDIR h = HDIR_CREATE;
    FileFindBuf buf;
    uint32_t count = 1;
    // This fixture sets no time zone of its own, and packed dates hold local time.
    TzScope tz("UTC");
    ASSERT_EQ(DosFindFirst("plain.txt", &h, 0, buf, &count, FIL_QUERYEASIZE), NO_ERROR);
    EXPECT_EQ(count, 1u);
    EXPECT_NE(h, HDIR_CREATE);
    EXPECT_NE(h, HDIR_SYSTEM);
    EXPECT_EQ(buf.cbFile, 5u);
    // The 4 bytes of the list itself plus the 20 of the one attribute.
    EXPECT_EQ(buf.cbList, 24u);
    EXPECT_EQ(buf.attrFile, 0u);
    EXPECT_EQ(buf.fdateLastWrite.value, ((20 << 9) | (2 << 5) | 29));
    // Reaching the end does not close the handle; the close after it still succeeds, and only a
    // second close fails.
    EXPECT_EQ(DosFindNext(h, buf, &count), ERROR_NO_MORE_FILES);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(DosFindClose(h), NO_ERROR);
    EXPECT_EQ(DosFindClose(h), ERROR_INVALID_HANDLE);
    // count was set to 0 by the end of the search. The assignment in the argument puts it back to
    // 1, so that the bad handle is the only thing wrong with the call.
    EXPECT_EQ(DosFindNext(h, buf, &(count = 1)), ERROR_INVALID_HANDLE);

    h = HDIR_CREATE;
    ASSERT_EQ(DosFindFirst("hid.txt", &h, FILE_HIDDEN, buf, &(count = 1), FIL_STANDARD), NO_ERROR);
    EXPECT_EQ(buf.attrFile, FILE_HIDDEN);
    EXPECT_EQ(buf.cbList, 0u);
    DosFindClose(h);

    h = HDIR_CREATE;
    ASSERT_EQ(DosFindFirst("link", &h, 0x37, buf, &(count = 1), FIL_STANDARD), NO_ERROR);
    EXPECT_TRUE(buf.isSymlink);
    EXPECT_EQ(buf.attrFile, 0u); // a file, with the link's own size
    EXPECT_EQ(buf.cbFile, 3u);
    DosFindClose(h);

    h = HDIR_CREATE;
    // One entry per call is the only count accepted here; asking for 2 is an error, not a request
    // that is cut down.
    EXPECT_EQ(DosFindFirst("*", &h, 0, buf, &(count = 2), FIL_STANDARD), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosFindFirst("*", &h, 0, buf, &(count = 1), 3), ERROR_INVALID_LEVEL);
    EXPECT_EQ(DosFindFirst("*", nullptr, 0, buf, &(count = 1), 1), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosFindFirst("nomatch", &h, 0, buf, &(count = 1), 1), ERROR_NO_MORE_FILES);
    EXPECT_EQ(h, HDIR_CREATE); // no handle was made
}

TEST_F(FindTest, HandlesAreIndependent) {
    HDIR a = HDIR_CREATE, b = HDIR_CREATE;
    FileFindBuf ba, bb;
    uint32_t count = 1;
    ASSERT_EQ(DosFindFirst("*", &a, 0x37, ba, &count, FIL_STANDARD), NO_ERROR);
    ASSERT_EQ(DosFindFirst("sub\\*", &b, MUST_HAVE_DIRECTORY | 0x37, bb, &count, FIL_STANDARD),
              NO_ERROR);
    EXPECT_NE(a, b);
    std::vector<std::string> na = {ba.achName}, nb = {bb.achName};
    // Goes on until neither search delivers anything. The shorter one is asked again after its end
    // and must keep reporting an error without disturbing the other.
    for (bool more = true; more;) {
        more = false;
        if (DosFindNext(a, ba, &(count = 1)) == NO_ERROR)
            na.push_back(ba.achName), more = true;
        if (DosFindNext(b, bb, &(count = 1)) == NO_ERROR)
            nb.push_back(bb.achName), more = true;
    }
    // The 11 entries made at each level plus sub. The root has no "." or ".." to add.
    EXPECT_EQ(na.size(), 12u);
    EXPECT_EQ(Sorted(nb), (std::vector<std::string>{".", "..", "dir", "hdir", "sdir"}));
    EXPECT_EQ(DosFindClose(a), NO_ERROR);
    EXPECT_EQ(DosFindClose(b), NO_ERROR);

    // A handle given again starts a new search on it.
    HDIR c = HDIR_CREATE;
    ASSERT_EQ(DosFindFirst("*", &c, 0x37, ba, &(count = 1), FIL_STANDARD), NO_ERROR);
    HDIR again = c;
    // again holds the same value as c, so this ends the unfinished search of the root. The
    // DosFindNext on c below then finds the end of the new search, which has inner as its only
    // entry.
    ASSERT_EQ(DosFindFirst("sub\\dir\\*", &again, 0, ba, &(count = 1), FIL_STANDARD), NO_ERROR);
    EXPECT_EQ(again, c);
    EXPECT_EQ(ba.achName, "inner");
    EXPECT_EQ(DosFindNext(c, ba, &(count = 1)), ERROR_NO_MORE_FILES);
    EXPECT_EQ(DosFindClose(c), NO_ERROR);
    HDIR unknown = 12345678;
    EXPECT_EQ(DosFindFirst("*", &unknown, 0, ba, &(count = 1), 1), ERROR_INVALID_HANDLE);
}

TEST_F(FindTest, SystemHandleBelongsToTheThread) {
    std::vector<std::string> expected = Sorted(Names("*", 0x37));
    // Sized before the threads start, so the references they hold stay valid, and each thread
    // writes to its own element only.
    std::vector<std::vector<std::string>> results(4);
    std::vector<std::thread> threads;
    for (auto& r : results)
        threads.emplace_back([&r] {
            // All threads use the one HDIR_SYSTEM value at the same time and close it after each
            // round. If they shared a search, names would go missing or turn up in the wrong
            // thread.
            for (int round = 0; round < 20; ++round)
                r = Names("C:\\*", 0x37, FIL_STANDARD, nullptr, HDIR_SYSTEM);
        });
    for (auto& th : threads)
        th.join();
    for (const auto& r : results)
        EXPECT_EQ(Sorted(r), expected);
    EXPECT_EQ(DosFindClose(HDIR_SYSTEM), ERROR_INVALID_HANDLE); // this thread has none open
}

// A names-only search returns what the full one returns, in the same order, whichever
// attributes choose: the attributes are read where they decide, and only then.
TEST_F(FindTest, NamesLevelChoosesAsTheFullSearch) {
    const uint32_t attributes[] = {0,
                                   FILE_HIDDEN,
                                   FILE_HIDDEN | FILE_SYSTEM,
                                   FILE_DIRECTORY,
                                   0x37,
                                   0x27,
                                   MUST_HAVE_DIRECTORY | FILE_DIRECTORY,
                                   MUST_HAVE_DIRECTORY | 0x37,
                                   MUST_HAVE_HIDDEN | 0x37,
                                   MUST_HAVE_READONLY | 0x37,
                                   0x37 | FIND_NO_DOT_NAMES,
                                   MUST_HAVE_DIRECTORY | 0x37 | FIND_NO_DOT_NAMES};
    for (uint32_t attribute : attributes)
        for (const char* fileSpec : {"*", "sub\\*", "sub\\*.txt", "sub\\.*"}) {
            SCOPED_TRACE(std::to_string(attribute) + " " + fileSpec);
            // Compared without sorting, because the order has to agree as well.
            EXPECT_EQ(Names(fileSpec, attribute, FIL_NAMES),
                      Names(fileSpec, attribute, FIL_STANDARD));
        }
}

// Names and directory-ness only: no size, date or DOS attribute, whatever the entry has.
TEST_F(FindTest, NamesLevelCarriesNamesAndDirectoriesOnly) {
    // Gives one entry a date that is certainly not zero, in addition to its 5 bytes of content, so
    // the zeros below show that the values are left out and not merely absent.
    t.Times("sub/plain.txt", 951831931, 951831931);
    HDIR h = HDIR_CREATE;
    FileFindBuf buf;
    uint32_t count = 1;
    std::vector<std::pair<std::string, uint32_t>> seen;
    ASSERT_EQ(DosFindFirst("sub\\*", &h, 0x37, buf, &count, FIL_NAMES), NO_ERROR);
    do {
        seen.emplace_back(buf.achName, buf.attrFile);
        EXPECT_EQ(buf.cbFile, 0u) << buf.achName;
        EXPECT_EQ(buf.fdateLastWrite.value, 0u) << buf.achName;
        EXPECT_EQ(buf.cbList, 0u) << buf.achName;
    } while (DosFindNext(h, buf, &count) == NO_ERROR);
    DosFindClose(h);
    std::sort(seen.begin(), seen.end());
    const std::vector<std::pair<std::string, uint32_t>> expected = {
        {".", FILE_DIRECTORY}, {"..", FILE_DIRECTORY},  {".dotfile", 0},
        {"arc.TXT", 0},        {"dir", FILE_DIRECTORY}, {"hdir", FILE_DIRECTORY},
        {"hid.txt", 0},        {"hs.txt", 0},           {"link", 0},
        {"plain.txt", 0},      {"ro.txt", 0},           {"sdir", FILE_DIRECTORY},
        {"sys.dat", 0}};
    // Hidden and system entries such as hid.txt and sdir are returned, but without those bits;
    // only the directory bit is filled in.
    EXPECT_EQ(seen, expected);
}

// Directories that are mount points, of another file system or of the same one bound
// elsewhere, are left out of a directory-only search.
TEST_F(FindTest, MountPointsAreNotDescended) {
    t.Dir("mnt");
    t.Dir("bound");
    std::string root = t.Root();
    int rc = RunInChild([&] {
        // Mounts are made in the child's own namespace and marked private, so neither the parent
        // nor the rest of the system sees them, and they end with the child. tmpfs is another file
        // system; the bind mount shows sub a second time on the same one, so comparing device
        // numbers alone would not reveal it.
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("none", (root + "/mnt").c_str(), "tmpfs", 0, nullptr) != 0 ||
            mount((root + "/sub").c_str(), (root + "/bound").c_str(), nullptr, MS_BIND, nullptr) !=
                0)
            return 77;
        for (uint32_t level : {FIL_STANDARD, FIL_NAMES})
            if (Sorted(Names("*", MUST_HAVE_DIRECTORY | 0x37, level)) !=
                std::vector<std::string>{"dir", "hdir", "sdir", "sub"})
                return 10;
        // A search that does not demand directories still lists both mount points, once each.
        std::vector<std::string> all = Names("*", 0x37);
        if (std::count(all.begin(), all.end(), "mnt") != 1 ||
            std::count(all.begin(), all.end(), "bound") != 1)
            return 11;
        // Inside a mount: "." is the directory searched; ".." is on another file system.
        for (uint32_t level : {FIL_STANDARD, FIL_NAMES})
            if (Names("mnt\\*", MUST_HAVE_DIRECTORY | 0x37, level) != std::vector<std::string>{"."})
                return 12;
        // Searching inside a mount works as usual. Here ".." is kept because it lies on the same
        // file system, unlike in mnt.
        if (Sorted(Names("bound\\*", MUST_HAVE_DIRECTORY | 0x37)) !=
            std::vector<std::string>{".", "..", "dir", "hdir", "sdir"})
            return 13;
        return 0;
    });
    if (rc == 77)
        GTEST_SKIP() << "cannot make mounts here";
    EXPECT_EQ(rc, 0);
}

} // namespace

namespace {

// Linux keeps one entry per thread in this directory. The comparison adds 1 for each name that
// does not start with a dot, which leaves out "." and "..". If the directory cannot be opened the
// result is 0.
size_t ThreadCount() {
    size_t n = 0;
    DIR* d = opendir("/proc/self/task");
    if (!d)
        return 0;
    while (dirent* e = readdir(d))
        n += e->d_name[0] != '.';
    closedir(d);
    return n;
}

// A directory of thousands of entries: every entry once, in the listing's order, each with its
// own attributes, and no thread started for it.
TEST_F(FindTest, LargeDirectoryInListingOrder) {
    t.Dir("big");
    const int files = 3000;
    for (int i = 0; i < files; ++i) {
        std::string name = "big/f" + std::to_string(i);
        // Size and hidden bit both follow from the number in the name, so an entry paired with
        // another's data is noticed. f10 has 10 % 7 = 3 bytes and is hidden, as 10 % 5 is 0.
        t.File(name, std::string(static_cast<size_t>(i % 7), 'x'));
        if (i % 5 == 0)
            t.Xattr(name, "user.DOSATTRIB", "0x2");
    }
    std::vector<std::string> listed;
    DIR* d = opendir(t.Path("big").c_str());
    ASSERT_NE(d, nullptr);
    // A plain listing of the unchanged directory supplies the order that the search must
    // reproduce.
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.')
            listed.emplace_back(e->d_name);
    closedir(d);

    for (uint32_t attribute : {uint32_t{0x37}, uint32_t{0}}) {
        SCOPED_TRACE(attribute);
        HDIR h = HDIR_CREATE;
        FileFindBuf buf;
        uint32_t count = 1;
        std::vector<std::string> names;
        ASSERT_EQ(DosFindFirst("big\\*", &h, attribute, buf, &count, FIL_QUERYEASIZE), NO_ERROR);
        do {
            // In a do loop, continue goes to the condition, so the next entry is still fetched.
            if (buf.achName == "." || buf.achName == "..")
                continue;
            int i = std::stoi(buf.achName.substr(1));
            ASSERT_EQ(buf.cbFile, static_cast<uint64_t>(i % 7)) << buf.achName;
            ASSERT_EQ(buf.attrFile, i % 5 == 0 ? FILE_HIDDEN : 0u) << buf.achName;
            // The DOSATTRIB of the hidden files is not counted, so every file has an empty list of
            // 4 bytes.
            ASSERT_EQ(buf.cbList, 4u);
            names.push_back(buf.achName);
        } while (DosFindNext(h, buf, &count) == NO_ERROR);
        DosFindClose(h);
        std::vector<std::string> expected;
        // With 0x37 everything is expected; with 0 the hidden files, whose numbers are multiples
        // of 5, drop out and the others keep their order.
        for (const std::string& n : listed)
            if (attribute || std::stoi(n.substr(1)) % 5 != 0)
                expected.push_back(n);
        EXPECT_EQ(names, expected);
    }

    // Closed half way: nothing is left behind that touches the search. Half way, the process
    // runs as many threads as before it: the search works on the calling thread alone.
    const size_t threadsBefore = ThreadCount();
    HDIR h = HDIR_CREATE;
    FileFindBuf buf;
    uint32_t count = 1;
    ASSERT_EQ(DosFindFirst("big\\*", &h, 0x37, buf, &count, FIL_STANDARD), NO_ERROR);
    // Takes 201 of the roughly 3000 entries, so the search is still under way when threads are
    // counted and the handle is closed.
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(DosFindNext(h, buf, &count), NO_ERROR);
    EXPECT_EQ(ThreadCount(), threadsBefore);
    EXPECT_EQ(DosFindClose(h), NO_ERROR);

    // A forked child finds the same.
    const size_t normal = static_cast<size_t>(files - files / 5);
    // Of 3000 files 600 are hidden, so 2400 names are expected. Directories are not asked for,
    // which keeps the dots out of the count.
    int rc = RunInChild([&] { return Names("big\\*", 0).size() == normal ? 0 : 1; });
    EXPECT_EQ(rc, 0);
}

} // namespace

namespace {

// A search right after a change sees it, whether the directory has just changed or had long
// been still (and its listing was kept from the search before).
TEST_F(FindTest, ChangesAfterAListingAreSeen) {
    t.Dir("busy");
    // Each file is created right after a search of the same directory, so several changes can
    // share one timestamp. A kept listing that is trusted on an equal time alone would miss a
    // file.
    for (int i = 0; i < 20; ++i) {
        t.File("busy/n" + std::to_string(i));
        ASSERT_EQ(Names("busy\\*", 0).size(), static_cast<size_t>(i + 1));
    }
    t.Dir("still");
    t.File("still/a");
    // Lets the directory grow old enough to count as still, so that the next search may keep its
    // listing. The added and then the removed file must each make that listing invalid.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    ASSERT_EQ(Names("still\\*", 0), std::vector<std::string>{"a"});
    t.File("still/b");
    EXPECT_EQ(Sorted(Names("still\\*", 0)), (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(unlink(t.Path("still/a").c_str()), 0);
    EXPECT_EQ(Names("still\\*", 0), std::vector<std::string>{"b"});
}

} // namespace
