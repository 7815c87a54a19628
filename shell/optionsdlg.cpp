// SPDX-License-Identifier: MIT
#include "shell/optionsdlg.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <cstring>

#include "core/appstate.h"
#include "core/winutil.h"
#include "listwin/listservices.h"
#include "monitors/monitor.h"
#include "pm/controls.h"
#include "pm/dialog.h"
#include "pm/menu.h"
#include "pm/presparam.h"
#include "pm/window.h"
#include "shell/commandids.h"
#include "shell/commands.h"
#include "shell/menus.h"
#include "shell/pictures.h"
#include "shell/resource.h"

namespace {

// Positions are x, y, width, height with y counted upwards from the bottom edge: the list box
// starts at 40 and is 55 high, so it ends at 95 and its heading stands at 96. The hint line lies
// at the bottom, as wide as the dialog (193).
const DialogControl OptionsControls[] = {
    {ControlKind::Icon, IDI_OPTIONS, "", 159, 16, 21, 16},
    {ControlKind::PushButton, DID_OK, "~OK", 6, 24, 41, 12, DS_DEFAULT},
    {ControlKind::PushButton, IDM_SUSPEND, "~Suspend", 6, 11, 41, 12},
    {ControlKind::PushButton, IDM_RESTOREALL, "", 75, 24, 22, 12},
    {ControlKind::PushButton, IDM_MINIMIZEALL, "", 76, 11, 21, 12},
    {ControlKind::Static, 0, "Display Monitors", 11, 96, 71, 8},
    {ControlKind::ListBox, IDL_MONITORS, "", 6, 40, 90, 55, DS_MULTIPLESEL | DS_HORZSCROLL},
    {ControlKind::GroupBox, 0, "", 105, 12, 79, 87},
    {ControlKind::Static, 0, "Optional Items", 111, 96, 66, 8},
    {ControlKind::CheckBox, IDC_THESEUSRAM, "Theseus Ram", 110, 82, 71, 10, DS_AUTO},
    {ControlKind::CheckBox, IDC_THESEUSSWAP, "Theseus Swap", 110, 71, 71, 10, DS_AUTO},
    {ControlKind::CheckBox, IDC_CPUGRAPH, "CPU Graph", 110, 60, 72, 10, DS_AUTO},
    {ControlKind::CheckBox, IDC_RAMGRAPH, "RAM Graph", 110, 49, 70, 10, DS_AUTO},
    {ControlKind::Static, IDT_HINT, "", 0, 0, 193, 8, DS_CENTER},
};
const DialogTemplate OptionsTemplate{IDD_OPTIONS, "Korvane Options", 193,
                                     118,         OptionsControls,   std::size(OptionsControls)};

struct Hint {
    uint32_t id;
    const char* text;
};
// Holds ids of controls and of menu entries alike, as OptionsHint looks up both here. IDM_SUSPEND
// is left out because its text depends on AppState.Suspended.
const Hint Hints[] = {
    {DID_OK, "Exit Options and refresh monitors."},
    {IDL_MONITORS, "Select display monitors."},
    {IDC_THESEUSRAM, "Use Theseus/2 for free RAM."},
    {IDC_THESEUSSWAP, "Use Theseus/2 for free Swap."},
    {IDC_CPUGRAPH, "Show graphical CPU load."},
    {IDC_RAMGRAPH, "Show graphical free RAM."},
    {IDM_MINIMIZEALL, "Minimize all desktop windows."},
    {IDM_RESTOREALL, "Restore all minimized windows."},
    {IDM_SYSTEM, "Select System function."},
    {IDM_MOUSEPOINTER, "Select mouse pointer type."},
    {IDM_WAITPOINTER, "Select wait pointer type."},
    {IDM_SETTINGS, "Select Settings function."},
    {IDM_CHANGESETTINGS, "Change configuration settings."},
    {IDM_STATUSCOLORS, "Select status line colors."},
    {IDM_HELP, "Select online Help item."},
    {IDM_UTILITY, "Select Utility function."},
    {IDM_DRIVES, "Select Drives function."},
    {IDM_DRIVEMONITOR, "Select drive to monitor."},
    {IDM_SPOOLER, "Select Spooler function."},
    {IDM_PURGEQUEUE, "Select print queue to purge."},
    {IDM_RELEASEQUEUE, "Select print queue to release."},
    {IDM_HOLDQUEUE, "Select print queue to hold."},
    {IDM_LOGGER, "Select Logger function."},
    {IDM_PROGRAMS, "Select program to run."},
};

// Holds no copy of the settings: ControlNotify writes straight into AppState.Settings, so there is
// nothing to apply at the end or to take back on cancel. UpdateOptionsState then brings the texts,
// checks and enabled states that depend on them into line.
class OptionsDlg : public PmDialog {
  public:
    explicit OptionsDlg(QWidget* owner) : PmDialog(OptionsTemplate, owner) {}

  protected:
    void InitDialog() override {
        QWidget* hint = Control(IDT_HINT);
        hint->setFont(FontFromPresParam(SettingText(AppState.Settings.ListFont).c_str()));
        for (const Hint& h : Hints)
            ReserveItemText(IDT_HINT, h.text);
        // These two texts are not in Hints, so the loop above does not cover them.
        ReserveItemText(IDT_HINT, "Resume Korvane activity.");
        ReserveItemText(IDT_HINT, "Suspend Korvane activity.");
        ApplyStatusColors(Handle(), IDL_MONITORS);
        ControlAs<QLabel>(IDI_OPTIONS)->setPixmap(PicturePixmap(ID_OPTIONSICON));
        ControlAs<QPushButton>(IDM_RESTOREALL)->setIcon(PicturePixmap(ID_RESTOREBITMAP));
        ControlAs<QPushButton>(IDM_MINIMIZEALL)->setIcon(PicturePixmap(ID_MINIMIZEBITMAP));

        SetMenuBar(WinLoadMenu(this, OptionsMenuItems, OptionsMenuItemCount), IDM_HELP);
        // Needs the menu bar set just above, because it finds the utility submenu through Menu().
        // It also comes before the loop below, which connects only the menus that exist at that
        // moment.
        FillUtilityMenu();
        // Each time a menu opens it shows the state of the moment.
        for (QMenu* m : Menu()->findChildren<QMenu*>())
            connect(m, &QMenu::aboutToShow, this, [this, m] {
                // Refilled before the state is updated, because UpdateOptionsState sets the logger
                // state on the entries of this same submenu.
                if (m == SubmenuOf(Menu(), IDM_UTILITY))
                    FillUtilityMenu();
                UpdateOptionsState();
            });

        // The list's places are the stored switches' places: item i is MonitorOn[i].
        for (int i = 0; i < MonitorCount; ++i)
            ListInsert(IDL_MONITORS, Cp437Text(MonitorSwitchName(i)));
        for (int i = 0; i < MonitorCount; ++i)
            if (AppState.Settings.MonitorOn[i])
                ListSelect(IDL_MONITORS, i, true);
        const SettingsRecord& s = AppState.Settings;
        SetCheck(IDC_THESEUSRAM, s.TheseusRam);
        SetCheck(IDC_THESEUSSWAP, s.TheseusSwap);
        SetCheck(IDC_CPUGRAPH, s.CpuGraph);
        SetCheck(IDC_RAMGRAPH, s.RamGraph);
        // Comes after the checks are set: without Theseus/2 it clears the two Theseus boxes again,
        // whatever the settings say.
        UpdateOptionsState();
        AddSwitchEntry(Handle(), "Korvane Options");
        CenterWindow(Handle());
    }

    // Stores the change first and refreshes the dialog after it, since the monitors chosen decide
    // which optional items are enabled. Other notifications return without a refresh.
    void ControlNotify(uint32_t id, uint32_t code) override {
        SettingsRecord& s = AppState.Settings;
        if (id == IDL_MONITORS && code == LN_SELECT) {
            // The whole selection is read again instead of tracking one change: with items 0 and 3
            // selected, all switches go to 0 and then MonitorOn[0] and MonitorOn[3] to 1. An empty
            // selection leaves all of them off.
            for (int i = 0; i < MonitorCount; ++i)
                s.MonitorOn[i] = 0;
            // Each index found is the starting point for the next query, until LIT_NONE. The test
            // against MonitorCount keeps the write inside the array.
            for (int i = ListQuerySelection(id, LIT_FIRST); i != LIT_NONE;
                 i = ListQuerySelection(id, i))
                if (i < MonitorCount)
                    s.MonitorOn[i] = 1;
        } else if (code == BN_CLICKED && id >= IDC_THESEUSRAM && id <= IDC_RAMGRAPH) {
            // The range test above relies on the ids of the four check boxes lying together. The
            // last else stands for IDC_RAMGRAPH, so a new id placed within the range would be
            // stored as RamGraph unless it gets a branch of its own.
            int32_t state = QueryCheck(id);
            if (id == IDC_THESEUSRAM)
                s.TheseusRam = state;
            else if (id == IDC_THESEUSSWAP)
                s.TheseusSwap = state;
            else if (id == IDC_CPUGRAPH)
                s.CpuGraph = state;
            else
                s.RamGraph = state;
        } else {
            return;
        }
        UpdateOptionsState();
    }

    // Offers the command to DoCommand, then to DoOptionsCommand, and leaves what neither takes to
    // PmDialog. A command may itself end the dialog, so the controls are updated only while
    // Finished() is false.
    void Command(uint32_t id) override {
        if (DoCommand(Handle(), id)) {
            // These two close the dialog with their own id as its result, 1110 or 1111, so that
            // RunOptionsDialog's caller can tell them from DID_OK.
            if (id == IDM_MINIMIZEALL || id == IDM_RESTOREALL)
                Dismiss(id);
            else if (!Finished())
                UpdateOptionsState();
            return;
        }
        if (DoOptionsCommand(Handle(), id)) {
            if (!Finished())
                UpdateOptionsState();
            return;
        }
        PmDialog::Command(id);
    }

    void ControlPointer(uint32_t id) override {
        // Repeated reports for the same control leave the text alone. Moving to an id without a
        // hint clears the line, as OptionsHint then gives "".
        if (id == lastHint_)
            return;
        lastHint_ = id;
        SetItemText(IDT_HINT, Cp437Text(OptionsHint(id)));
    }

  private:
    void FillUtilityMenu() {
        QMenu* utility = SubmenuOf(Menu(), IDM_UTILITY);
        FillPopupMenus(utility);
        // Routed again after each fill, so that the entries just put in are covered as well.
        RouteMenuCommands(utility);
    }

    // Can be called at any time once the menu bar is set: it derives everything from AppState and
    // the monitor switches, and keeps nothing of its own.
    void UpdateOptionsState() {
        QMenu* utility = SubmenuOf(Menu(), IDM_UTILITY);
        SetLoggerMenuState(utility);
        SetItemText(IDM_SUSPEND, Cp437Text(AppState.Suspended ? "~Resume" : "~Suspend"));
        if (QAction* propagate = MenuItemById(Menu(), IDM_PROPAGATE)) {
            propagate->setCheckable(true);
            propagate->setChecked(AppState.Settings.PropagateColors != 0);
        }
        // Each Theseus box is usable only while the monitor it feeds is on: swap for MonSwap, RAM
        // for MonFreeRam. Without Theseus/2 both are cleared and disabled; this branch itself
        // writes no setting.
        if (AppState.TheseusAvailable) {
            EnableItem(IDC_THESEUSSWAP, MonitorIsOn(MonSwap));
            EnableItem(IDC_THESEUSRAM, MonitorIsOn(MonFreeRam));
        } else {
            SetCheck(IDC_THESEUSSWAP, 0);
            SetCheck(IDC_THESEUSRAM, 0);
            EnableItem(IDC_THESEUSSWAP, false);
            EnableItem(IDC_THESEUSRAM, false);
        }
        EnableItem(IDC_CPUGRAPH, MonitorIsOn(MonCpu));
        EnableItem(IDC_RAMGRAPH, MonitorIsOn(MonFreeRam));
    }

    uint32_t lastHint_ = 0;
};

} // namespace

// Returns string literals, so the pointer is never null and the caller has nothing to free.
const char* OptionsHint(uint32_t id) {
    if (id == IDM_SUSPEND)
        return AppState.Suspended ? "Resume Korvane activity." : "Suspend Korvane activity.";
    for (const Hint& h : Hints)
        if (h.id == id)
            return h.text;
    return "";
}

uint32_t RunOptionsDialog(HWND owner) {
    // The cast gives null when the handle's object is not a widget; the dialog then has no parent.
    OptionsDlg dialog(qobject_cast<QWidget*>(ObjectOfHandle(owner)));
    return WinDlgBox(dialog);
}
