// SPDX-License-Identifier: MIT
#include "utility/fastformat_dlg.h"

#include <QGuiApplication>

#include "core/appstate.h"
#include "core/messages.h"
#include "core/winutil.h"
#include "pm/controls.h"
#include "pm/dialog.h"
#include "pm/help.h"
#include "pm/pointers.h"
#include "pm/window.h"
#include "utility/fastformat_engine.h"

namespace {

// Collects a drive letter and an optional label, then runs the fast format engine inside the OK
// command. The engine reports back through two callbacks, one writing the status line and one
// opening an error box. OK never dismisses the dialog, so another diskette can be done at once;
// Cancel is what closes it.
const DialogControl FormatControls[] = {
    {ControlKind::RadioButton, IDB_DRIVEA, "Drive A:", 8, 62, 53, 10},
    {ControlKind::RadioButton, IDB_DRIVEB, "Drive B:", 90, 62, 52, 10},
    {ControlKind::GroupBox, 0, "Volume Label", 5, 35, 143, 24},
    {ControlKind::Entry, IDE_VOLUMELABEL, "", 11, 41, 130, 8},
    {ControlKind::Static, 0, "Status:", 6, 23, 35, 8},
    {ControlKind::Static, IDT_FORMATSTATUS, "...", 38, 23, 106, 8},
    {ControlKind::PushButton, DID_OK, "OK", 5, 2, 37, 14, DS_DEFAULT},
    {ControlKind::PushButton, DID_CANCEL, "Cancel", 58, 2, 37, 14},
    {ControlKind::PushButton, IDB_FORMATHELP, "Help", 111, 2, 37, 14},
};
const DialogTemplate FormatTemplate{
    IDD_FASTFORMAT, "Fast Format", 153, 77, FormatControls, std::size(FormatControls)};

class FastFormatDlg : public PmDialog {
  public:
    explicit FastFormatDlg(QWidget* owner) : PmDialog(FormatTemplate, owner) {}

  protected:
    void InitDialog() override {
        QGuiApplication::setOverrideCursor(WinQuerySysPointer(SPTR_WAIT));
        // One button has to be on from the start, because Run takes "A: is not checked" to mean
        // drive B:.
        SetCheck(IDB_DRIVEA, 1);
        SetCheck(IDB_DRIVEB, 0);
        SetTextLimit(IDE_VOLUMELABEL, int(FormatLabelMax));
        PlaceAtPointer(Handle());
        QGuiApplication::restoreOverrideCursor();
    }

    void ControlNotify(uint32_t id, uint32_t code) override {
        if (code != BN_CLICKED || (id != IDB_DRIVEA && id != IDB_DRIVEB))
            return;
        // The pair is switched by hand: the clicked button goes on and the other off, so exactly
        // one stays checked.
        SetCheck(IDB_DRIVEA, id == IDB_DRIVEA);
        SetCheck(IDB_DRIVEB, id == IDB_DRIVEB);
    }

    void Command(uint32_t id) override {
        switch (id) {
        case DID_OK:
            Run();
            break;
        case DID_CANCEL:
            // The erase works on directory handles, so the current directory never moved
            // and there is nothing to put back.
            Dismiss(DID_CANCEL);
            break;
        case IDB_FORMATHELP:
            HelpDisplayPanel(AppState.HelpInstance, "IDM_HELP_FFORMAT");
            break;
        default:
            break;
        }
    }

  private:
    void Run() {
        char drive = QueryCheck(IDB_DRIVEA) ? 'A' : 'B';
        // Room for 11 characters and the terminator. A field left empty gives an empty string,
        // with which the engine writes no label.
        char label[FormatLabelMax + 1] = {};
        QueryItemText(IDE_VOLUMELABEL, label, sizeof label);
        FastFormatReport report;
        // The callbacks capture this dialog and are used only during the FastFormat call below,
        // while both the dialog and the report exist.
        report.Status = [this](const char* text) {
            SetItemText(IDT_FORMATSTATUS, Cp437Text(text));
            // The run holds the thread: paint each step now so that it is seen.
            if (QWidget* status = Control(IDT_FORMATSTATUS))
                status->repaint();
        };
        report.Error = [this](APIRET rc, const char* text) {
            // The text goes in as an argument of "%s", so a percent sign in it is not taken as a
            // format.
            ShowError(Handle(), rc, "%s", Cp437Text(text));
        };
        // The result can be dropped: each error return of the engine is preceded by its drive
        // error status, and a failed label comes through Error.
        FastFormat(drive, label, report);
    }
};

} // namespace

uint32_t FastFormatDialog(HWND owner) {
    FastFormatDlg dialog(qobject_cast<QWidget*>(ObjectOfHandle(owner)));
    return WinDlgBox(dialog);
}
