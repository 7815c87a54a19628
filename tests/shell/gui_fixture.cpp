// SPDX-License-Identifier: MIT
#include "gui_fixture.h"

#include <QApplication>
#include <QTimer>

#include "core/appstate.h"
#include "shell/settings.h"
#include "utility/programlist.h"

void GuiTest::SetUp() {
    ShellTest::SetUp();
    AppState.ScreenCx = 800;
    AppState.ScreenCy = 800;
    // The program opens its settings before anything resets or saves them; the tests start
    // from no programs rather than the default list a new start folder gets.
    LoadSettings();
    ClearPrograms();
    boxes.clear();
    posts.clear();
}

void GuiTest::TearDown() {
    Settle();
    ShellTest::TearDown();
}

size_t WithModal(const std::vector<ModalAction>& actions, const std::function<void()>& body) {
    size_t next = 0;
    QWidget* last = nullptr;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        // A dialog still on screen at later ticks must not use up a second action.
        if (!w || w == last || next >= actions.size())
            return;
        last = w;
        actions[next++](w);
    });
    timer.start();
    body();
    timer.stop();
    return next;
}

void Settle() {
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}
