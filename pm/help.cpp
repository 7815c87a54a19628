// SPDX-License-Identifier: MIT
#include "pm/help.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <map>

#include "platform/codepage.h"
#include "pm/window.h"

#ifndef KORVANE_DATADIR
#define KORVANE_DATADIR "/usr/local/share/korvane"
#endif

namespace {

struct Instance {
    QString title;
    QString folder;
    QPointer<QTextBrowser> viewer;
};
std::map<HHELP, Instance> Instances;
HHELP NextInstance = 1;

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
    auto it = Instances.find(instance);
    if (it == Instances.end())
        return false;
    Instance& in = it->second;
    QString file = in.folder + "/" + page;
    if (!QFileInfo::exists(file))
        return false;
    if (!in.viewer) {
        in.viewer = new QTextBrowser;
        in.viewer->setAttribute(Qt::WA_DeleteOnClose);
        in.viewer->setWindowTitle(in.title);
        in.viewer->setOpenExternalLinks(false);
        in.viewer->resize(560, 420);
    }
    in.viewer->setSource(QUrl::fromLocalFile(file));
    in.viewer->show();
    in.viewer->raise();
    return true;
}

} // namespace

HHELP WinCreateHelpInstance(const char* title, const char* library) {
    QString folder = FindLibrary(library ? library : "");
    if (folder.isEmpty())
        return 0;
    HHELP h = NextInstance++;
    // The title is the program's own text (code page 437).
    Instances[h] =
        Instance{QString::fromStdString(Cp437ToUtf8(title ? title : "")), folder, nullptr};
    return h;
}

bool WinDestroyHelpInstance(HHELP instance) {
    auto it = Instances.find(instance);
    if (it == Instances.end())
        return false;
    delete it->second.viewer.data();
    Instances.erase(it);
    return true;
}

bool WinAssociateHelpInstance(HHELP instance, HWND) {
    return Instances.count(instance) == 1;
}

bool HelpDisplayPanel(HHELP instance, const char* panelName) {
    return Show(instance, QString::fromUtf8(panelName ? panelName : "") + ".html");
}

bool HelpContents(HHELP instance) {
    return Show(instance, "index.html");
}

QString HelpLibraryPath(HHELP instance) {
    auto it = Instances.find(instance);
    return it == Instances.end() ? QString() : it->second.folder;
}
