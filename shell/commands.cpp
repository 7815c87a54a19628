#include "shell/commands.h"

#include <QAction>
#include <QMenu>
#include <mutex>
#include <vector>

#include "monitors/spool.h"
#include "platform/fileinfo.h"
#include "pm/help.h"
#include "pm/menu.h"
#include "shell/appstate.h"
#include "shell/messages.h"
#include "shell/resource.h"
#include "shell/seam.h"
#include "shell/settings.h"
#include "utility/programlist.h"

namespace {

// What FillQueueMenu last put into the Purge, Release and Hold submenus.
std::vector<QueueMenuEntry> PurgeQueueItem, ReleaseQueueItem, HoldQueueItem;

bool FileExists(const char* path) {
    FileStatus st;
    return DosQueryPathInfo(path, FIL_STANDARD, st) == NO_ERROR;
}

void FillQueueSubmenu(QMenu* menu, uint32_t item, uint32_t first,
                      std::vector<QueueMenuEntry>& entries) {
    QMenu* sub = SubmenuOf(menu, item);
    if (!sub)
        return;
    sub->clear();
    FillQueueMenu(item, first, entries);
    for (const QueueMenuEntry& e : entries) {
        QAction* a = MenuAppendItem(sub, e.id, e.label.c_str());
        if (a)
            a->setEnabled(!e.disabled);
    }
    sub->menuAction()->setEnabled(!entries.empty());
}

} // namespace

bool CommandAvailable(uint32_t id) {
    switch (id) {
    case IDM_STARTLOG:
    case IDM_DELETELOGS:
    case IDM_REFRESH:
    case IDM_PICTURE:
    case IDM_HIDECONTROLS:
    case IDM_GENERALHELP:
    case IDM_SAVESETTINGS:
    case IDM_RESETSETTINGS:
    case IDM_EXIT:
    case IDM_SUSPEND:
        return true;
    default:
        return (id >= IDM_PURGEQUEUE_FIRST && id < IDM_PURGEQUEUE_FIRST + QueueMenuEntries) ||
               (id >= IDM_RELEASEQUEUE_FIRST && id < IDM_RELEASEQUEUE_FIRST + QueueMenuEntries) ||
               (id >= IDM_HOLDQUEUE_FIRST && id < IDM_HOLDQUEUE_FIRST + QueueMenuEntries);
    }
}

int DoCommand(HWND window, uint32_t id) {
    if (id >= IDM_PURGEQUEUE_FIRST && id < IDM_PURGEQUEUE_FIRST + QueueMenuEntries) {
        ActOnQueue(window, PurgeQueueItem, id, IDM_PURGEQUEUE);
        return 1;
    }
    if (id >= IDM_RELEASEQUEUE_FIRST && id < IDM_RELEASEQUEUE_FIRST + QueueMenuEntries) {
        ActOnQueue(window, ReleaseQueueItem, id, IDM_RELEASEQUEUE);
        return 1;
    }
    if (id >= IDM_HOLDQUEUE_FIRST && id < IDM_HOLDQUEUE_FIRST + QueueMenuEntries) {
        ActOnQueue(window, HoldQueueItem, id, IDM_HOLDQUEUE);
        return 1;
    }
    switch (id) {
    case IDM_PICTURE:
        HelpContents(AppState.HelpInstance);
        return 1;
    case IDM_STARTLOG:
        SeamPost(AppState.HwndStatus, AppState.LogHandle ? UM_STOPLOG : UM_STARTLOG);
        return 1;
    case IDM_DELETELOGS:
        if (ConfirmBox(window, "%s", "Ok to delete log file(s) ?") == MBID_OK) {
            DosDelete(AppState.Settings.LogPath);
            DosDelete(AppState.Settings.BackupLogPath);
        }
        return 1;
    case IDM_REFRESH:
        SeamPost(AppState.HwndStatus, WM_TIMER, 0, 0);
        return 1;
    default:
        // The commands of windows and dialogs still to come are not handled here.
        return 0;
    }
}

int DoOptionsCommand(HWND dialog, uint32_t id) {
    switch (id) {
    case IDM_SUSPEND:
        AppState.Suspended = !AppState.Suspended;
        if (AppState.Suspended)
            ShowMessage(dialog, "Korvane suspended");
        return 1;
    case IDM_SAVESETTINGS:
        SaveSettings();
        ShowMessage(dialog, "Korvane configuration saved.");
        return 1;
    case IDM_RESETSETTINGS:
        if (ConfirmBox(dialog, "%s", "OK to reset Korvane settings ?\n\n") == MBID_OK)
            ResetSettings();
        return 1;
    case IDM_EXIT:
        ConfirmExit(dialog);
        return 1;
    case IDM_GENERALHELP:
        HelpContents(AppState.HelpInstance);
        return 1;
    default:
        return 0;
    }
}

void FillPopupMenus(QMenu* menu) {
    FillQueueSubmenu(menu, IDM_PURGEQUEUE, IDM_PURGEQUEUE_FIRST, PurgeQueueItem);
    FillQueueSubmenu(menu, IDM_RELEASEQUEUE, IDM_RELEASEQUEUE_FIRST, ReleaseQueueItem);
    FillQueueSubmenu(menu, IDM_HOLDQUEUE, IDM_HOLDQUEUE_FIRST, HoldQueueItem);
    QMenu* programs = SubmenuOf(menu, IDM_PROGRAMS);
    if (!programs)
        return;
    std::lock_guard<std::mutex> g(AppState.HmtxPrograms);
    uint32_t i = 0;
    for (ProgramEntry* e = AppState.ProgramList; e && i <= IDM_PROGRAM_LAST - IDM_PROGRAM_FIRST;
         e = e->Next, ++i)
        if (e->Title[0] && e->ProgramPath[0])
            MenuAppendItem(programs, IDM_PROGRAM_FIRST + i, e->Title);
}

void SetLoggerMenuState(QMenu* menu) {
    MenuEnableItem(menu, IDM_SLEEP, AppState.ApmHandle != 0 && CommandAvailable(IDM_SLEEP));
    MenuEnableItem(menu, IDM_DRIVE1, MonitorIsOn(MonDrive1) && CommandAvailable(IDM_DRIVE1));
    MenuEnableItem(menu, IDM_DRIVE2, MonitorIsOn(MonDrive2) && CommandAvailable(IDM_DRIVE2));
    MenuEnableItem(menu, IDM_DRIVE3, MonitorIsOn(MonDrive3) && CommandAvailable(IDM_DRIVE3));
    const SettingsRecord& s = AppState.Settings;
    if (AppState.LogHandle) {
        MenuSetItemText(menu, IDM_STARTLOG, "~Stop Log");
        MenuEnableItem(menu, IDM_VIEWLOG, false);
        MenuEnableItem(menu, IDM_DELETELOGS, false);
    } else {
        MenuSetItemText(menu, IDM_STARTLOG, "~Start Log");
        bool log = FileExists(s.LogPath);
        MenuEnableItem(menu, IDM_VIEWLOG, log && CommandAvailable(IDM_VIEWLOG));
        MenuEnableItem(menu, IDM_DELETELOGS, log);
    }
    MenuEnableItem(menu, IDM_VIEWBACKUP,
                   FileExists(s.BackupLogPath) && CommandAvailable(IDM_VIEWBACKUP));
}
