// SPDX-License-Identifier: MIT
// The status line as a layer surface of its own Wayland connection (LineSurface): painted by
// the status window into shared-memory buffers, its pop-up menu shown as xdg_popups drawn
// by the menu itself (QMenu::render) and driven by the pointer and keys sent to them.
#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <linux/input-event-codes.h>
#include <vector>

#include "core/appstate.h"
#include "platform/linux/wayland_panel.h"
#include "pm/window.h"
#include "shell/linesurface.h"
#include "shell/statuswindow.h"

namespace {

// The buffer as an image in surface pixels: a painter on it draws at the output's scale.
QImage ImageOf(const host::PanelPixels& px) {
    QImage image(px.data, px.width, px.height, px.stride, QImage::Format_RGB32);
    image.setDevicePixelRatio(px.scale);
    return image;
}

std::vector<host::PanelRect> RectsOf(const QRegion& region) {
    std::vector<host::PanelRect> rects;
    for (const QRect& r : region)
        rects.push_back({r.x(), r.y(), r.width(), r.height()});
    return rects;
}

class WaylandLine : public QObject, public LineSurface {
  public:
    explicit WaylandLine(std::unique_ptr<host::WaylandPanel> panel) : panel_(std::move(panel)) {
        notifier_ = new QSocketNotifier(panel_->Fd(), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { Read(); });
        host::PanelEvents& ev = panel_->events;
        ev.lineConfigured = [this](int, int) { Paint(QRegion()); };
        ev.lineClosed = [this] {
            // Its output went: the line comes back on the compositor's choice of output.
            output_ = -1;
            shown_ = false;
            showAsked_ = false;
            Paint(QRegion());
        };
        ev.motion = [this](int surface, int x, int y) { Motion(surface, QPoint(x, y)); };
        ev.button = [this](int surface, uint32_t button, bool pressed, int x, int y) {
            Button(surface, button, pressed, QPoint(x, y));
        };
        ev.key = [this](uint32_t key, uint32_t text) { Key(key, text); };
        ev.leave = [this](int surface) {
            if (surface == 0)
                LineLeft();
        };
        ev.popupConfigured = [this](int popup) { PaintMenu(popup); };
        ev.popupDone = [this](int popup) { CloseMenu(popup); };
    }

    void Attach(QWidget* line) override { line_ = line; }

    void Paint(const QRegion& region) override {
        pending_ += region.isEmpty() && line_ ? QRegion(line_->rect()) : region;
        PaintPending();
    }

  private:
    // Paints what is waiting, when the surface and a buffer are ready for it.
    void PaintPending() {
        if (!line_ || painting_ || pending_.isEmpty())
            return;
        if (!shown_) {
            // Asked once the window's creation is over, when its height is known.
            if (!showAsked_) {
                showAsked_ = true;
                QTimer::singleShot(0, this, [this] { Show(); });
            }
            return;
        }
        const int height = line_->height();
        if (height != askedHeight_) {
            Show(); // a new font: the compositor gives the new size
            return;
        }
        if (panel_->LineWidth() <= 0 || panel_->LineHeight() <= 0)
            return; // painted when configured
        if (line_->width() != panel_->LineWidth()) {
            line_->resize(panel_->LineWidth(), height);
            pending_ = QRegion(line_->rect());
        }
        host::PanelPixels px = panel_->LinePixels();
        if (!px.data)
            return; // both buffers on the screen: painted at the next event
        QImage image = ImageOf(px);
        const QRegion todo = pending_ & QRect(0, 0, px.width / px.scale, px.height / px.scale);
        pending_ = QRegion();
        painting_ = true;
        line_->render(&image, todo.boundingRect().topLeft(), todo, QWidget::RenderFlags());
        painting_ = false;
        panel_->PresentLine(RectsOf(todo));
        // The paint asked for more (the whole line, after its look changed): next turn.
        if (!pending_.isEmpty())
            QTimer::singleShot(0, this, [this] { PaintPending(); });
    }

  public:
    void ShowMenu(QMenu* menu, QPoint at) override {
        CloseAll();
        if (!menu)
            return;
        OpenMenu(menu, 0, QRect(at, QSize(1, 1)));
    }

    void Toggle() override {
        CloseAll();
        // The line moves away under the pointer: the compositor may send the buttons'
        // releases to nobody, so they are let go here once the chord is over.
        QTimer::singleShot(0, this, [this] { LineLeft(); });
        bool bottom = !panel_->LineBottom();
        int output = panel_->LineOutput();
        // Top, bottom, then the top of the next output.
        if (!bottom && panel_->Outputs() > 1)
            output = (output + 1) % panel_->Outputs();
        bottom_ = bottom;
        output_ = output;
        AppState.Settings.StatusPos.y = bottom ? AppState.ScreenCy - askedHeight_ : 0;
        Show();
    }

  private:
    // The status window's pointer (set as it moves over it) over the line too.
    void ShowLinePointer() {
        const QCursor c = line_->cursor();
        const qint64 key = c.shape() == Qt::BitmapCursor ? c.pixmap().cacheKey() : -1;
        if (key == pointerKey_)
            return;
        pointerKey_ = key;
        if (key < 0) {
            panel_->SetLinePointer(nullptr, 0, 0, 0, 0);
            return;
        }
        const QImage img =
            c.pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        std::vector<uint32_t> pels;
        pels.reserve(size_t(img.width()) * size_t(img.height()));
        for (int y = 0; y < img.height(); ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
            pels.insert(pels.end(), row, row + img.width());
        }
        panel_->SetLinePointer(pels.data(), img.width(), img.height(), c.hotSpot().x(),
                               c.hotSpot().y());
    }

    struct Shown {
        int id;
        QPointer<QMenu> menu;
    };

    void Show() {
        if (!line_ || line_->height() <= 0)
            return;
        if (!shown_) {
            const SwpRecord& pos = AppState.Settings.StatusPos;
            bottom_ = AppState.ScreenCy > 0 && pos.y > AppState.ScreenCy / 2;
        }
        shown_ = true;
        askedHeight_ = line_->height();
        pending_ = QRegion(line_->rect());
        panel_->ShowLine(output_, bottom_, askedHeight_);
    }

    void Read() {
        if (!panel_->Dispatch()) {
            // The compositor is gone: end as when the X server goes, saving the settings
            // (once: the descriptor stays readable).
            notifier_->setEnabled(false);
            fprintf(stderr, "korvane: the Wayland display was lost\n");
            StatusWindow::SetEndingWithoutAsking(true);
            if (AppState.HwndStatus)
                WinPostMsg(AppState.HwndStatus, WM_CLOSE, 0, 0);
            return;
        }
        PaintPending(); // a buffer may have come back
    }

    // The line's own clicks go to the status window as its mouse events: it tells a click
    // from a chord and posts the messages as on X.
    void Button(int surface, uint32_t button, bool pressed, QPoint at) {
        if (surface == 0) {
            if (!line_)
                return;
            Qt::MouseButton b = button == BTN_LEFT    ? Qt::LeftButton
                                : button == BTN_RIGHT ? Qt::RightButton
                                                      : Qt::NoButton;
            if (b == Qt::NoButton)
                return;
            buttons_ = pressed ? buttons_ | b : buttons_ & ~b;
            QMouseEvent e(pressed ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease,
                          QPointF(at), QPointF(line_->mapToGlobal(at)), b, buttons_,
                          Qt::NoModifier);
            QCoreApplication::sendEvent(line_, &e);
            return;
        }
        // In a menu an item is chosen when the button is let go over it.
        if (!pressed)
            Choose(surface, at);
    }

    // The pointer left the line with buttons down, or the line moved away under it (both
    // buttons): their releases go elsewhere now, so the status window gets them here, far
    // off the line, where they make no click, and is ready for the next chord.
    void LineLeft() {
        if (!line_)
            return;
        const QPoint away(-10000, -10000);
        for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton}) {
            if (!(buttons_ & b))
                continue;
            buttons_ &= ~b;
            QMouseEvent e(QEvent::MouseButtonRelease, QPointF(away), QPointF(away), b, buttons_,
                          Qt::NoModifier);
            QCoreApplication::sendEvent(line_, &e);
        }
    }

    void Motion(int surface, QPoint at) {
        if (surface == 0) {
            if (line_) {
                QMouseEvent e(QEvent::MouseMove, QPointF(at), QPointF(line_->mapToGlobal(at)),
                              Qt::NoButton, buttons_, Qt::NoModifier);
                QCoreApplication::sendEvent(line_, &e);
                ShowLinePointer();
            }
            return;
        }
        Shown* s = Find(surface);
        if (!s || !s->menu)
            return;
        QAction* a = s->menu->actionAt(at);
        if (a == s->menu->activeAction())
            return;
        Select(*s, a);
        // A submenu opens as the pointer comes onto its item; another item closes it.
        if (a && a->menu() && a->isEnabled())
            OpenSubmenu(*s, a);
    }

    void Key(uint32_t key, uint32_t text) {
        if (menus_.empty())
            return;
        Shown& s = menus_.back();
        if (!s.menu)
            return;
        const char32_t c = char32_t(text);
        const QString typed = text ? QString::fromUcs4(&c, 1) : QString();
        if (QAction* a = typed.size() == 1 ? Mnemonic(s.menu, typed[0]) : nullptr) {
            Select(s, a);
            if (a->menu())
                OpenSubmenu(s, a);
            else
                Trigger(a);
            return;
        }
        switch (key) {
        case KEY_ESC:
            CloseMenu(s.id);
            break;
        case KEY_LEFT:
            if (menus_.size() > 1)
                CloseMenu(s.id);
            break;
        case KEY_UP:
        case KEY_DOWN:
            Select(s, Neighbour(s.menu, key == KEY_DOWN));
            break;
        case KEY_RIGHT:
        case KEY_ENTER:
        case KEY_KPENTER:
        case KEY_SPACE:
            if (QAction* a = s.menu->activeAction()) {
                if (a->menu())
                    OpenSubmenu(s, a);
                else if (key != KEY_RIGHT)
                    Trigger(a);
            }
            break;
        default:
            break;
        }
    }

    // The enabled item whose mnemonic ("&F" in its text) is the character, in any case.
    static QAction* Mnemonic(QMenu* menu, QChar c) {
        if (!c.isLetterOrNumber())
            return nullptr;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator() || !a->isVisible() || !a->isEnabled())
                continue;
            const QString t = a->text();
            for (qsizetype i = 0; i + 1 < t.size(); ++i) {
                if (t[i] != '&')
                    continue;
                if (t[i + 1] == '&') { // "&&" is a plain ampersand
                    ++i;
                    continue;
                }
                if (t[i + 1].toCaseFolded() == c.toCaseFolded())
                    return a;
                break;
            }
        }
        return nullptr;
    }

    // The next enabled item up or down from the active one, round the end.
    static QAction* Neighbour(QMenu* menu, bool down) {
        const QList<QAction*> all = menu->actions();
        if (all.isEmpty())
            return nullptr;
        qsizetype at = all.indexOf(menu->activeAction());
        for (qsizetype step = 1; step <= all.size(); ++step) {
            qsizetype i = at < 0 ? (down ? step - 1 : all.size() - step)
                                 : (at + (down ? step : -step) + all.size()) % all.size();
            QAction* a = all[i];
            if (!a->isSeparator() && a->isVisible() && a->isEnabled())
                return a;
        }
        return nullptr;
    }

    void Select(Shown& s, QAction* a) {
        // Items open from this menu close when another item is chosen.
        while (menus_.back().id != s.id) {
            int last = menus_.back().id;
            CloseMenu(last);
        }
        // The menu is never shown by Qt, so making an item active only marks it.
        s.menu->setActiveAction(a);
        PaintMenu(s.id);
    }

    void Choose(int surface, QPoint at) {
        Shown* s = Find(surface);
        if (!s || !s->menu)
            return;
        QAction* a = s->menu->actionAt(at);
        if (!a || a->isSeparator() || !a->isEnabled() || a->menu())
            return;
        Trigger(a);
    }

    void Trigger(QAction* a) {
        QPointer<QAction> keep(a);
        CloseAll();
        if (keep)
            keep->trigger(); // posts the item's WM_COMMAND to the status window
    }

    void OpenSubmenu(Shown& s, QAction* a) {
        QMenu* sub = a->menu();
        for (const Shown& m : menus_)
            if (m.menu == sub)
                return;
        const int parent = s.id;
        const QRect item = s.menu->actionGeometry(a);
        OpenMenu(sub, parent, item);
    }

    void OpenMenu(QMenu* menu, int parent, QRect anchor) {
        emit menu->aboutToShow();
        menu->ensurePolished();
        const QSize size = menu->sizeHint();
        menu->resize(size);
        menu->setActiveAction(nullptr);
        int id =
            panel_->OpenPopup(parent, {anchor.x(), anchor.y(), anchor.width(), anchor.height()},
                              size.width(), size.height());
        if (id == 0)
            return;
        menus_.push_back({id, menu});
    }

    void PaintMenu(int popup) {
        Shown* s = Find(popup);
        if (!s || !s->menu || !panel_->PopupConfigured(popup))
            return;
        host::PanelPixels px = panel_->PopupPixels(popup);
        if (!px.data)
            return;
        QImage image = ImageOf(px);
        image.fill(s->menu->palette().color(QPalette::Window));
        s->menu->render(&image, QPoint(), QRegion(),
                        QWidget::DrawWindowBackground | QWidget::DrawChildren);
        panel_->PresentPopup(popup, {{0, 0, px.width / px.scale, px.height / px.scale}});
    }

    // Closes the pop-up and those opened from it.
    void CloseMenu(int popup) {
        for (size_t i = 0; i < menus_.size(); ++i)
            if (menus_[i].id == popup) {
                for (size_t k = i; k < menus_.size(); ++k)
                    if (menus_[k].menu) {
                        menus_[k].menu->setActiveAction(nullptr);
                        emit menus_[k].menu->aboutToHide();
                    }
                menus_.resize(i);
                panel_->ClosePopup(popup);
                return;
            }
    }

    void CloseAll() {
        if (!menus_.empty())
            CloseMenu(menus_.front().id);
    }

    Shown* Find(int popup) {
        for (Shown& s : menus_)
            if (s.id == popup)
                return &s;
        return nullptr;
    }

    std::unique_ptr<host::WaylandPanel> panel_;
    QSocketNotifier* notifier_ = nullptr;
    QPointer<QWidget> line_;
    QRegion pending_;
    bool painting_ = false;
    bool shown_ = false, showAsked_ = false;
    bool bottom_ = false;
    int output_ = -1;
    int askedHeight_ = 0;
    Qt::MouseButtons buttons_;
    qint64 pointerKey_ = -1;
    std::vector<Shown> menus_;
};

} // namespace

std::unique_ptr<LineSurface> ChooseLineSurface() {
    std::string why;
    std::unique_ptr<host::WaylandPanel> panel = host::WaylandPanel::Connect(&why);
    if (!panel)
        return nullptr;
    return std::make_unique<WaylandLine>(std::move(panel));
}

void ChooseToolkitPlatform() {
    auto set = [](const char* name) {
        const char* v = getenv(name);
        return v && *v;
    };
    if (!set("WAYLAND_DISPLAY") || !set("DISPLAY") || set("QT_QPA_PLATFORM"))
        return;
    // A look at the compositor's globals, on a connection closed at once.
    std::string why;
    if (!host::WaylandPanel::Connect(&why))
        setenv("QT_QPA_PLATFORM", "xcb", 1);
}
