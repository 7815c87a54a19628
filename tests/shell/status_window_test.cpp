// SPDX-License-Identifier: MIT
// The status window under QT_QPA_PLATFORM=offscreen on a 1024 x 768 screen: its size, the
// chord toggle, the pop-up menu, the log colours, presentation parameters dropped on it, and
// the program's messages as events.
#include <QAction>
#include <QApplication>
#include <QBackingStore>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "core/appstate.h"
#include "core/seam.h"
#include "core/winutil.h"
#include "monitors/monitor.h"
#include "platform/codepage.h"
#include "platform/drives.h"
#include "platform/profile.h"
#include "pm/frame.h"
#include "pm/menu.h"
#include "pm/msgbox.h"
#include "pm/presparam.h"
#include "pm/window.h"
#include "qtwait.h"
#include "shell/cellglyphs.h"
#include "shell/commands.h"
#include "shell/compose.h"
#include "shell/endsignals.h"
#include "shell/pictures.h"
#include "shell/resource.h"
#include "shell/startpaths.h"
#include "shell/startup.h"
#include "shell/statuslog.h"
#include "shell/statuswindow.h"
#include "temptree.h"
#include "utility/programlist.h"

namespace {

std::string TestDir;

class StatusWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tree_.emplace("window");
        dir_ = tree_->Root();
        setenv("KORVANE_DRIVES", ("C=" + dir_).c_str(), 1);
        ReloadDriveMap();
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        ClearPrograms();
        ResetAppState();
        ResetMonitors();
        ASSERT_EQ(FindStartDir(), 0u);
        InstallGuiSeam();
        // No box may wait for an answer in a test: every box is answered by its default.
        Seam.MessageBox = [](HWND, const char* text, const char*, uint32_t) {
            Shown.push_back(text);
            return uint32_t(MBID_OK);
        };
        Shown.clear();
        frame_ = CreateStatusWindow();
        client_ = qobject_cast<StatusWindow*>(frame_->Client());
        ASSERT_NE(client_, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_));
    }
    void TearDown() override {
        if (AppState.LogHandle)
            AppState.LogHandle = CloseLog(AppState.LogHandle);
        WinDestroyWindow(AppState.HwndFrame);
        if (AppState.ProfileHandle)
            PrfCloseProfile(HINI(AppState.ProfileHandle));
        ClearPrograms();
        ResetAppState();
        ResetMonitors();
        Seam = ShellSeam{};
        ASSERT_EQ(chdir("/"), 0);
        tree_.reset();
    }
    QWidget* Control(const char* name) { return frame_->findChild<QWidget*>(name); }
    // The clock's ticks compose the live line over a test's own (a loaded machine gives them
    // time to come): the paint tests do without them.
    void StopTicks() { client_->StopTimer(TID_SECOND); }
    void Chord() {
        QPoint at(20, 5);
        QMouseEvent leftDown(QEvent::MouseButtonPress, at, client_->mapToGlobal(at), Qt::LeftButton,
                             Qt::LeftButton, Qt::NoModifier);
        QMouseEvent rightDown(QEvent::MouseButtonPress, at, client_->mapToGlobal(at),
                              Qt::RightButton, Qt::LeftButton | Qt::RightButton, Qt::NoModifier);
        QMouseEvent leftUp(QEvent::MouseButtonRelease, at, client_->mapToGlobal(at), Qt::LeftButton,
                           Qt::RightButton, Qt::NoModifier);
        QMouseEvent rightUp(QEvent::MouseButtonRelease, at, client_->mapToGlobal(at),
                            Qt::RightButton, Qt::NoButton, Qt::NoModifier);
        for (QMouseEvent* e : {&leftDown, &rightDown, &leftUp, &rightUp})
            QApplication::sendEvent(client_, e);
    }
    void RightClick(QPoint at) {
        QMouseEvent down(QEvent::MouseButtonPress, at, client_->mapToGlobal(at), Qt::RightButton,
                         Qt::RightButton, Qt::NoModifier);
        QMouseEvent up(QEvent::MouseButtonRelease, at, client_->mapToGlobal(at), Qt::RightButton,
                       Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(client_, &down);
        QApplication::sendEvent(client_, &up);
    }
    QColor PixelOfLine() {
        QImage image = client_->grab().toImage();
        return image.pixelColor(image.width() - 3, image.height() / 2);
    }

    static std::vector<std::string> Shown;
    std::optional<TempTree> tree_;
    std::string dir_; // tree_'s root
    PmFrame* frame_ = nullptr;
    StatusWindow* client_ = nullptr;
};
std::vector<std::string> StatusWindowTest::Shown;

TEST_F(StatusWindowTest, SpansTheScreenOneLineOfTheStatusFontHigh) {
    EXPECT_EQ(AppState.ScreenCx, 1024);
    EXPECT_STREQ(AppState.Settings.StatusFont, "12.System VIO");
    EXPECT_EQ(frame_->width(), 1024);
    int line = client_->height();
    EXPECT_GE(line, QFontMetrics(client_->font()).height());
    EXPECT_LE(line, QFontMetrics(client_->font()).height() + 2);
    EXPECT_EQ(frame_->height(), line + 2); // and the border
    EXPECT_EQ(frame_->pos(), QPoint(0, 0));
    EXPECT_TRUE(client_->font().fixedPitch() || QFontInfo(client_->font()).fixedPitch());
    EXPECT_EQ(AppState.ControlsHidden, 1);
    EXPECT_TRUE(client_->TimerRunning(TID_SECOND));
    EXPECT_FALSE(client_->TimerRunning(TID_MINUTE)); // its work comes with a second's tick
    EXPECT_TRUE(Shown.empty()) << Shown.front();     // help was found
}

// The rows of ink of an image: the first and last row with a dark pixel, -1 when none.
std::pair<int, int> InkRows(const QImage& image) {
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
    return {first, last};
}

// The line as composed, up to its padding, as the screen shows it.
QString ComposedText() {
    std::string line(AppState.StatusLine, strnlen(AppState.StatusLine, 256));
    line.erase(line.find_last_not_of(' ') + 1);
    return QString::fromStdString(Cp437ToUtf8(line));
}

// Every monitor on with the widest figures a busy machine without a battery shows (three
// drives, four print queues, four-digit process counts, both graphs: 154 cells): every field is on
// the screen, at the largest size of the face at which the line fits, and the last field is painted
// whole. Run at 1024 pixels and again on 1920 pixels at scale 2.
TEST_F(StatusWindowTest, EveryFieldShowsWithEveryMonitorOn) {
    StopTicks();
    for (int i = 0; i < MonitorCount; ++i)
        AppState.Settings.MonitorOn[i] = 1;
    AppState.Settings.CpuGraph = AppState.Settings.RamGraph = 1;
    const std::pair<const char*, const char*> texts[] = {
        {"time", "Sat Jan 2 20:02"},
        {"uptime", "12:20"},
        {"keyboard", "___"},
        {"spool", "Spl: 1 0 2 3"},
        {"processes", "1234p 5678t"},
        {"queues", "q1: 12 q2: 34"},
        {"drives-online", "CDE"},
        {"drives", "C:63205.6m D:68870.8m E:1234.5m"},
        {"swap", "Swp: 0m"},
        {"ram", "\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xB1\xB1\xB1\xB1 21566.4m 89%"},
        {"cpu", "\xDB\xDB\xDB\xDB\xB1\xB1\xB1\xB1\xB1\xB1\xB1 36% 100%"},
    };
    int shown = 0;
    for (Monitor* m : MonitorLine())
        for (const auto& [key, text] : texts)
            if (strcmp(m->key, key) == 0) {
                CopyText(m->reading.text, SlotSize, text);
                ++shown;
            }
    ASSERT_EQ(shown, int(std::size(texts))) << "a monitor's key changed";
    CopyText(AppState.Settings.StatusFont, SettingsFontSize, "14.System VIO");
    WinSendMsg(client_->Handle(), UM_FONTCHANGED, 0, 0);
    ComposeStatusLine(client_->Handle());
    const QString text = ComposedText();
    ASSERT_GE(text.size(), 140) << text.toStdString();
    EXPECT_TRUE(text.endsWith("36% 100%")) << text.toStdString();
    EXPECT_FALSE(text.contains(QChar(0xBB))) << "fields left out: " << text.toStdString();
    const QFont line = client_->LineFont();
    const double cell = QFontMetricsF(line).horizontalAdvance(QChar('M'));
    EXPECT_LE(text.size() * cell, AppState.ScreenCx - 2) << text.size() << " cells of " << cell;
    EXPECT_EQ(AppState.ScreenCx, client_->screen()->geometry().width());
    EXPECT_GE(QFontInfo(line).pixelSize(), LegibleLinePixels);
    // The largest size that fits: one pixel more would not.
    QFont larger = line;
    larger.setPixelSize(QFontInfo(line).pixelSize() + 1);
    EXPECT_GT(text.size() * QFontMetricsF(larger).horizontalAdvance(QChar('M')),
              AppState.ScreenCx - 2);
    EXPECT_GE(client_->height(), QFontMetrics(line).height());
    // The last field's ink: its last "%" ends inside the window.
    AppState.Settings.StatusFg = 0x000000;
    AppState.Settings.StatusBg = 0xFFFFFF;
    QImage image = client_->grab().toImage();
    const double dpr = image.devicePixelRatio();
    int lastInk = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 128)
                lastInk = std::max(lastInk, x);
    EXPECT_GT(lastInk / dpr, (text.size() - 1) * cell) << "the last cell is not painted";
    EXPECT_LT(lastInk, image.width() - 1);
}

// A font that fits is kept exactly; a line that cannot fit even at the smallest legible size
// ends with the mark after its last whole field.
TEST_F(StatusWindowTest, AFittingFontIsKeptAndPastTheSmallestSizeFieldsAreLeftOut) {
    StopTicks();
    ComposeStatusLine(client_->Handle());
    EXPECT_EQ(client_->LineFont(), client_->font());
    for (int i = 0; i < MonitorCount; ++i)
        AppState.Settings.MonitorOn[i] = 1;
    for (Monitor* m : MonitorLine())
        memset(m->reading.text, 'x', SlotSize - 1); // 35 characters each: far too wide
    ComposeStatusLine(client_->Handle());
    EXPECT_EQ(QFontInfo(client_->LineFont()).pixelSize(), LegibleLinePixels);
    const QString text = ComposedText();
    EXPECT_TRUE(text.endsWith(QString::fromUtf8("\u2502\u00bb"))) << text.toStdString();
    const double cell = QFontMetricsF(client_->LineFont()).horizontalAdvance(QChar('M'));
    EXPECT_LE(text.size() * cell, AppState.ScreenCx - 2);
    // The next composition is cut the same way, and fewer monitors let the font grow back
    // at the refresh of all.
    for (int i = 0; i < MonitorCount; ++i)
        AppState.Settings.MonitorOn[i] = i == MonCurrentTime;
    for (Monitor* m : MonitorLine())
        m->reading.text[0] = 0;
    WinSendMsg(client_->Handle(), WM_TIMER, 0, 0);
    EXPECT_EQ(client_->LineFont(), client_->font());
    EXPECT_FALSE(ComposedText().contains(QChar(0xBB)));
}

// The window shows the composed line from its first paint: it is composed before the window
// maps, not at the first whole second.
TEST_F(StatusWindowTest, FirstPaintShowsTheComposedLine) {
    WinDestroyWindow(AppState.HwndFrame);
    AppState.StatusLine[0] = 0;
    AppState.Settings.StatusFg = 0x000000;
    AppState.Settings.StatusBg = 0xFFFFFF;
    frame_ = CreateStatusWindow();
    client_ = qobject_cast<StatusWindow*>(frame_->Client());
    StopTicks();
    EXPECT_EQ(strlen(AppState.StatusLine), 256u);
    EXPECT_NE(strchr(AppState.StatusLine, '\xB3'), nullptr);
    EXPECT_GT(InkRows(client_->grab().toImage()).first, -1) << "an empty line";
}

// Each size's line shows its glyphs whole: as many rows of ink in the window as the same text
// has drawn on a tall page (underscores, descenders and accents not cut off).
TEST_F(StatusWindowTest, LineHeightHoldsTheWholeGlyphs) {
    AppState.Settings.StatusFg = 0x000000;
    AppState.Settings.StatusBg = 0xFFFFFF;
    const std::string sample = "___ \x8E\x8F gjpqy";
    for (const char* font : {"10.System VIO", "12.System VIO", "14.System VIO", "18.System VIO"}) {
        QMimeData drop;
        drop.setText(font);
        ASSERT_TRUE(client_->TakeDropped(&drop, Qt::NoModifier));
        memset(AppState.StatusLine, ' ', 256);
        memcpy(AppState.StatusLine, sample.data(), sample.size());
        AppState.StatusLine[256] = 0;
        AppState.StatusBars = {}; // no bar: the composed line's went with it
        auto [top, bottom] = InkRows(client_->grab().toImage());
        QImage page(client_->width(), client_->height() * 3, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter p(&page);
        p.setFont(client_->font());
        p.setPen(Qt::black);
        p.drawText(0, client_->height() * 2, QString::fromStdString(Cp437ToUtf8(sample)));
        p.end();
        auto [pageTop, pageBottom] = InkRows(page);
        EXPECT_GT(top, -1) << font;
        EXPECT_EQ(bottom - top, pageBottom - pageTop) << font << ": rows cut off";
        EXPECT_GE(client_->height(),
                  QFontMetrics(client_->font()).ascent() + QFontMetrics(client_->font()).descent())
            << font;
    }
}

// A bar graph's cells join without seams: the middle row of a run of full blocks is solid.
TEST_F(StatusWindowTest, BarGraphCellsJoinWithoutSeams) {
    AppState.Settings.StatusFg = 0x000000;
    AppState.Settings.StatusBg = 0xFFFFFF;
    for (const char* font : {"10.System VIO", "12.System VIO", "14.System VIO"}) {
        QMimeData drop;
        drop.setText(font);
        ASSERT_TRUE(client_->TakeDropped(&drop, Qt::NoModifier));
        const std::string line = "CPU \xDB\xDB\xDB\xDB\xDB\xDB\xDB\xB1\xB1 ";
        memset(AppState.StatusLine, ' ', 256);
        memcpy(AppState.StatusLine, line.data(), line.size());
        AppState.StatusBars = {};
        AppState.StatusBars.Add(4, 11);
        QImage image = client_->grab().toImage();
        QFontMetricsF fm(client_->font());
        int x0 = int(std::ceil(fm.horizontalAdvance("CPU "))) + 1;
        int x1 = int(fm.horizontalAdvance(QString("CPU ") + QString(7, QChar(0x2588)))) - 1;
        int y = client_->contentsRect().bottom() - int(fm.descent()) - int(fm.ascent() / 2);
        int light = 0;
        for (int x = x0; x < x1; ++x)
            light += qGray(image.pixel(x, y)) > 64;
        EXPECT_EQ(light, 0) << font;
    }
}

// The pop-up menu's picture keeps its coloured fields inside their black frame, and the
// system menu's button shows the frame's icon.
TEST_F(StatusWindowTest, PicturesKeepToTheirFrames) {
    QImage picture = LoadPicture(ID_POPUPBITMAP);
    ASSERT_EQ(picture.width(), 32);
    for (int y = 10; y < 22; ++y) {
        EXPECT_EQ(picture.pixel(1, y), qRgb(0, 0, 0)) << y;
        EXPECT_EQ(picture.pixel(30, y), qRgb(0, 0, 0)) << y;
    }
    Chord();
    auto* sys = qobject_cast<QToolButton*>(Control("FID_SYSMENU"));
    ASSERT_NE(sys, nullptr);
    EXPECT_FALSE(sys->icon().isNull());
    QImage shown = sys->grab().toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            colours.insert(shown.pixel(x, y));
    EXPECT_GT(colours.size(), 3) << "a blank button";
    Chord();
}

TEST_F(StatusWindowTest, ChordShowsAndHidesTheFrameControls) {
    for (const char* id : {"FID_SYSMENU", "FID_TITLEBAR", "FID_MINMAX"})
        EXPECT_FALSE(Control(id)->isVisibleTo(frame_)) << id;
    int bare = frame_->height();
    Chord();
    EXPECT_EQ(AppState.ControlsHidden, 0);
    for (const char* id : {"FID_SYSMENU", "FID_TITLEBAR", "FID_MINMAX"})
        EXPECT_TRUE(Control(id)->isVisibleTo(frame_)) << id;
    EXPECT_GT(frame_->height(), bare);
    EXPECT_EQ(frame_->height() - bare, frame_->CalcFrameRect(QRect()).height() - 2);
    EXPECT_EQ(qobject_cast<QLabel*>(Control("FID_TITLEBAR"))->text(), "Korvane Status");
    Chord();
    EXPECT_EQ(AppState.ControlsHidden, 1);
    EXPECT_EQ(frame_->height(), bare);
    EXPECT_FALSE(Control("FID_TITLEBAR")->isVisibleTo(frame_));
    // Any command the dispatcher leaves alone detaches them again.
    Chord();
    WinSendMsg(client_->Handle(), WM_COMMAND, IDM_HIDECONTROLS, 0);
    EXPECT_EQ(AppState.ControlsHidden, 1);
}

TEST_F(StatusWindowTest, SystemMenuHasItsItemsAndNoClose) {
    QMenu* sys = frame_->SystemMenu();
    QAction* close = MenuItemById(sys, SC_CLOSE);
    ASSERT_NE(close, nullptr);
    EXPECT_FALSE(close->isEnabled());
    QStringList texts;
    for (QAction* a : sys->actions())
        texts << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(texts.mid(texts.size() - 4),
              QStringList(
                  {"-", "Hide &Controls\tAlt+H", "General &Help...\tF1", "&Product Info...\tF2"}));
    EXPECT_EQ(MenuItemById(sys, IDM_HIDECONTROLS)->text(), "Hide &Controls\tAlt+H");
}

TEST_F(StatusWindowTest, PopupMenuIsBuiltFromItsTable) {
    RightClick(QPoint(30, 4));
    QMenu* menu = client_->PopupMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    QStringList top;
    for (QAction* a : menu->actions())
        top << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(top, QStringList({"", "&Product Info...", "-", "&Lockup", "&Sleep", "&Fast Find...",
                                "&PStat Window...", "Fl&eet Window...", "&Minimize Windows",
                                "Res&tore Windows", "L&ogger", "&Drives", "P&rint Spooler",
                                "Pro&grams", "&Refresh Monitors"}));
    // The picture item carries its picture, 16 average characters wide, a third as high.
    auto* picture = MenuItemById(menu, IDM_PICTURE);
    ASSERT_NE(picture, nullptr);
    QLabel* label = menu->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    int w = 16 * QFontMetrics(client_->font()).averageCharWidth();
    EXPECT_EQ(label->pixmap().size(), QSize(w, w / 3));
    // Programs: the maintenance item, a separator, then the default entries in list order.
    QMenu* programs = SubmenuOf(menu, IDM_PROGRAMS);
    ASSERT_NE(programs, nullptr);
    ASSERT_EQ(programs->actions().size(), 12);
    EXPECT_EQ(programs->actions()[2]->text(), "OS/2 Command");
    EXPECT_EQ(programs->actions()[2]->data().toUInt(), IDM_PROGRAMFIRST);
    EXPECT_EQ(programs->actions()[11]->data().toUInt(), IDM_PROGRAMFIRST + 9);
    // No battery device: Sleep is disabled; no log file: view and delete are disabled.
    EXPECT_FALSE(MenuItemById(menu, IDM_SLEEP)->isEnabled());
    EXPECT_EQ(MenuItemById(menu, IDM_STARTLOG)->text(), "&Start Log");
    EXPECT_TRUE(MenuItemById(menu, IDM_STARTLOG)->isEnabled());
    EXPECT_FALSE(MenuItemById(menu, IDM_DELETELOGS)->isEnabled());
    EXPECT_TRUE(MenuItemById(menu, IDM_REFRESH)->isEnabled());
    EXPECT_EQ(menu->activeAction(), MenuItemById(menu, IDM_PROGRAMS));
    // Selected, not open: the first key pressed is the menu's mnemonic (L~ogger).
    EXPECT_FALSE(programs->isVisible());
    QTest::keyClick(menu, Qt::Key_O);
    WAIT_TRUE(SubmenuOf(menu, IDM_LOGGER)->isVisible());
    SubmenuOf(menu, IDM_LOGGER)->close();
    menu->close();

    // Choosing Start Log starts the log; the menu then offers to stop it.
    MenuItemById(menu, IDM_STARTLOG)->trigger();
    WAIT_TRUE(AppState.LogHandle != 0);
    RightClick(QPoint(30, 4));
    menu = client_->PopupMenu();
    EXPECT_EQ(MenuItemById(menu, IDM_STARTLOG)->text(), "&Stop Log");
    EXPECT_FALSE(MenuItemById(menu, IDM_VIEWLOG)->isEnabled());
    EXPECT_FALSE(MenuItemById(menu, IDM_DELETELOGS)->isEnabled());
    MenuItemById(menu, IDM_STARTLOG)->trigger();
    WAIT_TRUE(AppState.LogHandle == 0);
    EXPECT_EQ(Shown.back(), "Logging stopped.");
    menu->close();
}

TEST_F(StatusWindowTest, LineIsPaintedInTheLogColoursWhileLogging) {
    AppState.Settings.StatusBg = 0x0000FF;
    AppState.Settings.LogBg = 0xFF0000;
    WinSendMsg(client_->Handle(), WM_TIMER, TID_SECOND, 0);
    EXPECT_EQ(PixelOfLine(), QColor(0, 0, 255));
    WinPostMsg(client_->Handle(), UM_STARTLOG);
    WAIT_TRUE(AppState.LogHandle != 0);
    WinSendMsg(client_->Handle(), WM_TIMER, TID_SECOND, 0);
    EXPECT_EQ(PixelOfLine(), QColor(255, 0, 0));
    WinPostMsg(client_->Handle(), UM_STOPLOG);
    WAIT_TRUE(AppState.LogHandle == 0);
    WinSendMsg(client_->Handle(), WM_TIMER, TID_SECOND, 0);
    EXPECT_EQ(PixelOfLine(), QColor(0, 0, 255));
}

TEST_F(StatusWindowTest, TimerComposesTheLineWithTheSeparatorShown) {
    WinSendMsg(client_->Handle(), WM_TIMER, 0, 0);
    EXPECT_EQ(strlen(AppState.StatusLine), 256u);
    EXPECT_NE(strchr(AppState.StatusLine, '\xB3'), nullptr);
}

TEST_F(StatusWindowTest, OnlyAChangedLineIsPaintedAgain) {
    StopTicks();
    CopyText(AppState.StatusLine, sizeof AppState.StatusLine, "first");
    PaintStatusLine(client_->Handle());
    WAIT_TRUE(client_->Paints() > 0);
    QTest::qWait(30);
    int painted = client_->Paints();
    PaintStatusLine(client_->Handle()); // the same line again
    QTest::qWait(30);
    EXPECT_EQ(client_->Paints(), painted);
    CopyText(AppState.StatusLine, sizeof AppState.StatusLine, "second");
    PaintStatusLine(client_->Handle());
    WAIT_EQ(client_->Paints(), painted + 1);
    AppState.Settings.StatusBg ^= 0x00FFFFFF; // same text, other colour
    PaintStatusLine(client_->Handle());
    WAIT_EQ(client_->Paints(), painted + 2);
}

// New colours, then an expose of a few cells before the next line: the line after it is
// painted whole, not left in the old colours beyond the exposed cells.
TEST_F(StatusWindowTest, AnExposeAfterNewColoursLeavesNoOldColour) {
    StopTicks();
    WinSendMsg(client_->Handle(), WM_TIMER, TID_SECOND, 0); // a composed line, painted
    StopTicks();
    QTest::qWait(30);
    AppState.Settings.StatusBg ^= 0x00FFFFFF; // as stopping the log changes them
    client_->repaint(QRect(0, 0, 10, client_->height()));
    const int painted = client_->Paints();
    PaintStatusLine(client_->Handle()); // the next tick's line, the same text
    EXPECT_TRUE(QTest::qWaitFor([&] { return client_->Paints() > painted; }, 2000));
    EXPECT_EQ(client_->LastPaintRect(), client_->rect());
}

// What a paint of region draws there is what a paint of the whole line draws.
static void ExpectRegionPaintsAsWhole(QWidget* w, const QRegion& region) {
    QImage whole(w->size(), QImage::Format_ARGB32_Premultiplied);
    w->render(&whole);
    const QRect r = region.boundingRect();
    QImage part(whole.size(), whole.format());
    part.fill(Qt::magenta);
    w->render(&part, r.topLeft(), region); // the region lands at the given offset
    for (const QRect& rect : region) {
        const QRect inside = rect.intersected(part.rect());
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                ASSERT_EQ(part.pixel(x, y), whole.pixel(x, y)) << x << "," << y;
    }
}

// Changed cells: the paint asks for their rectangles only, one per run of changes, not the
// line's; two runs far apart are two rectangles, and the cells between are not painted.
TEST_F(StatusWindowTest, ChangedCellsRepaintOnlyTheirRectangles) {
    StopTicks();
    const std::string text = "CPU:  7% 12%\xB3Ram: 512.0m 40%\xB3\xDB\xDB\xDB\xB1\xB1 31%";
    struct Case {
        std::vector<int> changed; // cells set to another digit
        int rects;
    } cases[] = {{{7}, 1}, {{7, 8}, 1}, {{7, 26}, 2}, {{6, 26, 35}, 3}};
    for (const Case& c : cases) {
        std::string line = text;
        line.resize(256, ' ');
        CopyText(AppState.StatusLine, sizeof AppState.StatusLine, line.c_str());
        AppState.StatusBars = {};
        AppState.StatusBars.Add(29, 32); // the three blocks
        PaintStatusLine(client_->Handle());
        QTest::qWait(30);
        const int painted = client_->Paints();
        for (int cell : c.changed)
            AppState.StatusLine[cell] = '9';
        PaintStatusLine(client_->Handle());
        WAIT_EQ(client_->Paints(), painted + 1);
        const QRegion region = client_->LastPaintRegion();
        const double cell = QFontMetricsF(client_->font()).horizontalAdvance(QChar('M'));
        ASSERT_EQ(region.rectCount(), c.rects) << c.changed[0];
        const QRect first = *region.begin();
        EXPECT_NEAR(first.left(), c.changed[0] * cell, 3) << first.left();
        EXPECT_EQ(first.height(), client_->height());
        int width = 0;
        for (const QRect& r : region)
            width += r.width();
        EXPECT_LE(width, int(c.changed.size() * (cell + 6))) << width;
        ExpectRegionPaintsAsWhole(client_, region);
    }
}

// The window's backing store as shown: what an expose sends again.
static QImage ShownImage(QWidget* top) {
    QPaintDevice* device = top->backingStore()->paintDevice();
    if (device->devType() != QInternal::Image)
        return QImage();
    return static_cast<QImage*>(device)->copy();
}

// The changed cells, painted into the backing store at once (not by Qt's repaint of the
// widget), leave there what Qt's paint of the whole line leaves, pixel for pixel: at each
// size of the text-mode face, with and without the frame's controls above the line (another
// place in the window), and at the test's scale (status_window_scale2 runs it at 2).
TEST_F(StatusWindowTest, CellsPaintedAtOnceShowAsQtsPaintOfTheLine) {
    StopTicks();
    const std::string text = "Fri Dec 25 15:29\xB3_N_\xB3Ram: 512.0m \xDB\xDB\xDB\xB1\xB1 31%"
                             "\xB3"
                             "CPU:  7%\xB3gjpq_y@W";
    for (const char* param : {"9.System VIO", "12.System VIO", "14.System VIO", "18.System VIO"})
        for (bool controls : {false, true}) {
            SCOPED_TRACE(std::string(param) + (controls ? " with controls" : ""));
            QMimeData font;
            font.setText(param);
            ASSERT_TRUE(client_->TakeDropped(&font, Qt::NoModifier));
            if (controls != (AppState.ControlsHidden == 0))
                Chord();
            ASSERT_EQ(controls, AppState.ControlsHidden == 0);
            QTest::qWait(30); // Qt's paint of the new size and font
            // Figures (copied from the cells' images), wide glyphs whose ink may meet a
            // neighbour's (copied or drawn), and the bar graph's blocks (drawn).
            for (const std::vector<int>& changed :
                 {std::vector<int>{14, 15, 50}, std::vector<int>{57, 60},
                  std::vector<int>{33, 35, 36}}) {
                std::string line = text;
                line.resize(256, ' ');
                CopyText(AppState.StatusLine, sizeof AppState.StatusLine, line.c_str());
                AppState.StatusBars = {};
                AppState.StatusBars.Add(33, 36); // the three blocks
                client_->repaint();
                const int painted = client_->Paints(), copied = client_->CopiedPaints();
                for (int cell : changed)
                    AppState.StatusLine[cell] = line[cell] == '\xDB' ? '\xB1' : '9';
                if (changed[0] == 33) { // the bar down to its middle block
                    AppState.StatusBars = {};
                    AppState.StatusBars.Add(34, 35);
                }
                PaintStatusLine(client_->Handle());
                ASSERT_EQ(client_->Paints(), painted + 1) << "painted at once, inside the call";
                ASSERT_NE(client_->LastPaintRegion(), QRegion(client_->rect())) << "not the line";
                if (changed[0] == 14) {
                    EXPECT_EQ(client_->CopiedPaints(), copied + 1) << "figures are copied";
                } else if (changed[0] == 33) {
                    EXPECT_EQ(client_->CopiedPaints(), copied) << "blocks are drawn";
                }
                const QImage atOnce = ShownImage(frame_);
                ASSERT_FALSE(atOnce.isNull());
                client_->repaint();
                const QImage whole = ShownImage(frame_);
                ASSERT_EQ(atOnce.size(), whole.size());
                const double dpr = whole.devicePixelRatio();
                const QRect shown(client_->mapTo(frame_, QPoint()) * dpr, client_->size() * dpr);
                for (int y = shown.top(); y <= shown.bottom(); ++y)
                    for (int x = shown.left(); x <= shown.right(); ++x)
                        ASSERT_EQ(atOnce.pixel(x, y), whole.pixel(x, y)) << x << "," << y;
            }
        }
}

// The line's characters drawn as looked-up glyphs land where and as drawText draws them, at
// every size of the text-mode face and from a box at a fractional edge.
TEST(CellGlyphsTest, DrawLikeTheTextLayout) {
    const std::string text = "Fri Dec 25 15:29\xB3"
                             "0:44\xB3_N_\xB3Spl: ?\xB3"
                             "180p 243t\xB3\xDB\xDB\xB1\xB1 23550.0m 97%\xB3\x82\x94\xE1\x15 @#{}";
    const QString shown = QString::fromStdString(Cp437ToUtf8(text));
    const int flags = Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine | Qt::TextDontClip;
    for (const char* param : {"9.System VIO", "12.System VIO", "14.System VIO", "18.System VIO"}) {
        const QFont font = FontFromPresParam(param);
        CellGlyphs cells;
        LearnCellGlyphs(cells, font);
        ASSERT_TRUE(cells.usable) << param;
        for (double left : {0.0, 63.109375, 100.5, 7.4, 1000.75}) {
            QImage laid(1600, 30, QImage::Format_ARGB32_Premultiplied);
            laid.fill(Qt::white);
            QImage looked = laid;
            const QRectF box(left, 1, 1600 - left, 26);
            {
                QPainter p(&laid);
                p.setFont(font);
                p.setPen(QColor(10, 20, 30));
                p.drawText(box, flags, shown);
            }
            {
                QPainter p(&looked);
                p.setPen(QColor(10, 20, 30));
                DrawCellGlyphs(p, cells, box, text.data(), int(text.size()));
            }
            EXPECT_TRUE(laid == looked) << param << " at " << left;
        }
    }
}

// A block character the line holds outside its bars (a drive letter of the stored settings)
// is drawn as its glyph, as the text around it is; a bar over the same cell is filled.
TEST(CellGlyphsTest, ABlockOutsideTheBarsIsItsGlyph) {
    const std::string line = "\xDB: ? \xDB\xDB\xB1 36%";
    for (int px : {12, 16, 19}) {
        QFont font = FontFromPresParam("12.System VIO");
        font.setPixelSize(px);
        CellGlyphs cells;
        LearnCellGlyphs(cells, font);
        ASSERT_TRUE(cells.usable) << px;
        const QRectF box(3.3, 2, 390, 26);
        auto paint = [&](const LineBars& bars, bool glyphsOnly) {
            QImage image(400, 30, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter p(&image);
            p.setPen(Qt::black);
            p.setFont(font);
            if (glyphsOnly)
                DrawCellGlyphs(p, cells, box, line.data(), int(line.size()));
            else
                PaintLineCells(p, cells, box, line.data(), int(line.size()), bars, QRect());
            return image;
        };
        LineBars graph, both;
        graph.Add(5, 7);
        both.Add(0, 1);
        both.Add(5, 7);
        const QImage asGlyphs = paint(graph, true), asBar = paint(both, false);
        QImage glyphsAndGraph = asGlyphs;
        {
            QPainter p(&glyphsAndGraph);
            p.setPen(Qt::black);
            const double baseline = box.bottom() - QFontMetricsF(font).descent();
            FillBlockRun(p, cells, box.left() + 5 * cells.advance[0xDB],
                         box.left() + 7 * cells.advance[0xDB], baseline);
        }
        const QImage painted = paint(graph, false);
        EXPECT_EQ(painted, glyphsAndGraph) << px << " px: the drive's block is its glyph";
        EXPECT_NE(painted, asBar) << px << " px: a filled cell would look otherwise";
    }
}

// A run of the bar graphs' full blocks is solid on every row of its ink, at every size of
// the text-mode face and every device pixel ratio: no lighter dot where two cells meet.
TEST(CellGlyphsTest, BlockRunsHaveNoSeamsOnAnyRow) {
    const std::string line = "Ram \xDB\xDB\xDB\xDB\xDB\xDB\xDB\xB1\xB1\xB1\xB1 89%";
    for (double dpr : {1.0, 1.5, 2.0})
        for (int px = 10; px <= 19; ++px) {
            QFont font = FontFromPresParam("12.System VIO");
            font.setPixelSize(px);
            CellGlyphs cells;
            LearnCellGlyphs(cells, font);
            QImage image(int(400 * dpr), int(30 * dpr), QImage::Format_RGB32);
            image.setDevicePixelRatio(dpr);
            image.fill(Qt::white);
            const QRectF box(3.3, 2, 390, 26);
            {
                QPainter p(&image);
                p.setPen(Qt::black);
                LineBars bars;
                bars.Add(4, 11);
                PaintLineCells(p, cells, box, line.data(), int(line.size()), bars, QRect());
            }
            double x0 = box.left();
            for (int i = 0; i < 4; ++i)
                x0 += cells.advance[uint8_t(line[i])];
            const double x1 = x0 + 7 * cells.advance[0xDB];
            const int from = int(std::ceil(x0 * dpr)) + 1, to = int(std::floor(x1 * dpr)) - 1;
            int inked = 0;
            for (int y = 0; y < image.height(); ++y) {
                int dark = 0;
                for (int x = from; x < to; ++x)
                    dark += qGray(image.pixel(x, y)) < 64;
                if (dark == 0)
                    continue;
                ++inked;
                EXPECT_EQ(dark, to - from) << px << " px at " << dpr << ", row " << y;
            }
            EXPECT_GE(inked, int(px * dpr * 0.8)) << px << " px at " << dpr;
        }
}

TEST_F(StatusWindowTest, DroppedColourAndFontBecomeTheSettings) {
    auto drop = [this](QMimeData* data, Qt::KeyboardModifiers mods) {
        EXPECT_TRUE(client_->TakeDropped(data, mods));
    };
    QMimeData colour;
    colour.setColorData(QColor(0x12, 0x34, 0x56));
    drop(&colour, Qt::NoModifier);
    EXPECT_EQ(+AppState.Settings.StatusBg, 0x123456);
    drop(&colour, Qt::ControlModifier);
    EXPECT_EQ(+AppState.Settings.StatusFg, 0x123456);
    // Colour data that is no colour is refused; both colours stay. Another program's data
    // reaches Qt's drop as plain bytes (OutsideDrop); a colour there is 8 bytes of four
    // 16-bit channels.
    struct OutsideDrop : QMimeData {
        QByteArray bytes;
        QStringList formats() const override { return {"application/x-color"}; }
        QVariant retrieveData(const QString& type, QMetaType) const override {
            return type == "application/x-color" ? QVariant(bytes) : QVariant();
        }
    };
    for (QByteArray bad : {QByteArray("not a colour"), QByteArray(), QByteArray("red"),
                           QByteArray("\0\0\0", 3), QByteArray("\x01\x02\x03")}) {
        SCOPED_TRACE(bad.toHex().constData());
        QMimeData junk;
        junk.setData("application/x-color", bad);
        OutsideDrop outside;
        outside.bytes = bad;
        for (QMimeData* m : {&junk, static_cast<QMimeData*>(&outside)}) {
            EXPECT_FALSE(client_->TakeDropped(m, Qt::NoModifier));
            EXPECT_FALSE(client_->TakeDropped(m, Qt::ControlModifier));
            EXPECT_EQ(+AppState.Settings.StatusBg, 0x123456);
            EXPECT_EQ(+AppState.Settings.StatusFg, 0x123456);
        }
    }
    OutsideDrop green;
    const quint16 channels[4] = {0, 0xFFFF, 0, 0xFFFF};
    green.bytes = QByteArray(reinterpret_cast<const char*>(channels), sizeof channels);
    drop(&green, Qt::NoModifier);
    EXPECT_EQ(+AppState.Settings.StatusBg, 0x00FF00);

    int before = frame_->height();
    QMimeData font;
    font.setText("18.System VIO");
    drop(&font, Qt::NoModifier);
    EXPECT_STREQ(AppState.Settings.StatusFont, "18.System VIO");
    EXPECT_GT(frame_->height(), before);
    // The line is drawn in the largest size of the face at which it fits the monitor.
    EXPECT_GE(client_->height(), QFontMetrics(client_->LineFont()).height());
    QMimeData other;
    other.setText("not a font");
    EXPECT_FALSE(client_->TakeDropped(&other, Qt::NoModifier));

    // A parameter taken away falls back to the system's colour.
    client_->RemovePresParam(PP_BACKGROUNDCOLOR);
    EXPECT_EQ(+AppState.Settings.StatusBg, WinQuerySysColor(SYSCLR_WINDOW));
}

// Reset Settings puts the default font on the line at once, and the window fits it.
TEST_F(StatusWindowTest, ResetSettingsAppliesTheDefaultFontAtOnce) {
    QMimeData font;
    font.setText("18.System VIO");
    ASSERT_TRUE(client_->TakeDropped(&font, Qt::NoModifier));
    int big = frame_->height();
    ASSERT_EQ(client_->font().pixelSize(), FontFromPresParam("18.System VIO").pixelSize());
    EXPECT_EQ(DoOptionsCommand(client_->Handle(), IDM_RESETSETTINGS), 1);
    WAIT_EQ(client_->font().pixelSize(), FontFromPresParam("12.System VIO").pixelSize());
    EXPECT_STREQ(AppState.Settings.StatusFont, "12.System VIO");
    EXPECT_LT(frame_->height(), big);
    EXPECT_GE(client_->height(), QFontMetrics(client_->font()).height());
}

TEST_F(StatusWindowTest, MovingRecordsThePositionUnlessMinimized) {
    frame_->move(0, 300);
    WAIT_EQ(+AppState.Settings.StatusPos.y, 300);
    frame_->showMinimized();
    frame_->move(0, 500);
    QTest::qWait(20);
    EXPECT_EQ(+AppState.Settings.StatusPos.y, 300);
}

TEST_F(StatusWindowTest, MessagesAreEventsWithTheirNumbers) {
    EXPECT_EQ(UM_STARTLOG, 0x1001u);
    EXPECT_EQ(UM_STOPLOG, 0x1002u);
    EXPECT_EQ(UM_FONTCHANGED, 0x1003u);
    EXPECT_GT(int(WM_TIMER), int(QEvent::User));
    EXPECT_LT(int(UM_TOGGLEREFRESH), int(QEvent::MaxUser));
    // A font change posted to the window is applied and sizes the window.
    CopyText(AppState.Settings.StatusFont, SettingsFontSize, "2.System VIO");
    int before = frame_->height();
    WinPostMsg(client_->Handle(), UM_FONTCHANGED);
    WAIT_TRUE(frame_->height() < before);
}

TEST_F(StatusWindowTest, CloseAsksFirst) {
    Seam.MessageBox = [](HWND, const char* text, const char*, uint32_t) {
        Shown.push_back(text);
        return uint32_t(MBID_CANCEL);
    };
    frame_->close();
    WAIT_EQ(Shown.size(), size_t(1));
    EXPECT_EQ(Shown[0], "OK to exit Korvane?\n\n");
    EXPECT_TRUE(frame_->isVisible());
}

TEST_F(StatusWindowTest, AcceleratorsReachTheWindow) {
    frame_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_));
    Chord();
    ASSERT_EQ(AppState.ControlsHidden, 0);
    QTest::keyClick(frame_, Qt::Key_H, Qt::AltModifier);
    WAIT_EQ(AppState.ControlsHidden, 1);
}

// A signal or the session's end: no question, and the loop is told to end.
TEST_F(StatusWindowTest, EndsWithoutAskingOnSignalsAndTheSessionsQuit) {
    InstallEndHandlers(*qApp);
    EXPECT_FALSE(StatusWindow::EndingWithoutAsking());
    raise(SIGTERM);
    WAIT_TRUE(StatusWindow::EndingWithoutAsking());
    EndSignalsFinished(); // as main does at its end: the signal's one-second bound stands down
    frame_->close();      // from the task list now: no box
    QTest::qWait(30);
    EXPECT_TRUE(Shown.empty());
    StatusWindow::SetEndingWithoutAsking(false);
    QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit));
    WAIT_TRUE(StatusWindow::EndingWithoutAsking());
    StatusWindow::SetEndingWithoutAsking(false);
}

TEST_F(StatusWindowTest, ButtonOneOpensTheOptionsDialog) {
    QString title;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            title = w->windowTitle();
            w->close();
        }
    });
    closer.start(10);
    QPoint at(40, 5);
    QMouseEvent down(QEvent::MouseButtonPress, at, client_->mapToGlobal(at), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QMouseEvent up(QEvent::MouseButtonRelease, at, client_->mapToGlobal(at), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(client_, &down);
    QApplication::sendEvent(client_, &up);
    EXPECT_EQ(title, "Korvane Options");
    EXPECT_TRUE(frame_->isVisible());
}

TEST_F(StatusWindowTest, SaveSettingsCommandWritesTheProfile) {
    AppState.Settings.LogFrequency = 42;
    EXPECT_EQ(DoOptionsCommand(client_->Handle(), IDM_SAVESETTINGS), 1);
    EXPECT_EQ(Shown.back(), "Korvane configuration saved.");
    HINI h = PrfOpenProfile("c:\\korvane.ini");
    SettingsRecord stored{};
    uint32_t size = sizeof stored;
    ASSERT_TRUE(PrfQueryProfileData(h, "Korvane", "MainProf", &stored, &size));
    PrfCloseProfile(h);
    EXPECT_EQ(+stored.LogFrequency, 42);
}

TEST_F(StatusWindowTest, PlaceAtPointerKeepsTheWindowOnTheScreen) {
    QWidget dialog;
    dialog.resize(200, 100);
    dialog.show();
    HWND h = RegisterHandle(&dialog);
    QCursor::setPos(1024 - 10, 300);
    PlaceAtPointer(h);
    EXPECT_EQ(dialog.frameGeometry().right() + 1, 1024);
    EXPECT_EQ(dialog.frameGeometry().top(), 300);
    QCursor::setPos(50, 760);
    PlaceAtPointer(h);
    EXPECT_EQ(dialog.frameGeometry().left(), 50);
    EXPECT_EQ(dialog.frameGeometry().bottom() + 1, 768);
    CenterWindow(h);
    EXPECT_EQ(dialog.frameGeometry().center(), QRect(0, 0, 1024, 768).center());
    UnregisterHandle(h);
}

// A box of each kind, answered by a click on one of its buttons.
TEST(MessageBoxTest, TitleButtonsAndIconFollowTheStyle) {
    struct Case {
        uint32_t style;
        QMessageBox::Icon icon;
        int buttons;
        QMessageBox::StandardButton click;
        uint32_t answer;
    };
    const Case cases[] = {
        {MB_OK | MB_INFORMATION, QMessageBox::Information, 1, QMessageBox::Ok, MBID_OK},
        {MB_OK | MB_ERROR, QMessageBox::Critical, 1, QMessageBox::Ok, MBID_OK},
        {MB_OKCANCEL | MB_QUERY, QMessageBox::Question, 2, QMessageBox::Cancel, MBID_CANCEL},
        {MB_OKCANCEL | MB_QUERY, QMessageBox::Question, 2, QMessageBox::Ok, MBID_OK},
        {MB_YESNO | MB_WARNING, QMessageBox::Warning, 2, QMessageBox::No, MBID_NO},
    };
    for (const Case& c : cases) {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        int buttons = 0;
        QTimer answerer;
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = int(box->buttons().size());
            box->button(c.click)->click();
        });
        answerer.start(10);
        uint32_t got =
            WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Drive C:\xB3 full", "Attention", 0, c.style);
        EXPECT_EQ(got, c.answer);
        EXPECT_EQ(title, "Attention");
        EXPECT_EQ(text, QString::fromUtf8("Drive C:│ full")); // code page 437 shown
        EXPECT_EQ(icon, c.icon);
        EXPECT_EQ(buttons, c.buttons);
    }
}

} // namespace

int main(int argc, char** argv) {
    // A 1024-pixel screen, so that the default fonts are "12.System VIO"; another one
    // (KORVANE_TEST_SCREEN=WIDTHxHEIGHT) for the cases run again at another size and scale.
    int width = 1024, height = 768;
    if (const char* size = getenv("KORVANE_TEST_SCREEN"))
        if (sscanf(size, "%dx%d", &width, &height) != 2)
            return 2;
    char tmpl[] = "/tmp/korvane-screen-XXXXXX";
    int fd = mkstemp(tmpl);
    std::string config = R"({"screens":[{"name":"s1","x":0,"y":0,"width":)" +
                         std::to_string(width) + R"(,"height":)" + std::to_string(height) +
                         R"(,"logicalDpi":96}]})";
    if (fd < 0 || write(fd, config.data(), config.size()) != ssize_t(config.size()))
        return 2;
    close(fd);
    std::string platform = std::string("offscreen:configfile=") + tmpl;
    setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    unlink(tmpl);
    return rc;
}
