// SPDX-License-Identifier: MIT
#include "shell/commands.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QSortFilterProxyModel>
#include <cctype>
#include <mutex>
#include <vector>

#include "core/appstate.h"
#include "core/messages.h"
#include "core/seam.h"
#include "find/find_window.h"
#include "fleet/fleet_window.h"
#include "info/info.h"
#include "listwin/listservices.h"
#include "listwin/resource.h"
#include "monitors/spool.h"
#include "platform/fileinfo.h"
#include "platform/paths.h"
#include "platform/session.h"
#include "platform/spooler.h"
#include "platform/spooler_sized.h"
#include "pm/desktopactions.h"
#include "pm/dialog.h"
#include "pm/help.h"
#include "pm/menu.h"
#include "pm/pointerfile.h"
#include "pm/pointers.h"
#include "pm/waylanddesktop.h"
#include "pm/window.h"
#include "pstat/pstat.h"
#include "services/spool_worker.h"
#include "shell/commandids.h"
#include "shell/configdlg.h"
#include "shell/prodinfo.h"
#include "shell/resource.h"
#include "shell/settings.h"
#include "shell/statuslog.h"
#include "utility/fastformat_dlg.h"
#include "utility/pmaint.h"
#include "utility/program_start.h"
#include "utility/programlist.h"
#include "utility/smalldialogs.h"

namespace {

// What FillQueueMenu last put into the Purge, Release and Hold submenus.
std::vector<QueueMenuEntry> PurgeQueueItem, ReleaseQueueItem, HoldQueueItem;

// Any error from the query counts as "not there", not only a missing file, so a log on an
// unreachable path also leaves its menu items disabled.
bool FileExists(const char* path) {
    FileStatus st;
    return DosQueryPathInfo(path, FIL_STANDARD, st) == NO_ERROR;
}

// Rebuilds one queue submenu from scratch. The entries vector must stay as it was when the items
// were made, because DoCommand later hands that same vector to ActOnQueue together with the id of
// the chosen item.
void FillQueueSubmenu(QMenu* menu, uint32_t item, uint32_t first,
                      std::vector<QueueMenuEntry>& entries) {
    QMenu* sub = SubmenuOf(menu, item);
    if (!sub)
        return;
    sub->clear();
    FillQueueMenu(item, first, entries);
    for (const QueueMenuEntry& e : entries) {
        QAction* a = MenuAppendItem(sub, e.id, ScreenText{e.label});
        if (a)
            a->setEnabled(!e.disabled);
    }
    // With no queues the submenu's own item is disabled, so an empty submenu cannot be opened.
    sub->menuAction()->setEnabled(!entries.empty());
}

// The range is half open: with first 100 and count 20, ids 100 to 119 match and 120 does not.
bool InRange(uint32_t id, uint32_t first, size_t count) {
    return id >= first && id < first + count;
}

// The drive choice dialog; the letter, or 0 after a cancel or a failure (shown).
char ChooseDrive(HWND window) {
    // The dialog's result carries three things in one number: DID_ERROR, no choice (NoDriveChosen
    // or 0), or the drive letter itself. The error must be tested first, or it would be cut down
    // to a char and taken for a letter.
    uint32_t r = DriveListDialog(window);
    if (r == DID_ERROR) {
        ShowPmError(window);
        return 0;
    }
    if (r == NoDriveChosen || r == 0)
        return 0;
    return char(r);
}

void StartPlain(HWND window, const char* title, const char* program, const char* parameters) {
    StartProgram(window, nullptr, title, program, parameters, 0, 0, 0, 0, 0);
}

// Purge (5318), release (5319) or hold (5320) every local print queue, in the spooler's order,
// on the spool worker; the first failure stops the walk and is shown afterwards.
void ActOnAllQueues(HWND window, uint32_t id) {
    // The first function does the spooler calls and returns a code; the second receives that code
    // and reports it. Both capture by value, so neither depends on this function's locals still
    // existing.
    RunOnSpoolWorker(
        [id] {
            // The queue names point into this buffer, so it has to live until the loop has
            // finished.
            SpoolBuffer buffer;
            uint32_t returned = 0;
            APIRET rc = SizedEnumQueue(nullptr, buffer, &returned);
            const PRQINFO6* queues = buffer.As<PRQINFO6>();
            // Testing rc here covers two cases: a failed enumeration skips the loop altogether,
            // and a failed queue operation ends it with that queue's code still in rc.
            for (uint32_t i = 0; i < returned && rc == NO_ERROR; ++i) {
                const char* name = queues[i].pszName;
                rc = id == IDM_PURGEALL     ? SplPurgeQueue(nullptr, name)
                     : id == IDM_RELEASEALL ? SplReleaseQueue(nullptr, name)
                                            : SplHoldQueue(nullptr, name);
            }
            return rc;
        },
        [window](APIRET rc) {
            if (rc != NO_ERROR)
                ShowError(window, rc, "Accessing print queues.");
        });
}

// The colour dialog takes its arguments from AppState, so all of the fields are filled before it
// opens. The target is the colour being edited, while Fg and Bg name the pair it belongs to. Open
// windows are told only after OK.
void RunColorDialog(HWND dialog, const char* title, RgbRef target, int32_t presParam) {
    SettingsRecord& s = AppState.Settings;
    AppState.ColorDlgTitle = title;
    AppState.ColorDlgTarget = target;
    AppState.ColorDlgFg = RgbRef{&s.StatusFg};
    AppState.ColorDlgBg = RgbRef{&s.StatusBg};
    AppState.ColorDlgPresParam = presParam;
    if (ColorDialog(dialog) == DID_OK)
        PostToWindows(UM_COLORSCHANGED);
}

// The chosen font is stored as point size, dot, face name: 10 points of Courier become
// "10.Courier". A cancelled choice returns before the setting is touched and before any message is
// posted.
void ChangeFont(HWND dialog, uint32_t extraStyle, char* setting, size_t size) {
    uint16_t points = 0;
    std::string face;
    if (!ChooseFont(dialog, extraStyle, &points, &face))
        return;
    FormatText(setting, size, "%hu.%s", points, face.c_str());
    SeamPost(AppState.HwndStatus, UM_FONTCHANGED);
    PostToWindows(UM_FONTCHANGED);
}

// The result is the id of the command that closed the dialog (reset or exit), so whoever ran the
// dialog can tell the two apart. A handle that is not a PmDialog is ignored.
void EndOptionsDialog(HWND dialog, uint32_t result) {
    if (PmDialog* d = PmDialogOf(dialog))
        d->Dismiss(result);
}

} // namespace

int DoCommand(HWND window, uint32_t id) {
    if (id >= IDM_PROGRAMFIRST && id <= IDM_PROGRAMLAST) {
        if (ProgramEntry* entry = ProgramAt(id - IDM_PROGRAMFIRST))
            RunProgramEntry(window, entry);
        return 1;
    }
    if (InRange(id, IDM_PURGEQUEUEFIRST, QueueMenuEntries)) {
        ActOnQueue(window, PurgeQueueItem, id, IDM_PURGEQUEUE);
        return 1;
    }
    if (InRange(id, IDM_RELEASEQUEUEFIRST, QueueMenuEntries)) {
        ActOnQueue(window, ReleaseQueueItem, id, IDM_RELEASEQUEUE);
        return 1;
    }
    if (InRange(id, IDM_HOLDQUEUEFIRST, QueueMenuEntries)) {
        ActOnQueue(window, HoldQueueItem, id, IDM_HOLDQUEUE);
        return 1;
    }
    SettingsRecord& s = AppState.Settings;
    switch (id) {
    case IDM_MINIMIZEALL:
        ShowAllWindows(SWP_MINIMIZE);
        return 1;
    case IDM_RESTOREALL:
        ShowAllWindows(SWP_RESTORE);
        return 1;
    case IDM_PRODUCTINFO:
        RunProductInfo(window);
        return 1;
    case IDM_PICTURE:
        HelpContents(AppState.HelpInstance);
        return 1;
    case IDM_LOCKUP:
        if (WinLockupSystem() != NO_ERROR)
            ShowMessage(window, "The screen could not be locked: no screen locker answered.");
        return 1;
    case IDM_SLEEP:
        if (AppState.ApmHandle && PowerCanSuspend())
            PowerSuspend();
        return 1;
    case IDM_DRIVE1:
    case IDM_DRIVE2:
    case IDM_DRIVE3:
        if (char letter = ChooseDrive(window)) {
            s.MonitorDrives[id - IDM_DRIVE1] = letter;
            SeamPost(AppState.HwndStatus, WM_TIMER, 0, 0);
        }
        return 1;
    case IDM_DRIVEINFO:
        if (char letter = ChooseDrive(window)) {
            AppState.InfoDrive = letter;
            ShowDriveInfoWindow(window, letter);
        }
        return 1;
    case IDM_CHECKDISK:
    case IDM_FORMATDISK:
        if (char letter = ChooseDrive(window)) {
            char drive[3] = {letter, ':', 0};
            StartPlain(window, nullptr, id == IDM_CHECKDISK ? "PMChkDsk.EXE" : "PMFormat.EXE",
                       drive);
        }
        return 1;
    case IDM_PURGEALL:
    case IDM_RELEASEALL:
    case IDM_HOLDALL:
        ActOnAllQueues(window, id);
        return 1;
    case IDM_PROGRAMMAINT:
        if (ProgramMaintenanceDialog(window) == DID_ERROR)
            ShowPmError(window);
        return 1;
    case IDM_FASTFORMAT:
        if (FastFormatDialog(window) == DID_ERROR)
            ShowPmError(window);
        return 1;
    case IDM_PSTAT:
        OpenPStatWindow();
        return 1;
    case IDM_FLEET:
        OpenFleetWindow();
        return 1;
    case IDM_FASTFIND:
        OpenFindWindow();
        return 1;
    case IDM_STARTLOG:
        SeamPost(AppState.HwndStatus, AppState.LogHandle ? UM_STOPLOG : UM_STARTLOG);
        return 1;
    case IDM_VIEWLOG:
    case IDM_VIEWBACKUP: {
        std::string viewer = SettingText(s.ViewerPath);
        // One argument, whatever blanks the path holds.
        std::string log =
            QuoteParameter(SettingText(id == IDM_VIEWLOG ? s.LogPath : s.BackupLogPath));
        StartPlain(window, "View Log", viewer.c_str(), log.c_str());
        return 1;
    }
    case IDM_DELETELOGS:
        if (ConfirmBox(window, "Ok to delete log file(s) ?") == MBID_OK) {
            DeleteLog(s.LogPath);
            DeleteLog(s.BackupLogPath);
        }
        return 1;
    case IDM_REFRESH:
        SeamPost(AppState.HwndStatus, WM_TIMER, 0, 0);
        return 1;
    default:
        return 0;
    }
}

// Commands of the options dialog's menu bar. It follows the same contract as DoCommand, but its
// messages and child dialogs belong to the options dialog.
int DoOptionsCommand(HWND dialog, uint32_t id) {
    SettingsRecord& s = AppState.Settings;
    switch (id) {
    case IDM_SUSPEND:
        // While this flag is set, ComposeStatusLine and RecomposeStatusLine return at once, so the
        // line stays as last painted and no log lines are written. Only suspending is announced,
        // not resuming.
        AppState.Suspended = !AppState.Suspended;
        if (AppState.Suspended)
            ShowMessage(dialog, "Korvane suspended");
        return 1;
    case IDM_PRODUCTINFO:
        RunProductInfo(dialog);
        return 1;
    case IDM_SYSINFO:
        ShowSysInfoWindow(dialog);
        return 1;
    case IDM_SYSLEVEL:
        StartPlain(dialog, "System Level", "SysLevel.EXE", nullptr);
        return 1;
    case IDM_SETDATETIME:
        DateTimeDialog(dialog);
        return 1;
    case IDM_MOUSECHANGE:
        ChangePointer(dialog, SPTR_ARROW, "Change MOUSE pointer", false);
        return 1;
    case IDM_MOUSERESET:
        ChangePointer(dialog, SPTR_ARROW, "OK to reset MOUSE pointer ?\n", true);
        return 1;
    case IDM_WAITCHANGE:
        ChangePointer(dialog, SPTR_WAIT, "Change WAIT pointer", false);
        return 1;
    case IDM_WAITRESET:
        ChangePointer(dialog, SPTR_WAIT, "OK to reset WAIT pointer ?\n", true);
        return 1;
    case IDM_ICONEDITOR:
        StartPlain(dialog, nullptr, "IconEdit.EXE", nullptr);
        return 1;
    case IDM_SAVESETTINGS:
        SaveSettings();
        ShowMessage(dialog, "Korvane configuration saved.");
        return 1;
    case IDM_RESETSETTINGS:
        if (ConfirmBox(dialog, "OK to reset Korvane settings ?\n\n") == MBID_OK) {
            ResetSettings();
            // The default fonts and colours take effect at once: the line (resized to its
            // font) and every open list window.
            PostToWindows(UM_FONTCHANGED);
            PostToWindows(UM_COLORSCHANGED);
            // Closes the dialog, whose controls could otherwise still show values from before the
            // reset.
            EndOptionsDialog(dialog, IDM_RESETSETTINGS);
        }
        return 1;
    case IDM_GENERALCONFIG:
        RunConfigDialog(dialog);
        return 1;
    case IDM_STATUSFONT:
        ChangeFont(dialog, 0, s.StatusFont, sizeof s.StatusFont);
        return 1;
    case IDM_LISTFONT:
        // Only fixed-width faces are offered for the lists, unlike the status font above, which
        // passes no extra style.
        ChangeFont(dialog, FNTS_FIXEDWIDTHONLY, s.ListFont, sizeof s.ListFont);
        return 1;
    case IDM_FOREGROUND:
        RunColorDialog(dialog, "Korvane Foreground Color", RgbRef{&s.StatusFg}, PP_FOREGROUNDCOLOR);
        return 1;
    case IDM_BACKGROUND:
        RunColorDialog(dialog, "Korvane Background Color", RgbRef{&s.StatusBg}, PP_BACKGROUNDCOLOR);
        return 1;
    case IDM_PROPAGATE:
        s.PropagateColors = !s.PropagateColors;
        return 1;
    case IDM_EXIT:
        if (ConfirmExit(dialog) == MBID_OK)
            EndOptionsDialog(dialog, IDM_EXIT);
        return 1;
    case IDM_HELPINDEX:
        // The help library's page on using help, else its contents.
        if (!HelpDisplayPanel(AppState.HelpInstance, "IDM_HELP_HELP"))
            HelpContents(AppState.HelpInstance);
        return 1;
    case IDM_GENERALHELP:
        HelpContents(AppState.HelpInstance);
        return 1;
    default:
        return 0;
    }
}

void FillPopupMenus(QMenu* menu) {
    FillQueueSubmenu(menu, IDM_PURGEQUEUE, IDM_PURGEQUEUEFIRST, PurgeQueueItem);
    FillQueueSubmenu(menu, IDM_RELEASEQUEUE, IDM_RELEASEQUEUEFIRST, ReleaseQueueItem);
    FillQueueSubmenu(menu, IDM_HOLDQUEUE, IDM_HOLDQUEUEFIRST, HoldQueueItem);
    QMenu* programs = SubmenuOf(menu, IDM_PROGRAMS);
    if (!programs)
        return;
    // Items of an earlier filling go; the maintenance item and its separator stay.
    for (QAction* a : programs->actions()) {
        uint32_t item = a->data().toUInt();
        if (!a->isSeparator() && item >= IDM_PROGRAMFIRST && item <= IDM_PROGRAMLAST) {
            programs->removeAction(a);
            delete a;
        }
    }
    std::lock_guard<std::mutex> g(AppState.HmtxPrograms);
    uint32_t i = 0;
    for (ProgramEntry* e = AppState.ProgramList; e && i <= IDM_PROGRAMLAST - IDM_PROGRAMFIRST;
         e = e->Next, ++i)
        if (e->Title[0] && e->ProgramPath[0])
            MenuAppendItem(programs, IDM_PROGRAMFIRST + i, HostText(e->Title), true);
}

// Brings the items in line with the current state; it should run before the menu is shown, since
// nothing here follows later changes.
void SetLoggerMenuState(QMenu* menu) {
    MenuEnableItem(menu, IDM_SLEEP, AppState.ApmHandle != 0 && PowerCanSuspend());
    MenuEnableItem(menu, IDM_DRIVE1, MonitorIsOn(MonDrive1));
    MenuEnableItem(menu, IDM_DRIVE2, MonitorIsOn(MonDrive2));
    MenuEnableItem(menu, IDM_DRIVE3, MonitorIsOn(MonDrive3));
    const SettingsRecord& s = AppState.Settings;
    // While logging runs, the current log can be neither viewed nor deleted from the menu.
    // Otherwise both items depend on whether the file exists, which is asked once for the two.
    if (AppState.LogHandle) {
        MenuSetItemText(menu, IDM_STARTLOG, "~Stop Log");
        MenuEnableItem(menu, IDM_VIEWLOG, false);
        MenuEnableItem(menu, IDM_DELETELOGS, false);
    } else {
        MenuSetItemText(menu, IDM_STARTLOG, "~Start Log");
        bool log = FileExists(s.LogPath);
        MenuEnableItem(menu, IDM_VIEWLOG, log);
        MenuEnableItem(menu, IDM_DELETELOGS, log);
    }
    // The backup is not the file being written, so it can be viewed during logging too.
    MenuEnableItem(menu, IDM_VIEWBACKUP, FileExists(s.BackupLogPath));
}

void ShowAllWindows(uint32_t flag) {
    static const char* const Kept[] = {"desktop", "window list", "mega", "9 live", "korvane"};
    if (!WinTopWindowsAvailable()) {
        if (flag == SWP_MINIMIZE)
            ShowMessage(AppState.HwndStatus, "Minimize Windows is not available: this desktop "
                                             "lists its windows to no program");
        else
            ShowMessage(AppState.HwndStatus, "Restore Windows is not available: this desktop "
                                             "lists its windows to no program");
        return;
    }
    for (const TopWindow& w : WinEnumTopWindows()) {
        std::string title = w.title.substr(0, 63);
        if (title.empty() || w.desktop)
            continue;
        std::string lower = title;
        for (char& c : lower)
            c = char(tolower(static_cast<unsigned char>(c)));
        bool kept = false;
        for (const char* k : Kept)
            kept = kept || lower.rfind(k, 0) == 0;
        if (!kept)
            WinSetTopWindowPos(w.id, flag);
    }
}

void ChangePointer(HWND owner, uint32_t pointer, const char* text, bool reset) {
    if (reset) {
        if (ConfirmBox(owner, "%s", Cp437Text(text)) == MBID_OK)
            WinSetSysPointerData(HWND_DESKTOP, pointer, nullptr);
        return;
    }
    std::string startDir;
    ResolveOs2Path(SettingText(AppState.StartDir), startDir);
    auto* parent = qobject_cast<QWidget*>(ObjectOfHandle(owner));
    QFileDialog dialog(parent ? parent->window() : nullptr, QString::fromUtf8(text),
                       QString::fromStdString(startDir));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Xcursor files have no ending: the choice is the filter's, not a pattern's.
    dialog.setNameFilters(
        {"Pointers: .ptr .cur .ico .png .xpm .bmp, Xcursor (*)", "All files (*)"});
    QSortFilterProxyModel* pointers = NewPointerFileFilter(&dialog);
    dialog.setProxyModel(pointers);
    QObject::connect(&dialog, &QFileDialog::filterSelected, pointers,
                     [pointers](const QString& f) { ShowAllFiles(pointers, f.startsWith("All")); });
    dialog.setObjectName("PointerFileDialog");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    std::string file = dialog.selectedFiles().first().toStdString();
    if (WinSetSysPointerData(HWND_DESKTOP, pointer, file.c_str())) {
        if (InWaylandSession())
            ShowMessage(owner,
                        "Pointer changed for Korvane's windows and for the programs started "
                        "from now on.\n\nWayland lets no program set the pointer of the "
                        "desktop or of programs already running.\n\nDO NOT delete, move, or "
                        "rename:\n  %s",
                        HostText(file));
        else
            ShowMessage(owner,
                        "Pointer sucessfully changed.\n\nDO NOT delete, move, or rename:\n  "
                        "%s\n  without performing this process too!\n\nDoing so may cause "
                        "OS/2 to hang upon IPL.\nRefer to online help for more details.",
                        HostText(file));
    } else {
        WinSetSysPointerData(HWND_DESKTOP, pointer, nullptr);
        ShowMessage(owner, "Error: Pointer file not found or not a valid pointer");
    }
}
