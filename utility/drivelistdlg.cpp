// SPDX-License-Identifier: MIT
// DriveListDialog (dialog 1200): a list of the drives with their location and file system;
// the answer is the chosen letter in upper case.
#include <QGuiApplication>
#include <cctype>

#include "core/appstate.h"
#include "core/winutil.h"
#include "listwin/listservices.h"
#include "pm/controls.h"
#include "pm/dialog.h"
#include "pm/pointers.h"
#include "pm/window.h"
#include "services/drivelist.h"
#include "utility/smalldialogs.h"

namespace {

const DialogControl DriveListControls[] = {
    {ControlKind::ListBox, IDL_DRIVELIST, "", 0, 20, 88, 38},
    {ControlKind::PushButton, DID_OK, "~OK", 2, 2, 40, 14, DS_DEFAULT},
    {ControlKind::PushButton, DID_CANCEL, "~Cancel", 46, 2, 39, 14},
};
const DialogTemplate DriveListTemplate{
    IDD_DRIVELIST, "Drive List", 88, 58, DriveListControls, std::size(DriveListControls)};

class DriveListDlg : public PmDialog {
  public:
    explicit DriveListDlg(QWidget* owner) : PmDialog(DriveListTemplate, owner) {}

  protected:
    void InitDialog() override {
        QGuiApplication::setOverrideCursor(WinQuerySysPointer(SPTR_WAIT));
        SetListFont(Handle(), IDL_DRIVELIST);
        ApplyStatusColors(Handle(), IDL_DRIVELIST);
        DriveList drives = FillDriveList(true);
        for (const std::string& line : drives.lines)
            ListInsert(IDL_DRIVELIST, HostText(line)); // the file system type is the mount table's
        if (!drives.lines.empty())
            ListSelect(IDL_DRIVELIST, int(drives.selected), true);
        PlaceAtPointer(Handle());
        QGuiApplication::restoreOverrideCursor();
    }

    void ControlNotify(uint32_t id, uint32_t code) override {
        // A double click on the dialog itself, not on its list, is "~OK".
        if (id == Id() && code == BN_DBLCLICKED)
            WinPostMsg(Handle(), WM_COMMAND, DID_OK, 0);
    }

    void Command(uint32_t id) override {
        if (id == DID_OK) {
            int line = ListQuerySelection(IDL_DRIVELIST, LIT_FIRST);
            char text[33] = {};
            if (line == LIT_NONE || ListQueryItemText(IDL_DRIVELIST, line, text, sizeof text) == 0)
                Dismiss(NoDriveChosen);
            else
                Dismiss(uint32_t(uint8_t(toupper(static_cast<unsigned char>(text[0])))));
        } else if (id == DID_CANCEL) {
            Dismiss(NoDriveChosen);
        }
    }
};

} // namespace

uint32_t DriveListDialog(HWND owner) {
    DriveListDlg dialog(qobject_cast<QWidget*>(ObjectOfHandle(owner)));
    return WinDlgBox(dialog);
}
