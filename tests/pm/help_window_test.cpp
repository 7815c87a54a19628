// SPDX-License-Identifier: MIT
// The help window lies wholly on the screen's available area, frame included: at its own size
// where the screen has room, smaller where it has not, and back on the screen when shown again
// after it was moved off. The window itself is tried on a large and on a small screen.
#include <QApplication>
#include <QScreen>
#include <QTextBrowser>
#include <gtest/gtest.h>

#include "pm/help.h"

namespace {

struct PlaceCase {
    const char* name;
    QRect available;
    QSize want;
    QMargins frame;
    std::optional<QPoint> at;
    QRect client;
};

const PlaceCase Places[] = {
    {"RoomEnoughCentred", {0, 0, 1024, 768}, {560, 420}, {4, 24, 4, 4}, {}, {232, 184, 560, 420}},
    {"OffTheBottomMovedUp",
     {0, 0, 1024, 768},
     {560, 420},
     {4, 24, 4, 4},
     QPoint(100, 500),
     {104, 768 - 4 - 420, 560, 420}},
    {"OffTheLeftAndTop",
     {0, 30, 1024, 738},
     {560, 420},
     {4, 24, 4, 4},
     QPoint(-50, 0),
     {4, 54, 560, 420}},
    {"SmallScreenShrunk", {0, 0, 480, 320}, {560, 420}, {4, 24, 4, 4}, {}, {4, 24, 472, 292}},
    {"PanelTakesTheTop", {0, 40, 640, 440}, {560, 420}, {4, 24, 4, 4}, {}, {40, 64, 560, 412}},
};

TEST(HelpWindowPlace, FrameLiesOnTheAvailableArea) {
    for (const PlaceCase& c : Places) {
        SCOPED_TRACE(c.name);
        QRect client = HelpWindowPlace(c.available, c.want, c.frame, c.at);
        EXPECT_EQ(client, c.client);
        EXPECT_TRUE(c.available.contains(client.marginsAdded(c.frame)));
    }
}

QTextBrowser* Viewer() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QTextBrowser*>(w); b && b->isVisible())
            return b;
    return nullptr;
}

TEST(HelpWindow, ShownWhollyOnTheScreen) {
    HHELP help = WinCreateHelpInstance("Korvane Help", "korvane.hlp");
    ASSERT_NE(help, 0u) << "no help library under KORVANE_HELP";
    ASSERT_TRUE(HelpContents(help));
    QTextBrowser* viewer = Viewer();
    ASSERT_NE(viewer, nullptr);
    const QRect avail = viewer->screen()->availableGeometry();
    EXPECT_TRUE(avail.contains(viewer->frameGeometry()))
        << viewer->frameGeometry().y() << "+" << viewer->frameGeometry().height() << " on "
        << avail.height();
    if (avail.width() >= 640 && avail.height() >= 480) {
        EXPECT_EQ(viewer->size(), QSize(560, 420)) << "shrunk with room to spare";
    } else {
        EXPECT_LT(viewer->height(), 420);
        EXPECT_GT(viewer->height(), avail.height() / 2) << "shrunk more than the screen needs";
    }

    // Another page in the same window, still on the screen. (The offscreen platform keeps
    // windows on its screen itself, so a window dragged off is tried on the table above.)
    ASSERT_TRUE(HelpDisplayPanel(help, "IDM_HELP_INTRO"));
    EXPECT_EQ(Viewer(), viewer);
    EXPECT_TRUE(avail.contains(viewer->frameGeometry()));
    WinDestroyHelpInstance(help);
}

} // namespace
