// SPDX-License-Identifier: MIT
// The Program Maintenance dialog and the parameter prompt under offscreen, on the real program
// list, starting real child processes (touch) where a start is the point.
#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "../host_strings.h"
#include "../shell/gui_fixture.h"
#include "core/appstate.h"
#include "filedialog.h"
#include "platform/session.h"
#include "pm/desktop.h"
#include "pm/dialog.h"
#include "pm/menu.h"
#include "pm/window.h"
#include "processes.h"
#include "services/seams.h"
#include "shell/commands.h"
#include "shell/menus.h"
#include "shell/resource.h"
#include "utility/paramprompt.h"
#include "utility/pmaint.h"
#include "utility/pmaint_session.h"
#include "utility/program_start.h"
#include "utility/programlist.h"

namespace {

// Controls carry their resource id in decimal as object name. findChild searches all levels below
// the dialog and gives null if the id is absent or of another type; most callers use the result
// unchecked, so a wrong id crashes the test.
template <class T> T* Find(QWidget* dialog, uint32_t id) {
    return dialog->findChild<T*>(QString::number(id));
}
QLineEdit* Field(QWidget* d, uint32_t id) {
    return Find<QLineEdit>(d, id);
}
// QAbstractButton is the common base of radio buttons and check boxes, so one helper reads both.
bool Checked(QWidget* d, uint32_t id) {
    return Find<QAbstractButton>(d, id)->isChecked();
}
// A command as the menu or the list box posts it.
void Do(QWidget* d, uint32_t id) {
    WinPostMsg(qobject_cast<PmDialog*>(d)->Handle(), WM_COMMAND, id);
    Settle();
}
// Rejecting gives DID_CANCEL, the result OpenDialog expects.
void Close(QWidget* d) {
    qobject_cast<QDialog*>(d)->reject();
}
QListWidget* List(QWidget* d) {
    return Find<QListWidget>(d, IDL_PROGRAMS);
}

// Builds a record for AddProgram. The record starts zeroed and each copy stops one byte short, so
// a string that is too long is cut but still ends in NUL. Fields not set here stay 0, which makes
// the session type the default one.
ProgramRecord Entry(const char* title, const char* path, const char* params = "") {
    ProgramRecord r{};
    std::strncpy(r.Title, title, sizeof r.Title - 1);
    std::strncpy(r.ProgramPath, path, sizeof r.ProgramPath - 1);
    std::strncpy(r.Parameters, params, sizeof r.Parameters - 1);
    r.ShowExisting = 1;
    return r;
}

int Alarms = 0;

// Counts exact matches, so a test can tell one entry from a duplicate as well as from none.
int SwitchEntries(const std::string& title) {
    std::vector<std::string> titles = WinQuerySwitchTitles();
    return int(std::count(titles.begin(), titles.end(), title));
}

class PmaintTest : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        ClearPrograms();
        InstallProgramStartHooks();
        Alarms = 0;
        Seam.Alarm = [] { ++Alarms; };
    }
    void TearDown() override {
        Seam.Alarm = nullptr;
        StartSeam = ProgramStartSeam{};
        SetSessionActivateHook(nullptr);
        SetSessionStartHook(nullptr);
        ClearPrograms();
        GuiTest::TearDown();
    }
    // Waits for a started child to leave its mark.
    bool AppearsSoon(const std::string& name) {
        return WaitUntil([&] { return Exists(name); }, 3000);
    }
    void OpenDialog(const std::vector<ModalAction>& actions) {
        uint32_t result = 0;
        EXPECT_EQ(WithModal(actions, [&] { result = ProgramMaintenanceDialog(0); }),
                  actions.size());
        EXPECT_EQ(result, DID_CANCEL);
    }
};

TEST_F(PmaintTest, ShowsTheDefaultListWithTheFirstEntryInTheFields) {
    LoadDefaultPrograms();
    // A window list of this test's own: other test programs may have dialogs open.
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    // The old value is copied now, since the pointer from getenv may not survive setenv.
    // Afterwards the pointer only tells whether the variable existed.
    std::string oldRuntime = runtime ? runtime : "";
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    OpenDialog({[&](QWidget* d) {
        EXPECT_EQ(d->windowTitle(), "Korvane Program Maintenance");
        // The window list carries a shorter title than the title bar. It is counted while the
        // dialog is open and again after it closes.
        EXPECT_EQ(SwitchEntries("Korvane Program Maint"), 1);
        ASSERT_EQ(List(d)->count(), 10);
        EXPECT_EQ(List(d)->item(0)->text(), "OS/2 Command");
        EXPECT_EQ(List(d)->item(9)->text(), "OS/2 Window");
        EXPECT_EQ(List(d)->currentRow(), 0);
        EXPECT_EQ(Field(d, IDE_PROGRAMTITLE)->text(), "OS/2 Command");
        EXPECT_EQ(Field(d, IDE_PROGRAMPATH)->text(), "Cmd.EXE");
        // The field shows the parameters raw: the leading '?' and the trailing space belong to the
        // stored string and are not stripped for display.
        EXPECT_EQ(Field(d, IDE_PROGRAMPARAMS)->text(), "?/k ");
        EXPECT_EQ(Field(d, IDE_PROGRAMWORKDIR)->text(), "C:\\");
        EXPECT_TRUE(Checked(d, IDB_SESSIONDEFAULT));
        EXPECT_TRUE(Checked(d, IDB_SHOWEXISTING));
        EXPECT_FALSE(Checked(d, IDB_STARTMINIMIZED));
        // Moving the selection shows that entry.
        List(d)->setCurrentRow(1);
        EXPECT_EQ(Field(d, IDE_PROGRAMTITLE)->text(), "OS/2 Cmd Ref.");
        EXPECT_EQ(Field(d, IDE_PROGRAMPARAMS)->text(), "CmdRef");
        Close(d);
    }});
    EXPECT_EQ(SwitchEntries("Korvane Program Maint"), 0); // gone with the dialog
    // A variable that was absent has to be unset again; setting it to an empty string would not be
    // the same state.
    if (runtime)
        setenv("XDG_RUNTIME_DIR", oldRuntime.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(PmaintTest, EditsGoIntoTheEntryAsTheyAreTypedAndStayAfterClosing) {
    // AddProgram puts each entry at the top, so the one added first ends up in row 1 and "First"
    // in row 0.
    AddProgram(Entry("Second", "second"));
    AddProgram(Entry("First", "first"));
    std::string longTitle(70, 'T');
    OpenDialog({[&](QWidget* d) {
        List(d)->setCurrentRow(1);
        // 70 characters go in and 64 remain, both in the list line and in the stored title.
        Field(d, IDE_PROGRAMTITLE)->setText(QString::fromStdString(longTitle));
        Field(d, IDE_PROGRAMPATH)->setText("/usr/bin/editor");
        Field(d, IDE_PROGRAMWORKDIR)->setText("D:");
        Field(d, IDE_PROGRAMPARAMS)->setText("?-x ");
        // The list line follows the title; the other line is untouched.
        EXPECT_EQ(List(d)->item(1)->text(), QString(64, 'T'));
        EXPECT_EQ(List(d)->item(0)->text(), "First");
        Close(d);
    }});
    // Read after the dialog was rejected: there is no OK step that saves, and cancelling takes
    // nothing back. The '?' and the trailing space of the parameters must survive too.
    ProgramEntry* e = ProgramAt(1);
    EXPECT_EQ(std::string(e->Title), std::string(64, 'T'));
    EXPECT_STREQ(e->ProgramPath, "/usr/bin/editor");
    EXPECT_STREQ(e->WorkDir, "D:");
    EXPECT_STREQ(e->Parameters, "?-x ");
    EXPECT_STREQ(ProgramAt(0)->Title, "First");
}

// One click and the state of the entry afterwards. The name becomes part of the test's name, so it
// may hold only letters and digits and must be unique.
struct ButtonCase {
    const char* name;
    uint32_t button;
    uint16_t sessionType;  // after the click
    uint16_t startControl; // after the click
    int32_t showExisting;  // after the click
};

class PmaintButtonTest : public PmaintTest, public ::testing::WithParamInterface<ButtonCase> {};

// The entry starts as DOS Win (7), minimised, without Display Existing Window.
TEST_P(PmaintButtonTest, AClickChangesTheEntryAndTheDialogChecksToMatch) {
    const ButtonCase& c = GetParam();
    ProgramRecord r = Entry("Prog", "prog");
    r.SessionType = 7;
    // The bit 0x0100 is there to show that the buttons leave other bits alone: together with the
    // minimise bit the value is 0x0104, and switching minimise off must leave 0x0100, not 0.
    r.StartControl = SSF_CONTROL_MINIMIZE | 0x0100;
    r.ShowExisting = 0;
    AddProgram(r);
    OpenDialog({[&](QWidget* d) {
        EXPECT_TRUE(Checked(d, IDB_SESSIONDOSWIN));
        // click() toggles a check box and selects a radio button, so one call serves both kinds of
        // case.
        Find<QAbstractButton>(d, c.button)->click();
        // All six radio buttons are looked at, so a second one left checked fails as surely as the
        // right one left unchecked.
        for (uint32_t id : {IDB_SESSIONDEFAULT, IDB_SESSIONOS2FULL, IDB_SESSIONOS2WIN,
                            IDB_SESSIONPM, IDB_SESSIONDOSFULL, IDB_SESSIONDOSWIN}) {
            // Types 0 to 4 have a button each and anything else falls through to DOS Win; the
            // table uses only 7 for that. For type 3, say, only IDB_SESSIONPM may be checked.
            uint32_t expected = c.sessionType == 0   ? IDB_SESSIONDEFAULT
                                : c.sessionType == 1 ? IDB_SESSIONOS2FULL
                                : c.sessionType == 2 ? IDB_SESSIONOS2WIN
                                : c.sessionType == 3 ? IDB_SESSIONPM
                                : c.sessionType == 4 ? IDB_SESSIONDOSFULL
                                                     : IDB_SESSIONDOSWIN;
            EXPECT_EQ(Checked(d, id), id == expected) << id;
        }
        EXPECT_EQ(Checked(d, IDB_STARTMINIMIZED), bool(c.startControl & SSF_CONTROL_MINIMIZE));
        EXPECT_EQ(Checked(d, IDB_SHOWEXISTING), c.showExisting != 0);
        Close(d);
    }});
    // The same values are checked again in the record itself, since a dialog that looks right
    // could still have stored something else.
    ProgramEntry* e = ProgramAt(0);
    EXPECT_EQ(e->SessionType, c.sessionType);
    EXPECT_EQ(e->StartControl, c.startControl);
    EXPECT_EQ(e->ShowExisting, c.showExisting);
}

// The first six rows change only the session type. "DosWinAgain" clicks the button already checked
// and must change nothing. The last two toggle one flag each: minimise goes from on to off,
// Display Existing from off to on.
INSTANTIATE_TEST_SUITE_P(
    Buttons, PmaintButtonTest,
    ::testing::Values(ButtonCase{"Default", IDB_SESSIONDEFAULT, 0, 0x0104, 0},
                      ButtonCase{"Os2Full", IDB_SESSIONOS2FULL, 1, 0x0104, 0},
                      ButtonCase{"Os2Win", IDB_SESSIONOS2WIN, 2, 0x0104, 0},
                      ButtonCase{"Pm", IDB_SESSIONPM, 3, 0x0104, 0},
                      ButtonCase{"DosFull", IDB_SESSIONDOSFULL, 4, 0x0104, 0},
                      ButtonCase{"DosWinAgain", IDB_SESSIONDOSWIN, 7, 0x0104, 0},
                      ButtonCase{"StartMinimizedOff", IDB_STARTMINIMIZED, 7, 0x0100, 0},
                      ButtonCase{"DisplayExistingOn", IDB_SHOWEXISTING, 7, 0x0104, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PmaintTest, AddPutsNewProgramAtTheTopAndSelectsIt) {
    AddProgram(Entry("Old", "old"));
    OpenDialog({[&](QWidget* d) {
        // Row 0 is selected before the add and row 0 is selected after it, but it is a different
        // entry. The fields must be refreshed although the row number stays the same.
        List(d)->setCurrentRow(0);
        Do(d, IDM_ADDPROGRAM);
        ASSERT_EQ(List(d)->count(), 2);
        EXPECT_EQ(List(d)->item(0)->text(), "New Program");
        EXPECT_EQ(List(d)->currentRow(), 0);
        EXPECT_EQ(Field(d, IDE_PROGRAMTITLE)->text(), "New Program");
        EXPECT_EQ(Field(d, IDE_PROGRAMPATH)->text(), "");
        EXPECT_TRUE(Checked(d, IDB_SHOWEXISTING));
        EXPECT_TRUE(Checked(d, IDB_SESSIONDEFAULT));
        Close(d);
    }});
    EXPECT_EQ(AppState.ProgramCount, 2);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PmaintTest, AddWithThirtyEntriesShowsTheMaximumAndChangesNothing) {
    // P0 to P29 are added in this order, each at the top, so P29 is in row 0. It must still be
    // there after the refused add, in place of a "New Program".
    for (int i = 0; i < MaxPrograms; ++i)
        AddProgram(Entry(("P" + std::to_string(i)).c_str(), "p"));
    OpenDialog({[&](QWidget* d) {
        Do(d, IDM_ADDPROGRAM);
        EXPECT_EQ(List(d)->count(), MaxPrograms);
        EXPECT_EQ(List(d)->item(0)->text(), "P29");
        Close(d);
    }});
    EXPECT_EQ(AppState.ProgramCount, MaxPrograms);
    // Exactly one message box was recorded, so the refusal is shown once.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Maximum number of items reached in program list.");
    EXPECT_EQ(boxes[0].title, "Attention");
}

TEST_F(PmaintTest, DeletingTheLastEntryEmptiesTheFieldsAndLeavesOnlyAlarms) {
    AddProgram(Entry("Only", "/nonexistent/only"));
    OpenDialog({[&](QWidget* d) {
        // With its only entry gone, the dialog stays open with nothing selected. Fields and
        // buttons must be both cleared and disabled, so that no input can reach an entry that no
        // longer exists.
        Do(d, IDM_DELETEPROGRAM);
        EXPECT_EQ(List(d)->count(), 0);
        for (uint32_t id :
             {IDE_PROGRAMTITLE, IDE_PROGRAMPATH, IDE_PROGRAMWORKDIR, IDE_PROGRAMPARAMS}) {
            EXPECT_EQ(Field(d, id)->text(), "") << id;
            EXPECT_FALSE(Field(d, id)->isEnabled()) << id;
        }
        for (uint32_t id :
             {IDB_SESSIONDEFAULT, IDB_SESSIONDOSWIN, IDB_STARTMINIMIZED, IDB_SHOWEXISTING}) {
            EXPECT_FALSE(Find<QAbstractButton>(d, id)->isEnabled()) << id;
            EXPECT_FALSE(Checked(d, id)) << id;
        }
        // Without an entry: Run, Delete and Find only sound the alarm; a click changes nothing.
        Do(d, IDM_RUNPROGRAM);
        Do(d, IDM_DELETEPROGRAM);
        Do(d, IDB_FINDPROGRAM);
        // One alarm for each of the three commands; the delete that succeeded above sounded none.
        EXPECT_EQ(Alarms, 3);
        Close(d);
    }});
    EXPECT_EQ(AppState.ProgramCount, 0);
    // An empty list has a null head, not just a count of 0.
    EXPECT_EQ(AppState.ProgramList, nullptr);
    EXPECT_TRUE(boxes.empty()); // nothing was started, so nothing was "not found"
}

// Find opens in C:\ and lists its folders and the files that can be run, nothing else; the
// chosen one becomes the program path.
TEST_F(PmaintTest, FindListsTheExecutablesOfTheFolder) {
    struct File {
        const char* name;
        mode_t mode; // 0: a folder
        bool listed;
    };
    // Any execute bit is enough: script.sh has it for the owner only and is still listed. A file
    // that is merely readable or writable is not.
    const File files[] = {
        {"tool", 0755, true},    {"script.sh", 0700, true}, {"notes.txt", 0644, false},
        {"readme", 0444, false}, {"private", 0600, false},  {"bin", 0, true},
    };
    for (const File& f : files) {
        if (f.mode == 0) {
            ASSERT_EQ(mkdir(Path(f.name).c_str(), 0755), 0);
        } else {
            WriteFile(f.name, "#!/bin/sh\n");
            // The mode is set explicitly, because the one a new file gets depends on the umask.
            ASSERT_EQ(chmod(Path(f.name).c_str(), f.mode), 0);
        }
    }
    // The link targets are relative and resolve inside the same folder. A link is judged by what
    // it points to: link-to-tool is listed, link-to-notes is not.
    ASSERT_EQ(symlink("tool", Path("link-to-tool").c_str()), 0);
    ASSERT_EQ(symlink("notes.txt", Path("link-to-notes").c_str()), 0);
    AddProgram(Entry("P", "p"));
    QStringList shown;
    // Do blocks while the file dialog is open, so the timer runs it after this action has
    // returned; the next action can then take the file dialog. When that closes, the third action
    // gets the maintenance dialog again.
    OpenDialog({[&](QWidget* d) { QTimer::singleShot(0, d, [d] { Do(d, IDB_FINDPROGRAM); }); },
                [&](QWidget* fd) {
                    auto* view = fd->findChild<QListView*>("listView");
                    ASSERT_NE(view, nullptr);
                    // The file system model fills in the background.
                    for (int i = 0; i < 500 && view->model()->rowCount(view->rootIndex()) < 4; ++i)
                        QTest::qWait(10);
                    QTest::qWait(50);
                    // The rows are read through the view's own model and root, so this is what the
                    // user sees, after any filtering.
                    for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r)
                        shown << view->model()->index(r, 0, view->rootIndex()).data().toString();
                    auto* dialog = qobject_cast<QFileDialog*>(fd);
                    dialog->findChild<QLineEdit*>("fileNameEdit")->setText("tool");
                    // QFileDialog makes accept protected while QDialog has it public; the call
                    // through the base still reaches the file dialog's override.
                    static_cast<QDialog*>(dialog)->accept(); // the file dialog's own accept
                },
                [&](QWidget* d) {
                    EXPECT_EQ(Field(d, IDE_PROGRAMPATH)->text().toStdString(), Path("tool"));
                    Close(d);
                }});
    shown.removeAll(".."); // the way up
    // Sorted so that the comparison does not depend on the order in which the view lists folders
    // and files.
    shown.sort();
    QStringList expected{"bin", "link-to-tool", "script.sh", "tool"};
    EXPECT_EQ(shown, expected) << shown.join(", ").toStdString();
}

TEST_F(PmaintTest, DeleteRemovesTheSelectedEntryAtOnce) {
    // Each entry goes to the top, so the list reads A, B, C. Deleting row 1 removes B: C moves up
    // to row 1, and the fields show A, the first entry, not the one that took B's place.
    AddProgram(Entry("C", "c"));
    AddProgram(Entry("B", "b"));
    AddProgram(Entry("A", "a"));
    OpenDialog({[&](QWidget* d) {
        List(d)->setCurrentRow(1);
        Do(d, IDM_DELETEPROGRAM);
        ASSERT_EQ(List(d)->count(), 2);
        EXPECT_EQ(List(d)->item(1)->text(), "C");
        EXPECT_EQ(Field(d, IDE_PROGRAMTITLE)->text(), "A");
        Close(d);
    }});
    EXPECT_EQ(AppState.ProgramCount, 2);
}

TEST_F(PmaintTest, RunningAMissingProgramShowsNotFoundAndKeepsNoSession) {
    AddProgram(Entry("Missing", "korvane-no-such-program"));
    OpenDialog({[&](QWidget* d) {
        Do(d, IDM_RUNPROGRAM);
        Close(d);
    }});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Error Condition");
    EXPECT_NE(boxes[0].text.find("korvane-no-such-program not found."), std::string::npos)
        << boxes[0].text;
    // A session id of 0 means that the entry has no session; a failed start must not leave one
    // behind.
    EXPECT_EQ(ProgramAt(0)->SessionId, 0u);
}

// One way to leave the prompt: true presses OK, false presses Cancel.
struct PromptCase {
    const char* name;
    bool answer;
};

class PmaintPromptTest : public PmaintTest, public ::testing::WithParamInterface<PromptCase> {};

// The '?' asks for the parameters, offering the rest of the string; the answer is what runs.
TEST_P(PmaintPromptTest, AskedParametersStartOrCancelTheProgram) {
    const PromptCase& c = GetParam();
    std::string mark = Path("started");
    AddProgram(Entry("Touch It", "touch", "?--no-create "));
    // The run is posted: the prompt opens in the dialog's own loop, not inside this action.
    std::vector<ModalAction> actions{
        [&](QWidget* d) {
            WinPostMsg(qobject_cast<PmDialog*>(d)->Handle(), WM_COMMAND, IDM_RUNPROGRAM);
        },
        [&](QWidget* prompt) {
            EXPECT_EQ(prompt->windowTitle(), "Touch It");
            EXPECT_EQ(Find<QWidget>(prompt, IDT_PARAMPROMPT)->property("text").toString(),
                      "Parameters:");
            QLineEdit* field = Field(prompt, IDE_PARAMETERS);
            EXPECT_EQ(field->text(), "--no-create ");
            EXPECT_EQ(field->maxLength(), int(ParamPromptLimit));
            field->setText(QString::fromStdString(mark));
            Find<QAbstractButton>(prompt, c.answer ? DID_OK : DID_CANCEL)->click();
        },
        Close};
    OpenDialog(actions);
    EXPECT_TRUE(boxes.empty());
    if (c.answer) {
        EXPECT_TRUE(AppearsSoon("started"));
        EXPECT_NE(ProgramAt(0)->SessionId, 0u);
    } else {
        // A start makes its session before the dialog goes on: none was made.
        EXPECT_EQ(ProgramAt(0)->SessionId, 0u);
        EXPECT_FALSE(Exists("started"));
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, PmaintPromptTest,
                         ::testing::Values(PromptCase{"Ok", true}, PromptCase{"Cancel", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PmaintTest, ParamPromptCutsTheAnswerToTheCallersBuffer) {
    // Filled beforehand, so the final comparison shows that the answer was written and terminated.
    // There is room for four characters, so in this run it is the limit of the field that cuts
    // "abcdef" to "a".
    char out[5] = "xxxx";
    uint32_t result = 0;
    WithModal({[&](QWidget* prompt) {
                  EXPECT_EQ(Find<QWidget>(prompt, IDT_PARAMPROMPT)->property("text").toString(),
                            "Name:");
                  EXPECT_EQ(Field(prompt, IDE_PARAMETERS)->maxLength(), 1);
                  Field(prompt, IDE_PARAMETERS)->setText("abcdef");
                  Find<QAbstractButton>(prompt, DID_OK)->click();
              }},
              [&] { result = ParamPrompt(0, "T", "Name:", 0, "", out, sizeof out); });
    EXPECT_EQ(result, DID_OK);
    EXPECT_STREQ(out, "a"); // a limit of 0 counts as 1
}

// "Find" opens the file dialog in the root of drive C: and takes the chosen program's path.
TEST_F(PmaintTest, FindPutsTheChosenProgramIntoThePath) {
    WriteFile("tool.sh", "#!/bin/sh\n");
    ASSERT_EQ(chmod(Path("tool.sh").c_str(), 0755), 0);
    AddProgram(Entry("Tool", "old"));
    OpenDialog({[&](QWidget* d) {
                    WinPostMsg(qobject_cast<PmDialog*>(d)->Handle(), WM_COMMAND, IDB_FINDPROGRAM);
                },
                [&](QWidget* chooser) {
                    auto* files = qobject_cast<QFileDialog*>(chooser);
                    ASSERT_NE(files, nullptr);
                    EXPECT_EQ(files->windowTitle(), "Find Program");
                    EXPECT_EQ(files->directory().absolutePath(),
                              QDir(QString::fromStdString(dir_)).absolutePath());
                    EXPECT_TRUE(AcceptFileDialog(files, QString::fromStdString(Path("tool.sh"))));
                },
                [&](QWidget* d) {
                    EXPECT_EQ(Field(d, IDE_PROGRAMPATH)->text().toStdString(), Path("tool.sh"));
                    Close(d);
                }});
    EXPECT_EQ(std::string(ProgramAt(0)->ProgramPath), Path("tool.sh"));
    EXPECT_EQ(Alarms, 0);
}

TEST_F(PmaintTest, DoubleClickAndEnterInTheListRunTheEntry) {
    AddProgram(Entry("Missing", "korvane-no-such-program"));
    OpenDialog({[&](QWidget* d) {
        // Item views receive mouse events on their viewport, while keys go to the list itself. The
        // centre of the item's rectangle makes sure that the double click hits the entry.
        QWidget* viewport = List(d)->viewport();
        QPoint at = List(d)->visualItemRect(List(d)->item(0)).center();
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
        // Each start is handled to its end before the next input, so the two message boxes can be
        // counted separately from one another.
        Settle();
        QTest::keyClick(List(d), Qt::Key_Return);
        Settle();
        Close(d);
    }});
    EXPECT_EQ(boxes.size(), 2u); // two starts, each "not found"
}

TEST_F(PmaintTest, ButtonTwoOnTheListPopsUpTheActionMenu) {
    AddProgram(Entry("One", "one"));
    OpenDialog({[&](QWidget* d) {
        QWidget* viewport = List(d)->viewport();
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(5, 5),
                            viewport->mapToGlobal(QPoint(5, 5)));
        // sendEvent delivers at once, so the popup can be looked up on the next line. It does not
        // block: the action goes on while the menu is visible.
        QApplication::sendEvent(viewport, &e);
        auto* popup = d->findChild<QMenu*>("PopupMenu5901");
        ASSERT_NE(popup, nullptr);
        EXPECT_TRUE(popup->isVisible());
        ASSERT_EQ(popup->actions().size(), 3);
        EXPECT_EQ(popup->actions()[0]->text(), "&Run Program");
        EXPECT_EQ(popup->actions()[1]->data().toUInt(), IDM_ADDPROGRAM);
        // The second item is triggered directly and the popup then closed by hand, because trigger
        // alone does not dismiss it. The entry is added once the queue has been handled, hence
        // Settle before the count.
        popup->actions()[1]->trigger();
        popup->close();
        Settle();
        EXPECT_EQ(List(d)->count(), 2);
        Close(d);
    }});
}

TEST_F(PmaintTest, MenuBarCarriesActionAndHelp) {
    OpenDialog({[&](QWidget* d) {
        PmDialog* dialog = qobject_cast<PmDialog*>(d);
        ASSERT_NE(dialog->Menu(), nullptr);
        QMenu* action = SubmenuOf(dialog->Menu(), IDM_PMAINTACTION);
        // Asserted before use, since the loop below would otherwise go through a null pointer.
        ASSERT_NE(action, nullptr);
        QStringList texts;
        for (QAction* a : action->actions())
            texts << a->text();
        EXPECT_EQ(texts, QStringList({"&Run Program", "&Add Program", "&Delete Program"}));
        EXPECT_NE(MenuItemById(dialog->Menu(), IDM_PMAINTHELP), nullptr);
        Close(d);
    }});
}

// The Programs submenu: one item per entry with a title and a path, id 5352 + its index.
TEST_F(PmaintTest, ProgramsSubmenuIdsFollowTheListIndex) {
    std::string mark = Path("thirtieth");
    for (int i = MaxPrograms - 1; i >= 0; --i) {
        std::string title = i == 3 ? "" : "P" + std::to_string(i);
        const char* path = i == 5 ? "" : i == 29 ? "touch" : "p";
        AddProgram(Entry(title.c_str(), path, i == 29 ? mark.c_str() : ""));
    }
    QMenu* menu = WinLoadMenu(nullptr, PopupMenuItems, PopupMenuItemCount);
    FillPopupMenus(menu);
    QMenu* programs = SubmenuOf(menu, IDM_PROGRAMS);
    ASSERT_NE(programs, nullptr);
    std::vector<uint32_t> ids;
    for (QAction* a : programs->actions())
        if (!a->isSeparator() && a->data().toUInt() >= IDM_PROGRAMFIRST)
            ids.push_back(a->data().toUInt());
    ASSERT_EQ(ids.size(), 28u);
    EXPECT_EQ(ids[2], 5354u);
    EXPECT_EQ(ids[3], 5356u); // index 3 (no title) and 5 (no path) are left out
    EXPECT_EQ(ids[4], 5358u);
    EXPECT_EQ(ids.back(), 5381u);
    EXPECT_EQ(MenuItemById(programs, 5381)->text(), "P29");
    delete menu;
    // The thirtieth entry starts like the others.
    DoCommand(0, 5381);
    EXPECT_TRUE(AppearsSoon("thirtieth"));
    EXPECT_NE(ProgramAt(29)->SessionId, 0u);
}

// Bring-forward itself is the core's (tests/utility); here only the GUI's hook.
TEST_F(PmaintTest, ActivationHookNeedsADisplayAndFollowsTheProcessTree) {
    EXPECT_EQ(ActivateSessionWindow(PID(getpid())), ERROR_NOT_SUPPORTED); // offscreen
    // The first argument is the process asked about, the second the supposed ancestor. A process
    // counts as its own descendant, and swapping child and parent gives false.
    EXPECT_TRUE(ProcessDescendsFrom(PID(getpid()), PID(getpid())));
    EXPECT_TRUE(ProcessDescendsFrom(PID(getpid()), PID(getppid())));
    EXPECT_FALSE(ProcessDescendsFrom(PID(getppid()), PID(getpid())));
    EXPECT_FALSE(ProcessDescendsFrom(PID(0x7FFFFFF0), PID(getpid()))); // no such process
}

} // namespace

namespace {

// The dispatcher opens both dialogs for the status window's and the options dialog's menus.
TEST_F(PmaintTest, DispatcherOpensProgramMaintenanceAndFastFormat) {
    QStringList titles;
    // DoCommand returns only after the dialog has closed, so the titles are collected in the order
    // of the ids. It answers 1 for a command it has handled.
    for (uint32_t id : {IDM_PROGRAMMAINT, IDM_FASTFORMAT}) {
        WithModal({[&](QWidget* d) {
                      titles << d->windowTitle();
                      Close(d);
                  }},
                  [&] { EXPECT_EQ(DoCommand(0, id), 1); });
    }
    EXPECT_EQ(titles, QStringList({"Korvane Program Maintenance", "Fast Format"}));
}

// Host strings in entries: the list and the fields show them as the locale decodes them, a
// field left alone keeps the exact bytes, a typed path is stored as typed, and the program
// runs on those very bytes.
TEST_F(PmaintTest, EntriesShowKeepAndTakeHostStrings) {
    for (const HostStringCase& c : HostStrings()) {
        // Emptied in each round, so that ProgramAt(0) is this round's entry.
        ClearPrograms();
        ASSERT_EQ(mkdir(Path(c.bytes).c_str(), 0700), 0) << c.name;
        // "touch <dir>/<name>": the stored parameters name a file in the host directory.
        ProgramRecord r{};
        std::strncpy(r.Title, c.bytes.c_str(), sizeof r.Title - 1);
        std::strncpy(r.ProgramPath, "touch", sizeof r.ProgramPath - 1);
        // The same bytes serve as directory and as file name. The file can only appear in the
        // right place if they pass through the entry and the start unchanged.
        const std::string stored = Path(c.bytes + "/" + c.bytes);
        std::strncpy(r.Parameters, stored.c_str(), sizeof r.Parameters - 1);
        r.ShowExisting = 1;
        AddProgram(r);
        const std::string typed = Path(c.bytes + "/typed");
        QString line, title, params;
        WithModal({[&](QWidget* d) {
                      line = List(d)->item(0)->text();
                      title = Field(d, IDE_PROGRAMTITLE)->text();
                      params = Field(d, IDE_PROGRAMPARAMS)->text();
                      // Runs before anything is edited, so this start uses the parameters exactly
                      // as stored, though the field shows them decoded.
                      Do(d, IDM_RUNPROGRAM);
                      if (c.typable) {
                          QLineEdit* path = Field(d, IDE_PROGRAMWORKDIR);
                          // Clearing and inserting changes the text as typing would. Only strings
                          // marked typable are entered this way; for the others the check ends
                          // with display and start.
                          path->clear();
                          path->insert(QString::fromStdString(Path(c.bytes)));
                          QLineEdit* p = Field(d, IDE_PROGRAMPARAMS);
                          p->clear();
                          p->insert(QString::fromStdString(typed));
                      }
                      Close(d);
                  }},
                  [&] { ProgramMaintenanceDialog(0); });
        // What is shown may differ from the stored bytes, so the display is compared with c.shown
        // and the entry further down with c.bytes.
        EXPECT_EQ(line, QString::fromStdString(c.shown)) << c.name;
        EXPECT_EQ(title, QString::fromStdString(c.shown)) << c.name;
        EXPECT_EQ(params, QString::fromStdString(Path(c.shown + "/" + c.shown))) << c.name;
        EXPECT_TRUE(AppearsSoon(c.bytes + "/" + c.bytes)) << c.name;
        // The title was displayed but never edited, so its bytes must not have been replaced by
        // their decoded form.
        EXPECT_EQ(std::string(ProgramAt(0)->Title), c.bytes) << c.name;
        if (c.typable) {
            EXPECT_EQ(std::string(ProgramAt(0)->WorkDir), Path(c.bytes)) << c.name;
            EXPECT_EQ(std::string(ProgramAt(0)->Parameters), typed) << c.name;
            // A second start, made directly from the stored fields, shows that typed text was
            // stored in a form the child can use. 0 would mean that no session was started.
            EXPECT_NE(StartProgram(0, ProgramAt(0)->WorkDir, ProgramAt(0)->Title, "touch",
                                   ProgramAt(0)->Parameters, 0, 0, 0, 0, 0),
                      0u)
                << c.name;
            EXPECT_TRUE(AppearsSoon(c.bytes + "/typed")) << c.name;
        }
    }
    // The text of the first box is added to the failure message only if there is one; indexing an
    // empty vector would be undefined.
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
}

} // namespace
