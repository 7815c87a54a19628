// SPDX-License-Identifier: MIT
#include "info/info_window.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QStyle>

#include "core/winutil.h"

namespace {

// Runs a list window as a modal dialog by spinning a local event loop until the window object is
// destroyed. RunModal lends the window a pointer to its own result variable; Dismiss stores a
// result and ends the window, and the destructor copies that result out before the destroyed
// signal quits the loop. The first view is sent before sizing, because its row count decides the
// height.
constexpr int LeastRows = 20;

} // namespace

InfoWindow::InfoWindow(const ListWindowDef& def) : ListWindow(def) {}

InfoWindow::~InfoWindow() {
    if (switchEntry_)
        WinRemoveSwitchEntry(switchEntry_);
    if (resultOut_)
        *resultOut_ = result_;
}

uint32_t InfoWindow::RunModal(InfoWindow* window, HWND owner, uint32_t firstView,
                              const char* switchTitle) {
    uint32_t result = DID_CANCEL;
    window->resultOut_ = &result;
    const Qt::WindowFlags frame = Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                  Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
    if (auto* ownerWidget = qobject_cast<QWidget*>(ObjectOfHandle(owner)))
        window->setParent(ownerWidget, Qt::Dialog | frame);
    else
        window->setWindowFlags(Qt::Window | frame);
    // Modal to its owner only: the help window it opens and the windows beside it (process
    // status, Fast Find) stay usable meanwhile.
    window->setWindowModality(window->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);

    window->OpenListWindow();
    // The first view is in before the window is sized to it.
    QPointer<InfoWindow> alive(window);
    WinSendMsg(window->Handle(), WM_COMMAND, firstView);
    QEventLoop loop;
    if (!alive)
        return result;
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    if (!window->Ending()) {
        const int above =
            window->MenuBar()->sizeHint().height() + 4 + window->Header()->sizeHint().height();
        const int rows = std::max(LeastRows, window->List()->ItemCount());
        window->switchEntry_ = AddSwitchEntry(window->Handle(), switchTitle);
        const bool placed = window->RestorePlace(window->OpeningSize(rows, above, 0));
        window->LayoutControls();
        if (!placed)
            PlaceAtPointer(window->Handle());
        window->show();
        window->KeepInWorkArea();
        if (!placed)
            window->FollowRows(LeastRows, above, 0);
    }
    loop.exec();
    return result;
}

void InfoWindow::Dismiss(uint32_t result) {
    result_ = result;
    EndListWindow();
}

void InfoWindow::ShowRows(const std::string& title, const std::string& header,
                          const std::vector<std::string>& rows) {
    SetTitleText(title.c_str());
    SetHeaderText(header.c_str());
    List()->DeleteAll();
    List()->Lines()->Append(rows);
}
