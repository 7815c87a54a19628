// SPDX-License-Identifier: MIT
#include "shell/displaylost.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSemaphore>
#include <QString>
#include <QThread>
#include <atomic>
#include <cstring>

namespace {

void (*gSave)() = nullptr;
QtMessageHandler gPrevious = nullptr;
std::atomic<bool> gAsked{false}, gSaved{false};
QSemaphore gDone;

// Qt's Wayland platform's last words before it ends the process.
bool IsWaylandConnectionLost(const char* message) {
    return strncmp(message, "The Wayland connection broke", 28) == 0 ||
           strncmp(message, "The Wayland connection experienced a fatal error", 48) == 0;
}

// On the GUI thread, once.
void SaveNow() {
    if (!gSaved.exchange(true)) {
        gSave();
        gDone.release();
    }
}

void SaveOnGuiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // Qt's reading thread and the GUI thread may both find the connection lost, and whichever
    // says so second ends the process: the GUI thread saves at its own word too.
    if (QThread::currentThread() == app->thread()) {
        SaveNow();
        return;
    }
    if (gAsked.exchange(true))
        return;
    // Qt's reading thread: the settings belong to the GUI thread, which saves them; this
    // thread waits (Qt's _exit follows the warning) but not for ever.
    QMetaObject::invokeMethod(app, SaveNow, Qt::QueuedConnection);
    gDone.tryAcquire(1, SaveDeadlineMs);
}

void Handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && IsWaylandConnectionLost(message.toUtf8().constData()))
        SaveOnGuiThread();
    if (gPrevious)
        gPrevious(type, context, message);
}

} // namespace

void SaveWhenWaylandConnectionBreaks(void (*save)()) {
    if (gSave)
        return;
    gSave = save;
    gPrevious = qInstallMessageHandler(Handler);
}
