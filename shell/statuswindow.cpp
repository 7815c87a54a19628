// SPDX-License-Identifier: MIT
#include "shell/statuswindow.h"

#include <QApplication>
#include <QBackingStore>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

#include "core/appstate.h"
#include "core/messages.h"
#include "core/seam.h"
#include "monitors/keyboard.h"
#include "monitors/theseus.h"
#include "platform/codepage.h"
#include "platform/devices.h"
#include "pm/help.h"
#include "pm/menu.h"
#include "pm/msgbox.h"
#include "pm/pointers.h"
#include "pm/presparam.h"
#include "services/seams.h"
#include "shell/commands.h"
#include "shell/compose.h"
#include "shell/lockkeys.h"
#include "shell/menus.h"
#include "shell/optionsdlg.h"
#include "shell/pictures.h"
#include "shell/resource.h"
#include "shell/settings.h"
#include "shell/ticks.h"

namespace {

bool Ending = false;

// A lock key changed (an X event between ticks): the keyboard field shows it at once.
void LockKeysChanged() {
    char was[SlotSize];
    CopyText(was, sizeof was, monitors::Keyboard.reading.text);
    RunMonitor(monitors::Keyboard);
    if (AppState.HwndStatus && strcmp(was, monitors::Keyboard.reading.text) != 0)
        RecomposeStatusLine(AppState.HwndStatus);
}

// The composed line's cells, as the counts and offsets here are ints.
constexpr int Cells = int(LineCells);

constexpr int TextFlags = Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine | Qt::TextDontClip;

// The bar graphs' full blocks of a laid-out line (a character a cell), a run at a time, as one
// solid rectangle over their cells (FillBlockRun).
void FillBlockRuns(QPainter& p, const CellGlyphs& cells, const QRectF& box, const QString& text,
                   const LineBars& bars) {
    QFontMetricsF fm(p.font());
    const qreal baseline = box.bottom() - fm.descent();
    for (int k = 0; k < bars.count; ++k) {
        const qsizetype i = std::min(qsizetype(bars.run[k].first), text.size());
        const qsizetype j = std::min(qsizetype(bars.run[k].end), text.size());
        if (i >= j)
            continue;
        qreal x0 = fm.horizontalAdvance(text.left(i)), x1 = fm.horizontalAdvance(text.left(j));
        FillBlockRun(p, cells, box.left() + x0, box.left() + x1, baseline);
    }
}

PmFrame* FrameOf(PmWindow* w) {
    return w ? qobject_cast<PmFrame*>(w->parentWidget()) : nullptr;
}

// The monitor the line stands on: the one under the middle of its saved place, else under
// its top left corner, else the primary one (where a monitor has gone).
QScreen* MonitorOf(const SwpRecord& pos) {
    const QPoint probes[] = {
        QPoint(pos.x + std::max(0, int(pos.cx)) / 2, pos.y + std::max(0, int(pos.cy)) / 2),
        QPoint(pos.x, pos.y)};
    for (QPoint at : probes)
        for (QScreen* s : QGuiApplication::screens())
            if (s->geometry().contains(at))
                return s;
    return QGuiApplication::primaryScreen();
}

} // namespace

void StatusWindow::SetEndingWithoutAsking(bool ending) {
    Ending = ending;
}
bool StatusWindow::EndingWithoutAsking() {
    return Ending;
}

StatusWindow::StatusWindow() {
    setObjectName("KorvaneStatus");
    SetQuitEndsLoop(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

MRESULT StatusWindow::WindowProc(uint32_t msg, MPARAM mp1, MPARAM mp2) {
    HWND self = Handle();
    switch (msg) {
    case WM_CREATE: {
        // Pointer 9900 over the line; the widget keeps it, so no handle is needed.
        setCursor(StatusPointer());
        bool wait = QGuiApplication::primaryScreen() != nullptr;
        if (wait)
            QGuiApplication::setOverrideCursor(WinQuerySysPointer(SPTR_WAIT));
        Create();
        if (wait)
            QGuiApplication::restoreOverrideCursor();
        return 0;
    }
    case WM_DESTROY:
        AppState.HwndStatus = 0;
        StopTimer(TID_SECOND);
        return 0;
    case WM_MOVE: {
        PmFrame* frame = FrameOf(this);
        if (!frame)
            return 0;
        PmSwp swp = frame->QuerySwp();
        if (swp.fl & (SWP_MINIMIZE | SWP_MAXIMIZE))
            return 0;
        SwpRecord pos{};
        pos.fl = swp.fl;
        pos.cy = swp.cy;
        pos.cx = swp.cx;
        pos.y = swp.y;
        pos.x = swp.x;
        pos.hwnd = uint32_t(frame->Handle());
        AppState.Settings.StatusPos = pos;
        return 0;
    }
    case WM_COMMAND: {
        uint32_t id = uint32_t(mp1);
        if (DoCommand(self, id))
            return 0;
        FitStatusWindow(self, 1);
        if (id == IDM_HIDECONTROLS)
            return 0;
        if (id == IDM_GENERALHELP) {
            HelpContents(AppState.HelpInstance);
            return 0;
        }
        return DefWindowProc(msg, mp1, mp2);
    }
    case WM_PAINT: {
        QPainter p(this);
        PaintLine(p);
        return 0;
    }
    case WM_TIMER: {
        uint32_t id = uint32_t(mp1);
        if (id == TID_SECOND) {
            const bool minute = minuteWork_.Due(WallClockNow());
            StartSecondTimer();
            TickStatusLine(self, minute);
            return 0;
        }
        RefreshMonitors(id == TID_MINUTE ? 2 : id == 0 ? 0 : 3);
        ComposeStatusLine(self);
        // A refresh of all (the options confirmed, Refresh Monitors) is where a line that
        // became shorter gets a larger font back.
        if (id == 0 && FitLineFont(AppState.ScreenCx - 2, true))
            FitStatusWindow(self, 2);
        return 0;
    }
    case WM_CLOSE:
        FitStatusWindow(self, 1);
        if (Ending)
            PostToWindows(WM_QUIT);
        else
            ConfirmExit(self);
        return 0;
    case WM_PRESPARAMCHANGED:
        PresParamChanged(uint32_t(mp1));
        return 0;
    case WM_MOUSEMOVE:
        setCursor(StatusPointer());
        return 0;
    case WM_CHORD:
        if (surface_)
            surface_->Toggle();
        else
            FitStatusWindow(self, 0);
        return 0;
    case WM_BUTTON1CLICK: {
        uint32_t result = RunOptionsDialog(self);
        if (result == DID_OK) {
            WinPostMsg(self, WM_TIMER, 0, 0);
        } else if (result == IDM_RESETSETTINGS) {
            WinPostMsg(self, WM_TIMER, 0, 0);
            FitStatusWindow(self, 1);
        } else if (result == DID_ERROR) {
            ShowPmError(self);
        }
        return 0;
    }
    case WM_BUTTON2CLICK:
        ShowPopupMenu(PointFromParam(mp1));
        return 0;
    case UM_STARTLOG:
        StartStatusLog();
        return 0;
    case UM_STOPLOG:
        StopStatusLog();
        return 0;
    case UM_FONTCHANGED: {
        const char* font = AppState.Settings.StatusFont;
        SetPresParam(PP_FONTNAMESIZE, font, uint32_t(strlen(font) + 1));
        FitStatusWindow(self, 2);
        Repaint(QRegion(), false);
        return 0;
    }
    default:
        return DefWindowProc(msg, mp1, mp2);
    }
}

void StatusWindow::PresParamChanged(uint32_t attribute) {
    SettingsRecord& s = AppState.Settings;
    switch (attribute) {
    case PP_FONTNAMESIZE: {
        char font[SettingsFontSize] = {};
        if (QueryPresParam(PP_FONTNAMESIZE, font, sizeof font - 1) == 0)
            font[0] = 0;
        CopyText(s.StatusFont, sizeof s.StatusFont, font);
        FitStatusWindow(Handle(), 2);
        Repaint(QRegion(), false);
        break;
    }
    case PP_BACKGROUNDCOLOR:
    case PP_FOREGROUNDCOLOR: {
        int32_t rgb = 0;
        bool bgColour = attribute == PP_BACKGROUNDCOLOR;
        if (QueryPresParam(attribute, &rgb, sizeof rgb) != sizeof rgb)
            rgb = SeamSysColor(bgColour ? SYSCLR_WINDOW : SYSCLR_WINDOWTEXT);
        if (bgColour)
            s.StatusBg = rgb;
        else
            s.StatusFg = rgb;
        Repaint(QRegion(), false);
        break;
    }
    default:
        break;
    }
}

void StatusWindow::Create() {
    HWND self = Handle();
    // The primary monitor's size first: fresh settings take their font from it.
    AppState.ScreenCx = WinQuerySysValue(SV_CXSCREEN);
    AppState.ScreenCy = WinQuerySysValue(SV_CYSCREEN);
    int r = LoadSettings();
    // A first start puts the line at the top of the primary monitor.
    if (QScreen* primary = QGuiApplication::primaryScreen(); primary && r == 2) {
        AppState.Settings.StatusPos.x = primary->geometry().x();
        AppState.Settings.StatusPos.y = primary->geometry().y();
    }

    // The display's lock keys come as events; KBD$ then answers from them.
    WatchLockKeys(LockKeysChanged);
    HDEVICE h = 0;
    AppState.KeyboardHandle = DosOpenDevice("KBD$", &h) == NO_ERROR ? h : 0;
    h = 0;
    AppState.ApmHandle = DosOpenDevice("APM$", &h) == NO_ERROR ? h : 0;
    AppState.TheseusAvailable = LoadTheseus();
    if (!AppState.TheseusAvailable) {
        AppState.Settings.TheseusRam = 0;
        AppState.Settings.TheseusSwap = 0;
    }
    if (AppState.ApmHandle == 0)
        AppState.Settings.MonitorOn[MonBattery] = 0;

    AppState.HelpInstance = WinCreateHelpInstance("Korvane Help", "korvane.hlp");
    if (AppState.HelpInstance == 0) {
        // Said once the message loop runs: a box up inside the window's creation would hold
        // the start-up, and the end handlers with it.
        DeferredBoxes later;
        ShowMessage(self, "Korvane help not available");
    } else
        WinAssociateHelpInstance(AppState.HelpInstance, self);

    const SettingsRecord& s = AppState.Settings;
    char font[SettingsFontSize];
    CopyText(font, sizeof font, s.StatusFont);
    int32_t bg = s.StatusBg, fg = s.StatusFg;
    SetPresParam(PP_FONTNAMESIZE, font, uint32_t(strlen(font) + 1));
    SetPresParam(PP_BACKGROUNDCOLOR, &bg, sizeof bg);
    SetPresParam(PP_FOREGROUNDCOLOR, &fg, sizeof fg);

    if (PmFrame* frame = FrameOf(this)) {
        QMenu* sys = frame->SystemMenu();
        MenuEnableItem(sys, SC_CLOSE, false);
        for (size_t i = 0; i < SystemMenuAdditionCount; ++i) {
            const MenuTemplateItem& item = SystemMenuAdditions[i];
            if (item.style & MIS_SEPARATOR)
                MenuAppendSeparator(sys);
            else
                MenuAppendItem(sys, item.id, item.text);
        }
    }

    RefreshMonitors(0);
    FitStatusWindow(self, 1);
    // The line composed before the window maps, so that its first paint shows it.
    RecomposeStatusLine(self);
    WatchMonitors();
    // The clock just read is this minute's: the minute's work comes with the next one.
    minuteWork_ = MinuteWork(WallClockNow());
    StartSecondTimer();
    if (AppState.Settings.StartPStat)
        WinPostMsg(self, WM_COMMAND, IDM_PSTAT, 0);
    if (AppState.Settings.StartLogging)
        WinPostMsg(self, UM_STARTLOG, 0, 0);
    if (AppState.HelpInstance) {
        if (r == 1)
            HelpDisplayPanel(AppState.HelpInstance, "IDM_HELP_NEW");
        else if (r == 2)
            HelpDisplayPanel(AppState.HelpInstance, "IDM_HELP_INTRO");
    }
}

void StatusWindow::StartSecondTimer() {
    // A tick on the whole second leaves the timer repeating every second from there (Qt keeps
    // a precise timer's pace); any other is followed by a shot at the next whole second, so
    // that a changed clock is followed at once.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const bool onTheSecond = TickOnTheSecond(now);
    if (onTheSecond && secondRepeats_ && TimerRunning(TID_SECOND))
        return;
    StartTimer(TID_SECOND, onTheSecond ? SecondTimerMs : MsToNextSecond(now), Qt::PreciseTimer);
    secondRepeats_ = onTheSecond;
}

void StatusWindow::ShowPopupMenu(QPoint at) {
    QFontMetrics fm(font());
    int width = 16 * fm.averageCharWidth();
    QPixmap picture = PopupPicture(width, width / 3);
    delete popup_.data();
    popup_ = WinLoadMenu(this, PopupMenuItems, PopupMenuItemCount);
    popup_->setObjectName("PopupMenu5100");
    AppState.PopupMenu = RegisterHandle(popup_);
    MenuSetItemBitmap(popup_, IDM_PICTURE, picture);
    FillPopupMenus(popup_);
    SetLoggerMenuState(popup_);
    if (surface_)
        surface_->ShowMenu(popup_, at);
    else
        WinPopupMenu(this, popup_, at, IDM_PROGRAMS);
}

PmFrame* CreateStatusWindow(LineSurface* surface) {
    auto* client = new StatusWindow;
    client->SetSurface(surface);
    uint32_t flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON | FCF_BORDER | FCF_TASKLIST |
                     FCF_NOBYTEALIGN | FCF_ICON | FCF_ACCELTABLE;
    auto* frame = new PmFrame("Korvane Status", flags, client);
    frame->setObjectName("KorvaneStatusFrame");
    frame->setWindowIcon(FrameIcon());
    frame->AddAccelerator(QKeySequence(Qt::ALT | Qt::Key_H), IDM_HIDECONTROLS);
    frame->AddAccelerator(QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_H), IDM_HIDECONTROLS);
    frame->AddAccelerator(QKeySequence(Qt::Key_F1), IDM_GENERALHELP);
    frame->AddAccelerator(QKeySequence(Qt::Key_F2), IDM_PRODUCTINFO);
    AppState.HwndFrame = frame->Handle();
    AppState.HwndStatus = client->Handle();
    WinSendMsg(client->Handle(), WM_CREATE, 0, 0);
    if (!surface)
        frame->show();
    return frame;
}

void FitStatusWindow(HWND window, uint32_t mode) {
    PmWindow* client = PmWindowOf(window);
    PmFrame* frame = FrameOf(client);
    if (!frame)
        return;
    bool toggle = mode == 1 ? AppState.ControlsHidden == 0 : mode != 2;
    if (toggle) {
        if (AppState.ControlsHidden == 0) {
            frame->SetControlsAttached(false);
            AppState.ControlsHidden = 1;
        } else {
            frame->SetControlsAttached(true);
            AppState.ControlsHidden = 0;
        }
    }
    // The line spans the monitor it stands on; ScreenCx and ScreenCy are that monitor's.
    const SwpRecord pos = AppState.Settings.StatusPos;
    QScreen* monitor = MonitorOf(pos);
    const QRect m =
        monitor ? monitor->geometry() : QRect(0, 0, AppState.ScreenCx, AppState.ScreenCy);
    AppState.ScreenCx = m.width();
    AppState.ScreenCy = m.height();
    auto* status = qobject_cast<StatusWindow*>(client);
    if (status)
        status->FitLineFont(m.width() - 2, true);
    // The line is one line of the font high, the glyphs' ink included: at small sizes the
    // underscores of the lock keys and the descenders reach a row below the font's descent
    // (and accented capitals one above its ascent), which the bottom-aligned text would lose.
    // The extra rows below are a margin the text is drawn above.
    QFontMetrics fm(status ? status->LineFont() : client->font());
    QRect ink = fm.tightBoundingRect(QString::fromUtf8("_gjpqy\u00c4\u00c5\u2502\u2588\u2592"));
    int above = std::max(fm.ascent(), -ink.top());
    int below = std::max(fm.descent(), ink.bottom() + 1);
    int lineHeight = above + below;
    client->setContentsMargins(0, 0, 0, below - fm.descent());
    const int height = frame->CalcFrameRect(QRect(0, 0, m.width() - 2, lineHeight)).height();
    // The frame keeps its saved height on the monitor, within it; a line near the monitor's
    // top or bottom edge (closer than twice its height, as where the title bar that moved it
    // is taken away) stands on that edge and keeps its room free there.
    int y = std::clamp(int(pos.y), m.top(), std::max(m.top(), m.bottom() + 1 - height));
    PanelEdge edge = PanelEdge::None;
    if (y - m.top() < 2 * height) {
        y = m.top();
        edge = PanelEdge::Top;
    } else if (m.bottom() + 1 - (y + height) < 2 * height) {
        y = m.bottom() + 1 - height;
        edge = PanelEdge::Bottom;
    }
    frame->SetFramePos(m.left(), y, m.width(), height);
    // Bare, it is a panel of the desktop; with its title bar, to be moved, a window.
    frame->SetPanel(AppState.ControlsHidden != 0, edge, monitor);
}

void StatusWindow::LearnCells() {
    LearnCellGlyphs(cells_, lineFont_);
    fixedPitch_ = QFontInfo(lineFont_).fixedPitch();
}

double StatusWindow::LineWidth(const char* line) const {
    if (cells_.learnt && cells_.font == lineFont_) {
        int n = int(strnlen(line, Cells));
        while (n > 0 && line[n - 1] == ' ')
            --n;
        double x = 0;
        for (int i = 0; i < n; ++i)
            x += cells_.advance[uint8_t(line[i])];
        return x;
    }
    return QFontMetricsF(lineFont_).horizontalAdvance(
        LineText(QByteArray(line, int(strnlen(line, Cells)))));
}

bool StatusWindow::FitLineFont(int width, bool mayGrow) {
    const QFont chosen = font();
    if (lineBase_ != chosen || lineFont_ == QFont()) {
        lineBase_ = chosen;
        lineFont_ = chosen;
        mayGrow = true;
    }
    const QFont was = lineFont_;
    const QString text =
        LineText(QByteArray(AppState.StatusLine, int(strnlen(AppState.StatusLine, Cells))));
    // A font the user chose that fits is kept exactly; else its family's sizes, a pixel at
    // a time (the text-mode face's sizes are its pixel sizes), down to a legible one.
    const int own = QFontInfo(chosen).pixelSize();
    const int most = mayGrow ? own : std::min(own, QFontInfo(lineFont_).pixelSize());
    const int least = std::min(own, LegibleLinePixels);
    for (int size = most; size >= least; --size) {
        QFont f = chosen;
        if (size != own)
            f.setPixelSize(size);
        lineFont_ = f;
        if (size == least || QFontMetricsF(f).horizontalAdvance(text) <= width)
            break;
    }
    return lineFont_ != was;
}

void StatusWindow::FitComposedLine() {
    const int width = AppState.ScreenCx - 2;
    if (!cells_.learnt || cells_.font != lineFont_)
        LearnCells();
    if (LineWidth(AppState.StatusLine) > width && FitLineFont(width, false)) {
        FitStatusWindow(Handle(), 2);
        LearnCells();
    }
    // Past the smallest size the line ends with the mark that fields are left out.
    CutStatusLine(AppState.StatusLine, AppState.StatusBars, cells_.advance, width);
}

void StatusWindow::WatchMonitors() {
    auto refit = [this] {
        // Qt moves the windows of a monitor that went and settles the rest first.
        QTimer::singleShot(0, this, [this] {
            // Qt takes the window of a monitor that went to another one as if it had moved
            // there, while the display still shows it where it was: a move it believes done
            // would be left out, so the frame is moved for certain.
            if (PmFrame* frame = FrameOf(this))
                frame->move(frame->pos() + QPoint(1, 0));
            FitStatusWindow(Handle(), 2);
            Repaint(QRegion(), false);
        });
    };
    auto watch = [this, refit](QScreen* s) { connect(s, &QScreen::geometryChanged, this, refit); };
    for (QScreen* s : QGuiApplication::screens())
        watch(s);
    connect(qApp, &QGuiApplication::screenAdded, this, [watch, refit](QScreen* s) {
        watch(s);
        refit();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, refit);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, refit);
}

QString StatusWindow::LineText(const QByteArray& line) {
    qsizetype n = line.size();
    while (n > 0 && line[n - 1] == ' ')
        --n;
    return QString::fromStdString(Cp437ToUtf8(std::string_view(line.constData(), size_t(n))));
}

void StatusWindow::paintEvent(QPaintEvent* e) {
    paintRect_ = e->rect();
    paintRegion_ = e->region();
    PmWindow::paintEvent(e);
}

void StatusWindow::LineComposed() {
    const SettingsRecord& s = AppState.Settings;
    bool logging = AppState.LogHandle != 0;
    if (strnlen(AppState.StatusLine, Cells) == Cells)
        FitComposedLine();
    if ((logging ? s.LogFg : s.StatusFg) != paintedFg_ ||
        (logging ? s.LogBg : s.StatusBg) != paintedBg_ || lineFont_ != paintedFont_) {
        Repaint(QRegion(), false);
        return;
    }
    const char* line = AppState.StatusLine;
    const int length = int(strnlen(line, Cells));
    if (length != Cells || paintedLine_.size() != Cells) {
        // Not a composed line (the first paint, a test's text): the whole window.
        if (paintedLine_ != QByteArray(line, length))
            Repaint(QRegion(), false);
        return;
    }
    // A cell changed where its character did or whether a bar holds it.
    const LineBars& bars = AppState.StatusBars;
    const bool barsMoved = !(bars == paintedBars_);
    auto same = [&](int i) {
        return line[i] == paintedLine_[i] &&
               (!barsMoved || bars.Holds(size_t(i)) == paintedBars_.Holds(size_t(i)));
    };
    int first = 0;
    while (first < Cells && same(first))
        ++first;
    if (first == Cells)
        return; // nothing changed: no paint at all
    if (!cells_.learnt || cells_.font != lineFont_)
        LearnCells();
    // A glyph may reach a pixel or two beyond its advance.
    auto cells = [this](double left, double right) {
        return QRect(int(std::floor(left)) - 2, 0,
                     int(std::ceil(right)) - int(std::floor(left)) + 4, height());
    };
    if (!fixedPitch_) {
        // Another face may kern: from a cell's margin before the first change to the end.
        double x = 0;
        for (int i = 0; i < first; ++i)
            x += cells_.advance[uint8_t(line[i])];
        Repaint(cells(x - cells_.advance['M'], width()), true);
        return;
    }
    // Only the changed cells, a rectangle for each run of them, their edges adding up each
    // character's advance (kept per font) instead of laying the text out: a fixed-pitch face
    // has no kerning, so that is where the layout puts them. Advances are whole 64ths of a
    // pixel: their sums are exact. Where the change moved the text behind it, the rest of
    // the line is painted. Runs closer than a few cells share a rectangle, so that no two
    // rectangles take a glyph's overhang from the same cell.
    constexpr int Apart = 4;
    QRegion region;
    double now = 0, was = 0; // the left edge of cell i in the new line and in the painted one
    int i = 0;
    while (i < Cells) {
        if (same(i)) {
            now += cells_.advance[uint8_t(line[i])];
            was += cells_.advance[uint8_t(paintedLine_[i])];
            ++i;
            continue;
        }
        const double left = now;
        int unchanged = 0; // unchanged cells since the run's last change
        for (; i < Cells && unchanged < Apart; ++i) {
            unchanged = same(i) ? unchanged + 1 : 0;
            now += cells_.advance[uint8_t(line[i])];
            was += cells_.advance[uint8_t(paintedLine_[i])];
        }
        if (now != was) {
            region += cells(left, width());
            break;
        }
        double right = now;
        for (int k = i - unchanged; k < i; ++k)
            right -= cells_.advance[uint8_t(line[k])];
        region += cells(left, right);
    }
    // Painted and sent at once, inside the tick: a posted update would wake the event loop
    // once more (an eventfd written, polled and read) only to do the same.
    Repaint(region, true);
}

void StatusWindow::TakeLook() {
    const SettingsRecord& s = AppState.Settings;
    bool logging = AppState.LogHandle != 0;
    paintedFg_ = logging ? s.LogFg : s.StatusFg;
    paintedBg_ = logging ? s.LogBg : s.StatusBg;
    paintedLine_ = QByteArray(AppState.StatusLine, int(strnlen(AppState.StatusLine, Cells)));
    paintedBars_ = AppState.StatusBars;
    paintedFont_ = lineFont_;
    ++paints_;
    if (!cells_.learnt || cells_.font != lineFont_)
        LearnCells();
}

void StatusWindow::PaintLine(QPainter& p) {
    const SettingsRecord& s = AppState.Settings;
    bool logging = AppState.LogHandle != 0;
    const auto lookFg = logging ? s.LogFg : s.StatusFg;
    const auto lookBg = logging ? s.LogBg : s.StatusBg;
    // An expose of part of the line after its colours or font changed paints only that
    // part: the rest still shows the old look, so the whole line comes next.
    if ((lookFg != paintedFg_ || lookBg != paintedBg_ || lineFont_ != paintedFont_) &&
        !(QRegion(rect()) - paintRegion_).isEmpty())
        Repaint(QRegion(), false);
    TakeLook();
    const QColor bg = ColorFromRgb(paintedBg_);
    p.setPen(ColorFromRgb(paintedFg_));
    p.setFont(lineFont_);
    if (!(fixedPitch_ && paintedLine_.size() == Cells)) {
        p.fillRect(paintRect_, bg);
        const QRectF box = contentsRect();
        const QString drawn = LineText(paintedLine_);
        p.drawText(box, TextFlags, drawn);
        FillBlockRuns(p, cells_, box, drawn, paintedBars_);
        return;
    }
    // A fixed-pitch face and a composed line: each rectangle asked for gets its cells
    // only (one more on each side for a glyph's overhang; the painter keeps to the
    // region). The blanks that pad the line draw nothing and are never laid out. The
    // rectangles lie cells apart, so no glyph is drawn twice over the same pixels.
    for (const QRect& r : paintRegion_)
        p.fillRect(r, bg);
    for (const QRect& r : paintRegion_)
        PaintLineCells(p, cells_, contentsRect(), paintedLine_.constData(),
                       int(paintedLine_.size()), paintedBars_, r);
}

bool StatusWindow::PaintAtOnce(const QRegion& region) {
    // Qt's own repaint of a widget (its repaint manager, the paint event's dispatch, a
    // painter set up for the widget) cost more than the cells' drawing and their upload
    // together. The same pixels, into the same backing store, and the same flush of those
    // rectangles, done directly: what an expose later sends again is what was drawn.
    QWidget* top = window();
    QWindow* shown = top->windowHandle();
    QBackingStore* store = top->backingStore();
    if (!shown || !store || !shown->isExposed() || !isVisible() || !updatesEnabled() ||
        testAttribute(Qt::WA_WState_InPaintEvent))
        return false;
    const QRegion mine = region & rect();
    if (mine.isEmpty())
        return true;
    const QPoint at = mapTo(top, QPoint());
    const QRegion there = mine.translated(at);
    paintRegion_ = mine;
    paintRect_ = mine.boundingRect();
    store->beginPaint(there);
    // The look is the one painted (LineComposed saw to it): the changed cells as copies of
    // their images where they can be, else drawn.
    QPaintDevice* device = store->paintDevice();
    if (fixedPitch_ && cells_.learnt && cells_.font == lineFont_ &&
        strnlen(AppState.StatusLine, Cells) == Cells && device->devType() == QInternal::Image &&
        cellImages_.Paint(*static_cast<QImage*>(device), at, cells_, contentsRect(),
                          AppState.StatusLine, Cells, mine, ColorFromRgb(paintedFg_),
                          ColorFromRgb(paintedBg_))) {
        TakeLook();
        ++copies_;
    } else {
        QPainter p(device);
        p.setLayoutDirection(layoutDirection());
        p.translate(at);
        p.setClipRegion(mine);
        PaintLine(p);
    }
    store->endPaint();
    store->flush(there, shown);
    return true;
}

void StatusWindow::SetSurface(LineSurface* surface) {
    surface_ = surface;
    if (surface)
        surface->Attach(this);
}

void StatusWindow::Repaint(const QRegion& region, bool now) {
    if (surface_)
        surface_->Paint(region);
    else if (region.isEmpty())
        now ? repaint() : update();
    else if (now && PaintAtOnce(region))
        return;
    else
        now ? repaint(region) : update(region);
}

void PaintStatusLine(HWND window) {
    if (auto* status = qobject_cast<StatusWindow*>(PmWindowOf(window)))
        status->LineComposed();
    else if (PmWindow* w = PmWindowOf(window))
        w->update();
}

namespace {

uint32_t GuiMessageBox(HWND owner, const char* text, const char* title, uint32_t style) {
    return WinMessageBox(HWND_DESKTOP, owner, ScreenText{text}, ScreenText{title}, 0, style);
}

bool GuiPost(HWND window, uint32_t msg, MPARAM mp1, MPARAM mp2) {
    return WinPostMsg(window, msg, mp1, mp2);
}

void MonitorError(HWND owner, uint32_t rc, const char* text) {
    ShowError(owner ? owner : HWND_DESKTOP, rc, "%s", ScreenText{text});
}

void Busy(bool busy) {
    if (busy)
        QGuiApplication::setOverrideCursor(WinQuerySysPointer(SPTR_WAIT));
    else
        QGuiApplication::restoreOverrideCursor();
}

void Alarm() {
    QApplication::beep();
}

} // namespace

void InstallGuiSeam() {
    Seam.PaintStatusLine = PaintStatusLine;
    Seam.MessageBox = GuiMessageBox;
    Seam.PostMsg = GuiPost;
    Seam.QuerySysColor = WinQuerySysColor;
    Seam.GetLastError = WinGetLastError;
    Seam.Defer = [](void (*fn)()) { QMetaObject::invokeMethod(qApp, fn, Qt::QueuedConnection); };
    Seam.ErrorBox = MonitorError;
    Seam.Busy = Busy;
    Seam.Alarm = Alarm;
}
