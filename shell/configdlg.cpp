// SPDX-License-Identifier: MIT
#include "shell/configdlg.h"

#include <cstring>

#include "core/appstate.h"
#include "core/seam.h"
#include "core/winutil.h"
#include "pm/controls.h"
#include "pm/dialog.h"
#include "pm/window.h"
#include "shell/commandids.h"
#include "shell/resource.h"
#include "utility/smalldialogs.h"

namespace {

using K = ControlKind;
// Each row gives kind, id, text, position and size. Labels and most frames have id 0 because the
// code never addresses them; every control that holds a setting needs its own id. Spin buttons and
// entry fields start with empty text, which InitDialog fills in.
const DialogControl ConfigControls[] = {
    {K::GroupBox, 0, "Refresh Rates", 6, 125, 137, 94},
    {K::Static, 0, "Spool Monitor (sec):", 9, 200, 95, 8},
    {K::Static, 0, "Drives Monitor (sec):", 9, 187, 96, 8},
    {K::Static, 0, "Swap Monitor (sec):", 9, 175, 95, 8},
    {K::Static, 0, "RAM Monitor (sec):", 9, 163, 95, 8},
    {K::Static, 0, "Queue Monitor (sec):", 9, 151, 96, 8},
    {K::Static, 0, "Process Summ (sec):", 9, 139, 95, 8},
    {K::Static, 0, "PStat Window (sec):", 9, 127, 95, 8},
    {K::SpinButton, IDS_SPOOLREFRESH, "", 104, 199, 35, 12},
    {K::SpinButton, IDS_DRIVESREFRESH, "", 104, 187, 35, 12},
    {K::SpinButton, IDS_SWAPREFRESH, "", 104, 175, 35, 12},
    {K::SpinButton, IDS_RAMREFRESH, "", 104, 163, 35, 12},
    {K::SpinButton, IDS_QUEUEREFRESH, "", 104, 151, 35, 12},
    {K::SpinButton, IDS_PROCESSREFRESH, "", 104, 139, 35, 12},
    {K::SpinButton, IDS_PSTATREFRESH, "", 104, 127, 35, 12},
    {K::GroupBox, 0, "Startup Functions", 151, 190, 94, 29},
    {K::CheckBox, IDC_STARTPSTAT, "PStat Window", 156, 200, 85, 10, DS_AUTO},
    {K::CheckBox, IDC_STARTLOGGING, "Logging", 156, 191, 83, 10, DS_AUTO},
    {K::GroupBox, 0, "Miscellaneous", 151, 125, 94, 61},
    {K::CheckBox, IDC_QUARTERALARM, "15 Min Alarm", 156, 168, 86, 10, DS_AUTO},
    {K::CheckBox, IDC_IDLEFINDS, "Idle Time Finds", 156, 159, 86, 10, DS_AUTO},
    {K::CheckBox, IDC_FLOPPIES, "Display Floppies", 156, 150, 86, 10, DS_AUTO},
    {K::CheckBox, IDC_AUTOSAVE, "Auto Save", 156, 141, 84, 10, DS_AUTO},
    {K::GroupBox, IDG_BATTERY, "", 151, 125, 94, 20},
    {K::Static, 0, "Battery Zero:", 155, 128, 56, 8},
    {K::SpinButton, IDS_BATTERYZERO, "", 211, 127, 32, 12},
    {K::GroupBox, 0, "Logging Options", 6, 69, 239, 50},
    {K::Static, 0, "Log Frequency (sec):", 10, 99, 96, 8},
    {K::SpinButton, IDS_LOGFREQUENCY, "", 104, 99, 36, 12},
    {K::Static, 0, "Log Duration (min):", 10, 87, 93, 8},
    {K::SpinButton, IDS_LOGDURATION, "", 104, 86, 36, 12},
    {K::Static, 0, "Log File:", 10, 73, 38, 8},
    {K::Entry, IDE_LOGPATH, "", 54, 74, 83, 8},
    {K::PushButton, IDB_LOGFG, "Fg Color", 151, 99, 41, 12},
    {K::PushButton, IDB_LOGBG, "Bg Color", 195, 99, 46, 12},
    {K::CheckBox, IDC_BACKUPLOG, "Backup Log File", 152, 80, 88, 10, DS_AUTO},
    {K::CheckBox, IDC_NOTIFY, "Notify When Done", 152, 71, 90, 10, DS_AUTO},
    {K::GroupBox, 0, "Paths", 5, 28, 116, 34},
    {K::Static, 0, "Viewer:", 10, 43, 35, 8},
    {K::Entry, IDE_VIEWER, "", 54, 45, 62, 8},
    {K::Static, 0, "Editor:", 10, 32, 28, 8},
    {K::Entry, IDE_EDITOR, "", 54, 33, 62, 8},
    {K::GroupBox, 0, "Queues", 126, 28, 119, 34},
    {K::Static, 0, "Queue1:", 130, 43, 36, 8},
    {K::Entry, IDE_QUEUE1, "", 169, 45, 68, 8},
    {K::Static, 0, "Queue2:", 130, 32, 34, 8},
    {K::Entry, IDE_QUEUE2, "", 169, 33, 69, 8},
    {K::GroupBox, 0, "Spooler", 5, 2, 240, 22},
    {K::Static, 0, "Computer:", 10, 6, 42, 8},
    {K::Entry, IDE_COMPUTER, "", 54, 7, 63, 8},
    {K::CheckBox, IDC_TOTALQUEUES, "Total all Queues", 131, 6, 83, 10, DS_AUTO},
};
// The count is taken from the array, so a row added above is included without further change.
const DialogTemplate ConfigTemplate{IDD_CONFIG,     "Korvane General Configuration", 252, 223,
                                    ConfigControls, std::size(ConfigControls)};

// The numeric settings, in the order they are initialised, with their limits. Fields of the
// packed record are reached through accessors (they may sit at odd addresses).
struct SpinSetting {
    // Links the control to its setting: InitDialog fills the control with this id, and
    // ControlNotify finds the row again by it.
    uint32_t id;
    // Both limits are inclusive and go to the spin button. They do not check a value already
    // stored in the settings.
    int lower, upper;
    int32_t (*get)(const SettingsRecord&);
    void (*set)(SettingsRecord&, int32_t);
};
// Makes one table row. The lambdas capture nothing, which is what lets them convert to the plain
// function pointers of SpinSetting.
#define SPIN(ID, LO, HI, FIELD)                                                                    \
    {                                                                                              \
        ID, LO, HI, [](const SettingsRecord& s) -> int32_t { return s.FIELD; },                    \
            [](SettingsRecord& s, int32_t v) { s.FIELD = v; }                                      \
    }
// This table drives both the filling and the storing of the spin buttons, so a new numeric setting
// needs only a row here and a control in the template. The upper limit of the log duration is
// LogForever itself, so turning the field to its top selects endless logging.
const SpinSetting Spins[] = {
    SPIN(IDS_BATTERYZERO, 0, 90, BatteryZero),
    SPIN(IDS_SPOOLREFRESH, 3, 60, SpoolRefresh),
    SPIN(IDS_DRIVESREFRESH, 5, 300, DrivesRefresh),
    SPIN(IDS_PSTATREFRESH, 5, 300, PStatRefresh),
    SPIN(IDS_RAMREFRESH, 3, 60, RamRefresh),
    SPIN(IDS_QUEUEREFRESH, 3, 60, QueueRefresh),
    SPIN(IDS_PROCESSREFRESH, 5, 60, ProcessRefresh),
    SPIN(IDS_SWAPREFRESH, 10, 600, SwapRefresh),
    SPIN(IDS_LOGFREQUENCY, 1, 60, LogFrequency),
    SPIN(IDS_LOGDURATION, 1, LogForever, LogDuration),
};
#undef SPIN

// The check box counterpart of SpinSetting, without limits.
struct CheckSetting {
    uint32_t id;
    int32_t (*get)(const SettingsRecord&);
    void (*set)(SettingsRecord&, int32_t);
};
#define CHECK(ID, FIELD)                                                                           \
    {                                                                                              \
        ID, [](const SettingsRecord& s) -> int32_t { return s.FIELD; },                            \
            [](SettingsRecord& s, int32_t v) { s.FIELD = v; }                                      \
    }
// Used to store every check box. InitDialog, however, names its check boxes one by one, so a box
// added only here would be saved but not shown with its stored state.
const CheckSetting Checks[] = {
    CHECK(IDC_BACKUPLOG, BackupLog),           CHECK(IDC_NOTIFY, NotifyWhenDone),
    CHECK(IDC_STARTPSTAT, StartPStat),         CHECK(IDC_STARTLOGGING, StartLogging),
    CHECK(IDC_QUARTERALARM, QuarterHourAlarm), CHECK(IDC_IDLEFINDS, IdleTimeFinds),
    CHECK(IDC_TOTALQUEUES, TotalAllQueues),    CHECK(IDC_AUTOSAVE, AutoSave),
    CHECK(IDC_FLOPPIES, DisplayFloppies),
};
#undef CHECK

// The text settings: all 181-byte arrays of the record.
char* TextSetting(uint32_t id) {
    // The pointer leads straight into the live settings, so writing through it changes them at
    // once. Null means that the id is not a text field, and ControlNotify relies on that to tell
    // entry fields from buttons.
    SettingsRecord& s = AppState.Settings;
    switch (id) {
    case IDE_LOGPATH:
        return s.LogPath;
    case IDE_VIEWER:
        return s.ViewerPath;
    case IDE_EDITOR:
        return s.EditorPath;
    case IDE_QUEUE1:
        return s.Queue1Name;
    case IDE_QUEUE2:
        return s.Queue2Name;
    case IDE_COMPUTER:
        return s.SpoolComputer;
    default:
        return nullptr;
    }
}

// Edits the settings in place: every accepted change goes into AppState.Settings as it happens,
// and no copy is kept here, so closing the dialog in whatever way does not undo anything.
class ConfigDlg : public PmDialog {
  public:
    // The template gives the battery frame the same corner as the "Miscellaneous" frame. The frame
    // is placed directly under its spin button, so that the button stays on top and usable.
    explicit ConfigDlg(QWidget* owner) : PmDialog(ConfigTemplate, owner) {
        // The battery row lies inside "Miscellaneous": its frame above the outer one.
        if (QWidget* g = Control(IDG_BATTERY))
            g->stackUnder(Control(IDS_BATTERYZERO));
    }

  protected:
    void InitDialog() override {
        SettingsRecord& s = AppState.Settings;
        for (const SpinSetting& sp : Spins) {
            // The limits are set before the value, and the upper limit is passed first, the
            // reverse of the order in the table.
            SpinSetLimits(sp.id, sp.upper, sp.lower);
            SpinSetValue(sp.id, sp.get(s));
        }
        // Only the low 16 bits count for these two boxes: a stored 1 shows as checked, a stored
        // 0x10000 as unchecked.
        SetCheck(IDC_BACKUPLOG, s.BackupLog & 0xFFFF);
        SetCheck(IDC_NOTIFY, s.NotifyWhenDone & 0xFFFF);
        InitText(IDE_LOGPATH);
        for (uint32_t id : {IDC_STARTPSTAT, IDC_STARTLOGGING, IDC_QUARTERALARM, IDC_IDLEFINDS})
            SetCheck(id, Check(id).get(s));
        InitText(IDE_QUEUE1);
        InitText(IDE_QUEUE2);
        // An empty computer name is replaced in the settings themselves, not just on screen, and
        // it must happen before InitText reads the field.
        if (s.SpoolComputer[0] == 0)
            CopyText(s.SpoolComputer, sizeof s.SpoolComputer, "Local");
        InitText(IDE_COMPUTER);
        SetCheck(IDC_TOTALQUEUES, s.TotalAllQueues);
        InitText(IDE_VIEWER);
        InitText(IDE_EDITOR);
        SetCheck(IDC_AUTOSAVE, s.AutoSave);
        SetCheck(IDC_FLOPPIES, s.DisplayFloppies);
        EnableStates();
        PlaceAtPointer(Handle());
    }

    // Finds the setting behind a control by trying the spin table, then the text fields, then the
    // check boxes. Notifications that change nothing return early; the others end in EnableStates.
    void ControlNotify(uint32_t id, uint32_t code) override {
        SettingsRecord& s = AppState.Settings;
        if (const SpinSetting* sp = Spin(id)) {
            if (code != SPBN_UPARROW && code != SPBN_DOWNARROW && code != SPBN_ENDSPIN)
                return;
            int32_t value = 0;
            // If the button gives no valid value, the setting keeps its old one.
            if (SpinQueryValue(id, &value)) {
                int32_t before = sp->get(s);
                sp->set(s, value);
                // The process window is told only when it is open and the rate really changed,
                // since an end-of-spin notification can arrive with the same value.
                if (id == IDS_PSTATREFRESH && value != before && AppState.HwndPStat)
                    SeamPost(AppState.HwndPStat, UM_PSTATRATE);
            }
        } else if (char* text = TextSetting(id)) {
            if (code != EN_CHANGE)
                return;
            CopyText(text, SettingsPathSize, QueryEntryText(id).c_str());
            // The backup path is derived, not entered: each edit of the log path recomputes it, so
            // the two files stay in one directory.
            if (id == IDE_LOGPATH)
                BackupLogPathOf(s.LogPath, s.BackupLogPath, sizeof s.BackupLogPath);
        } else if (code == BN_CLICKED) {
            bool known = false;
            for (const CheckSetting& c : Checks)
                if (c.id == id) {
                    c.set(s, QueryCheck(id));
                    known = true;
                }
            // Clicks on buttons without a row in Checks are left alone here; the colour buttons,
            // for example, are served by Command.
            if (!known)
                return;
        } else {
            return;
        }
        // A changed log duration can switch "Notify When Done" on or off, so the states are worked
        // out again.
        EnableStates();
    }

    // Takes the two colour buttons itself and leaves every other command to the base class.
    void Command(uint32_t id) override {
        SettingsRecord& s = AppState.Settings;
        if (id == IDB_LOGFG || id == IDB_LOGBG) {
            bool fg = id == IDB_LOGFG;
            AppState.ColorDlgTitle =
                fg ? "Korvane Log Foreground Color" : "Korvane Log Background Color";
            // The cast gives both branches of the conditional the common type void*, whatever the
            // types of the two fields.
            AppState.ColorDlgTarget = RgbRef{fg ? static_cast<void*>(&s.LogFg) : &s.LogBg};
            AppState.ColorDlgFg = RgbRef{&s.LogFg};
            AppState.ColorDlgBg = RgbRef{&s.LogBg};
            AppState.ColorDlgPresParam = int32_t(fg ? PP_FOREGROUNDCOLOR : PP_BACKGROUNDCOLOR);
            // The result is not used, and unlike the status colours no UM_COLORSCHANGED follows.
            ColorDialog(Handle());
            return;
        }
        PmDialog::Command(id);
    }

  private:
    static const SpinSetting* Spin(uint32_t id) {
        for (const SpinSetting& sp : Spins)
            if (sp.id == id)
                return &sp;
        return nullptr;
    }
    static const CheckSetting& Check(uint32_t id) {
        for (const CheckSetting& c : Checks)
            if (c.id == id)
                return c;
        // A reference has to refer to something, so an unknown id gets the first row. InitDialog
        // passes only ids that are in the table.
        return Checks[0];
    }
    void InitText(uint32_t id) {
        SetTextLimit(id, SettingTextLimit);
        // strnlen stops at the end of the array, so a stored text that fills it without a
        // terminator is not read beyond it.
        std::string text(TextSetting(id), strnlen(TextSetting(id), SettingsPathSize));
        SetItemText(id, HostText(text));
    }
    void EnableStates() {
        // Logging in progress keeps its frequency, duration and file while the dialog is open.
        if (AppState.LogHandle) {
            // These three are only ever disabled here, never enabled again, so they stay locked
            // until the dialog is next opened even if logging stops meanwhile.
            EnableItem(IDS_LOGFREQUENCY, false);
            EnableItem(IDS_LOGDURATION, false);
            EnableItem(IDE_LOGPATH, false);
        }
        // Endless logging has no end to announce, so the box is usable only for a shorter
        // duration.
        EnableItem(IDC_NOTIFY, AppState.Settings.LogDuration != LogForever);
    }
};

} // namespace

// Puts the backup file beside the log: "C:\logs\day.log" gives "C:\logs\korvane.bak". A size of 0
// leaves out untouched, as there is no room even for a terminator.
void BackupLogPathOf(const char* logPath, char* out, size_t size) {
    if (size == 0)
        return;
    CopyText(out, size, logPath);
    // Searching the copy instead of logPath keeps the offset inside out, even when the path was
    // cut to fit. Ending the string at the backslash removes it along with the file name, and the
    // appended text brings its own.
    char* slash = strrchr(out, '\\');
    size_t at = slash ? size_t(slash - out) : 0;
    out[at < size ? at : size - 1] = 0;
    AppendText(out, size, "%s", "\\korvane.bak");
}

// Runs the dialog and returns its result. The settings are already changed by then, so a caller
// may ignore the value, as DoOptionsCommand does.
uint32_t RunConfigDialog(HWND owner) {
    ConfigDlg dialog(qobject_cast<QWidget*>(ObjectOfHandle(owner)));
    return WinDlgBox(dialog);
}
