#include "info/info_window.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QStyle>

#include "shell/winutil.h"

namespace {

// What the fixed frame shows at once: the widest rows and a screenful of them.
constexpr int VisibleColumns = 72;
constexpr int VisibleRows = 18;

} // namespace

InfoWindow::InfoWindow(const ListWindowDef& def) : ListWindow(def) {}

InfoWindow::~InfoWindow() {
    if (switchEntry_)
        WinRemoveSwitchEntry(switchEntry_);
    if (resultOut_)
        *resultOut_ = result_;
}

void InfoWindow::FixSize() {
    const QFontMetrics fm(List()->font());
    const int frame = 2 * List()->frameWidth();
    const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int width = fm.horizontalAdvance(QLatin1Char('X')) * VisibleColumns + frame + scroll;
    const int height = MenuBar()->sizeHint().height() + 4 + Header()->sizeHint().height() +
                       fm.lineSpacing() * VisibleRows + frame + scroll;
    setFixedSize(width, height);
    LayoutControls();
}

uint32_t InfoWindow::RunModal(InfoWindow* window, HWND owner, uint32_t firstView,
                              const char* switchTitle) {
    uint32_t result = DID_CANCEL;
    window->resultOut_ = &result;
    if (auto* ownerWidget = qobject_cast<QWidget*>(ObjectOfHandle(owner)))
        window->setParent(ownerWidget, window->windowFlags() | Qt::Dialog);
    // Modal to its owner only: the help window it opens and the windows beside it (process
    // status, Fast Find) stay usable meanwhile.
    window->setWindowModality(window->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);

    window->OpenListWindow();
    window->FixSize();
    WinPostMsg(window->Handle(), WM_COMMAND, firstView);
    window->switchEntry_ = AddSwitchEntry(window->Handle(), switchTitle);
    PlaceAtPointer(window->Handle());

    QEventLoop loop;
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->show();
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
    QStringList items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    for (const std::string& row : rows)
        items.append(QString::fromStdString(row));
    List()->clear();
    List()->addItems(items);
}
