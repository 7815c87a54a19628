// SPDX-License-Identifier: MIT
// The drive information window: one view, the Summary of the drive it was opened for.
#include <cctype>

#include "info/drive_rows.h"
#include "info/info.h"
#include "info/info_window.h"
#include "info/resource.h"
#include "listwin/resource.h"

namespace {

const std::vector<MenuTemplateItem> DriveInfoMenu =
    ListMenuBar({{1, IDM_DRIVEINFOSUMMARY, MIS_TEXT, "~Summary"}}, {}, IDM_DRIVEINFOHELP);

// Holds a raw pointer into DriveInfoMenu, so the menu has to be defined above this line to be
// initialised first.
const ListWindowDef DriveInfoDef = {IDD_INFO,
                                    IDC_INFOHEADER,
                                    IDC_INFOLIST,
                                    DriveInfoMenu.data(),
                                    DriveInfoMenu.size(),
                                    "KVNDrive.Dat",
                                    IDM_DRIVEINFOHELP,
                                    "IDM_HELP_DRVINFO",
                                    ListPlaceSlot::DriveInfo};

class DriveInfoWindow : public InfoWindow {
  public:
    // toupper is undefined for negative values other than EOF, hence the cast to unsigned char
    // first.
    explicit DriveInfoWindow(char letter)
        : InfoWindow(DriveInfoDef),
          letter_(static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))) {}

    MRESULT WindowProc(uint32_t msg, MPARAM mp1, MPARAM mp2) override {
        if (msg == WM_COMMAND && mp1 == IDM_DRIVEINFOSUMMARY) {
            ShowSummary();
            return 0;
        }
        return InfoWindow::WindowProc(msg, mp1, mp2);
    }

  private:
    void ShowSummary() {
        WaitPointer wait;
        DriveSummary summary;
        // Without the allocation figures there is nothing to show: the window goes quietly.
        if (QueryDriveSummary(letter_, summary) != NO_ERROR) {
            // On the first view this runs inside RunModal, before the window is shown, and makes
            // ShowDriveInfoWindow return 1.
            Dismiss(1);
            return;
        }
        ShowRows(DriveInfoTitle(letter_), DriveInfoHeader(), DriveSummaryRows(summary));
    }

    const char letter_;
};

} // namespace

uint32_t ShowDriveInfoWindow(HWND owner, char letter) {
    return InfoWindow::RunModal(new DriveInfoWindow(letter), owner, IDM_DRIVEINFOSUMMARY,
                                "Korvane Drives Info");
}
