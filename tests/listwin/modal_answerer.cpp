// SPDX-License-Identifier: MIT
#include "modal_answerer.h"

#include "filedialog.h"

#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <algorithm>

#include "core/seam.h"
#include "pm/msgbox.h"
#include "pm/window.h"

// Answers modal dialogs from a 10 ms timer, so a test can call code that blocks in one: the
// dialog's own event loop keeps the timer firing. Each tick looks for the active modal widget,
// waits out delayMs, takes the next planned answer, records what a message box or file dialog
// showed, and closes it according to its type.
ModalAnswerer::ModalAnswerer() {
    connect(&timer_, &QTimer::timeout, this, [this] { Respond(); });
    timer_.start(10);
}

void ModalAnswerer::Respond() {
    // A file dialog is answered in a loop of its own (it waits for its button): the ticks
    // that fire meanwhile answer nothing.
    if (answering_)
        return;
    QWidget* modal = QApplication::activeModalWidget();
    int boxes = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        boxes += w->isVisible() && qobject_cast<QMessageBox*>(w) != nullptr;
    mostBoxes = std::max(mostBoxes, boxes);
    if (!modal || hold)
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (modal != seen_) {
        seen_ = modal;
        seenAt_ = now;
    }
    if (now - seenAt_ < delayMs)
        return;
    seen_ = nullptr;
    Answer answer = Answer::Ok;
    bool planned = !plan_.empty();
    if (planned) {
        answer = plan_.front();
        plan_.pop_front();
    }
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        texts.append(box->text());
        titles.append(box->windowTitle());
        QAbstractButton* b =
            box->button(answer == Answer::Ok ? QMessageBox::Ok : QMessageBox::Cancel);
        if (!b)
            b = box->button(QMessageBox::Ok);
        if (b)
            b->click();
        else
            box->reject();
    } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
        offered.append(files->selectedFiles().value(0));
        if (planned && answer == Answer::Ok && !file_.isEmpty()) {
            answering_ = true;
            const bool taken = AcceptFileDialog(files, file_);
            answering_ = false;
            if (!taken) {
                refused.append(file_);
                files->reject();
            }
        } else {
            files->reject();
        }
    } else if (auto* fonts = qobject_cast<QFontDialog*>(modal)) {
        if (planned && answer == Answer::Ok) {
            fonts->setCurrentFont(font_);
            fonts->accept();
        } else {
            fonts->reject();
        }
    }
}

void InstallBoxSeam() {
    Seam.MessageBox = [](HWND owner, const char* text, const char* title, uint32_t style) {
        return WinMessageBox(HWND_DESKTOP, owner, ScreenText{text}, ScreenText{title}, 0, style);
    };
    Seam.PostMsg = [](HWND window, uint32_t msg, MPARAM mp1, MPARAM mp2) {
        return WinPostMsg(window, msg, mp1, mp2);
    };
}
