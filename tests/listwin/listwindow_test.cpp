// SPDX-License-Identifier: MIT
// The list window services under offscreen on a window the test fills: copy and append,
// Save As with its question, printing to the queues of a private CUPS server, the print
// submenu, the list font and the status colours.
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScrollBar>
#include <QStringListModel>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>

#include <grp.h>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cups/cups.h>

#include "core/appstate.h"
#include "core/messages.h"
#include "core/seam.h"
#include "cupsd_harness.h"
#include "listwin/listplace.h"
#include "listwin/listservices.h"
#include "listwin/listwindow.h"
#include "listwin/resource.h"
#include "modal_answerer.h"
#include "platform/drives.h"
#include "platform/profile.h"
#include "platform/spooler.h"
#include "pm/presparam.h"
#include "services/spool_worker.h"
#include "shell/resource.h"
#include "temptree.h"

namespace {

// Opens a list window over a temporary directory mapped as drive C:, sends it commands and
// compares what arrives on the clipboard, in files, in message boxes and at a private print
// server. Commands are posted, so their results are awaited, while functions called directly are
// checked at once. Answers to dialogs are planned before the step that opens them, and the
// recorded box texts are read afterwards. Application state, the seam and the environment belong
// to the whole process, so the fixture sets them up for each test. A separate part checks the list
// model by the signals it sends.
constexpr uint32_t Dialog = 1300, Header = 1302, List = 1301, HelpItem = 5520;

// Def keeps a pointer into this vector, so Menu has to be defined first and must not change its
// size later.
const std::vector<MenuTemplateItem> Menu = ListMenuBar({}, {}, HelpItem);
const ListWindowDef Def = {Dialog,      Header,       List,     Menu.data(),
                           Menu.size(), "KVNSys.Dat", HelpItem, "IDM_HELP_SYSINFO"};

// The column line and the accented letter take several bytes in UTF-8, so a mistake in the
// encoding shows on the clipboard and in the files.
const QString Row1 = QString::fromUtf8("0001\u2502Detach \u2502/usr/bin/caf\u00e9");
const QString Row2 = QString::fromUtf8("0002\u2502PM     \u2502/usr/bin/x");

// A file that cannot be opened reads as empty text, so a comparison with nonempty text also shows
// that the file is there.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& text) {
    // The stream is a temporary that closes at the end of the statement, so the content is written
    // before the next line runs. An existing file is replaced.
    std::ofstream(path, std::ios::binary) << text;
}

class ListWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The directory has to exist first: the drive map, and through it TmpDir, point into it.
        tree_.emplace("listwin");
        dir_ = tree_->Root();
        setenv("KORVANE_DRIVES", ("C=" + dir_).c_str(), 1);
        // The variable was only just set; the map has to be loaded again to take it up.
        ReloadDriveMap();
        // The reset comes before the two settings below, which it would otherwise undo.
        ResetAppState();
        CopyText(AppState.TmpDir, sizeof AppState.TmpDir, "c:");
        CopyText(AppState.Settings.ListFont, sizeof AppState.Settings.ListFont, "12.System VIO");
        InstallBoxSeam();
        QApplication::clipboard()->clear();
        window_ = Open();
        window_->List()->Lines()->Append({Row1.toStdString(), Row2.toStdString()});
    }
    void TearDown() override {
        // The windows go before the seam is reset and the directory removed. other_ is null in
        // tests that open no second window, and deleting null does nothing.
        delete window_;
        delete other_;
        Seam = ShellSeam{};
        // Done here as well because a failed assertion leaves a test before its own clean-up.
        unsetenv("CUPS_SERVER");
        tree_.reset();
    }
    // The window comes back without rows and belongs to the caller; keeping it in window_ or
    // other_ lets TearDown delete it.
    ListWindow* Open() {
        auto* w = new ListWindow(Def);
        w->SetTitleText("Korvane System Information");
        w->SetHeaderText("HMod MMT Name");
        w->OpenListWindow();
        w->resize(400, 250);
        w->show();
        return w;
    }
    HWND Handle() const { return window_->Handle(); }
    // Returns before the command has been carried out, so its effect has to be awaited with
    // WaitFor.
    void Command(uint32_t id) { WinPostMsg(Handle(), WM_COMMAND, id); }
    // The title, an empty line, the header and then the rows; each line ends in CR LF, the last
    // one included.
    QString Expected() const {
        return "Korvane System Information\r\n\r\nHMod MMT Name\r\n" + Row1 + "\r\n" + Row2 +
               "\r\n";
    }
    std::string ExpectedBytes() const { return Expected().toStdString(); }

    // Optional, so that SetUp decides when the directory is made and TearDown when it is removed.
    std::optional<TempTree> tree_;
    std::string dir_; // tree_'s root
    ListWindow* window_ = nullptr;
    ListWindow* other_ = nullptr;
    ModalAnswerer answerer_;
};

TEST_F(ListWindowTest, CopyAndAppendPutTheWholeListOnTheClipboard) {
    const struct {
        const char* what;
        QString before;
        uint32_t command;
        QString after;
    } cases[] = {
        {"copy replaces", "old text", IDM_COPY, Expected()},
        {"append with nothing there is a copy", "", IDM_APPEND, Expected()},
        {"append goes behind the clipboard's text", "old text", IDM_APPEND,
         "old text" + Expected()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case sets its own starting text, so the result of the case before cannot satisfy
        // it.
        QApplication::clipboard()->setText(c.before);
        Command(c.command);
        EXPECT_TRUE(WaitFor([&] { return QApplication::clipboard()->text() == c.after; }))
            << QApplication::clipboard()->text().toStdString();
    }

    // An empty list says so and leaves the clipboard alone.
    window_->List()->DeleteAll();
    QApplication::clipboard()->setText("kept");
    Command(IDM_COPY);
    // Waiting for the box shows that the command has run; only then does the unchanged clipboard
    // below mean anything.
    ASSERT_TRUE(WaitFor([this] { return answerer_.texts.size() == 1; }));
    EXPECT_EQ(answerer_.texts[0], "No data to copy to Clipboard.");
    EXPECT_EQ(QApplication::clipboard()->text(), "kept");
}

TEST_F(ListWindowTest, MenuBarCarriesTheCommonMenus) {
    QMenu* view = SubmenuOf(window_->Menu(), IDM_LISTVIEW);
    ASSERT_NE(view, nullptr);
    // A menu action carries its command id as its data, and the font item is expected at the end
    // of the View menu.
    EXPECT_EQ(view->actions().last()->data().toUInt(), IDM_CHANGELISTFONT);
    ASSERT_NE(SubmenuOf(window_->Menu(), IDM_PRINTMENU), nullptr);
    EXPECT_EQ(window_->MenuBar()->actions().size(), 4); // File, Edit, View, Help
    // Choosing an item is its command.
    MenuItemById(window_->Menu(), IDM_COPY)->trigger();
    EXPECT_TRUE(WaitFor([this] { return QApplication::clipboard()->text() == Expected(); }));
}

TEST_F(ListWindowTest, SaveAsWritesTheListAndAsksBeforeReplacing) {
    const std::string file = dir_ + "/saved.dat";
    const struct {
        const char* what;
        bool exists;
        std::vector<Answer> answers; // the file dialog, then the question
        std::string content;         // afterwards
        QStringList texts;
    } cases[] = {
        {"a new file is written without a question",
         false,
         {Answer::Ok},
         ExpectedBytes(),
         {QString::fromStdString("Save complete for:\n" + file)}},
        {"Cancel on the question leaves the file as it was",
         true,
         {Answer::Ok, Answer::Cancel},
         std::string(5000, 'x'),
         {"File exists! Overwrite?\n\n"}},
        {"OK replaces the whole file",
         true,
         {Answer::Ok, Answer::Ok},
         ExpectedBytes(),
         {"File exists! Overwrite?\n\n", QString::fromStdString("Save complete for:\n" + file)}},
        {"Cancel in the file dialog writes nothing",
         true,
         {Answer::Cancel},
         std::string(5000, 'x'),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(file.c_str());
        if (c.exists)
            WriteFile(file, std::string(5000, 'x'));
        answerer_.texts.clear();
        answerer_.offered.clear();
        answerer_.refused.clear();
        answerer_.ChooseFile(QString::fromStdString(file));
        for (Answer a : c.answers)
            answerer_.Plan(a);
        SaveListAs(Handle(), List, Header, "KVNSys.Dat");
        EXPECT_TRUE(answerer_.refused.isEmpty());
        EXPECT_EQ(ReadFile(file), c.content);
        EXPECT_EQ(answerer_.texts, c.texts);
        // The dialog offers the default name in TmpDir.
        EXPECT_EQ(answerer_.offered.value(0).toStdString(), dir_ + "/KVNSys.Dat");
    }
}

TEST_F(ListWindowTest, SaveAsNeverWritesThroughALinkAtTheName) {
    // Someone else planted the default name in the shared TMP directory.
    const std::string victim = dir_ + "/victim";
    const std::string file = dir_ + "/KVNSys.Dat";
    WriteFile(victim, "precious\n");
    // The link has the name about to be saved, so opening that name in the plain way would reach
    // the other file.
    ASSERT_EQ(symlink(victim.c_str(), file.c_str()), 0);
    answerer_.texts.clear();
    answerer_.ChooseFile(QString::fromStdString(file));
    answerer_.Plan(Answer::Ok); // the file dialog
    // Both dialogs are answered with OK, so it is the write that refuses and not a cancelled
    // question.
    answerer_.Plan(Answer::Ok); // "File exists! Overwrite?"
    SaveListAs(Handle(), List, Header, "KVNSys.Dat");
    EXPECT_EQ(ReadFile(victim), "precious\n");
    // last() needs a nonempty list, hence the assertion before it.
    ASSERT_FALSE(answerer_.texts.isEmpty());
    EXPECT_TRUE(answerer_.texts.last().contains("symbolic link"))
        << answerer_.texts.last().toStdString();
    unlink(file.c_str());
}

cupsd_harness::QueueSpec Queue(const char* name, const std::string& uri, const char* description,
                               bool held = false) {
    cupsd_harness::QueueSpec q;
    q.name = name;
    q.deviceUri = uri;
    q.description = description;
    q.held = held;
    q.textDriver = true; // the scheduler writes the job's text to the device as it is
    return q;
}

// A file the scheduler (its own user) may write as a queue's device.
void DeviceFile(const std::string& path) {
    WriteFile(path, "");
    chmod(path.c_str(), 0666);
}

// Every list goes to its queue as a job: a local queue's device gets it from the scheduler,
// and the box names the port; a network queue ("LAN") is named by the queue.
TEST_F(ListWindowTest, PrintSubmitsTheListAsAJob) {
    cupsd_harness::Cupsd cupsd;
    if (!cupsd.Start())
        GTEST_SKIP() << "no CUPS scheduler: " << cupsd.Error();
    chmod(dir_.c_str(), 0755); // the scheduler's programs reach the device
    const std::string port = dir_ + "/port.out";
    DeviceFile(port);
    ASSERT_TRUE(cupsd.AddQueue(Queue("local", "file:" + port, "Port Printer"))) << cupsd.Error();
    ASSERT_TRUE(cupsd.AddQueue(Queue("remote", "ipp://127.0.0.1:9/printers/x", "Net Printer")))
        << cupsd.Error();
    cupsd.UseAsDefault();
    delete window_;
    window_ = Open();
    window_->List()->Lines()->Append({Row1.toStdString(), Row2.toStdString()});

    uint32_t local = 0, remote = 0;
    for (const QueueMenuEntry& e : window_->PrintEntries()) {
        if (e.label == port + ": Port Printer")
            local = e.id;
        if (e.label == "LAN: Net Printer")
            remote = e.id;
    }
    ASSERT_NE(local, 0u);
    ASSERT_NE(remote, 0u);

    Command(local);
    ASSERT_TRUE(WaitFor([this] { return answerer_.texts.size() == 1; }));
    EXPECT_EQ(answerer_.texts[0].toStdString(), "Print complete for:\n" + port);
    EXPECT_TRUE(WaitFor([&] { return ReadFile(port) == ExpectedBytes(); })) << ReadFile(port);

    // No file is named after a network queue's "LAN".
    Command(remote);
    ASSERT_TRUE(WaitFor([this] { return answerer_.texts.size() == 2; }));
    EXPECT_EQ(answerer_.texts[1].toStdString(), "Print complete for:\nremote");
    struct stat st {};
    EXPECT_NE(stat("LAN", &st), 0);
}

// Plants a symbolic link at `at` as uid 65534, as another user of a shared folder would.
bool PlantLinkAsNobody(const std::string& target, const std::string& at) {
    pid_t pid = fork();
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
            setresuid(65534, 65534, 65534) != 0)
            _exit(2);
        _exit(symlink(target.c_str(), at.c_str()) == 0 ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// What a queue will not print is said with its code, and nothing reaches a device: a link
// another user planted at the port (in a world-writable folder), a queue that rejects jobs,
// a held queue (its job would wait unprinted), a port in a folder that does not exist (the
// scheduler would take the job and lose it).
TEST_F(ListWindowTest, PrintOnAQueueThatMustNotTakeTheListSaysWhy) {
    if (geteuid() != 0)
        GTEST_SKIP() << "planting as another user needs root";
    cupsd_harness::Cupsd cupsd;
    if (!cupsd.Start())
        GTEST_SKIP() << "no CUPS scheduler: " << cupsd.Error();
    chmod(dir_.c_str(), 0755);
    const std::string pub = dir_ + "/pub", victim = dir_ + "/victim.txt";
    ASSERT_EQ(mkdir(pub.c_str(), 0755), 0);
    ASSERT_EQ(chmod(pub.c_str(), 01777), 0);
    WriteFile(victim, "precious\n");
    chmod(victim.c_str(), 0644);
    ASSERT_TRUE(PlantLinkAsNobody(victim, pub + "/print.out"));
    const std::string rejecting = dir_ + "/rejecting.out", held = dir_ + "/held.out";
    DeviceFile(rejecting);
    DeviceFile(held);
    ASSERT_TRUE(cupsd.AddQueue(Queue("linked", "file:" + pub + "/print.out", "Linked")));
    ASSERT_TRUE(cupsd.AddQueue(Queue("rejecting", "file:" + rejecting, "Rejecting")));
    ASSERT_TRUE(cupsd.AddQueue(Queue("held", "file:" + held, "Held", true)));
    const std::string nowhere = dir_ + "/missing/list.out";
    ASSERT_TRUE(cupsd.AddQueue(Queue("nowhere", "file:" + nowhere, "Nowhere")));
    ASSERT_EQ(cupsd.Client({"cupsreject", "rejecting"}).exitCode, 0);
    cupsd.UseAsDefault();
    delete window_;
    window_ = Open();
    window_->List()->Lines()->Append({Row1.toStdString(), Row2.toStdString()});
    std::map<std::string, uint32_t> ids;
    for (const QueueMenuEntry& e : window_->PrintEntries())
        ids[e.queueName] = e.id;

    const struct {
        const char* queue;
        std::string port;
        APIRET rc;
        const char* note;
    } cases[] = {
        {"linked", pub + "/print.out", ERROR_ACCESS_DENIED,
         "\nA symbolic link stands at this name; it is not written through."},
        {"rejecting", rejecting, ERROR_BUSY, ""},
        {"held", held, NERR_QInvalidState, ""},
        {"nowhere", nowhere, ERROR_PATH_NOT_FOUND, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.queue);
        ASSERT_EQ(ids.count(c.queue), 1u);
        answerer_.texts.clear();
        Command(ids[c.queue]);
        ASSERT_TRUE(WaitFor([this] { return answerer_.texts.size() == 1; }));
        char expected[BoxTextSize];
        ComposeErrorText(expected, sizeof expected, c.rc,
                         ("While accessing: " + c.port + c.note).c_str());
        EXPECT_EQ(answerer_.texts[0].toStdString(), expected);
        EXPECT_EQ(cupsd.ActiveJobs(c.queue), 0);
    }
    EXPECT_EQ(ReadFile(victim), "precious\n");
    EXPECT_EQ(ReadFile(rejecting), "");
    EXPECT_EQ(ReadFile(held), "");
}

// The print submenu shows the queues as they are when the File menu opens: one added since
// the window opened is there, and with the print server gone there are none.
TEST_F(ListWindowTest, ThePrintSubmenuIsFilledWhenTheFileMenuOpens) {
    cupsd_harness::Cupsd cupsd;
    if (!cupsd.Start())
        GTEST_SKIP() << "no CUPS scheduler: " << cupsd.Error();
    ASSERT_TRUE(cupsd.AddQueue(Queue("first", "file:/dev/null", "First")));
    cupsd.UseAsDefault();
    delete window_;
    window_ = Open();
    QMenu* file = SubmenuOf(window_->Menu(), IDM_LISTFILE);
    QMenu* print = SubmenuOf(window_->Menu(), IDM_PRINTMENU);
    ASSERT_NE(file, nullptr);
    ASSERT_NE(print, nullptr);
    auto shown = [&] {
        file->popup(window_->mapToGlobal(QPoint(0, 0)));
        QStringList texts;
        for (QAction* a : print->actions())
            texts << a->text();
        file->hide();
        return texts;
    };
    EXPECT_EQ(shown(), QStringList({"/dev/null: First"}));
    ASSERT_TRUE(cupsd.AddQueue(Queue("second", "file:/dev/null", "Second")));
    EXPECT_EQ(shown(), QStringList({"/dev/null: First", "/dev/null: Second"}));
    EXPECT_TRUE(print->menuAction()->isEnabled());
    cupsd.Stop();
    EXPECT_EQ(shown(), QStringList());
    EXPECT_FALSE(print->menuAction()->isEnabled());
    EXPECT_TRUE(window_->PrintEntries().empty());
}

// A queue of a server on another machine has no port here, whatever its device: the list
// reaches it as a plain-text job named after the window, and a queue that takes no jobs shows
// the spooler's code.
TEST_F(ListWindowTest, PrintOnANetworkQueueSubmitsAJob) {
    const std::string address = cupsd_harness::NonLoopbackAddress();
    if (address.empty())
        GTEST_SKIP() << "this machine has no address but loopback";
    cupsd_harness::Cupsd cupsd;
    // The extra address is given before Start, so that the scheduler listens on it from the
    // beginning.
    cupsd.ListenOn(address);
    if (!cupsd.Start(true))
        GTEST_SKIP() << "no CUPS scheduler: " << cupsd.Error();
    const std::string out = dir_ + "/spooled";
    ASSERT_EQ(mkdir(out.c_str(), 0777), 0);
    // mkdir takes the umask off the mode it is given, so the full permissions need a chmod of
    // their own.
    chmod(out.c_str(), 0777);        // the scheduler writes as its own user
    WriteFile(out + "/job.txt", ""); // a file: device is opened, not created
    chmod((out + "/job.txt").c_str(), 0666);
    cupsd_harness::QueueSpec office{"office", "file:" + out + "/job.txt", "Office", {}, false, 0};
    office.textDriver = true;
    cupsd_harness::QueueSpec closed{"closed", "file:/dev/null", "Closed", {}, false, 0};
    ASSERT_TRUE(cupsd.AddQueue(office)) << cupsd.Error();
    ASSERT_TRUE(cupsd.AddQueue(closed)) << cupsd.Error();
    // The queue refuses jobs but is still listed, so it has a menu entry to choose.
    ASSERT_EQ(cupsd.Client({"cupsreject", "closed"}).exitCode, 0);
    setenv("CUPS_SERVER", cupsd.TcpServer().c_str(), 1);
    // The variable has to be set before this call, which makes the CUPS library forget the server
    // it had chosen.
    cupsSetServer(nullptr); // this thread reads it afresh
    delete window_;
    window_ = Open();
    window_->List()->Lines()->Append({Row1.toStdString(), Row2.toStdString()});
    std::map<std::string, uint32_t> ids;
    for (const QueueMenuEntry& e : window_->PrintEntries())
        ids[e.label] = e.id;
    // Checked before the map is indexed: operator[] would add a missing label with id 0 and send
    // that as a command.
    ASSERT_EQ(ids.count("LAN: Office"), 1u);
    ASSERT_EQ(ids.count("LAN: Closed"), 1u);

    Command(ids["LAN: Office"]);
    ASSERT_TRUE(WaitFor([this] { return answerer_.texts.size() == 1; }));
    EXPECT_EQ(answerer_.texts[0].toStdString(), "Print complete for:\noffice");
    // The box reports that the job was handed over. The scheduler writes the file in its own time,
    // so the content is awaited.
    EXPECT_TRUE(WaitFor([&] { return ReadFile(out + "/job.txt") == ExpectedBytes(); }))
        << ReadFile(out + "/job.txt");

    Command(ids["LAN: Closed"]);
    ASSERT_TRUE(WaitFor([this] { return answerer_.texts.size() == 2; }));
    char expected[BoxTextSize];
    // A queue that refuses the job shows as ERROR_BUSY, and the box names the queue and not its
    // label.
    ComposeErrorText(expected, sizeof expected, ERROR_BUSY, "While accessing: closed");
    EXPECT_EQ(answerer_.texts[1].toStdString(), expected);
    unsetenv("CUPS_SERVER");
    // Taking the variable away is not enough for this thread; the library's chosen server has to
    // be dropped as well.
    cupsSetServer(nullptr);
}

TEST_F(ListWindowTest, StatusColoursReachListBoxesOnlyWhenPropagated) {
    AppState.Settings.StatusFg = 0x00FF00;
    AppState.Settings.StatusBg = 0x000080;
    // The header takes the colours even with propagation off, the list only with it on.
    const struct {
        int32_t propagate;
        uint32_t control;
        bool coloured;
    } cases[] = {{0, List, false}, {0, Header, true}, {1, List, true}};
    for (const auto& c : cases) {
        // A new window for each case, so colours applied in the case before cannot remain in the
        // palette.
        delete window_;
        window_ = Open();
        AppState.Settings.PropagateColors = c.propagate;
        ApplyStatusColors(Handle(), c.control);
        QWidget* w = WindowFromID(Handle(), c.control);
        // A list box paints its background with the Base role, a plain label with Window, so the
        // check has to look at a different role for each.
        const QPalette::ColorRole role = c.control == List ? QPalette::Base : QPalette::Window;
        EXPECT_EQ(w->palette().color(role) == ColorFromRgb(0x000080), c.coloured)
            << c.propagate << " " << c.control;
    }
}

TEST_F(ListWindowTest, ANewListFontReachesOtherWindowsOnNotice) {
    other_ = Open();
    const QFont before = other_->List()->font();
    // A fixed-width face the dialog lists (it offers no other).
    QString family;
    // Takes the first fixed-width family the system reports; the assertion below stops the test if
    // there is none.
    for (const QString& f : QFontDatabase::families())
        if (QFontDatabase::isFixedPitch(f) && family.isEmpty())
            family = f;
    ASSERT_FALSE(family.isEmpty());
    QFont chosen(family, 15);
    answerer_.ChooseFont(chosen);
    answerer_.Plan(Answer::Ok);
    Command(IDM_CHANGELISTFONT);
    // The setting is stored as the size, a dot and the family name, here beginning with "15.".
    const std::string stored = "15." + chosen.family().toStdString();
    ASSERT_TRUE(WaitFor([&] { return SettingText(AppState.Settings.ListFont) == stored; }))
        << SettingText(AppState.Settings.ListFont);
    EXPECT_EQ(window_->List()->font(), FontFromPresParam(stored.c_str()));
    EXPECT_EQ(window_->Header()->font(), FontFromPresParam(stored.c_str()));
    // Changing the setting alone does not touch the second window; it keeps its old font until the
    // message below reaches it.
    EXPECT_EQ(other_->List()->font(), before);

    WinPostMsg(other_->Handle(), UM_FONTCHANGED);
    EXPECT_TRUE(
        WaitFor([&] { return other_->List()->font() == FontFromPresParam(stored.c_str()); }));
    EXPECT_EQ(other_->Header()->font(), FontFromPresParam(stored.c_str()));
}

} // namespace

namespace {

// The model alone: a batch goes in as one insertion, in its order, behind what is there; a
// single row goes where it is put; a replacement keeps the rows that stay in their places.
TEST(ListModelTest, BulkInsertOrderAndReplacementInPlace) {
    ListModel model;
    model.Append(std::vector<std::string>{"a", "b"});
    // Each pair is the first and last row of one signal, both inclusive. The two rows above went
    // in before the connections were made, so they are not recorded.
    std::vector<std::pair<int, int>> inserted, removed;
    int changed = 0;
    QObject::connect(
        &model, &QAbstractItemModel::rowsInserted,
        [&](const QModelIndex&, int first, int last) { inserted.emplace_back(first, last); });
    QObject::connect(
        &model, &QAbstractItemModel::rowsRemoved,
        [&](const QModelIndex&, int first, int last) { removed.emplace_back(first, last); });
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&] { ++changed; });

    LineBlock block;
    for (int i = 0; i < 20000; ++i)
        block.Add("row " + std::to_string(i), "key " + std::to_string(i));
    // This makes 20001 new rows. Behind the two already there they take the places 2 to 20002,
    // which gives 20003 in all.
    block.Add("", ""); // an empty line is a row too
    model.Append(std::move(block));
    // A single pair shows that the batch was announced once and not row by row.
    ASSERT_EQ(inserted, (std::vector<std::pair<int, int>>{{2, 20002}}));
    ASSERT_EQ(model.Count(), 20003);
    EXPECT_EQ(model.Text(1), "b");
    for (int i : {0, 1, 9999, 19999})
        EXPECT_EQ(model.Text(2 + i), "row " + std::to_string(i));
    EXPECT_EQ(model.Key(2 + 19999), "key 19999");
    EXPECT_EQ(model.Text(20002), "");
    EXPECT_EQ(model.data(model.index(2), Qt::DisplayRole).toString(), "row 0");
    EXPECT_EQ(model.Widest(), 9); // "row 19999"

    model.Insert(0, "first");
    // LIT_END puts the row behind the last one instead of at a given index.
    model.Insert(LIT_END, "last");
    EXPECT_EQ(model.Text(0), "first");
    EXPECT_EQ(model.Text(1), "a");
    EXPECT_EQ(model.Text(model.Count() - 1), "last");

    inserted.clear();
    model.Replace({"x", "y", "z"});
    // The two single rows made it 20005. Three of them stay and get new text, so rows 3 to 20004
    // go in one removal, with one change signal for those kept.
    EXPECT_EQ(removed, (std::vector<std::pair<int, int>>{{3, 20004}}));
    EXPECT_TRUE(inserted.empty());
    EXPECT_EQ(changed, 1);
    ASSERT_EQ(model.Count(), 3);
    EXPECT_EQ(model.Text(2), "z");
    model.Replace({"x", "y", "z", "w"});
    // Going from three rows to four inserts only the fourth; the others stay in their places, and
    // the new row has an empty key.
    EXPECT_EQ(inserted, (std::vector<std::pair<int, int>>{{3, 3}}));
    EXPECT_EQ(model.Text(3), "w");
    EXPECT_EQ(model.Key(3), "");
    model.Remove(0);
    EXPECT_EQ(model.Text(0), "y");
}

} // namespace

// The header's titles stay over their columns when the list scrolls sideways, and the list
// is as wide as its widest row.
TEST_F(ListWindowTest, HeaderScrollsSidewaysWithTheList) {
    const std::string wide = "0003\u2502Detach \u2502/" + std::string(300, 'w');
    window_->List()->Lines()->Append(std::vector<std::string>{wide});
    // The header is made long as well, so it has text to move when the list scrolls.
    window_->SetHeaderText(("HMod MMT Name" + std::string(300, ' ') + "End").c_str());
    QScrollBar* bar = window_->List()->horizontalScrollBar();
    // The scroll range is not there as soon as the row is added, so it is awaited.
    ASSERT_TRUE(WaitFor([&] { return bar->maximum() > 0; }));
    const QFontMetrics fm(window_->List()->font());
    // The range plus the visible width is the full width of the content, and it must hold the
    // widest row's text.
    EXPECT_GE(bar->maximum() + window_->List()->viewport()->width(),
              fm.horizontalAdvance(QString::fromStdString(wide)));
    // Where the header's text and the rows' text start, in the window.
    auto offset = [&] {
        const QModelIndex first = window_->List()->model()->index(0, 0);
        const int row = window_->List()->viewport()->mapTo(window_, QPoint(0, 0)).x() +
                        window_->List()->visualRect(first).x();
        return window_->Header()->mapTo(window_, QPoint(0, 0)).x() - row;
    };
    const int before = offset();
    // A small step, the far end and the way back to the start, so a header that follows in one
    // direction only would fail.
    for (int value : {40, bar->maximum(), 0}) {
        bar->setValue(value);
        QCoreApplication::processEvents();
        EXPECT_EQ(offset(), before) << "scrolled to " << value;
    }
}

// The places of the windows without one in the settings live in korvane.ini under their own
// application: written as a window closes, read at the next start; one an earlier version
// kept in the record's reserved bytes moves there, and those bytes stay zero.
TEST_F(ListWindowTest, PlacesAreKeptInTheirOwnApplicationNotInTheRecord) {
    auto reopen = [] {
        if (AppState.ProfileHandle)
            PrfCloseProfile(HINI(AppState.ProfileHandle));
        ResetAppState();
        AppState.ProfileHandle = PrfOpenProfile("c:\\korvane.ini");
        return AppState.ProfileHandle != 0;
    };
    ASSERT_TRUE(reopen());
    const ListPlace old{10, 20, 300, 400};
    std::memcpy(AppState.Settings.Reserved + 16, &old, sizeof old); // the SysInfo window's
    const ListPlace found = StoredListPlace(ListPlaceSlot::SysInfo);
    EXPECT_EQ(QRect(found.x, found.y, found.cx, found.cy), QRect(10, 20, 300, 400));
    const std::vector<unsigned char> zero(sizeof AppState.Settings.Reserved, 0);
    EXPECT_EQ(std::vector<unsigned char>(std::begin(AppState.Settings.Reserved),
                                         std::end(AppState.Settings.Reserved)),
              zero);
    EXPECT_TRUE(KeepListPlace(ListPlaceSlot::SysInfo));

    ListWindowDef def = Def;
    def.place = ListPlaceSlot::Find;
    auto* w = new ListWindow(def);
    w->resize(420, 260);
    w->show();
    w->move(33, 44);
    QCoreApplication::processEvents();
    const QRect left(w->pos(), w->size()); // the frame's place, the window's own size
    w->EndListWindow();
    QCoreApplication::processEvents();

    ASSERT_TRUE(reopen());
    uint32_t size = 0;
    EXPECT_TRUE(
        PrfQueryProfileSize(HINI(AppState.ProfileHandle), "KorvaneWindows", "FindPlace", &size));
    EXPECT_EQ(size, 16u);
    const ListPlace find = StoredListPlace(ListPlaceSlot::Find);
    EXPECT_EQ(QRect(find.x, find.y, find.cx, find.cy), left);
    const ListPlace sys = StoredListPlace(ListPlaceSlot::SysInfo);
    EXPECT_EQ(QRect(sys.x, sys.y, sys.cx, sys.cy), QRect(10, 20, 300, 400));
    EXPECT_FALSE(StoredListPlace(ListPlaceSlot::DriveInfo).Known());
    EXPECT_EQ(std::vector<unsigned char>(std::begin(AppState.Settings.Reserved),
                                         std::end(AppState.Settings.Reserved)),
              zero);
    PrfCloseProfile(HINI(AppState.ProfileHandle));
    AppState.ProfileHandle = 0;
}

// A worker's answer queued before the window ends (a close from a key, handled before the
// answer's event) must not run on the ended window: its owner has let its worker go by then.
TEST_F(ListWindowTest, AnAnswerQueuedBeforeTheEndIsDropped) {
    auto* w = new ListWindow(Def);
    w->show();
    const QPointer<ListWindow> alive(w);
    bool ran = false;
    w->Poster()([&ran] { ran = true; });
    w->EndListWindow();
    QCoreApplication::sendPostedEvents(w);
    EXPECT_FALSE(ran);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

// A queue whose device is a FIFO nobody reads holds the scheduler in its open, before it
// answers the job (any job sent there does), never the window: the job goes from the spool
// worker, the window keeps working meanwhile, the box says the spooler did not answer by the
// call's deadline, and the list reaches whoever reads the FIFO later. Stopping the worker
// ends the process's spooler waits for good (ctest runs each case in a process of its own),
// so this case comes last.
TEST_F(ListWindowTest, PrintToAFifoNobodyReadsLeavesTheWindowFree) {
    if (SpoolWorkerRunning())
        GTEST_SKIP() << "the spool worker already watches another server";
    cupsd_harness::Cupsd cupsd;
    if (!cupsd.Start())
        GTEST_SKIP() << "no CUPS scheduler: " << cupsd.Error();
    chmod(dir_.c_str(), 0755);
    const std::string fifo = dir_ + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    chmod(fifo.c_str(), 0666);
    ASSERT_TRUE(cupsd.AddQueue(Queue("pipe", "file:" + fifo, "Pipe"))) << cupsd.Error();
    cupsd.UseAsDefault();      // read by the worker's thread when it first asks
    SplSetTimeouts(500, 1500); // the call's deadline, short for the test
    StartSpoolWorker(
        [](std::function<void()> fn) {
            QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
        },
        {});
    ASSERT_TRUE(WaitFor([] {
        auto s = LatestSpoolSnapshot();
        return s->taken && s->localRc == 0 && !s->local.empty();
    }));
    delete window_;
    window_ = Open();
    window_->List()->Lines()->Append({Row1.toStdString(), Row2.toStdString()});
    ASSERT_EQ(window_->PrintEntries().size(), 1u);

    QApplication::clipboard()->clear();
    Command(window_->PrintEntries()[0].id);
    Command(IDM_COPY); // the window answers while the job waits on the scheduler
    ASSERT_TRUE(WaitFor([&] { return QApplication::clipboard()->text() == Expected(); }));
    EXPECT_TRUE(answerer_.texts.isEmpty());
    ASSERT_TRUE(WaitFor([this] { return answerer_.texts.size() == 1; }));
    char expected[BoxTextSize];
    ComposeErrorText(expected, sizeof expected, NERR_SpoolerNotLoaded,
                     ("While accessing: " + fifo).c_str());
    EXPECT_EQ(answerer_.texts[0].toStdString(), expected);

    // A reader comes: the scheduler's open ends and the list arrives whole.
    int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::string got;
    EXPECT_TRUE(WaitFor([&] {
        char buf[4096];
        ssize_t n;
        while ((n = read(fd, buf, sizeof buf)) > 0)
            got.append(buf, size_t(n));
        return got == ExpectedBytes();
    })) << got;
    close(fd);
    StopSpoolWorker();
}

namespace {

// The list font dialog offers fixed-pitch faces that draw the lines' letters: a colour emoji
// face calls itself fixed-pitch and is left out (scripts/install-deps.sh installs one).
TEST(ListFontTest, FacesWithoutLatinAreLeftOut) {
    ASSERT_TRUE(QFontDatabase::families().contains("Noto Color Emoji"))
        << "fonts-noto-color-emoji is missing (scripts/install-deps.sh)";
    QStringList offered;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
        if (!d)
            return;
        poll.stop();
        for (QListView* v : d->findChildren<QListView*>())
            if (auto* m = qobject_cast<QStringListModel*>(v->model());
                m && m->stringList().contains("DejaVu Sans Mono"))
                offered = m->stringList();
        d->reject();
    });
    poll.start(10);
    EXPECT_FALSE(ChooseFont(0, FNTS_FIXEDWIDTHONLY, nullptr, nullptr));
    ASSERT_FALSE(offered.isEmpty());
    EXPECT_FALSE(offered.contains("Noto Color Emoji")) << offered.join(", ").toStdString();
    for (const QString& f : offered)
        EXPECT_TRUE(QFontDatabase::writingSystems(f).contains(QFontDatabase::Latin))
            << f.toStdString();
}

} // namespace
