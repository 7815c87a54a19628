// SPDX-License-Identifier: MIT
// The general configuration and options dialogs under offscreen: every change reaches
// AppState at once, the limits and rules hold, the hints follow the pointer.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTest>

#include "core/appstate.h"
#include "gui_fixture.h"
#include "pm/dialog.h"
#include "pm/menu.h"
#include "pm/window.h"
#include "shell/commandids.h"
#include "shell/configdlg.h"
#include "shell/optionsdlg.h"
#include "shell/resource.h"

namespace {

// The dialogs name their controls by the decimal id. The search covers nested children and returns
// null when no control has both the id and the type, and callers use the result unchecked. QWidget
// as T fits any control when only its enabled state matters.
template <class T> T* Find(QWidget* dialog, uint32_t id) {
    return dialog->findChild<T*>(QString::number(id));
}
// Rejecting is what the Esc key does to a QDialog. The callbacks must end the dialog themselves,
// since the Run function returns only once it has closed. The cast is unchecked, so the widget has
// to be a QDialog.
void Esc(QWidget* d) {
    static_cast<QDialog*>(d)->reject();
}

// ---- General configuration ------------------------------------------------------------------

struct Limit {
    // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    uint32_t id;
    // Both ends are values the spin button can reach.
    int lower, upper;
    size_t offset; // of the setting in the packed record: a member pointer would load it unaligned
};

// Copying the bytes works at any alignment, which a reference to the packed field would not. The
// offset must belong to a 32-bit integer setting.
int32_t SettingAt(size_t offset) {
    int32_t value;
    std::memcpy(&value, reinterpret_cast<const char*>(&AppState.Settings) + offset, sizeof value);
    return value;
}

// Brings the GUI fixture and the table of limits together: each test below runs once per spin
// button.
class ConfigLimitTest : public GuiTest, public ::testing::WithParamInterface<Limit> {};

TEST_P(ConfigLimitTest, ArrowsStepWithinTheLimitsStraightIntoTheSetting) {
    const Limit& l = GetParam();
    // The results are collected while the dialog is open and compared after it has closed, so a
    // failed check can't leave it standing.
    int low = 0, high = 0;
    int32_t lowSetting = 0, highSetting = 0;
    bool readOnly = false;
    WithModal({[&](QWidget* d) {
                  auto* spin = Find<QSpinBox>(d, l.id);
                  // A read-only entry leaves the arrows as the way to change the value, so a
                  // number outside the limits can't be typed in.
                  readOnly = spin->findChild<QLineEdit*>()->isReadOnly();
                  // 100000 is more than the widest range, 1 to 1440, so one call runs into the
                  // limit from any start. The spin button clamps there.
                  spin->stepBy(-100000);
                  low = spin->value();
                  // Read before the dialog closes: the setting must follow each step at once, not
                  // when the dialog ends.
                  lowSetting = SettingAt(l.offset);
                  spin->stepBy(100000);
                  high = spin->value();
                  highSetting = SettingAt(l.offset);
                  Esc(d);
              }},
              [&] { RunConfigDialog(0); });
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(low, l.lower);
    EXPECT_EQ(lowSetting, l.lower);
    EXPECT_EQ(high, l.upper);
    EXPECT_EQ(highSetting, l.upper);
}

// With the default settings every spin button shows the value in force.
TEST_P(ConfigLimitTest, ShowsTheDefaultInForce) {
    const Limit& l = GetParam();
    // -1 lies outside every range in the table, so a callback that never ran can't pass for a
    // shown value.
    int shown = -1;
    WithModal({[&](QWidget* d) {
                  shown = Find<QSpinBox>(d, l.id)->value();
                  Esc(d);
              }},
              [&] { RunConfigDialog(0); });
    EXPECT_EQ(shown, SettingAt(l.offset));
}

// BatteryZero is the one setting here that may go down to 0. LogDuration ends at 1440, the value
// that stands for a never-ending log.
INSTANTIATE_TEST_SUITE_P(
    Spins, ConfigLimitTest,
    ::testing::Values(
        Limit{"Spool", IDS_SPOOLREFRESH, 3, 60, offsetof(SettingsRecord, SpoolRefresh)},
        Limit{"Drives", IDS_DRIVESREFRESH, 5, 300, offsetof(SettingsRecord, DrivesRefresh)},
        Limit{"Swap", IDS_SWAPREFRESH, 10, 600, offsetof(SettingsRecord, SwapRefresh)},
        Limit{"Ram", IDS_RAMREFRESH, 3, 60, offsetof(SettingsRecord, RamRefresh)},
        Limit{"Queue", IDS_QUEUEREFRESH, 3, 60, offsetof(SettingsRecord, QueueRefresh)},
        Limit{"Process", IDS_PROCESSREFRESH, 5, 60, offsetof(SettingsRecord, ProcessRefresh)},
        Limit{"PStat", IDS_PSTATREFRESH, 5, 300, offsetof(SettingsRecord, PStatRefresh)},
        Limit{"Battery", IDS_BATTERYZERO, 0, 90, offsetof(SettingsRecord, BatteryZero)},
        Limit{"LogFrequency", IDS_LOGFREQUENCY, 1, 60, offsetof(SettingsRecord, LogFrequency)},
        Limit{"LogDuration", IDS_LOGDURATION, 1, 1440, offsetof(SettingsRecord, LogDuration)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GuiTest, ConfigShowsLocalForAnEmptyComputerEvenWhenClosedAtOnce) {
    // The empty name has to be replaced both in the entry and in the setting while the dialog is
    // being set up, since nothing is typed before Esc.
    AppState.Settings.SpoolComputer[0] = 0;
    QString shown;
    WithModal({[&](QWidget* d) {
                  shown = Find<QLineEdit>(d, IDE_COMPUTER)->text();
                  Esc(d);
              }},
              [&] { RunConfigDialog(0); });
    EXPECT_EQ(shown, "Local");
    EXPECT_EQ(SettingText(AppState.Settings.SpoolComputer), "Local");
}

TEST_F(GuiTest, ConfigBackupLogLiesBesideTheLogFile) {
    // The backup path is the log path up to and including its last backslash, plus korvane.bak. So
    // c:\logs\today.log gives c:\logs\korvane.bak, a path that ends in a backslash keeps all of
    // it, and a bare name gives \korvane.bak.
    const std::pair<const char*, const char*> cases[] = {
        {"c:\\logs\\today.log", "c:\\logs\\korvane.bak"},
        {"today.log", "\\korvane.bak"},
        {"d:\\a\\b\\", "d:\\a\\b\\korvane.bak"},
    };
    std::vector<std::string> logs, backups;
    int limit = 0;
    WithModal({[&](QWidget* d) {
                  auto* entry = Find<QLineEdit>(d, IDE_LOGPATH);
                  limit = entry->maxLength();
                  for (const auto& c : cases) {
                      // Setting the text raises the entry's change signal, and both paths are read
                      // straight afterwards, so they have to be updated on every change.
                      entry->setText(c.first);
                      logs.push_back(SettingText(AppState.Settings.LogPath));
                      backups.push_back(SettingText(AppState.Settings.BackupLogPath));
                  }
                  Esc(d);
              }},
              [&] { RunConfigDialog(0); });
    EXPECT_EQ(limit, 180);
    // Checked first because the loop indexes both vectors by the number of cases.
    ASSERT_EQ(backups.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(logs[i], cases[i].first);
        EXPECT_EQ(backups[i], cases[i].second);
    }
}

TEST_F(GuiTest, ConfigNotifyIsDisabledAtNeverEndingLogs) {
    // One below the never-ending value, so a single step up crosses into it and a single step down
    // leaves it again.
    AppState.Settings.LogDuration = 1439;
    // Each flag starts as the opposite of what is expected, so a callback that never ran fails the
    // test.
    bool before = false, at1440 = true, back = false;
    WithModal({[&](QWidget* d) {
                  auto* notify = Find<QWidget>(d, IDC_NOTIFY);
                  auto* duration = Find<QSpinBox>(d, IDS_LOGDURATION);
                  before = notify->isEnabled();
                  duration->stepBy(1);
                  at1440 = notify->isEnabled();
                  duration->stepBy(-1);
                  back = notify->isEnabled();
                  Esc(d);
              }},
              [&] { RunConfigDialog(0); });
    EXPECT_TRUE(before);
    EXPECT_FALSE(at1440);
    EXPECT_TRUE(back);
    // The plus makes a copy of the number; the check takes its arguments by reference, which can't
    // be bound to a field of the packed record.
    EXPECT_EQ(+AppState.Settings.LogDuration, 1439);
}

TEST_F(GuiTest, ConfigWhileLoggingKeepsTheLogFieldsAndTellsThePStatWindowItsRate) {
    AppState.LogHandle = 99; // only its being set matters to the dialog
    // A nonzero handle tells the dialog that a process status window is open and where to post the
    // new rate.
    AppState.HwndPStat = 0x5151;
    std::vector<bool> enabled;
    WithModal({[&](QWidget* d) {
                  for (uint32_t id : {IDS_LOGFREQUENCY, IDS_LOGDURATION, IDE_LOGPATH})
                      enabled.push_back(Find<QWidget>(d, id)->isEnabled());
                  // The loaded rate is 10, so one step gives the 11 expected below. Settings that
                  // don't concern the log remain open to change while logging.
                  Find<QSpinBox>(d, IDS_PSTATREFRESH)->stepBy(1);
                  Find<QAbstractButton>(d, IDC_AUTOSAVE)->click();
                  Find<QLineEdit>(d, IDE_QUEUE1)->setText("\\queues\\mine");
                  Esc(d);
              }},
              [&] { RunConfigDialog(0); });
    // Neither handle belongs to anything real, so both are cleared before the fixture goes on.
    AppState.LogHandle = 0;
    AppState.HwndPStat = 0;
    EXPECT_EQ(enabled, std::vector<bool>({false, false, false}));
    EXPECT_EQ(+AppState.Settings.PStatRefresh, 11);
    EXPECT_EQ(+AppState.Settings.AutoSave, 0);
    EXPECT_EQ(SettingText(AppState.Settings.Queue1Name), "\\queues\\mine");
    // One message for three changes: only the step of the rate is told to the window, not the
    // check box or the queue name.
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].window, HWND(0x5151));
    EXPECT_EQ(posts[0].msg, UM_PSTATRATE);
}

// ---- Options --------------------------------------------------------------------------------

TEST_F(GuiTest, OptionsListAndCheckBoxesWriteAppStateAtOnceAndEscKeepsThem) {
    // With Theseus available, whether its RAM box is enabled depends only on the Free RAM monitor
    // being selected.
    AppState.TheseusAvailable = 1;
    std::vector<int> afterNone, afterOne;
    bool ramEnabledBefore = false, ramEnabledAfter = true, ramGraphAfter = true;
    int32_t cpuGraph = -1;
    uint32_t result = 0;
    WithModal({[&](QWidget* d) {
                  auto* list = Find<QListWidget>(d, IDL_MONITORS);
                  EXPECT_EQ(list->count(), MonitorCount);
                  // The list's rows follow the MonitorId order: row 12 is the RAM monitor here,
                  // and row 14 has to set the MonCpu flag below.
                  EXPECT_EQ(list->item(12)->text(), "Free RAM Monitor");
                  ramEnabledBefore = Find<QWidget>(d, IDC_THESEUSRAM)->isEnabled();
                  list->clearSelection();
                  // A copy is needed because the next selection changes the same array while the
                  // dialog is still open.
                  afterNone.assign(AppState.Settings.MonitorOn,
                                   AppState.Settings.MonitorOn + MonitorCount);
                  // With no monitor selected, both options that belong to the RAM monitor have to
                  // be switched off.
                  ramEnabledAfter = Find<QWidget>(d, IDC_THESEUSRAM)->isEnabled();
                  ramGraphAfter = Find<QWidget>(d, IDC_RAMGRAPH)->isEnabled();
                  list->item(14)->setSelected(true);
                  afterOne.assign(AppState.Settings.MonitorOn,
                                  AppState.Settings.MonitorOn + MonitorCount);
                  // The CPU graph is on by default, so one click turns it off.
                  Find<QAbstractButton>(d, IDC_CPUGRAPH)->click();
                  cpuGraph = AppState.Settings.CpuGraph;
                  Esc(d);
              }},
              [&] { result = RunOptionsDialog(0); });
    // Esc ends the dialog as cancelled, but that result undoes nothing, as the last checks show.
    EXPECT_EQ(result, DID_CANCEL);
    EXPECT_TRUE(ramEnabledBefore);
    EXPECT_EQ(afterNone, std::vector<int>(MonitorCount, 0));
    EXPECT_FALSE(ramEnabledAfter);
    EXPECT_FALSE(ramGraphAfter);
    std::vector<int> cpuOnly(MonitorCount, 0);
    cpuOnly[MonCpu] = 1;
    EXPECT_EQ(afterOne, cpuOnly);
    EXPECT_EQ(cpuGraph, 0);
    // Esc kept every change.
    EXPECT_EQ(
        std::vector<int>(AppState.Settings.MonitorOn, AppState.Settings.MonitorOn + MonitorCount),
        cpuOnly);
    EXPECT_EQ(+AppState.Settings.CpuGraph, 0);
}

TEST_F(GuiTest, OptionsTheseusBoxesWithoutTheseusAreUncheckedAndDisabled) {
    AppState.TheseusAvailable = 0;
    // Both settings are on, so an unchecked box proves that the missing program outweighs the
    // stored choice.
    AppState.Settings.TheseusRam = 1;
    AppState.Settings.TheseusSwap = 1;
    std::vector<bool> states;
    WithModal({[&](QWidget* d) {
                  for (uint32_t id : {IDC_THESEUSRAM, IDC_THESEUSSWAP}) {
                      auto* b = Find<QAbstractButton>(d, id);
                      // Two boxes with two states each give the four values compared at the end,
                      // checked before enabled.
                      states.push_back(b->isChecked());
                      states.push_back(b->isEnabled());
                  }
                  Esc(d);
              }},
              [&] { RunOptionsDialog(0); });
    EXPECT_EQ(states, std::vector<bool>({false, false, false, false}));
}

TEST_F(GuiTest, OptionsHintFollowsThePointer) {
    std::vector<QString> hints;
    WithModal(
        {[&](QWidget* d) {
            auto* hint = Find<QLabel>(d, IDT_HINT);
            // No real pointer moves offscreen, so the event is handed to each control directly,
            // and the same object serves for all of them.
            QEvent enter(QEvent::Enter);
            QApplication::sendEvent(Find<QWidget>(d, DID_OK), &enter);
            hints.push_back(hint->text());
            QApplication::sendEvent(Find<QWidget>(d, IDL_MONITORS), &enter);
            hints.push_back(hint->text());
            QApplication::sendEvent(Find<QWidget>(d, IDM_SUSPEND), &enter);
            hints.push_back(hint->text());
            // A move over the dialog's own surface, away from the controls, has to clear the hint;
            // this is the empty string in the expected list.
            QMouseEvent move(QEvent::MouseMove, QPointF(2, 30), QPointF(2, 30), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(d, &move);
            hints.push_back(hint->text());
            // The optional items, enabled or not (without Theseus/2 its two are
            // disabled, and a disabled control takes no mouse events of its own).
            for (uint32_t id : {IDC_THESEUSRAM, IDC_THESEUSSWAP, IDC_CPUGRAPH, IDC_RAMGRAPH}) {
                QWidget* box = Find<QWidget>(d, id);
                // The geometry is relative to the box's parent, so the point can serve as a dialog
                // position only because the boxes lie directly on the dialog.
                QPointF at = box->geometry().center();
                if (box->isEnabled()) {
                    QApplication::sendEvent(box, &enter);
                } else {
                    // The move goes to the dialog, which has to find the disabled box under the
                    // point by itself and show its hint.
                    QMouseEvent over(QEvent::MouseMove, at, d->mapToGlobal(at), Qt::NoButton,
                                     Qt::NoButton, Qt::NoModifier);
                    QApplication::sendEvent(d, &over);
                }
                hints.push_back(hint->text());
            }
            Esc(d);
        }},
        [&] { RunOptionsDialog(0); });
    EXPECT_EQ(hints,
              std::vector<QString>({"Exit Options and refresh monitors.",
                                    "Select display monitors.", "Suspend Korvane activity.", "",
                                    "Use Theseus/2 for free RAM.", "Use Theseus/2 for free Swap.",
                                    "Show graphical CPU load.", "Show graphical free RAM."}));
}

// The menu bar's letters come before the buttons': Alt+S opens the System menu (the Suspend
// button is ~Suspend too), Alt+T Settings, F10 the first menu; Alt+O (no menu's letter) still
// presses OK's mnemonic.
TEST_F(GuiTest, OptionsMenuBarTakesItsKeysFirst) {
    struct KeyCase {
        int key;
        Qt::KeyboardModifiers mods;
        uint32_t menu;
    };
    const KeyCase cases[] = {{Qt::Key_S, Qt::AltModifier, IDM_SYSTEM},
                             {Qt::Key_T, Qt::AltModifier, IDM_SETTINGS},
                             {Qt::Key_F10, Qt::NoModifier, IDM_UTILITY},
                             {Qt::Key_H, Qt::AltModifier, IDM_HELP}};
    std::vector<uint32_t> opened;
    bool okPressed = false;
    WithModal({[&](QWidget* d) {
                  auto* dlg = static_cast<PmDialog*>(d);
                  for (const KeyCase& c : cases) {
                      QTest::keyClick(Find<QWidget>(d, IDL_MONITORS), Qt::Key(c.key), c.mods);
                      QMenu* m = SubmenuOf(dlg->Menu(), c.menu);
                      opened.push_back(m && m->isVisible() ? c.menu : 0);
                      if (m)
                          m->close();
                      // The next key goes to the dialog once the menu is gone.
                      EXPECT_TRUE(
                          QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, 5000));
                      dlg->MenuBar()->setActiveAction(nullptr);
                  }
                  EXPECT_FALSE(AppState.Suspended);
                  // A control's mnemonic works in the active window only.
                  d->activateWindow();
                  EXPECT_TRUE(
                      QTest::qWaitFor([d] { return QApplication::activeWindow() == d; }, 5000));
                  QTest::keyClick(Find<QWidget>(d, IDL_MONITORS), Qt::Key_O, Qt::AltModifier);
                  okPressed = QTest::qWaitFor([d] { return !d->isVisible(); }, 5000);
                  if (!okPressed)
                      Esc(d);
              }},
              [&] { RunOptionsDialog(0); });
    EXPECT_EQ(opened, (std::vector<uint32_t>{IDM_SYSTEM, IDM_SETTINGS, IDM_UTILITY, IDM_HELP}));
    EXPECT_TRUE(okPressed);
    // An item of the bar itself is a command: Alt+X is Exit, asked first.
    uint32_t ended = 0;
    WithModal({[&](QWidget* d) {
                  QTest::keyClick(Find<QWidget>(d, IDL_MONITORS), Qt::Key_X, Qt::AltModifier);
              }},
              [&] { ended = RunOptionsDialog(0); });
    EXPECT_EQ(ended, IDM_EXIT);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text.rfind("OK to exit", 0), 0u) << boxes.back().text;
}

TEST_F(GuiTest, OptionsSuspendResetAndMinimizeEndAsTheyShould) {
    QString suspendText;
    uint32_t minimized = 0, reset = 0;
    WithModal({[&](QWidget* d) {
                  // Suspending leaves the dialog open: its button is read again right afterwards,
                  // and only the minimize command ends it, returning its own id.
                  Find<QAbstractButton>(d, IDM_SUSPEND)->click();
                  suspendText = Find<QAbstractButton>(d, IDM_SUSPEND)->text();
                  Find<QAbstractButton>(d, IDM_MINIMIZEALL)->click();
              }},
              [&] { minimized = RunOptionsDialog(0); });
    EXPECT_EQ(AppState.Suspended, 1);
    EXPECT_EQ(suspendText, "&Resume");
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].text, "Korvane suspended");
    EXPECT_EQ(minimized, IDM_MINIMIZEALL);

    // Moved away from its default of 1, so that the reset has something visible to restore.
    AppState.Settings.CpuGraph = 0;
    WithModal({[&](QWidget* d) {
                  // The command is posted as a message instead of clicked. No Esc follows, so
                  // handling it has to end the dialog with the command's id as the result.
                  WinPostMsg(static_cast<PmDialog*>(d)->Handle(), WM_COMMAND, IDM_RESETSETTINGS, 0);
              }},
              [&] { reset = RunOptionsDialog(0); });
    EXPECT_EQ(reset, IDM_RESETSETTINGS);
    EXPECT_EQ(+AppState.Settings.CpuGraph, 1);
}

} // namespace

// Opened from the status line, the options dialog blocks the line only: the windows beside it
// (the process status window opened from its Utility menu) still take input. Modal to the
// whole application, it left them dead until it closed.
TEST_F(GuiTest, OptionsDialogBlocksItsOwnerOnly) {
    // Stands in for the status line. The dialog takes its owner as a handle, so the widget is
    // registered first and must come back as the dialog's parent.
    QWidget line;
    line.show();
    // Starts as the modality that would block every window, so the check fails unless the dialog
    // reports the narrower one.
    Qt::WindowModality modality = Qt::ApplicationModal;
    QWidget* owner = nullptr;
    WithModal({[&](QWidget* d) {
                  modality = d->windowModality();
                  owner = d->parentWidget();
                  Esc(d);
              }},
              [&] { RunOptionsDialog(RegisterHandle(&line)); });
    EXPECT_EQ(modality, Qt::WindowModal);
    EXPECT_EQ(owner, &line);
}
