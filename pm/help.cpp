// SPDX-License-Identifier: MIT
#include "pm/help.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <algorithm>
#include <memory>

#include "platform/codepage.h"
#include "platform/handletable.h"
#include "pm/window.h"
#include "pm/windowframe.h"

#ifndef KORVANE_DATADIR
#define KORVANE_DATADIR "/usr/local/share/korvane"
#endif

namespace {

struct Instance {
    QString title;
    QString folder;
    QPointer<QTextBrowser> viewer;
};
// Used on the GUI thread only; shared so that no lock is held while Qt shows a page.
HandleTable<HHELP, std::shared_ptr<Instance>> Instances(1);

constexpr QSize ViewerSize(560, 420);

} // namespace

QRect HelpWindowPlace(const QRect& available, QSize want, QMargins frame,
                      std::optional<QPoint> frameTopLeft) {
    const QSize room = available.size().shrunkBy(frame);
    QSize size = want.boundedTo(room).expandedTo(QSize(1, 1));
    QSize outer = size.grownBy(frame);
    QPoint at = frameTopLeft
                    ? *frameTopLeft
                    : available.topLeft() + QPoint((available.width() - outer.width()) / 2,
                                                   (available.height() - outer.height()) / 2);
    at.setX(std::clamp(at.x(), available.left(),
                       std::max(available.left(), available.right() + 1 - outer.width())));
    at.setY(std::clamp(at.y(), available.top(),
                       std::max(available.top(), available.bottom() + 1 - outer.height())));
    return QRect(at + QPoint(frame.left(), frame.top()), size);
}

namespace {

// Wholly on the screen, frame included: a first showing in the middle at its size, or smaller
// where the screen is; a window shown again keeps its place, moved back where it left the screen.
void PlaceViewer(QTextBrowser* viewer) {
    QScreen* s = viewer->screen() ? viewer->screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    const bool shown = viewer->isVisible();
    QRect client = HelpWindowPlace(
        s->availableGeometry(), shown ? viewer->size() : ViewerSize, WindowFrameMargins(viewer),
        shown ? std::optional(viewer->frameGeometry().topLeft()) : std::nullopt);
    viewer->setGeometry(client);
}

// The real frame is known only after the window manager has framed the window: then the
// window is placed once more with it.
class FrameWatch : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* viewer = qobject_cast<QTextBrowser*>(o); // none once it is being destroyed
        if (viewer && (e->type() == QEvent::Move || e->type() == QEvent::Resize) &&
            viewer->isVisible() && viewer->frameGeometry() != viewer->geometry()) {
            viewer->removeEventFilter(this);
            PlaceViewer(viewer);
            deleteLater();
        }
        return false;
    }
};

QString FindLibrary(const char* library) {
    QString name = QFileInfo(QString::fromUtf8(library)).completeBaseName();
    QStringList roots;
    QString env = qEnvironmentVariable("KORVANE_HELP");
    if (!env.isEmpty())
        roots << env;
    roots << QCoreApplication::applicationDirPath() + "/../share/korvane/help"
          << QString(KORVANE_DATADIR) + "/help";
    for (const QString& root : roots) {
        QDir dir(root + "/" + name);
        if (dir.exists("index.html"))
            return dir.absolutePath();
    }
    return {};
}

bool Show(HHELP instance, const QString& page) {
    std::shared_ptr<Instance> found = Instances.Copy(instance).value_or(nullptr);
    if (!found)
        return false;
    Instance& in = *found;
    QString file = in.folder + "/" + page;
    if (!QFileInfo::exists(file))
        return false;
    if (!in.viewer) {
        in.viewer = new QTextBrowser;
        in.viewer->setAttribute(Qt::WA_DeleteOnClose);
        in.viewer->setWindowTitle(in.title);
        in.viewer->setOpenExternalLinks(false);
        in.viewer->installEventFilter(new FrameWatch(in.viewer));
    }
    in.viewer->setSource(QUrl::fromLocalFile(file));
    PlaceViewer(in.viewer);
    in.viewer->show();
    in.viewer->raise();
    return true;
}

} // namespace

HHELP WinCreateHelpInstance(const char* title, const char* library) {
    QString folder = FindLibrary(library ? library : "");
    if (folder.isEmpty())
        return 0;
    // The title is the program's own text (code page 437).
    return Instances.Add(std::make_shared<Instance>(
        Instance{QString::fromStdString(Cp437ToUtf8(title ? title : "")), folder, nullptr}));
}

bool WinDestroyHelpInstance(HHELP instance) {
    std::optional<std::shared_ptr<Instance>> gone = Instances.Take(instance);
    if (!gone)
        return false;
    delete (*gone)->viewer.data();
    return true;
}

bool WinAssociateHelpInstance(HHELP instance, HWND) {
    return Instances.Contains(instance);
}

bool HelpDisplayPanel(HHELP instance, const char* panelName) {
    return Show(instance, QString::fromUtf8(panelName ? panelName : "") + ".html");
}

bool HelpContents(HHELP instance) {
    return Show(instance, "index.html");
}
