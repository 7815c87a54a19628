// SPDX-License-Identifier: MIT
#include "info/sysvalues.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputDevice>
#include <QMenuBar>
#include <QPalette>
#include <QPointingDevice>
#include <QScreen>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionSlider>
#include <cstdlib>

#include "info/pm_facts.h"
#include "info/system_services.h"
#include "platform/devices.h"
#include "platform/linux/inputdevices.h"
#include "pm/presparam.h"
#include "pm/x11desktop.h"

namespace {

// Ties a system colour index to the palette group and role that SystemColorRgb looks up for it.
struct ColorRole {
    int32_t index;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// Each system colour by the palette role that paints the same thing in a Qt window. Title
// bars take the selection colours (active and inactive groups), as Qt's own title bars do.
constexpr QPalette::ColorGroup Act = QPalette::Active;
constexpr QPalette::ColorGroup Inact = QPalette::Inactive;
constexpr QPalette::ColorGroup Dis = QPalette::Disabled;
// The order of rows carries no meaning, since the lookup compares the index field. Each index
// stands here once; if one were repeated, the first row would win.
const ColorRole ColorRoles[] = {
    {-50, Inact, QPalette::Highlight},
    {-49, Inact, QPalette::HighlightedText},
    {-48, Dis, QPalette::Text},
    {-47, Act, QPalette::Base},
    {-18, Act, QPalette::WindowText},
    {-46, Dis, QPalette::WindowText},
    {-21, Act, QPalette::Window},
    {-45, Act, QPalette::HighlightedText},
    {-44, Act, QPalette::Highlight},
    {-43, Act, QPalette::Window},
    {-42, Act, QPalette::Window},
    {-41, Act, QPalette::Light},
    {-40, Act, QPalette::Button},
    {-39, Act, QPalette::Dark},
    {-38, Act, QPalette::Shadow},
    {-37, Act, QPalette::Mid},
    {-36, Act, QPalette::Shadow},
    {-35, Act, QPalette::WindowText},
    {-34, Act, QPalette::Window},
    {-33, Act, QPalette::HighlightedText},
    {-32, Act, QPalette::Highlight},
    {-29, Inact, QPalette::HighlightedText},
    {-31, Inact, QPalette::Highlight},
    {-22, Inact, QPalette::Highlight},
    {-28, Act, QPalette::HighlightedText},
    {-30, Act, QPalette::Highlight},
    {-23, Act, QPalette::Highlight},
    {-15, Act, QPalette::Mid},
    {-27, Act, QPalette::Text},
    {-26, Act, QPalette::WindowText},
    {-25, Act, QPalette::Mid},
    {-17, Act, QPalette::Text},
    {-20, Act, QPalette::Base},
    {-19, Act, QPalette::Shadow},
    {-16, Act, QPalette::HighlightedText},
    {-14, Inact, QPalette::Mid},
    {-13, Act, QPalette::Dark},
    {-12, Act, QPalette::ToolTipBase},
    {-11, Act, QPalette::ToolTipText},
    {-10, Act, QPalette::Link},
};
// -24, the screen background, is the desktop's own picture: no palette role holds it.

int Metric(QStyle::PixelMetric m) {
    // Asked without a style option or widget, so the answer is the style's general value and not
    // that of a particular control.
    return QApplication::style()->pixelMetric(m);
}

// The length of a scroll bar's arrow button along the bar.
int ScrollArrowLength(Qt::Orientation orientation) {
    // No real scroll bar exists here, so the style gets a made-up one: as thick as the style's own
    // extent, 200 pixels long to leave room for the arrows, and with a range that can scroll.
    QStyleOptionSlider opt;
    const int extent = Metric(QStyle::PM_ScrollBarExtent);
    opt.orientation = orientation;
    opt.rect = orientation == Qt::Vertical ? QRect(0, 0, extent, 200) : QRect(0, 0, 200, extent);
    opt.minimum = 0;
    opt.maximum = 100;
    opt.pageStep = 10;
    // Styles read the direction from this state flag as well as from the orientation field, so the
    // two must agree.
    if (orientation == Qt::Horizontal)
        opt.state |= QStyle::State_Horizontal;
    QRect r = QApplication::style()->subControlRect(QStyle::CC_ScrollBar, &opt,
                                                    QStyle::SC_ScrollBarAddLine);
    // The length runs along the bar, which is the height of a vertical bar's button and the width
    // of a horizontal one's. An empty rectangle from the style gives 0.
    return orientation == Qt::Vertical ? r.height() : r.width();
}

// Measures a temporary bar that is never shown. It must not be native, because a menu bar drawn by
// the desktop takes no room in the window, and it needs one entry so that the hint includes a row
// of text. The menu belongs to the bar and goes with it.
int MenuBarHeight() {
    QMenuBar bar;
    bar.setNativeMenuBar(false);
    bar.addMenu(QStringLiteral("File"));
    return bar.sizeHint().height();
}

// The pointer's size: XCURSOR_SIZE, else what the cursor library takes by default (16 points
// at the screen's resolution).
int PointerSize() {
    // Text that is not a number, zero and negative sizes fall through to the calculation below.
    if (const char* env = std::getenv("XCURSOR_SIZE"); env && std::atoi(env) > 0)
        return std::atoi(env);
    QScreen* s = QGuiApplication::primaryScreen();
    // At 96 dots per inch this is 96 * 16 / 72 = 21.3, cut to 21. Without a screen the size is 0,
    // not nullopt.
    return s ? static_cast<int>(s->logicalDotsPerInch() * 16 / 72) : 0;
}

// Mice the window system knows; X's own virtual pointers and Qt's stand-in when the platform
// lists none do not count.
int MouseButtons(bool* present) {
    // Returns the largest button count of one device, not the sum: a mouse with 3 buttons and
    // another with 5 give 5. *present is set separately, so a device that reports no buttons still
    // counts as there.
    int buttons = 0;
    *present = false;
    for (const QInputDevice* d : QInputDevice::devices()) {
        if (d->type() != QInputDevice::DeviceType::Mouse &&
            d->type() != QInputDevice::DeviceType::TouchPad)
            continue;
        const QString name = d->name();
        if (name.startsWith(QLatin1String("Virtual core")) || name == QLatin1String("core pointer"))
            continue;
        *present = true;
        buttons = std::max(buttons, static_cast<const QPointingDevice*>(d)->buttonCount());
    }
    return buttons;
}

// Asks the X server anew on each call, so a changed setting shows at the next query. Callers must
// handle nullopt, which means the query failed.
std::optional<host::X11InputFacts> XFacts() {
    host::X11InputFacts f;
    if (!host::QueryX11InputFacts(QtXDisplay(), f))
        return std::nullopt;
    return f;
}

} // namespace

// Reads the application palette at the time of the call, so a theme change is picked up without
// any cache to refresh.
std::optional<int32_t> SystemColorRgb(int32_t index) {
    const QPalette p = QApplication::palette();
    for (const ColorRole& c : ColorRoles)
        if (c.index == index)
            return RgbFromColor(p.color(c.group, c.role));
    return std::nullopt;
}

// nullopt means unknown and differs from a real 0, so a case that depends on the X server or a
// screen must not fall back to 0. Indexes that share a case label either share one value, as with
// the width and height of a frame, or are told apart by a test on index.
std::optional<int32_t> SystemValue(int32_t index) {
    QScreen* screen = QGuiApplication::primaryScreen();
    switch (index) {
    case 0: // buttons swapped
        if (auto x = XFacts())
            return x->buttonsSwapped ? 1 : 0;
        return std::nullopt;
    case 1:
        return QGuiApplication::styleHints()->mouseDoubleClickInterval();
    case 4:
    case 5:
    case 28:
    case 29:
        return Metric(QStyle::PM_MdiSubWindowFrameWidth);
    case 6:
        if (auto x = XFacts())
            return x->bellPercent > 0 ? 1 : 0;
        return std::nullopt;
    case 9: // between the caret's turns on and off
        // Qt gives the time of a full cycle, on and off together, so 1000 ms becomes 500.
        return QGuiApplication::styleHints()->cursorFlashTime() / 2;
    case 10:
    case 11:
        // The server may answer without knowing the repeat rates, hence the second test.
        if (auto x = XFacts(); x && x->repeatKnown)
            return index == 10 ? x->repeatDelayMs : x->repeatIntervalMs;
        return std::nullopt;
    case 20:
    case 21:
        if (!screen)
            return std::nullopt;
        return index == 20 ? screen->geometry().width() : screen->geometry().height();
    case 22:
    case 23:
        return Metric(QStyle::PM_ScrollBarExtent);
    case 24:
        return ScrollArrowLength(Qt::Vertical);
    case 25:
        return ScrollArrowLength(Qt::Horizontal);
    case 26:
    case 27:
        return Metric(QStyle::PM_DefaultFrameWidth);
    case 30:
        return Metric(QStyle::PM_TitleBarHeight);
    case 31:
    case 32:
        return Metric(QStyle::PM_ScrollBarSliderMin);
    case 33:
    case 34:
        return Metric(QStyle::PM_TitleBarButtonSize);
    case 35:
        return MenuBarHeight();
    case 36:
    case 37:
        if (!screen)
            return std::nullopt;
        // The available area leaves out what panels and docks reserve, unlike the full geometry of
        // 20 and 21.
        return index == 36 ? screen->availableGeometry().width()
                           : screen->availableGeometry().height();
    case 38:
    case 39:
        return Metric(QStyle::PM_LargeIconSize);
    case 40:
    case 41:
        return PointerSize();
    case 42:
        return KernelDebuggerInstalled(SysfsRoot()) ? 1 : 0;
    case 43:
    case 48: {
        bool present = false;
        // One scan serves both indexes: the button count for 43, the presence of a mouse for 48.
        int buttons = MouseButtons(&present);
        return index == 43 ? buttons : (present ? 1 : 0);
    }
    case 47:
        return TimersAvailable();
    case 58:
        return KeyboardLightsSet(SysfsRoot()) ? 1 : 0;
    case 93:
        return QApplication::isEffectEnabled(Qt::UI_General) ? 1 : 0;
    case 96: {
        std::string devices;
        // A device list that cannot be read gives nullopt, so that no keyboard id is derived from
        // missing text.
        if (!host::ReadInputDevices(devices))
            return std::nullopt;
        return KeyboardHardwareId(devices);
    }
    case 97:
        if (auto x = XFacts())
            return x->printKeyHeld ? 1 : 0;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<int32_t> HardwareValue(int32_t item) {
    // Must come before DosDevConfig, which answers this item with ERROR_NOT_SUPPORTED. A depth of
    // 1 bit is monochrome and gives 0; 24 bits give 1.
    if (item == static_cast<int32_t>(DEVINFO_ADAPTER)) {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen)
            return std::nullopt;
        return screen->depth() > 1 ? 1 : 0;
    }
    uint8_t value = 0;
    // A negative item turns into a large unsigned number, -1 into 4294967295, and is refused there
    // as unknown.
    if (DosDevConfig(&value, static_cast<uint32_t>(item)) != NO_ERROR)
        return std::nullopt;
    return value;
}
