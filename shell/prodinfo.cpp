// SPDX-License-Identifier: MIT
#include "shell/prodinfo.h"

#include <QLabel>

#include "core/appstate.h"
#include "core/winutil.h"
#include "platform/version.h"
#include "pm/dialog.h"
#include "pm/help.h"
#include "pm/window.h"
#include "shell/commandids.h"
#include "shell/pictures.h"

namespace {

const DialogControl ProdInfoControls[] = {
    {ControlKind::Icon, IDI_PRODINFO, "", 8, 44, 21, 16},
    {ControlKind::Static, 1002, "Korvane", 36, 44, 72, 18},
    {ControlKind::Static, 1003, "TM", 108, 54, 14, 8},
    {ControlKind::Static, 1004, "Version " KORVANE_VERSION, 36, 30, 90, 8},
    {ControlKind::PushButton, DID_OK, "~OK", 8, 6, 40, 14, DS_DEFAULT},
    {ControlKind::PushButton, IDB_PRODINFOHELP, "~Help", 84, 6, 40, 14},
};
const DialogTemplate ProdInfoTemplate{IDD_PRODINFO,     "Korvane Product Information", 132, 68,
                                      ProdInfoControls, std::size(ProdInfoControls)};

// A font of a pixel size (a text-mode face) has no point size to scale.
QFont Scaled(QFont f, double factor) {
    // Qt reports a point size of -1 for a font set in pixels. 10 points times 1.8 give 18; 16
    // pixels times 0.7 give 11.2, rounded to 11. The lower bound of 1 is there because Qt accepts
    // only pixel sizes above zero.
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * factor);
    else
        f.setPixelSize(std::max(1, int(f.pixelSize() * factor + 0.5)));
    return f;
}

class ProdInfoDlg : public PmDialog {
  public:
    explicit ProdInfoDlg(QWidget* owner) : PmDialog(ProdInfoTemplate, owner) {}

  protected:
    void InitDialog() override {
        ControlAs<QLabel>(IDI_PRODINFO)->setPixmap(PicturePixmap(ID_PRODINFOICON));
        auto* name = ControlAs<QLabel>(1002);
        // Scaled from the label's own font, so the name keeps its proportion to whatever font the
        // dialog uses.
        QFont big = Scaled(name->font(), 1.8);
        big.setBold(true);
        name->setFont(big);
        auto* tm = ControlAs<QLabel>(1003);
        tm->setFont(Scaled(tm->font(), 0.7));
        PlaceAtPointer(Handle());
    }
    // Help leaves the dialog open; any other id closes it and becomes the result RunProductInfo
    // returns.
    void Command(uint32_t id) override {
        if (id == IDB_PRODINFOHELP)
            HelpContents(AppState.HelpInstance);
        else
            Dismiss(id);
    }
};

} // namespace

uint32_t RunProductInfo(HWND owner) {
    ProdInfoDlg dialog(qobject_cast<QWidget*>(ObjectOfHandle(owner)));
    return WinDlgBox(dialog);
}
