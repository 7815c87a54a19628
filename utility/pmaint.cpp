// SPDX-License-Identifier: MIT
// The Program Maintenance dialog. The list box's own handling (the subclass) runs a program on
// a double click or Enter and pops up the Action menu on button 2; a change of the selected
// line shows that entry in the fields.
#include "utility/pmaint.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QSortFilterProxyModel>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/appstate.h"
#include "core/messages.h"
#include "core/winutil.h"
#include "listwin/listservices.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "pm/controls.h"
#include "pm/desktop.h"
#include "pm/dialog.h"
#include "pm/help.h"
#include "pm/menu.h"
#include "pm/window.h"
#include "services/seams.h"
#include "utility/program_start.h"
#include "utility/programlist.h"

namespace {

// Keeps the folders and the regular files (or links to them) the user may execute.
class ExecutableFilter : public QSortFilterProxyModel {
  public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

  protected:
    // Folders pass so that the user can still move through the tree; anything else has to be a
    // regular file with execute permission.
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        // Without a file system model as source there is nothing to test, so the row is kept.
        if (!files)
            return true;
        QModelIndex index = files->index(row, 0, parent);
        if (files->isDir(index))
            return true;
        struct stat st {};
        QByteArray path = QFile::encodeName(files->filePath(index));
        // stat follows links, so a link to a program passes and a dangling link fails. The regular
        // file test keeps out sockets, devices and the like, whatever their permission bits.
        return stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) &&
               access(path.constData(), X_OK) == 0;
    }
};

// Positions count upwards from the bottom edge: the list box covers 3 to 165, and its caption
// starts at 166, just above it.
const DialogControl MaintControls[] = {
    {ControlKind::Static, 0, "Program List", 15, 166, 69, 8},
    {ControlKind::ListBox, IDL_PROGRAMS, "", 4, 3, 92, 162, DS_HORZSCROLL},
    {ControlKind::Static, 0, "Program Name:", 105, 166, 70, 8},
    {ControlKind::Entry, IDE_PROGRAMTITLE, "", 105, 155, 125, 8},
    {ControlKind::PushButton, IDB_FINDPROGRAM, "Find", 202, 141, 31, 10},
    {ControlKind::Static, 0, "Path and file name:", 105, 141, 87, 8},
    {ControlKind::Entry, IDE_PROGRAMPATH, "", 105, 131, 125, 8},
    {ControlKind::Static, 0, "Parameters:", 106, 117, 118, 8},
    {ControlKind::Entry, IDE_PROGRAMPARAMS, "", 105, 108, 124, 8},
    {ControlKind::Static, 0, "Working Directory:", 105, 94, 118, 8},
    {ControlKind::Entry, IDE_PROGRAMWORKDIR, "", 105, 84, 124, 8},
    {ControlKind::GroupBox, 0, "Session", 103, 37, 128, 41},
    {ControlKind::RadioButton, IDB_SESSIONDEFAULT, "Default", 109, 59, 50, 10},
    {ControlKind::RadioButton, IDB_SESSIONDOSWIN, "DOS Win", 109, 49, 53, 10},
    {ControlKind::RadioButton, IDB_SESSIONDOSFULL, "DOS Full", 109, 39, 52, 10},
    {ControlKind::RadioButton, IDB_SESSIONPM, "OS/2 PM", 170, 59, 57, 10},
    {ControlKind::RadioButton, IDB_SESSIONOS2WIN, "OS/2 Win", 170, 49, 57, 10},
    {ControlKind::RadioButton, IDB_SESSIONOS2FULL, "OS/2 Full", 170, 39, 58, 10},
    {ControlKind::GroupBox, 0, "Window", 103, 4, 128, 29},
    {ControlKind::CheckBox, IDB_STARTMINIMIZED, "Start Minimized", 109, 16, 84, 10},
    {ControlKind::CheckBox, IDB_SHOWEXISTING, "Display Existing Window", 109, 7, 119, 10},
};
const DialogTemplate MaintTemplate{IDD_PROGRAMMAINT, "Korvane Program Maintenance", 236, 188,
                                   MaintControls,    std::size(MaintControls)};

// The first number is the nesting depth: the items at 1 belong to the submenu before them. The
// popup menu below uses the same command ids, so one set of cases in Command serves both.
const MenuTemplateItem MaintBarItems[] = {
    {0, IDM_PMAINTACTION, MIS_SUBMENU, "~Action"},
    {1, IDM_RUNPROGRAM, MIS_TEXT, "~Run Program"},
    {1, IDM_ADDPROGRAM, MIS_TEXT, "~Add Program"},
    {1, IDM_DELETEPROGRAM, MIS_TEXT, "~Delete Program"},
    {0, IDM_PMAINTHELP, MIS_TEXT, "~Help"},
};
const MenuTemplateItem MaintPopupItems[] = {
    {0, IDM_RUNPROGRAM, MIS_TEXT, "~Run Program"},
    {0, IDM_ADDPROGRAM, MIS_TEXT, "~Add Program"},
    {0, IDM_DELETEPROGRAM, MIS_TEXT, "~Delete Program"},
};

struct SessionButton {
    uint32_t id;
    uint16_t type;
};
// Links each radio button to the value kept in SessionType, in both directions: a click stores the
// type, and RefreshFields checks the button with that type. Type 3 checks IDB_SESSIONPM, while a
// type not listed, such as 5, leaves all six buttons off.
const SessionButton SessionButtons[] = {
    {IDB_SESSIONDEFAULT, 0}, {IDB_SESSIONOS2FULL, 1}, {IDB_SESSIONOS2WIN, 2},
    {IDB_SESSIONPM, 3},      {IDB_SESSIONDOSFULL, 4}, {IDB_SESSIONDOSWIN, 7},
};

constexpr uint32_t NoIndex = 0xFFFF;

// The entry fields that RefreshFields clears and enables as a group. A new field also needs its
// own case in FieldChanged and its own line in RefreshFields.
const uint32_t EditIds[] = {IDE_PROGRAMTITLE, IDE_PROGRAMPATH, IDE_PROGRAMWORKDIR,
                            IDE_PROGRAMPARAMS};

QString FromHost(const char* text) {
    return QString::fromStdString(HostTextForDisplay(text));
}

// Copies a text into a fixed field, terminated. The fields' limits count the locale's bytes,
// so a typed text fits; a longer one is cut before a whole character, never inside one.
template <size_t N> void CopyField(char (&field)[N], const std::string& text) {
    // N is the size of the array itself, so one byte is kept back for the terminator: a 65-byte
    // field takes at most 64 bytes of text.
    size_t n = Utf8CutPoint(text, N - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

// Edits the shared program list in place, with no separate save step. current_ points at the entry
// on display and index_ is its line; every field change or click is written to that entry at once
// under HmtxPrograms. Setting a control from code can raise the same notifications as the user
// does, so the methods set or clear current_ and index_ before they touch the controls. The mutex
// is not recursive, so it must be released before RefreshFields is called.
class ProgramMaintDlg : public PmDialog {
  public:
    explicit ProgramMaintDlg(QWidget* owner) : PmDialog(MaintTemplate, owner) {}

  protected:
    void InitDialog() override {
        ApplyStatusColors(Handle(), IDL_PROGRAMS);
        popup_ = WinLoadMenu(this, MaintPopupItems, std::size(MaintPopupItems));
        popup_->setObjectName("PopupMenu5901");
        RouteMenuCommands(popup_);
        SetMenuBar(WinLoadMenu(this, MaintBarItems, std::size(MaintBarItems)));
        if (auto* list = ControlAs<QListWidget>(IDL_PROGRAMS)) {
            // Qt sends key presses to the list widget but mouse events to its viewport, so the
            // filter is needed on both.
            list->installEventFilter(this);
            list->viewport()->installEventFilter(this);
        }
        // The limits are set before FillList puts the first entry into the fields.
        SetTextLimit(IDE_PROGRAMTITLE, 64);
        SetTextLimit(IDE_PROGRAMPATH, 180);
        SetTextLimit(IDE_PROGRAMWORKDIR, 180);
        SetTextLimit(IDE_PROGRAMPARAMS, 80);
        FillList();
        switch_ = AddSwitchEntry(Handle(), "Korvane Program Maint");
        PlaceAtPointer(Handle());
    }

    void Destroy() override {
        // Zero means that no switch entry was made or that it is already gone, so a second call
        // does nothing.
        if (switch_)
            WinRemoveSwitchEntry(switch_);
        switch_ = 0;
    }

    // The list box's subclass: what the list does before its own handling.
    bool eventFilter(QObject* watched, QEvent* e) override {
        auto* list = ControlAs<QListWidget>(IDL_PROGRAMS);
        if (list && (watched == list || watched == list->viewport())) {
            switch (e->type()) {
            case QEvent::MouseButtonDblClick:
                // The command is posted, not called, so the list finishes its own handling of the
                // click before the program is started.
                if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
                    WinPostMsg(Handle(), WM_COMMAND, IDM_RUNPROGRAM);
                break;
            case QEvent::KeyPress: {
                int key = static_cast<QKeyEvent*>(e)->key();
                if (key == Qt::Key_Return || key == Qt::Key_Enter)
                    WinPostMsg(Handle(), WM_COMMAND, IDM_RUNPROGRAM);
                break;
            }
            case QEvent::ContextMenu: {
                auto* c = static_cast<QContextMenuEvent*>(e);
                // The popup is placed relative to the dialog, while the event gives a screen
                // position.
                QPoint at = mapFromGlobal(c->globalPos());
                WinPopupMenu(this, popup_, at, 0);
                // The event ends here; the double click and the keys above go on to the list's
                // normal handling.
                return true;
            }
            default:
                break;
            }
        }
        return PmDialog::eventFilter(watched, e);
    }

    void ControlNotify(uint32_t id, uint32_t code) override {
        if (id == IDL_PROGRAMS) {
            if (code == LN_SELECT)
                SelectionMoved();
            return;
        }
        // With no entry on display there is nothing to write to. This also drops the changes
        // reported while RefreshFields empties the fields.
        if (!current_)
            return;
        if (code == EN_CHANGE) {
            FieldChanged(id);
            return;
        }
        if (code != BN_CLICKED)
            return;
        {
            // The inner block ends the lock before RefreshFields below, which takes it again.
            std::lock_guard<std::mutex> g(AppState.HmtxPrograms);
            // The XOR turns over just the minimize bit and leaves the other bits of StartControl
            // alone. An id that matches no button returns without a redraw.
            if (id == IDB_STARTMINIMIZED)
                current_->StartControl ^= SSF_CONTROL_MINIMIZE;
            else if (id == IDB_SHOWEXISTING)
                current_->ShowExisting = current_->ShowExisting ? 0 : 1;
            else if (auto b = std::find_if(std::begin(SessionButtons), std::end(SessionButtons),
                                           [id](const SessionButton& s) { return s.id == id; });
                     b != std::end(SessionButtons))
                current_->SessionType = b->type;
            else
                return;
        }
        // The check marks are redrawn from the entry, so they show what was stored and not what
        // the click did to the control.
        RefreshFields();
    }

    void Command(uint32_t id) override {
        switch (id) {
        case IDB_FINDPROGRAM:
            FindProgram();
            break;
        case IDM_RUNPROGRAM:
            if (!current_)
                SoundAlarm();
            else
                RunProgramEntry(Handle(), current_);
            break;
        case IDM_ADDPROGRAM:
            AddEntry();
            break;
        case IDM_DELETEPROGRAM:
            if (!current_) {
                SoundAlarm();
            } else {
                // current_ is cleared before the entry is removed, so no notification can write to
                // an entry that is gone. FillList then shows the first one left.
                ProgramEntry* gone = current_;
                current_ = nullptr;
                RemoveProgram(gone);
                FillList();
            }
            break;
        case IDM_PMAINTHELP:
            HelpDisplayPanel(AppState.HelpInstance, "IDM_HELP_PMAINT");
            break;
        case DID_OK:
        case DID_CANCEL:
            Dismiss(id);
            break;
        default:
            break;
        }
    }

  private:
    void FillList() {
        // No entry is shown while the lines go, so the selection's change touches nothing.
        current_ = nullptr;
        index_ = NoIndex;
        auto* list = ControlAs<QListWidget>(IDL_PROGRAMS);
        list->clear();
        ProgramEntry* first = nullptr;
        {
            // The lock is held while the lines go in. That works because current_ is null: a
            // selection change raised meanwhile returns from SelectionMoved before it looks up an
            // entry.
            std::lock_guard<std::mutex> g(AppState.HmtxPrograms);
            first = AppState.ProgramList;
            for (ProgramEntry* e = first; e; e = e->Next)
                ListInsert(IDL_PROGRAMS, HostText(e->Title));
        }
        if (first) {
            // Both are set before ListSelect, so SelectionMoved finds the line equal to index_ and
            // returns. The fields are then filled once, by the call below.
            current_ = first;
            index_ = 0;
            ListSelect(IDL_PROGRAMS, 0, true);
        }
        RefreshFields();
    }

    void RefreshFields() {
        // Everything is switched off first, so only the button matching the entry's type ends up
        // checked.
        for (const SessionButton& b : SessionButtons)
            SetCheck(b.id, 0);
        SetCheck(IDB_STARTMINIMIZED, 0);
        SetCheck(IDB_SHOWEXISTING, 0);
        bool have = current_ != nullptr;
        if (have) {
            // Copied under the lock, set afterwards: setting a field reports its change, which
            // writes the entry and takes the lock itself.
            ProgramRecord values;
            {
                std::lock_guard<std::mutex> g(AppState.HmtxPrograms);
                values = *current_;
            }
            // Each of these calls can lead through FieldChanged back into the entry. As values is
            // a separate copy, that cannot alter the texts still to be set.
            SetItemText(IDE_PROGRAMTITLE, HostText(values.Title));
            SetItemText(IDE_PROGRAMPATH, HostText(values.ProgramPath));
            SetItemText(IDE_PROGRAMWORKDIR, HostText(values.WorkDir));
            SetItemText(IDE_PROGRAMPARAMS, HostText(values.Parameters));
            for (const SessionButton& b : SessionButtons)
                if (b.type == values.SessionType)
                    SetCheck(b.id, 1);
            SetCheck(IDB_SHOWEXISTING, values.ShowExisting ? 1 : 0);
            SetCheck(IDB_STARTMINIMIZED, (values.StartControl & SSF_CONTROL_MINIMIZE) ? 1 : 0);
        } else {
            // current_ is null here, so the changes this causes are ignored and no entry is
            // blanked.
            for (uint32_t id : EditIds)
                SetItemText(id, HostText(""));
        }
        for (uint32_t id : EditIds)
            EnableItem(id, have);
        for (const SessionButton& b : SessionButtons)
            EnableItem(b.id, have);
        EnableItem(IDB_STARTMINIMIZED, have);
        EnableItem(IDB_SHOWEXISTING, have);
    }

    void SelectionMoved() {
        if (!current_)
            return;
        int line = ListQuerySelection(IDL_PROGRAMS, LIT_FIRST);
        // No selection, or the line already on display, needs no refresh.
        if (line == LIT_NONE || uint32_t(line) == index_)
            return;
        ProgramEntry* entry = ProgramAt(unsigned(line));
        if (!entry)
            return;
        // index_ and current_ must change together and before the refresh: the field changes it
        // causes write to current_ and retitle line index_, so a stale pair would put the new
        // texts into the old entry.
        index_ = uint32_t(line);
        current_ = entry;
        RefreshFields();
    }

    void FieldChanged(uint32_t id) {
        // Relies on current_ being set, which ControlNotify has checked. The text is read before
        // the lock is taken, so the lock covers only the write.
        const std::string text = QueryEntryText(id);
        std::lock_guard<std::mutex> g(AppState.HmtxPrograms);
        switch (id) {
        case IDE_PROGRAMTITLE:
            // The list line is set from the stored title, so it shows the text as cut to the field
            // and not as typed.
            CopyField(current_->Title, text);
            if (auto* list = ControlAs<QListWidget>(IDL_PROGRAMS))
                if (QListWidgetItem* line = list->item(int(index_)))
                    line->setText(FromHost(current_->Title));
            break;
        case IDE_PROGRAMPATH:
            CopyField(current_->ProgramPath, text);
            break;
        case IDE_PROGRAMWORKDIR:
            CopyField(current_->WorkDir, text);
            break;
        case IDE_PROGRAMPARAMS:
            CopyField(current_->Parameters, text);
            break;
        default:
            break;
        }
    }

    void AddEntry() {
        // A list that already holds MaxPrograms entries takes no more; the test comes before
        // anything is built.
        if (AppState.ProgramCount >= MaxPrograms) {
            ShowMessage(Handle(), "Maximum number of items reached in program list.");
            return;
        }
        ProgramRecord values{};
        CopyField(values.Title, std::string("New Program"));
        values.ShowExisting = 1;
        // FillList has to follow, since the list box has no line for the new entry until it is
        // rebuilt.
        AddProgram(values);
        FillList();
    }

    // The standard file dialog, opened in the root of drive C:, listing the programs.
    void FindProgram() {
        // The chosen path goes into the current entry, so without one the dialog is not opened at
        // all.
        if (!current_) {
            SoundAlarm();
            return;
        }
        std::string start;
        // If drive C: does not resolve to a host directory, browsing starts at the host's root.
        if (ResolveOs2Path("C:\\", start) != NO_ERROR)
            start = QDir::rootPath().toStdString();
        QFileDialog dialog(this, "Find Program", QString::fromStdString(start));
        dialog.setObjectName("FindProgramDialog");
        // The proxy model set below works only in Qt's own dialog, not in the desktop's native
        // one.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        // Folders and the files that may be run. The model's own QDir::Executable filter lists
        // nothing (Qt 6.4 answers 0 rows for /usr/bin with it), so the bit is read here.
        dialog.setFilter(QDir::AllDirs | QDir::Files | QDir::NoDot);
        // The filter is a child of the dialog and is deleted with it.
        dialog.setProxyModel(new ExecutableFilter(&dialog));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            // The string is UTF-8, so its size counts bytes, as the field does. A path as long as
            // the whole field is refused too, because the terminator needs the last byte.
            std::string chosen = dialog.selectedFiles().first().toStdString();
            // A path cut to the field's length would name another file: leave the entry.
            if (chosen.size() >= sizeof current_->ProgramPath) {
                SoundAlarm();
            } else {
                // Held only for this block, since RefreshFields locks again. That call also puts
                // the new path into the entry field.
                std::lock_guard<std::mutex> g(AppState.HmtxPrograms);
                CopyField(current_->ProgramPath, chosen.c_str());
            }
        }
        RefreshFields();
    }

    QMenu* popup_ = nullptr;
    // Points into the shared list and does not own the entry; null means that nothing is shown and
    // the fields are disabled.
    ProgramEntry* current_ = nullptr;
    // The list line of current_, or NoIndex while there is none.
    uint32_t index_ = NoIndex;
    HSWITCH switch_ = 0;
};

} // namespace

uint32_t ProgramMaintenanceDialog(HWND owner) {
    ProgramMaintDlg dialog(qobject_cast<QWidget*>(ObjectOfHandle(owner)));
    return WinDlgBox(dialog);
}
