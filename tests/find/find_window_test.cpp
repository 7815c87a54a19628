// SPDX-License-Identifier: MIT
// The Find window under offscreen on real trees mapped as drive X:: searches set through the
// window's controls, stop and close during a walk, delete, view, the criteria notifications
// and the record kept across openings.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "../listwin/modal_answerer.h"
#include "core/appstate.h"
#include "find/find_line.h"
#include "find/find_window.h"
#include "find/find_window_actions.h"
#include "find/find_window_ids.h"
#include "listwin/listplace.h"
#include "listwin/resource.h"
#include "pm/menu.h"
#include "pm/window.h"
#include "search_fixture.h"

namespace {

// Runs the event loop as the program does until done() or the time is up. (QTest's wait
// sleeps between rounds, which would hold every line of a search for 10 ms.)
bool Until(const std::function<bool()>& done, int ms = 5000) {
    // A loop of its own keeps the window's events, timers and posted messages running while the
    // test waits.
    QEventLoop loop;
    QTimer poll, limit;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        // The condition is tested on a timer in the waiting thread, so it may touch widgets and
        // the test's own variables without a lock.
        if (done())
            loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    // A round each millisecond keeps the delay between a condition coming true and the test going
    // on short.
    poll.start(1);
    limit.start(ms);
    // The loop is entered only when there is something to wait for. A condition that already holds
    // costs no round.
    if (!done())
        loop.exec();
    // Asked once more after the loop, so a condition that came true just as the limit ran out
    // still counts as met, and a timeout gives false.
    return done();
}

// Looks at the entry itself, not at what a symbolic link points to, so a dangling link still
// exists. Any failure of lstat, not just a missing name, reads as absent.
bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// A root test run may read any directory: this sets aside, while it lives, the rights that
// override file modes (on the thread that makes it and the threads it starts), so that a
// directory without rights for anyone cannot be read, as for any user.
class PlainRights {
  public:
    PlainRights() {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        // The header's pid is zero from its initializer, which means the calling thread. If the
        // rights cannot be read, held_ stays false and the destructor leaves them alone.
        if (syscall(SYS_capget, &header_, saved_) != 0)
            return;
        // The change is made in a copy, so that saved_ keeps the state the destructor has to put
        // back.
        __user_cap_data_struct plain[2] = {saved_[0], saved_[1]};
        // Both capability numbers are below 32, so they lie in the first of the two words. Only
        // the effective set is cut. The permitted set keeps them, and that is what lets the
        // destructor raise them again.
        plain[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        held_ = syscall(SYS_capset, &header_, plain) == 0;
    }
    // Must run on the thread that ran the constructor, since capset changes the calling thread
    // alone. Threads started in between keep the reduced rights.
    ~PlainRights() {
        if (held_)
            syscall(SYS_capset, &header_, saved_);
    }

  private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool held_ = false;
};

class FindWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InstallBoxSeam();
        AppState.Settings.FindView = 0; // a line is the bare path
        AppState.Settings.FindFilters = 0;
        MapDrives(tree_.Root());
        FindRecord& r = FindRecordOfRun();
        std::strcpy(r.Pattern, "*");
        r.AttrFilter = 0;
        r.LastWriteDays = r.LastAccessDays = r.MinSizeKb = 0;
    }
    void TearDown() override {
        if (window_)
            delete window_.data();
        ASSERT_EQ(AppState.HwndFind, 0u);
    }
    void Open() {
        window_ = qobject_cast<FindWindow*>(ObjectOfHandle(OpenFindWindow()));
        ASSERT_TRUE(window_);
        ASSERT_TRUE(window_->Ready());
        auto* drives = qobject_cast<QComboBox*>(window_->Control(IDC_FINDDRIVE));
        for (int i = 0; i < drives->count(); ++i)
            if (drives->itemText(i).startsWith('X'))
                drives->setCurrentIndex(i);
        ASSERT_EQ(FindRecordOfRun().Drive, 'X');
        connect();
    }
    void connect() {
        QObject::connect(window_, &FindWindow::SearchEnded, window_,
                         [this](int32_t r) { results_.push_back(r); });
    }
    QLineEdit* Field(uint32_t id) { return qobject_cast<QLineEdit*>(window_->Control(id)); }
    void Type(uint32_t id, const QString& text) { Field(id)->setText(text); }
    void Click(uint32_t id) {
        QTest::mouseClick(qobject_cast<QCheckBox*>(window_->Control(id)), Qt::LeftButton);
    }
    bool Checked(uint32_t id) {
        return qobject_cast<QCheckBox*>(window_->Control(id))->isChecked();
    }
    void Post(uint32_t id) { WinPostMsg(window_->Handle(), WM_COMMAND, id); }
    // Starts a search and waits for its end; the result.
    int32_t Search() {
        size_t before = results_.size();
        Post(IDM_FINDSTART);
        EXPECT_TRUE(Until([&] { return results_.size() > before; }, 20000));
        return results_.empty() ? -99 : results_.back();
    }
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        for (int i = 0; i < window_->List()->ItemCount(); ++i)
            out.push_back(window_->List()->ItemText(i));
        return out;
    }
    QAction* Item(uint32_t id) { return MenuItemById(window_->Menu(), id); }
    void Select(int row) { window_->List()->SelectItem(row); }
    // A tree deep and wide enough that a search is still walking after its first lines.
    void MakeDeepTree(int filesPerLevel = 60) {
        std::string dir = tree_.Root();
        for (int level = 0; level < 40; ++level) {
            dir += "/d" + std::to_string(level);
            MakeDir(dir);
            for (int i = 0; i < filesPerLevel; ++i)
                MakeFile(dir + "/f" + std::to_string(i));
        }
    }

    TempTree tree_;
    // Turns null by itself when the window is destroyed, whoever destroys it. The closing tests
    // wait for just that.
    QPointer<FindWindow> window_;
    // Answers are planned before the command that opens the box, one for each box expected, and
    // texts keeps what the boxes said, in order.
    ModalAnswerer answerer_;
    std::vector<int32_t> results_;
};

// One search set up through the window's controls.
struct CriteriaCase {
    // Also becomes the name of the generated test, so it may hold letters, digits and underscores
    // only.
    const char* name;
    const char* pattern;
    uint32_t checkBox; // 0 = none
    // The numbers are text because they are typed into the fields, so their parsing is tested
    // along with the search.
    const char* minSizeKb;
    const char* lastWriteDays;
    std::vector<std::string> lines;
};

// Found by GoogleTest when it prints a parameter. Without it a failing case would be shown as a
// dump of the struct's bytes.
void PrintTo(const CriteriaCase& c, std::ostream* os) {
    *os << c.name;
}

class FindCriteriaTest : public FindWindowTest,
                         public ::testing::WithParamInterface<CriteriaCase> {};

TEST_P(FindCriteriaTest, ListsTheMatchingEntries) {
    // With a minimum of 2 KB the limit is 2 * 1024 = 2048 bytes, so a.exe just passes and b.exe
    // falls one byte short.
    MakeFile(tree_ / "a.exe", 2048, DaysAgo(10));
    MakeFile(tree_ / "b.exe", 2047, DaysAgo(10));
    MakeFile(tree_ / "future.txt", 10, DaysAgo(-5));
    // Exactly as old as the three days that the age case asks for, so it shows that the limit
    // itself passes.
    MakeFile(tree_ / "old.txt", 10, DaysAgo(3));
    // Matches "*.exe" and is large enough for the size case, so only its leading dot can keep it
    // out. The same goes for d.exe, which lies under a dot directory.
    MakeFile(tree_ / ".dot.exe", 4096);
    MakeDir(tree_ / "Sub");
    MakeFile(tree_ / "Sub/c.exe", 5000, DaysAgo(1));
    MakeDir(tree_ / "Sub/.cache");
    MakeFile(tree_ / "Sub/.cache/d.exe", 5000);
    MakeFile(tree_ / "ro.txt", 1, DaysAgo(10));
    // Taking away the write bits is what makes the file read-only for the attribute filter.
    chmod((tree_ / "ro.txt").c_str(), 0444);
    const CriteriaCase& c = GetParam();
    Open();
    Type(IDC_FINDPATTERN, c.pattern);
    Type(IDC_FINDMINSIZE, c.minSizeKb);
    Type(IDC_FINDLASTWRITE, c.lastWriteDays);
    if (c.checkBox)
        Click(c.checkBox);
    ASSERT_EQ(Search(), 0);
    std::vector<std::string> lines = Lines();
    std::vector<std::string> expected = c.lines;
    // A directory gives its names in no fixed order, so both sides are sorted before they are
    // compared.
    std::sort(lines.begin(), lines.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
    // The count is of listed rows, directories among them: the DirectoryAttribute case lists just
    // X:\Sub and shows "Files: 1".
    EXPECT_TRUE(
        window_->StatusText().startsWith(QString("Files: %1   Bytes: ").arg(c.lines.size())))
        << window_->StatusText().toStdString();
    // Counts the directories walked below the root, whatever the criteria list. Sub is one and
    // Sub/.cache is not entered, so it stays 1 even for the case with no rows.
    EXPECT_TRUE(window_->StatusText().endsWith("Dirs: 1")) << window_->StatusText().toStdString();
    chmod((tree_ / "ro.txt").c_str(), 0644);
}

// Each case changes few controls, so a failure points at one criterion. For the age case, "*.txt"
// with 3 days admits old.txt at 3 days and ro.txt at 10, while future.txt, dated 5 days ahead, has
// no age that could reach 3.
INSTANTIATE_TEST_SUITE_P(
    Criteria, FindCriteriaTest,
    ::testing::Values(
        CriteriaCase{"PatternSkipsDotNames",
                     "*.exe",
                     0,
                     "0",
                     "0",
                     {"X:\\a.exe", "X:\\b.exe", "X:\\Sub\\c.exe"}},
        CriteriaCase{
            "SizeBoundaryIsInclusive", "*.exe", 0, "2", "0", {"X:\\a.exe", "X:\\Sub\\c.exe"}},
        CriteriaCase{"ReadOnlyAttribute", "*", IDC_FINDREADONLY, "0", "0", {"X:\\ro.txt"}},
        CriteriaCase{"DirectoryAttribute", "*", IDC_FINDDIRECTORY, "0", "0", {"X:\\Sub"}},
        CriteriaCase{"FutureDateFailsAnAge", "*.txt", 0, "0", "3", {"X:\\old.txt", "X:\\ro.txt"}},
        CriteriaCase{"OpenedNeverListsADirectory", "Sub", IDC_FINDOPENED, "0", "0", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The labels beside the criteria ("Drive:", "File Pattern:", ...) and the frames around them
// stand in their places under the menu bar; left unplaced, they lay in a heap over the menu.
TEST_F(FindWindowTest, LabelsStandBesideTheirFieldsUnderTheMenuBar) {
    Open();
    // bottom() is the last pixel row inside the bar, so a widget placed directly below it has a
    // top one greater and passes the strict comparison.
    const int menuBottom = window_->MenuBar()->geometry().bottom();
    auto label = [&](const char* text) -> QLabel* {
        // The labels are looked up by their exact text. A label that is missing or worded
        // otherwise gives null, which the test asserts on before using it.
        for (QLabel* l : window_->findChildren<QLabel*>())
            if (l->text() == text)
                return l;
        return nullptr;
    };
    QWidget* pattern = window_->Control(IDC_FINDPATTERN);
    for (const char* text : {"Drive:", "File Pattern:", "Last Write", "Last Access", "File Size"}) {
        SCOPED_TRACE(text);
        QLabel* l = label(text);
        ASSERT_NE(l, nullptr);
        EXPECT_GT(l->geometry().top(), menuBottom);
        EXPECT_LT(l->geometry().right(), pattern->geometry().left());
    }
    EXPECT_LT(label("Drive:")->geometry().top(), label("File Pattern:")->geometry().top());
    EXPECT_LT(label("File Pattern:")->geometry().top(), label("File Size")->geometry().top());
    for (QGroupBox* g : window_->findChildren<QGroupBox*>())
        EXPECT_GT(g->geometry().top(), menuBottom);
}

// The first opening shows the header of every column and twenty rows (or fills the screen's
// height), and the window keeps the size and place it is left at for the next opening.
TEST_F(FindWindowTest, OpensShowingTheWholeHeaderAndTwentyRowsAndKeepsItsPlace) {
    // An empty stored place makes the window work out its first size instead of taking over one
    // left by another test.
    StoreListPlace(ListPlaceSlot::Find, ListPlace{});
    AppState.Settings.FindView = 0x7F;
    Open();
    const QRect avail = window_->screen()->availableGeometry();
    // The division drops a row that is only partly visible, so the count is of whole rows.
    const int rows = window_->List()->viewport()->height() / window_->List()->RowHeight();
    EXPECT_TRUE(rows >= 20 || window_->height() >= avail.height() - 48) << rows;
    const QFontMetrics fm(window_->Header()->font());
    const int header = fm.horizontalAdvance(QString::fromStdString(FindHeaderLine(0x7F)));
    EXPECT_TRUE(window_->List()->viewport()->width() >= header ||
                window_->width() >= avail.width() - 16)
        << window_->List()->viewport()->width() << " < " << header;
    // The new size differs from the first one, so the second opening cannot pass by working out
    // its default size again.
    window_->resize(window_->width() - 10, window_->height() - 30);
    window_->move(avail.left() + 12, avail.top() + 14);
    // Lets the move and resize events reach the window before its size is read and the window is
    // destroyed.
    QCoreApplication::processEvents();
    const QSize left = window_->size();
    delete window_.data();
    Open();
    EXPECT_EQ(window_->size(), left);
    EXPECT_EQ(window_->pos(), QPoint(avail.left() + 12, avail.top() + 14));
}

TEST_F(FindWindowTest, LineNumbersRunWithoutGapsAndTheHeaderMatches) {
    // The odd numbers become .exe, so f1, f3 and f5 match with rejected files among them. Their
    // lines must still be numbered 1, 2 and 3.
    for (int i = 0; i < 6; ++i)
        MakeFile(tree_ / ("f" + std::to_string(i) + (i % 2 ? ".exe" : ".txt")));
    AppState.Settings.FindView = ViewLineNumbers | ViewAttributes;
    Open();
    Type(IDC_FINDPATTERN, "*.exe");
    ASSERT_EQ(Search(), 0);
    std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    // Nine bytes are compared: five blanks, one digit and the three bytes that U+2502 takes in
    // UTF-8.
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].substr(0, 9), "     " + std::to_string(i + 1) + "\u2502") << lines[i];
    EXPECT_EQ(window_->Header()->text(), "        Attr Name");
}

// Names the locale cannot show whole: a line feed is shown visibly, so the entry is one line
// in the list and in its copy; an undecodable byte shows as U+FFFD; the file is still acted on
// by its exact bytes.
TEST_F(FindWindowTest, HostNamesShowAsOneReadableLineAndKeepTheirBytes) {
    MakeFile(tree_ / "two\nlines.txt");
    // The byte 0xFF occurs in no valid UTF-8 text, so this name cannot be decoded as a whole.
    MakeFile(tree_ / "b\xff.txt");
    // The literal is split because a hex escape takes in each hex digit that follows, and the "e"
    // would have become part of it.
    MakeFile(tree_ / "Gr\xc3\xb6\xc3\x9f"
                     "e.txt");
    Open();
    ASSERT_EQ(Search(), 0);
    std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    int feed = -1;
    for (int i = 0; i < 3; ++i) {
        const std::string& l = lines[size_t(i)];
        EXPECT_EQ(l.find('\n'), std::string::npos) << l;
        // Decoding puts U+FFFD in place of invalid bytes, so a line that was not valid UTF-8 would
        // come back changed.
        EXPECT_TRUE(QString::fromStdString(l).toUtf8().toStdString() == l) << "valid UTF-8";
        if (l.find("lines.txt") != std::string::npos)
            feed = i;
    }
    ASSERT_GE(feed, 0);
    const auto has = [&](const std::string& part) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    };
    EXPECT_TRUE(has("X:\\b\uFFFD.txt"));
    EXPECT_TRUE(has("X:\\Gr\u00f6\u00dfe.txt"));

    Post(IDM_COPY);
    ASSERT_TRUE(Until([] { return QApplication::clipboard()->text().contains("lines.txt"); }));
    const QString copied = QApplication::clipboard()->text();
    // A raw line feed left in a name would be counted on the left but not on the right.
    EXPECT_EQ(copied.count('\n'), copied.count("\r\n"));
    // Three line ends belong to the three rows and three to the text around them. A name broken in
    // two would raise the number.
    EXPECT_EQ(copied.count("\r\n"), 3 + 3) << copied.toStdString();

    // The row was found by its text, as its place in the list depends on the directory's order.
    // The text differs from the real name, so the deletion can succeed only through the kept
    // bytes.
    Select(feed);
    answerer_.Plan(Answer::Ok);
    Post(IDM_DELETESELECTED);
    ASSERT_TRUE(Until([&] { return window_->StatusText() == "1 files deleted."; }));
    EXPECT_FALSE(Exists(tree_ / "two\nlines.txt"));
    EXPECT_EQ(window_->List()->ItemCount(), 2);
}

// Directories the search may not enter: counted in the status line at the end and named in
// the exported list after the rows.
TEST_F(FindWindowTest, UnreadableDirectoriesAreCountedAndNamed) {
    MakeFile(tree_ / "a.txt");
    MakeDir(tree_ / "Locked", 0);
    MakeDir(tree_ / "Sub");
    MakeDir(tree_ / "Sub/Also", 0);
    MakeFile(tree_ / "Sub/b.txt");
    // Must come before the search, because a thread takes its capabilities from the thread that
    // starts it. It ends with the test body, before the fixture removes the tree.
    PlainRights plain;
    Open();
    ASSERT_EQ(Search(), 0);
    EXPECT_TRUE(window_->StatusText().endsWith("   2 directories could not be read"))
        << window_->StatusText().toStdString();
    Post(IDM_COPY);
    ASSERT_TRUE(Until([] { return QApplication::clipboard()->text().contains("could not"); }));
    // An empty line parts the rows from the names, and the text ends with a line end after the
    // last one.
    EXPECT_TRUE(QApplication::clipboard()->text().endsWith(
        "\r\n\r\nDirectories that could not be read:\r\nX:\\Locked\r\nX:\\Sub\\Also\r\n"))
        << QApplication::clipboard()->text().toStdString();

    // A search that reads everything says nothing of the kind.
    chmod((tree_ / "Locked").c_str(), 0755);
    chmod((tree_ / "Sub/Also").c_str(), 0755);
    // Runs on the same window and record, so it also shows that the count of the search before is
    // not carried over.
    ASSERT_EQ(Search(), 0);
    EXPECT_FALSE(window_->StatusText().contains("could not"))
        << window_->StatusText().toStdString();
}

TEST_F(FindWindowTest, StopKeepsTheLinesAndPartialTotals) {
    MakeDeepTree();
    Open();
    bool stoppedMidWalk = false, stopDisabled = false;
    // Runs inside the insertion of the first row, while the walk is held up. That makes the moment
    // of the stop certain, where a timer would depend on the speed of the machine.
    QObject::connect(window_->List()->model(), &QAbstractItemModel::rowsInserted, window_, [&] {
        if (stoppedMidWalk || stopDisabled)
            return; // the first lines: the walk waits for them to be in
        // Called directly, not posted, so the stop has been taken in when the next two lines look
        // at the window. The same command starts and stops, depending on whether a search is
        // running.
        window_->WindowProc(WM_COMMAND, IDM_FINDSTART, 0);
        stoppedMidWalk = window_->Searching();
        // Between the stop and the real end of the walk the item is disabled, so a further click
        // cannot start another search meanwhile.
        stopDisabled = !Item(IDM_FINDSTART)->isEnabled();
    });
    // A stopped search ends with 0 like a complete one. The result does not tell them apart.
    ASSERT_EQ(Search(), 0);
    EXPECT_TRUE(stoppedMidWalk);
    EXPECT_TRUE(stopDisabled);
    EXPECT_TRUE(Item(IDM_FINDSTART)->isEnabled());
    EXPECT_EQ(Item(IDM_FINDSTART)->text(), "&Start");
    const int count = window_->List()->ItemCount();
    EXPECT_GE(count, 1);
    EXPECT_LT(count, 40 * 61);
    // The record's total and the rows agree after a stop: no entry is counted without its line or
    // listed without being counted.
    EXPECT_EQ(FindRecordOfRun().FileCount, uint32_t(count));
    EXPECT_TRUE(window_->StatusText().startsWith(QString("Files: %1 ").arg(count)));
}

TEST_F(FindWindowTest, DeletesTwoSelectedLinesIncludingAReadOnlyFile) {
    MakeFile(tree_ / "a.tmp", 10);
    MakeFile(tree_ / "b.tmp", 10);
    MakeFile(tree_ / "c.tmp", 10);
    chmod((tree_ / "b.tmp").c_str(), 0444);
    Open();
    Type(IDC_FINDPATTERN, "*.tmp");
    ASSERT_EQ(Search(), 0);
    ASSERT_EQ(Lines().size(), 3u);
    // Selects by name, since the three files may be listed in any order.
    for (int row = 0; row < 3; ++row)
        if (Lines()[size_t(row)] != "X:\\c.tmp")
            Select(row);
    answerer_.Plan(Answer::Ok);
    Post(IDM_DELETESELECTED);
    ASSERT_TRUE(Until([&] { return window_->List()->ItemCount() == 1; }));
    // value(0) gives an empty text if no box was shown, so the test fails with a message instead
    // of reading past the end.
    EXPECT_EQ(answerer_.texts.value(0), "OK to delete file(s) ?\n\n");
    EXPECT_FALSE(Exists(tree_ / "a.tmp"));
    EXPECT_FALSE(Exists(tree_ / "b.tmp"));
    EXPECT_TRUE(Exists(tree_ / "c.tmp"));
    EXPECT_EQ(Lines(), std::vector<std::string>{"X:\\c.tmp"});
    EXPECT_EQ(window_->StatusText(), "2 files deleted.");
}

// Delete removes the very file its line names: a read-only file keeps no changed mode behind
// in its other hard link, and a file gone since the search is not replaced by a look-alike.
TEST_F(FindWindowTest, DeleteTakesTheListedFileOnly) {
    TempTree outside;
    MakeFile(tree_ / "ro.tmp", 10);
    chmod((tree_ / "ro.tmp").c_str(), 0444);
    // A hard link needs both names on one file system, and the assertion catches a setup where
    // that does not hold.
    ASSERT_EQ(link((tree_ / "ro.tmp").c_str(), (outside / "other-name").c_str()), 0);
    MakeFile(tree_ / "gone.tmp", 10);
    Open();
    Type(IDC_FINDPATTERN, "*.tmp");
    ASSERT_EQ(Search(), 0);
    ASSERT_EQ(Lines().size(), 2u);
    ASSERT_EQ(unlink((tree_ / "gone.tmp").c_str()), 0);
    // Differs from the listed name in case only. A lookup without regard to case would find it and
    // delete the wrong file.
    MakeFile(tree_ / "GONE.TMP", 10);
    Select(0);
    Select(1);
    answerer_.Plan(Answer::Ok); // the question
    answerer_.Plan(Answer::Ok); // the error box for the file that has gone
    Post(IDM_DELETESELECTED);
    ASSERT_TRUE(Until([&] { return window_->StatusText() == "1 files deleted."; }));
    EXPECT_FALSE(Exists(tree_ / "ro.tmp"));
    struct stat st {};
    ASSERT_EQ(stat((outside / "other-name").c_str(), &st), 0);
    // The mask drops the file type and keeps the permission bits. Mode belongs to the inode, not
    // the name, so write rights given to ro.tmp for its deletion would show here.
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_TRUE(Exists(tree_ / "GONE.TMP"));
}

// "X:\P\a\b" is shown for both the file "a\b" in P and the file "b" in "P/a": a deleted row
// takes its own file only (of the first parent listed the first, of the other the second), and
// a file put in place of the listed one under its name stays.
TEST_F(FindWindowTest, DeleteTakesTheRowsOwnFileWhenTwoLookAlike) {
    for (const char* parent : {"one", "two"}) {
        MakeDir(tree_ / parent);
        // On the host the backslash is an ordinary character, so this is one file directly in the
        // parent, while the one below lies in a subdirectory.
        MakeFile(tree_ / parent + "/a\\b");
        MakeDir(tree_ / parent + "/a");
        MakeFile(tree_ / parent + "/a/b");
    }
    Open();
    Type(IDC_FINDPATTERN, "*b");
    ASSERT_EQ(Search(), 0);
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 4u);
    // Which parent is read first depends on the directory's order, so the expectations are built
    // around what the list shows.
    const std::string first = lines[0] == "X:\\one\\a\\b" ? "one" : "two";
    const std::string other = first == "one" ? "two" : "one";
    // A directory's own entries are listed before its subdirectories'.
    ASSERT_EQ(lines,
              (std::vector<std::string>{"X:\\" + first + "\\a\\b", "X:\\" + first + "\\a\\b",
                                        "X:\\" + other + "\\a\\b", "X:\\" + other + "\\a\\b"}));
    // Row 0 is the file "a\b" of the first parent, row 3 the file "b" in the other parent's "a".
    // The two pairs of checks below show that the twin of each is still there.
    Select(0);
    Select(3);
    answerer_.Plan(Answer::Ok);
    Post(IDM_DELETESELECTED);
    ASSERT_TRUE(Until([&] { return window_->StatusText() == "2 files deleted."; }));
    EXPECT_FALSE(Exists(tree_ / first + "/a\\b"));
    EXPECT_TRUE(Exists(tree_ / first + "/a/b"));
    EXPECT_TRUE(Exists(tree_ / other + "/a\\b"));
    EXPECT_FALSE(Exists(tree_ / other + "/a/b"));

    Post(IDM_DESELECTALL);
    MakeFile(tree_ / "swap.tmp");
    Type(IDC_FINDPATTERN, "swap.tmp");
    ASSERT_EQ(Search(), 0);
    ASSERT_EQ(Lines().size(), 1u);
    MakeFile(tree_ / "new.tmp");
    // The new file is made while the old one still exists, so the two have different inodes.
    // Removing and creating again could have reused the number and hidden the exchange.
    ASSERT_EQ(rename((tree_ / "new.tmp").c_str(), (tree_ / "swap.tmp").c_str()), 0);
    Select(0);
    answerer_.Plan(Answer::Ok); // the question
    answerer_.Plan(Answer::Ok); // the error box
    Post(IDM_DELETESELECTED);
    ASSERT_TRUE(Until([&] { return window_->StatusText() == "0 files deleted."; }));
    EXPECT_TRUE(Exists(tree_ / "swap.tmp"));
    EXPECT_EQ(window_->List()->ItemCount(), 1);
}

TEST_F(FindWindowTest, ADirectoryLineIsRefusedAndStays) {
    MakeDir(tree_ / "Keep");
    Open();
    // The lower-case pattern finds "Keep", as patterns are matched without regard to case.
    Type(IDC_FINDPATTERN, "keep");
    ASSERT_EQ(Search(), 0);
    ASSERT_EQ(Lines(), std::vector<std::string>{"X:\\Keep"});
    Select(0);
    answerer_.Plan(Answer::Ok); // the question
    answerer_.Plan(Answer::Ok); // the error box
    Post(IDM_DELETESELECTED);
    // Waits for both boxes, so that the second text is there before it is read.
    ASSERT_TRUE(Until([&] { return answerer_.texts.size() == 2; }));
    EXPECT_TRUE(answerer_.texts[1].endsWith("Deleting file X:\\Keep"))
        << answerer_.texts[1].toStdString();
    ASSERT_TRUE(Until([&] { return window_->StatusText() == "0 files deleted."; }));
    EXPECT_TRUE(Exists(tree_ / "Keep"));
    EXPECT_EQ(window_->List()->ItemCount(), 1);
    // QuerySelection gives the index of the first selected row, so 0 means that row 0 is still
    // selected. Nothing selected would be LIT_NONE.
    EXPECT_TRUE((window_->List()->QuerySelection() == 0));
}

TEST_F(FindWindowTest, ActionsNeedFilesAndASelection) {
    MakeFile(tree_ / "a.tmp");
    Open();
    answerer_.Plan(Answer::Ok);
    // Sent straight to the window, the command does not depend on the menu item being enabled, so
    // the window itself has to answer for the empty list.
    Post(IDM_SELECTALL);
    ASSERT_TRUE(Until([&] { return answerer_.texts.size() == 1; }));
    EXPECT_EQ(answerer_.texts[0], "No file(s) in list.");
    EXPECT_FALSE(Item(IDM_LISTACTION)->isEnabled());
    Type(IDC_FINDPATTERN, "*.tmp");
    ASSERT_EQ(Search(), 0);
    EXPECT_TRUE(Item(IDM_LISTACTION)->isEnabled());
    answerer_.Plan(Answer::Ok);
    Post(IDM_VIEWSELECTED);
    ASSERT_TRUE(Until([&] { return answerer_.texts.size() == 2; }));
    EXPECT_EQ(answerer_.texts[1], "No file(s) selected in list.");
    Post(IDM_SELECTALL);
    ASSERT_TRUE(Until([&] { return (window_->List()->QuerySelection() == 0); }));
    Post(IDM_DESELECTALL);
    ASSERT_TRUE(Until([&] { return (window_->List()->QuerySelection() == LIT_NONE); }));
}

TEST_F(FindWindowTest, ViewHandsTheExactPathAsOneArgument) {
    // The script writes the number of arguments and the first of them, each on its own line, which
    // is what the test reads back.
    const std::string script = tree_ / "viewer.sh";
    const std::string out = tree_ / "args.out";
    // The text goes to a .part file that is then renamed, so args.out appears complete. The wait
    // below looks only for its existence and could otherwise read it half written.
    WriteFile(script, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > " + out + ".part && mv " + out +
                          ".part " + out + "\n");
    chmod(script.c_str(), 0755);
    MakeDir(tree_ / "My Docs");
    MakeFile(tree_ / "My Docs/Read Me.TXT");
    AppState.Settings.FindView = ViewLowerCase; // the line shows the name folded
    std::snprintf(AppState.Settings.ViewerPath, sizeof AppState.Settings.ViewerPath, "%s",
                  script.c_str());
    Open();
    Type(IDC_FINDPATTERN, "read*");
    ASSERT_EQ(Search(), 0);
    ASSERT_EQ(Lines(), std::vector<std::string>{"x:\\my docs\\read me.txt"});
    Select(0);
    Post(IDM_VIEWSELECTED);
    ASSERT_TRUE(Until([&] { return Exists(out); }));
    std::ifstream in(out);
    std::string count, arg;
    std::getline(in, count);
    std::getline(in, arg);
    EXPECT_EQ(count, "1");
    // The blanks in the path would have split it into several arguments in an unquoted shell
    // command, and the capitals show that the path is not taken from the folded line.
    EXPECT_EQ(arg, tree_ / "My Docs/Read Me.TXT");
}

TEST_F(FindWindowTest, ViewHandsTheRowsOwnFileWhenTwoLookAlike) {
    const std::string script = tree_ / "viewer.sh";
    const std::string out = tree_ / "args.out";
    WriteFile(script, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > " + out + ".part && mv " + out +
                          ".part " + out + "\n");
    chmod(script.c_str(), 0755);
    MakeFile(tree_ / "a\\b");
    MakeDir(tree_ / "a");
    MakeFile(tree_ / "a/b");
    std::snprintf(AppState.Settings.ViewerPath, sizeof AppState.Settings.ViewerPath, "%s",
                  script.c_str());
    Open();
    Type(IDC_FINDPATTERN, "*b");
    ASSERT_EQ(Search(), 0);
    // The two lines are equal, so the viewer's argument is the only thing that tells which file
    // row 0 stands for.
    ASSERT_EQ(Lines(), (std::vector<std::string>{"X:\\a\\b", "X:\\a\\b"}));
    Select(0);
    Post(IDM_VIEWSELECTED);
    ASSERT_TRUE(Until([&] { return Exists(out); }));
    std::ifstream in(out);
    std::string count, arg;
    std::getline(in, count);
    std::getline(in, arg);
    EXPECT_EQ(count, "1");
    EXPECT_EQ(arg, tree_ / "a\\b"); // the root's own entry, listed first
}

TEST_F(FindWindowTest, CriteriaNotificationsAndSuggestedPattern) {
    Open();
    // Ticking the DOS box replaces "*.txt" by "*.exe" but leaves "*" and the patterns naming .Dll
    // or .SYS as they are, whatever their case.
    struct {
        const char* pattern;
        const char* after;
    } cases[] = {{"*.txt", "*.exe"}, {"*", "*"}, {"LIB*.Dll", "LIB*.Dll"}, {"a.SYS*", "a.SYS*"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        Type(IDC_FINDPATTERN, c.pattern);
        Click(IDC_FINDDOS);
        EXPECT_EQ(Field(IDC_FINDPATTERN)->text(), c.after);
        EXPECT_STREQ(FindRecordOfRun().Pattern, c.after);
        EXPECT_TRUE(Checked(IDC_FINDDOS));
        EXPECT_EQ(window_->StatusText(), "This option causes some overhead. Use selectively.");
        Click(IDC_FINDDOS); // off again: the pattern stays
        EXPECT_FALSE(Checked(IDC_FINDDOS));
    }
    Click(IDC_FINDOPENED);
    EXPECT_EQ(window_->StatusText(), "This option causes considerable overhead. Use selectively.");
    // The unary plus hands EXPECT_EQ a plain value instead of the settings field itself. Equality
    // also shows that the DOS bit went off again in the loop.
    EXPECT_EQ(+AppState.Settings.FindFilters, FindOpened);
    Click(IDC_FINDOPENED);

    // The sign is dropped and text that is no number counts as 0, so a field never gives a
    // negative age here.
    Type(IDC_FINDLASTWRITE, "-12");
    EXPECT_EQ(FindRecordOfRun().LastWriteDays, 12);
    Type(IDC_FINDLASTACCESS, "ab");
    EXPECT_EQ(FindRecordOfRun().LastAccessDays, 0);
    Type(IDC_FINDMINSIZE, "99999");
    // The record keeps 16 bits, so 99999 is stored as 99999 - 65536 = 34463.
    EXPECT_EQ(FindRecordOfRun().MinSizeKb, uint16_t(99999));
    // The field holds five characters, so the sixth digit is cut off.
    Type(IDC_FINDMINSIZE, "123456");
    EXPECT_EQ(Field(IDC_FINDMINSIZE)->text(), "12345");

    AppState.Settings.FindView = ViewLowerCase;
    window_->WindowProc(WM_COMMAND, IDM_VIEWUPPERCASE, 0);
    EXPECT_TRUE(Item(IDM_VIEWUPPERCASE)->isChecked());
    EXPECT_FALSE(Item(IDM_VIEWLOWERCASE)->isChecked());
    // Equality with the one bit shows that choosing upper case has cleared the lower-case bit. The
    // two exclude each other.
    EXPECT_EQ(+AppState.Settings.FindView, ViewUpperCase);
    EXPECT_EQ(window_->StatusText(), "Select \"Start\" to refresh list.");
}

TEST_F(FindWindowTest, CriteriaAreKeptAcrossReopening) {
    Open();
    Type(IDC_FINDPATTERN, "k*.dat");
    Type(IDC_FINDLASTWRITE, "7");
    Click(IDC_FINDHIDDEN);
    WinPostMsg(window_->Handle(), WM_CLOSE);
    ASSERT_TRUE(Until([&] { return window_.isNull(); }));
    EXPECT_EQ(AppState.HwndFind, 0u);
    Open();
    EXPECT_EQ(Field(IDC_FINDPATTERN)->text(), "k*.dat");
    EXPECT_EQ(Field(IDC_FINDLASTWRITE)->text(), "7");
    EXPECT_EQ(Field(IDC_FINDMINSIZE)->text(), "0");
    EXPECT_TRUE(Checked(IDC_FINDHIDDEN));
    EXPECT_EQ(OpenFindWindow(), window_->Handle()) << "one window at a time";
}

TEST_F(FindWindowTest, EnterStartsASearchAndTheCriteriaLockWhileItRuns) {
    MakeDeepTree();
    Open();
    bool locked = false;
    QObject::connect(window_->List()->model(), &QAbstractItemModel::rowsInserted, window_, [&] {
        // Looks just once, when the first row is in, at which point the walk is certain to be
        // running.
        if (window_->List()->ItemCount() == 1)
            locked = !Field(IDC_FINDPATTERN)->isEnabled() && !Item(IDM_LISTVIEW)->isEnabled() &&
                     Item(IDM_FINDSTART)->text() == "&Stop";
    });
    QTest::keyClick(Field(IDC_FINDPATTERN), Qt::Key_Return);
    // Waits on results_ directly, because Search() would post a start command of its own.
    ASSERT_TRUE(Until([&] { return !results_.empty(); }, 20000));
    EXPECT_TRUE(locked);
    EXPECT_TRUE(Field(IDC_FINDPATTERN)->isEnabled());
    EXPECT_EQ(window_->List()->ItemCount(), 40 * 61);
}

// Closing by WM_CLOSE, or the window destroyed outright (the program ending), while the walk
// is handing over lines: the search stops, nothing hangs. The tree holds more lines than the
// search queues (32768) before it waits for the window, so the walk cannot end before the
// close, posted ahead of the window's next take of lines, is handled.
TEST_F(FindWindowTest, ClosingDuringASearchStopsIt) {
    MakeDeepTree(1000);
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "closed");
        Open();
        QObject::connect(window_->List()->model(), &QAbstractItemModel::rowsInserted, window_, [&] {
            if (window_->List()->ItemCount() != 1)
                return;
            if (destroy)
                window_->deleteLater();
            else
                WinPostMsg(window_->Handle(), WM_CLOSE);
        });
        Post(IDM_FINDSTART);
        ASSERT_TRUE(Until([&] { return window_.isNull(); }, 20000));
        EXPECT_EQ(AppState.HwndFind, 0u);
        EXPECT_EQ(FindRecordOfRun().SearchRunning.load(), 0);
        EXPECT_LT(FindRecordOfRun().FileCount, 40u * 1001);
    }
}

} // namespace
