// SPDX-License-Identifier: MIT
// DateTimeDialog (dialog 2000): the system date and time in six spin buttons.
#include <QGuiApplication>

#include "core/appstate.h"
#include "core/messageids.h"
#include "core/messages.h"
#include "core/seam.h"
#include "core/winutil.h"
#include "pm/controls.h"
#include "pm/dialog.h"
#include "pm/pointers.h"
#include "pm/window.h"
#include "utility/smalldialogs.h"
#include "utility/systemclock.h"

namespace {

// Reads the system clock once into a structure, lets the spin buttons change six of its members
// and hands the whole structure back when Set is pressed. InitDialog fills the controls from that
// structure, and ControlNotify copies each change into it, so Command never has to query the
// controls. A refused time leaves the dialog open for another try; success asks the status window
// to refresh and closes.
const DialogControl DateTimeControls[] = {
    {ControlKind::Static, 0, "Month:", 8, 52, 31, 8},
    {ControlKind::SpinButton, IDS_MONTH, "", 36, 52, 32, 12},
    {ControlKind::Static, 0, "Day:", 78, 52, 22, 8},
    {ControlKind::SpinButton, IDS_DAY, "", 102, 52, 31, 12},
    {ControlKind::Static, 0, "Year:", 144, 52, 24, 8},
    {ControlKind::SpinButton, IDS_YEAR, "", 169, 52, 42, 12},
    {ControlKind::Static, 0, "Hour:", 8, 36, 20, 8},
    {ControlKind::SpinButton, IDS_HOURS, "", 36, 36, 32, 12},
    {ControlKind::Static, 0, "Mins:", 78, 36, 23, 8},
    {ControlKind::SpinButton, IDS_MINUTES, "", 102, 36, 31, 12},
    {ControlKind::Static, 0, "Secs:", 144, 36, 25, 8},
    {ControlKind::SpinButton, IDS_SECONDS, "", 169, 36, 31, 12},
    {ControlKind::PushButton, IDB_SETDATETIME, "Set", 8, 5, 40, 14, DS_DEFAULT},
    {ControlKind::PushButton, DID_CANCEL, "Cancel", 170, 5, 40, 14},
};
const DialogTemplate DateTimeTemplate{IDD_DATETIME, "Set Date/Time",  219,
                                      75,           DateTimeControls, std::size(DateTimeControls)};

// Both limits are inclusive.
struct SpinField {
    uint32_t id;
    int lower, upper;
};
// The day runs to 31 whatever the month, so 31 February can be entered here; such a date is caught
// only by the result of DosSetDateTime in Command.
const SpinField Fields[] = {
    {IDS_MONTH, 1, 12}, {IDS_DAY, 1, 31},     {IDS_YEAR, 1990, 2050},
    {IDS_HOURS, 0, 23}, {IDS_MINUTES, 0, 59}, {IDS_SECONDS, 0, 59},
};

class DateTimeDlg : public PmDialog {
  public:
    explicit DateTimeDlg(QWidget* owner) : PmDialog(DateTimeTemplate, owner) {}

  protected:
    void InitDialog() override {
        QGuiApplication::setOverrideCursor(WinQuerySysPointer(SPTR_WAIT));
        // Comes before the loop, since Field reads now_. It also fills the members that have no
        // spin button, which go back to the system unchanged.
        DosGetDateTime(now_);
        for (const SpinField& f : Fields) {
            // The upper limit is passed before the lower one. The limits are in place before the
            // value is set.
            SpinSetLimits(f.id, f.upper, f.lower);
            SpinSetValue(f.id, Field(f.id));
        }
        PlaceAtPointer(Handle());
        QGuiApplication::restoreOverrideCursor();
    }

    void ControlNotify(uint32_t id, uint32_t code) override {
        if (code != SPBN_UPARROW && code != SPBN_DOWNARROW && code != SPBN_ENDSPIN)
            return;
        int32_t value = 0;
        // When the control gives no value, the member keeps its last good one.
        if (!SpinQueryValue(id, &value))
            return;
        switch (id) {
        case IDS_MONTH:
            now_.month = uint8_t(value);
            break;
        case IDS_DAY:
            now_.day = uint8_t(value);
            break;
        case IDS_YEAR:
            // The year needs 16 bits, as 1990 to 2050 does not fit in a byte; the other five
            // ranges do.
            now_.year = uint16_t(value);
            break;
        case IDS_HOURS:
            now_.hours = uint8_t(value);
            break;
        case IDS_MINUTES:
            now_.minutes = uint8_t(value);
            break;
        case IDS_SECONDS:
            now_.seconds = uint8_t(value);
            break;
        default:
            break;
        }
    }

    void Command(uint32_t id) override {
        if (id == DID_CANCEL) {
            Dismiss(DID_CANCEL);
            return;
        }
        if (id != IDB_SETDATETIME)
            return;
        // The structure does not advance while the dialog is open: opened at 10:15:30 and set a
        // minute later without a change, it sends 10:15:30.
        APIRET rc = DosSetDateTime(now_);
        if (rc == ERROR_INVALID_PARAMETER) {
            ShowMessage(Handle(), "Invalid date. Check Month and Day.");
        } else if (rc != NO_ERROR) {
            // Most often the user may not set the clock: say so, with the system's text.
            ShowError(Handle(), rc, "Setting the system date and time.");
        } else {
            // Posted only after the clock was really changed. The two error branches neither
            // refresh nor dismiss, so the entered values remain for correction.
            SeamPost(AppState.HwndStatus, WM_COMMAND, IDM_REFRESH);
            Dismiss(DID_OK);
        }
    }

  private:
    int Field(uint32_t id) const {
        switch (id) {
        case IDS_MONTH:
            return now_.month;
        case IDS_DAY:
            return now_.day;
        case IDS_YEAR:
            return now_.year;
        case IDS_HOURS:
            return now_.hours;
        case IDS_MINUTES:
            return now_.minutes;
        // Stands for IDS_SECONDS; the only caller passes ids from the Fields table.
        default:
            return now_.seconds;
        }
    }

    DATETIME now_; // NewDateTime: read at the start, six fields changed by the spin buttons
};

} // namespace

uint32_t DateTimeDialog(HWND owner) {
    DateTimeDlg dialog(qobject_cast<QWidget*>(ObjectOfHandle(owner)));
    return WinDlgBox(dialog);
}
