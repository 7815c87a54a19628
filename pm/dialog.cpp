// SPDX-License-Identifier: MIT
#include "pm/dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QValidator>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/codepage.h"
#include "pm/controls.h"
#include "pm/menu.h"
#include "pm/window.h"
#include "pm/windowframe.h"

namespace {

// A null text counts as an empty one. The '~' of a mnemonic is left as it stands here; controls
// that show a mnemonic get their text from MenuText instead.
QString Text(const char* cp437) {
    return QString::fromStdString(Cp437ToUtf8(cp437 ? cp437 : ""));
}

// Cuts the text to size - 1 bytes, ends it with a zero byte and returns the length without that
// byte: "BACKUP" into 4 bytes gives "BAC" and 3. With no buffer or size 0 nothing is written and
// the answer is 0.
size_t CopyOut(const QString& text, char* buffer, size_t size) {
    if (!buffer || size == 0)
        return 0;
    std::string cp = Utf8ToCp437(text.toStdString());
    size_t n = std::min(cp.size(), size - 1);
    memcpy(buffer, cp.data(), n);
    buffer[n] = 0;
    return n;
}

// An entry field keeps the exact bytes of the host string set into it, with the text it
// showed for them, so an unchanged field answers with the very bytes it was given.
const char* const HostBytesProperty = "pmHostBytes";
const char* const HostShownProperty = "pmHostShown";

// An invalid QVariant removes a property. A program text set over a host string thus drops the
// kept bytes, and QueryEntryText cannot answer with those of the earlier string.
void SetEntry(QLineEdit* e, const QString& shown, const QByteArray& hostBytes, bool host) {
    e->setText(shown);
    e->setProperty(HostBytesProperty, host ? QVariant(hostBytes) : QVariant());
    e->setProperty(HostShownProperty, host ? QVariant(shown) : QVariant());
}

// An entry field's limit counts the bytes its text takes in the locale's encoding, as the
// fixed fields it is stored in do: a typed name that would not fit is refused, never stored
// cut (a cut path names another file, or none).
class ByteLimit : public QValidator {
  public:
    ByteLimit(int limit, QObject* parent) : QValidator(parent), limit_(limit) {}
    // Invalid makes the field refuse the edit at once. In a UTF-8 locale with a limit of 4, two
    // letters of two bytes each still fit and a third character of whatever size is refused. Qt
    // applies this to typing and pasting, not to setText.
    State validate(QString& input, int&) const override {
        return Utf8ToLocale(input.toStdString()).size() <= size_t(limit_) ? Acceptable : Invalid;
    }

  private:
    int limit_;
};

// Marks a widget with the id that eventFilter and mouseMoveEvent report for it. Besides the
// controls, the viewports of list boxes, the submenus and the menu bar carry it.
const char* const IdProperty = "pmControlId";
// Marks a menu action already connected, so that routing the same menu again does not send its
// command twice.
const char* const RoutedProperty = "pmRouted";

} // namespace

// Builds and lays out the controls but does not call InitDialog: a virtual call from here would
// not reach a derived class. Initialize does that later. Until then ready_ is false, so signals
// sent by controls under construction are not passed on.
PmDialog::PmDialog(const DialogTemplate& tmpl, QWidget* owner)
    : QDialog(owner ? owner->window() : nullptr), id_(tmpl.id) {
    handle_ = RegisterHandle(this);
    setObjectName(QString::number(tmpl.id));
    setWindowTitle(Text(tmpl.title));
    // Without tracking, Qt sends moves only while a button is held, and mouseMoveEvent could not
    // report the control under a hovering pointer.
    setMouseTracking(true);
    setSizeGripEnabled(false);
    Build(tmpl);
}

PmDialog::~PmDialog() {
    // A dialog that ended through done has the flag set already, so Destroy does not run twice.
    if (!destroyed_) {
        destroyed_ = true;
        ready_ = false;
        Destroy();
    }
    UnregisterHandle(handle_);
}

PmDialog* PmDialogOf(HWND handle) {
    return qobject_cast<PmDialog*>(ObjectOfHandle(handle));
}

// Turns the template's bottom-left origin into Qt's top-left one. With cy_ 100 and a unit of 2
// pixels, a control at y 10 that is 12 high gets its top at (100 - 10 - 12) * 2 = 156, plus the
// height of the menu bar. Adding 0.5 rounds to the nearest pixel.
QRect PmDialog::DialogRect(int x, int y, int cx, int cy) const {
    int left = int(x * unitX_ + 0.5);
    int top = int((cy_ - y - cy) * unitY_ + 0.5) + menuHeight_;
    return QRect(left, top, int(cx * unitX_ + 0.5), int(cy * unitY_ + 0.5));
}

// If the 52 letters together are 416 pixels wide, the average is 8 and the horizontal unit 2.0; a
// font 16 pixels high gives a vertical unit of 2.0. The fractions are kept, since rounding here
// would add up over a wide dialog.
DialogUnits DialogUnitsOf(const QFont& font) {
    static const QString Letters =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    QFontMetricsF fm(font);
    return {fm.horizontalAdvance(Letters) / Letters.size() / 4.0, fm.height() / 8.0};
}

int TitleBarWidth(const QString& title) {
    QFont f = QApplication::font();
    f.setBold(true);
    QFontMetrics fm(f);
    // The icon and the buttons beside the text: openbox's default layout (icon, iconify,
    // maximise, close) cut "Drive List" short with room for 96 px; 8 lines' height holds the
    // icon and up to five buttons of a title bar whose font is as tall as ours.
    return fm.horizontalAdvance(title) + std::max(128, 8 * fm.height());
}

namespace {

// An entry field's frame lies around the text rectangle the template gives it, as a margin.
int EntryMargin(const QWidget* w) {
    // Relayout widens an entry field by this much on its four sides and TextNeed takes it off
    // again, so both must use the same value.
    return w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w) + 1;
}

// The size of a text of one or more lines; a mnemonic's marker takes no room.
QSize TextSize(const QFontMetrics& fm, QString text, bool mnemonic) {
    // Removes an '&' that is not followed by another one: "&File" is measured as "File", and "Save
    // && Exit" as "Save & Exit", which is what the control shows.
    if (mnemonic)
        text.remove(QRegularExpression("&(?!&)"));
    const QStringList lines = text.split('\n');
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, fm.horizontalAdvance(line));
    return QSize(width, fm.height() + int(lines.size() - 1) * fm.lineSpacing());
}

} // namespace

// The pixels a control needs inside its template rectangle for its text to show whole. A default
// QSize is -1 by -1, and Fit skips sizes that are not positive, so {} or a 0 in one direction
// means no demand there. Texts are measured as they are now, so a later change needs a new Fit.
QSize PmDialog::TextNeed(const Placed& p) const {
    QWidget* w = p.widget;
    // Asks whether the control would show if the dialog did, so this works before the dialog is on
    // screen. A control hidden on purpose takes no part in the fit.
    if (!w->isVisibleTo(this))
        return {};
    QFontMetrics fm(w->font());
    QStyle* st = w->style();
    switch (p.control.kind) {
    case ControlKind::Static: {
        auto* l = qobject_cast<QLabel*>(w);
        QString reserved = reserved_.value(w);
        if (!l || (l->text().isEmpty() && reserved.isEmpty()))
            return {};
        QMargins m = l->contentsMargins();
        return TextSize(fm, l->text(), false).expandedTo(TextSize(fm, reserved, false)).grownBy(m) +
               QSize(1, 0);
    }
    case ControlKind::CheckBox:
    case ControlKind::RadioButton: {
        auto* b = qobject_cast<QAbstractButton*>(w);
        if (b->text().isEmpty())
            return {};
        bool check = p.control.kind == ControlKind::CheckBox;
        QStyleOptionButton o;
        o.initFrom(b);
        o.text = b->text();
        // The style is asked for the contents of a trial rectangle 1000 pixels wide; what is
        // missing from the 1000 is the indicator and its gap. With contents of 978 and a text of
        // 60, the need is 22 + 60 + 1 = 83.
        o.rect = QRect(0, 0, 1000, fm.height());
        QRect contents = st->subElementRect(
            check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &o, b);
        int indicator = st->pixelMetric(
            check ? QStyle::PM_IndicatorHeight : QStyle::PM_ExclusiveIndicatorHeight, &o, b);
        QSize text = TextSize(fm, b->text(), true);
        return QSize(1000 - contents.width() + text.width() + 1,
                     std::max(text.height(), indicator));
    }
    case ControlKind::PushButton: {
        auto* b = qobject_cast<QPushButton*>(w);
        if (b->text().isEmpty())
            return {};
        int margin = st->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b) +
                     2 * st->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
        QSize text = TextSize(fm, b->text(), true);
        if (!b->icon().isNull())
            text.rwidth() += b->iconSize().width() + 4;
        return QSize(text.width() + margin, text.height() + 4);
    }
    case ControlKind::GroupBox: {
        auto* g = qobject_cast<QGroupBox*>(w);
        if (g->title().isEmpty())
            return {};
        return QSize(fm.horizontalAdvance(g->title()) + 3 * fm.averageCharWidth(), 0);
    }
    case ControlKind::Entry: {
        auto* e = qobject_cast<QLineEdit*>(w);
        int frame = st->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e);
        int outside = 2 * EntryMargin(e);
        // A field the user types in scrolls; a read-only one shows its value whole.
        int width = e->isReadOnly() && !e->text().isEmpty()
                        ? fm.horizontalAdvance(e->text()) + 4 + 2 * frame - outside
                        : 0;
        // The frame lies partly outside the template rectangle, so only the rest is asked for.
        // With a frame of 2 and a font 16 high, outside is 6 and the need is 16 + 4 - 6 = 14;
        // Relayout adds the 6 again, and the field is 20 high.
        return QSize(std::max(width, 0), std::max(fm.height() + 2 * frame - outside, 1));
    }
    case ControlKind::SpinButton: {
        QSize hint = w->minimumSizeHint();
        int frame = st->pixelMetric(QStyle::PM_SpinBoxFrameWidth, nullptr, w);
        return QSize(hint.width(), fm.height() + 2 * frame + 2);
    }
    case ControlKind::ListBox: {
        auto* l = qobject_cast<QListWidget*>(w);
        // A list that can scroll sideways reaches its long lines that way and makes no demand on
        // the width.
        if (l->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff || l->count() == 0)
            return {};
        QFontMetrics lfm(l->font());
        int width = 0;
        for (int i = 0; i < l->count(); ++i)
            width = std::max(width, lfm.horizontalAdvance(l->item(i)->text()));
        // Room for the vertical scroll bar is counted even when the lines are few, so that its
        // appearance later does not cover their ends.
        int scroll = st->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, l);
        return QSize(width + 2 * l->frameWidth() + scroll + 8, 0);
    }
    default:
        return {};
    }
}

// The need of a control divided by its template size is the unit it asks for, and the largest one
// wins for the whole dialog. A text of 130 pixels in a control 50 units wide asks for 2.6; with a
// font unit of 2.0 the dialog is laid out at 2.6. With growOnly the present units are the starting
// point.
void PmDialog::Fit(bool growOnly) {
    DialogUnits base = DialogUnitsOf(font());
    double ux = growOnly ? std::max(unitX_, base.x) : base.x;
    double uy = growOnly ? std::max(unitY_, base.y) : base.y;
    for (const Placed& p : placed_) {
        QSize need = TextNeed(p);
        if (need.width() > 0 && p.control.cx > 0)
            ux = std::max(ux, need.width() / double(p.control.cx));
        if (need.height() > 0 && p.control.cy > 0)
            uy = std::max(uy, need.height() / double(p.control.cy));
    }
    if (cx_ > 0)
        ux = std::max(ux, TitleBarWidth(windowTitle()) / double(cx_));
    // Never beyond the screen: there the template's own proportions are all one can keep.
    if (QScreen* s = screen(); s && cx_ > 0 && cy_ > 0) {
        QRect a = s->availableGeometry();
        // The font's own unit stays the lower bound here, so a large text loses its extra room
        // before the layout goes below the font's mapping.
        ux = std::max(base.x, std::min(ux, a.width() / double(cx_)));
        uy = std::max(base.y, std::min(uy, (a.height() - menuHeight_) / double(cy_)));
    }
    // Rounded up a little, so that no rectangle comes out a pixel short of its text.
    unitX_ = std::ceil(ux * 64) / 64;
    // The units become multiples of 1/64: 2.01 turns into 129/64, about 2.0156. A unit already
    // rounded comes out unchanged, so repeated fits do not creep upwards.
    unitY_ = std::ceil(uy * 64) / 64;
    Relayout();
}

// Places the controls from their template rectangles and not from their present geometry, so it
// can be repeated without errors adding up. It must run after a change of the units or of
// menuHeight_.
void PmDialog::Relayout() {
    for (const Placed& p : placed_) {
        const DialogControl& c = p.control;
        QRect r = DialogRect(c.x, c.y, c.cx, c.cy);
        if (c.kind == ControlKind::Entry) {
            int m = EntryMargin(p.widget);
            r.adjust(-m, -m, m, m);
        }
        p.widget->setGeometry(r);
    }
    int width = int(cx_ * unitX_ + 0.5);
    if (menuBar_)
        menuBar_->setGeometry(0, 0, width, menuHeight_);
    // The fixed size keeps the user from resizing the dialog, so it changes only through this
    // call. Initialize compares sizes to see whether a fit changed it.
    setFixedSize(width, int(cy_ * unitY_ + 0.5) + menuHeight_);
}

void PmDialog::Build(const DialogTemplate& tmpl) {
    cx_ = tmpl.cx;
    cy_ = tmpl.cy;
    // Carried from one control to the next by reference, so the order of the template decides
    // which radio buttons belong together.
    QButtonGroup* group = nullptr;
    for (size_t i = 0; i < tmpl.count; ++i) {
        const DialogControl& c = tmpl.controls[i];
        QWidget* w = MakeControl(c, group);
        w->setProperty(IdProperty, c.id);
        w->installEventFilter(this);
        if (c.style & DS_DISABLED)
            w->setEnabled(false);
        // Controls without an id of their own are not found by Control, yet they stay in placed_
        // and are measured and laid out like the others. If an id occurs twice, the later control
        // is the one found.
        if (c.id != 0 && c.id != DID_STATIC) {
            w->setObjectName(QString::number(c.id));
            controls_.insert(c.id, w);
        }
        // Group boxes are frames behind the controls they surround.
        if (c.kind == ControlKind::GroupBox)
            w->lower();
        placed_.push_back({w, c});
    }
    Fit(false);
}

QWidget* PmDialog::MakeControl(const DialogControl& c, QButtonGroup*& group) {
    // The lambdas below take this copy by value, since they run long after the reference to the
    // template entry has gone.
    uint32_t id = c.id;
    switch (c.kind) {
    case ControlKind::Static: {
        auto* l = new QLabel(MenuText(c.text), this);
        l->setAlignment((c.style & DS_CENTER)  ? Qt::AlignCenter
                        : (c.style & DS_RIGHT) ? (Qt::AlignRight | Qt::AlignVCenter)
                                               : (Qt::AlignLeft | Qt::AlignVCenter));
        l->setTextFormat(Qt::PlainText);
        l->setContentsMargins(0, 0, 0, 0);
        return l;
    }
    case ControlKind::Icon: {
        auto* l = new QLabel(this);
        l->setAlignment(Qt::AlignCenter);
        return l;
    }
    case ControlKind::GroupBox:
        return new PmGroupBox(Text(c.text), this);
    case ControlKind::PushButton: {
        auto* b = new QPushButton(MenuText(c.text), this);
        b->setDefault(c.style & DS_DEFAULT);
        // In a QDialog an auto-default button takes over the Enter key when it gets the focus.
        // With that off, Enter goes on pressing the DS_DEFAULT button.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, id] { Command(id); });
        return b;
    }
    case ControlKind::CheckBox: {
        QCheckBox* b = (c.style & DS_AUTO) ? new QCheckBox(MenuText(c.text), this)
                                           : new PmManualCheckBox(MenuText(c.text), this);
        connect(b, &QCheckBox::clicked, this, [this, id] { Notify(id, BN_CLICKED); });
        return b;
    }
    case ControlKind::RadioButton: {
        QRadioButton* b = (c.style & DS_AUTO) ? new QRadioButton(MenuText(c.text), this)
                                              : new PmManualRadioButton(MenuText(c.text), this);
        // Qt would otherwise make sibling radio buttons exclude each other, and here they are all
        // children of the dialog, whatever group they belong to.
        b->setAutoExclusive(false);
        if (c.style & DS_AUTO) {
            // A, B, C and D in order, with DS_GROUP on A and C, form the groups A-B and C-D. The
            // first automatic button starts a group even without the flag.
            if (!group || (c.style & DS_GROUP))
                group = new QButtonGroup(this);
            group->addButton(b);
        }
        connect(b, &QRadioButton::clicked, this, [this, id] { Notify(id, BN_CLICKED); });
        return b;
    }
    case ControlKind::Entry: {
        auto* e = new QLineEdit(Text(c.text), this);
        e->setReadOnly(c.style & DS_READONLY);
        e->setAlignment((c.style & DS_RIGHT) ? Qt::AlignRight : Qt::AlignLeft);
        e->setMaxLength(32); // an entry field's limit until the program sets one
        // textChanged also fires for a text set by the program, so SetItemText on a ready dialog
        // leads to EN_CHANGE when the text differs.
        connect(e, &QLineEdit::textChanged, this, [this, id] { Notify(id, EN_CHANGE); });
        return e;
    }
    case ControlKind::ListBox: {
        auto* l = new QListWidget(this);
        l->setSelectionMode((c.style & DS_MULTIPLESEL) ? QAbstractItemView::MultiSelection
                                                       : QAbstractItemView::SingleSelection);
        l->setHorizontalScrollBarPolicy((c.style & DS_HORZSCROLL) ? Qt::ScrollBarAsNeeded
                                                                  : Qt::ScrollBarAlwaysOff);
        // The pointer enters the viewport, which covers the inside of the list, so the viewport
        // needs the filter and the id as well as the list itself.
        l->viewport()->installEventFilter(this);
        l->viewport()->setProperty(IdProperty, id);
        connect(l, &QListWidget::itemSelectionChanged, this, [this, id] { Notify(id, LN_SELECT); });
        connect(l, &QListWidget::itemActivated, this, [this, id] { Notify(id, LN_ENTER); });
        return l;
    }
    case ControlKind::SpinButton: {
        auto* s = new PmSpinButton(this);
        s->notify = [this, id](uint32_t code) { Notify(id, code); };
        return s;
    }
    case ControlKind::HScroll:
    case ControlKind::VScroll: {
        auto* s =
            new PmScrollBar(c.kind == ControlKind::HScroll ? Qt::Horizontal : Qt::Vertical, this);
        s->notify = [this, id](uint32_t command, int position) {
            if (ready_)
                Scroll(id, command, position);
        };
        return s;
    }
    }
    // A kind not handled above still gets a plain widget, since Build uses the result without a
    // check.
    return new QWidget(this);
}

void PmDialog::Notify(uint32_t id, uint32_t code) {
    if (ready_)
        ControlNotify(id, code);
}

void PmDialog::Pointer(uint32_t id) {
    if (ready_)
        ControlPointer(id);
}

uint32_t PmDialog::Run() {
    return WinDlgBox(*this);
}

void PmDialog::Initialize() {
    if (initialized_)
        return;
    // Set before InitDialog runs, so a call made from inside it returns at once.
    initialized_ = true;
    InitDialog();
    // InitDialog may have called Dismiss. The dialog then must not become ready, and WinDlgBox
    // returns the result without showing it.
    if (destroyed_)
        return;
    // The texts are all set now: what InitDialog put in may need more room.
    QSize before = size();
    Fit(false);
    if (size() != before)
        KeepOnScreen();
    ready_ = true;
}

void PmDialog::KeepOnScreen() {
    QScreen* s = screen();
    if (!s)
        return;
    QRect a = s->availableGeometry();
    QRect g(frameGeometry().topLeft(), WindowOuterSize(this));
    // On a screen from 0 to 1919 a window 400 wide at x 1700 moves to 1520. For a window wider
    // than the screen the upper bound falls back to the left edge, which keeps the bounds in order
    // for std::clamp and the title's start in view.
    int x = std::clamp(g.x(), a.left(), std::max(a.left(), a.right() + 1 - g.width()));
    int y = std::clamp(g.y(), a.top(), std::max(a.top(), a.bottom() + 1 - g.height()));
    if (x != g.x() || y != g.y())
        move(pos() + QPoint(x - g.x(), y - g.y()));
}

uint32_t WinDlgBox(PmDialog& dialog) {
    if (!qApp || !QGuiApplication::primaryScreen())
        return DID_ERROR;
    dialog.Initialize();
    if (dialog.Finished())
        return dialog.Result();
    // A dialog box blocks its owner, not the program: the windows that run beside it (process
    // status, Fast Find) stay usable while it is open.
    if (dialog.parentWidget())
        dialog.setWindowModality(Qt::WindowModal);
    // exec keeps a modality set beforehand; a dialog with no owner has none and blocks the whole
    // program. The value returned is the one given to done.
    return uint32_t(dialog.exec());
}

void PmDialog::Dismiss(uint32_t result) {
    done(int(result));
}

// Dismiss and the default handling of OK and Cancel end here. Destroy runs once, after the dialog
// is hidden, with ready_ already cleared so that changes it makes to controls send no
// notifications. The result is stored first, as WinDlgBox reads it when InitDialog ended the
// dialog.
void PmDialog::done(int result) {
    result_ = uint32_t(result);
    QDialog::done(result);
    if (!destroyed_) {
        destroyed_ = true;
        ready_ = false;
        Destroy();
    }
}

void PmDialog::Command(uint32_t id) {
    if (id == DID_OK || id == DID_CANCEL)
        Dismiss(id);
}

// Escape and the window's close button arrive here. Going through Command lets a derived class ask
// first or refuse: without a Dismiss the dialog stays open.
void PmDialog::reject() {
    Command(DID_CANCEL);
}

// The menu bar item a key opens: F10 the first, Alt with a letter the item it marks (the
// menu bar's items before the controls', as a frame's action bar comes before its dialog).
QAction* PmDialog::MenuBarItemOfKey(const QKeyEvent* k) const {
    if (!menuBar_)
        return nullptr;
    QList<QAction*> items = menuBar_->actions();
    if (auto* right = qobject_cast<QMenuBar*>(menuBar_->cornerWidget(Qt::TopRightCorner)))
        items += right->actions();
    const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
    if (k->key() == Qt::Key_F10 && mods == Qt::NoModifier)
        return items.isEmpty() ? nullptr : items.first();
    if (mods != Qt::AltModifier || k->key() < Qt::Key_0 || k->key() > Qt::Key_Z)
        return nullptr;
    const QChar key = QChar(k->key()).toLower();
    for (QAction* a : items) {
        const QString text = a->text();
        for (qsizetype i = text.indexOf('&'); i >= 0 && i + 1 < text.size();
             i = text.indexOf('&', i + 2))
            if (text[i + 1] != '&') {
                if (a->isEnabled() && a->isVisible() && text[i + 1].toLower() == key)
                    return a;
                break;
            }
    }
    return nullptr;
}

bool PmDialog::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::ShortcutOverride: // taken before a control's mnemonic shortcut fires
    case QEvent::KeyPress:
        if (QAction* item = MenuBarItemOfKey(static_cast<QKeyEvent*>(e))) {
            e->accept();
            if (e->type() == QEvent::KeyPress) {
                auto* bar = menuBar_->actions().contains(item)
                                ? menuBar_
                                : qobject_cast<QMenuBar*>(menuBar_->cornerWidget());
                if (item->menu())
                    bar->setActiveAction(item);
                else
                    item->trigger(); // an item of the bar itself ("E~xit") is a command
            }
            return true;
        }
        break;
    default:
        if (uint32_t(e->type()) >= WM_SYSTEM_FIRST && uint32_t(e->type()) <= QEvent::MaxUser) {
            if (auto* pe = dynamic_cast<PmEvent*>(e)) {
                if (pe->msg == WM_COMMAND)
                    Command(uint32_t(pe->mp1));
                else
                    Message(pe->msg, pe->mp1, pe->mp2);
                return true;
            }
        }
        break;
    }
    return QDialog::event(e);
}

bool PmDialog::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::Enter) {
        QVariant id = watched->property(IdProperty);
        if (id.isValid())
            Pointer(id.toUInt());
    }
    // The filter only watches: the event goes on to the control as usual.
    return QDialog::eventFilter(watched, e);
}

void PmDialog::mouseMoveEvent(QMouseEvent* e) {
    // A disabled control takes no mouse events: the moves over it come here, and its id is
    // the one under the pointer. Over the dialog's own area, not over a control: the
    // dialog's id.
    QWidget* under = childAt(e->position().toPoint());
    // childAt gives the innermost widget, which may be an inner part of a control with no id, so
    // the search climbs to the nearest parent that carries one.
    while (under && under != this && !under->property(IdProperty).isValid())
        under = under->parentWidget();
    Pointer(under && under != this ? under->property(IdProperty).toUInt() : id_);
    QDialog::mouseMoveEvent(e);
}

void PmDialog::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && ready_)
        ControlNotify(id_, BN_DBLCLICKED);
    QDialog::mouseDoubleClickEvent(e);
}

// ---- Controls -------------------------------------------------------------------------------

void PmDialog::SetItemText(uint32_t id, Cp437Text text) {
    ShowItemText(id, QString::fromStdString(Cp437ToUtf8(text.bytes)),
                 MenuText(std::string(text.bytes).c_str()), nullptr);
}

void PmDialog::SetItemText(uint32_t id, HostText text) {
    const QByteArray bytes(text.bytes.data(), qsizetype(text.bytes.size()));
    ShowItemText(id, QString::fromStdString(HostTextForDisplay(text.bytes)), MenuText(text),
                 &bytes);
}

void PmDialog::ShowItemText(uint32_t id, const QString& shown, const QString& buttonText,
                            const QByteArray* hostBytes) {
    QWidget* w = Control(id);
    if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(shown);
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        SetEntry(e, shown, hostBytes ? *hostBytes : QByteArray(), hostBytes != nullptr);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(buttonText);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(shown);
    else
        return;
    // A text set later that its control cannot hold makes the dialog grow (never shrink, so a
    // changing hint does not make it jump).
    if (!ready_)
        return;
    // Only the changed control is measured, which keeps frequent updates of a status line cheap;
    // Fit looks at the others only when this one no longer fits.
    for (const Placed& p : placed_) {
        if (p.widget != w)
            continue;
        QSize need = TextNeed(p);
        QRect r = DialogRect(p.control.x, p.control.y, p.control.cx, p.control.cy);
        if (need.width() > r.width() || need.height() > r.height()) {
            Fit(true);
            KeepOnScreen();
        }
        break;
    }
}

// Keeps the widest of the texts reserved for a control. Nothing is laid out here: the room appears
// at the next Fit, so the call belongs in InitDialog. TextNeed uses it for Static controls only.
void PmDialog::ReserveItemText(uint32_t id, const char* text) {
    if (QWidget* w = Control(id)) {
        QString& r = reserved_[w];
        QString t = Text(text);
        QFontMetrics fm(w->font());
        if (fm.horizontalAdvance(t) > fm.horizontalAdvance(r))
            r = t;
    }
}

std::string PmDialog::QueryEntryText(uint32_t id) const {
    auto* e = ControlAs<QLineEdit>(id);
    if (!e)
        return {};
    QVariant bytes = e->property(HostBytesProperty);
    // A byte the locale cannot read is shown as U+FFFD, and converting that back would name
    // another file. Once the text differs from what was shown, the whole field is converted from
    // its characters.
    if (bytes.isValid() && e->text() == e->property(HostShownProperty).toString())
        return bytes.toByteArray().toStdString();
    return Utf8ToLocale(e->text().toStdString());
}

size_t PmDialog::QueryItemText(uint32_t id, char* buffer, size_t size) const {
    QWidget* w = Control(id);
    QString t;
    if (auto* l = qobject_cast<QLabel*>(w))
        t = l->text();
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        t = e->text();
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        t = b->text();
    return CopyOut(t, buffer, size);
}

// The length limit counts characters and the validator counts bytes, so the stricter one decides.
// Set the limit before the text: setText cuts a text longer than the present limit, which is 32 at
// first.
void PmDialog::SetTextLimit(uint32_t id, int limit) {
    if (auto* e = ControlAs<QLineEdit>(id)) {
        e->setMaxLength(limit);
        delete e->validator();
        e->setValidator(new ByteLimit(limit, e));
    }
}

void PmDialog::EnableItem(uint32_t id, bool enabled) {
    if (QWidget* w = Control(id))
        w->setEnabled(enabled);
}

void PmDialog::SetCheck(uint32_t id, int state) {
    // setChecked does not emit clicked, so a state set by the program sends no BN_CLICKED.
    if (auto* b = ControlAs<QAbstractButton>(id))
        b->setChecked(state != 0);
}

int PmDialog::QueryCheck(uint32_t id) const {
    auto* b = ControlAs<QAbstractButton>(id);
    return b && b->isChecked() ? 1 : 0;
}

void PmDialog::SpinSetLimits(uint32_t id, int upper, int lower) {
    // The limits arrive upper first, while setRange takes the lower one first.
    if (auto* s = ControlAs<QSpinBox>(id))
        s->setRange(lower, upper);
}

void PmDialog::SpinSetValue(uint32_t id, int value) {
    if (auto* s = ControlAs<QSpinBox>(id))
        s->setValue(value);
}

bool PmDialog::SpinQueryValue(uint32_t id, int32_t* value) const {
    auto* s = ControlAs<QSpinBox>(id);
    if (!s || !s->hasAcceptableInput())
        return false;
    *value = s->value();
    return true;
}

void PmDialog::ListInsert(uint32_t id, Cp437Text text) {
    if (auto* l = ControlAs<QListWidget>(id))
        l->addItem(QString::fromStdString(Cp437ToUtf8(text.bytes)));
}

void PmDialog::ListInsert(uint32_t id, HostText text) {
    if (auto* l = ControlAs<QListWidget>(id))
        l->addItem(QString::fromStdString(HostTextForDisplay(text.bytes)));
}

void PmDialog::ListSelect(uint32_t id, int index, bool select) {
    auto* l = ControlAs<QListWidget>(id);
    if (!l || index < 0 || index >= l->count())
        return;
    // Making the line current also deselects the previous one. Deselecting, or a list with
    // multiple selection, changes just the one line.
    if (l->selectionMode() == QAbstractItemView::SingleSelection && select)
        l->setCurrentRow(index);
    else
        l->item(index)->setSelected(select);
}

int PmDialog::ListQuerySelection(uint32_t id, int after) const {
    auto* l = ControlAs<QListWidget>(id);
    if (!l)
        return LIT_NONE;
    for (int i = after < 0 ? 0 : after + 1; i < l->count(); ++i)
        if (l->item(i)->isSelected())
            return i;
    return LIT_NONE;
}

size_t PmDialog::ListQueryItemText(uint32_t id, int index, char* buffer, size_t size) const {
    auto* l = ControlAs<QListWidget>(id);
    // A wrong id or index still leaves an empty, terminated string in the buffer.
    if (!l || index < 0 || index >= l->count())
        return CopyOut(QString(), buffer, size);
    return CopyOut(l->item(index)->text(), buffer, size);
}

void PmDialog::ScrollSetRange(uint32_t id, int position, int first, int last) {
    if (auto* s = ControlAs<QScrollBar>(id)) {
        // The range comes before the position, because setValue clamps to the range in force. The
        // page is a tenth of the range, at least 1: 25 for 0 to 255.
        s->setRange(first, last);
        s->setPageStep(std::max(1, (last - first) / 10));
        s->setValue(position);
    }
}

void PmDialog::ScrollSetPos(uint32_t id, int position) {
    if (auto* s = ControlAs<QScrollBar>(id))
        s->setValue(position);
}

// ---- Menu bar -------------------------------------------------------------------------------

void PmDialog::RouteMenuCommands(QMenu* menu) {
    if (!menu)
        return;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
        if (a->menu()) {
            RouteMenuCommands(a->menu());
            continue;
        }
        if (a->property(RoutedProperty).toBool())
            continue;
        a->setProperty(RoutedProperty, true);
        // The id is read once, now; changing the action's data later does not change the command
        // it sends.
        uint32_t id = a->data().toUInt();
        // Posted, as a menu's WM_COMMAND is: the menu has closed before the command runs.
        connect(a, &QAction::triggered, this,
                [this, id] { WinPostMsg(handle_, WM_COMMAND, id, 0); });
    }
}

// The menu must not be null. Its actions are shared with the bar, not handed over, so the menu has
// to live as long as the bar does.
QMenuBar* PmDialog::SetMenuBar(QMenu* menu, uint32_t rightId) {
    menu_ = menu;
    menuBar_ = new QMenuBar(this);
    menuBar_->setNativeMenuBar(false);
    menuBar_->setObjectName("MenuBar");
    QMenuBar* right = nullptr;
    for (QAction* a : menu->actions()) {
        if (rightId && a->data().toUInt() == rightId) {
            // A menu bar lines its items up from one side, so the item for the right end gets a
            // small bar of its own in the corner.
            right = new QMenuBar(menuBar_);
            right->setNativeMenuBar(false);
            right->addAction(a);
            menuBar_->setCornerWidget(right, Qt::TopRightCorner);
        } else {
            menuBar_->addAction(a);
        }
    }
    RouteMenuCommands(menu);
    // A submenu window carries the id of the item that owns it: its hint while it is open.
    std::function<void(QMenu*)> watch = [&](QMenu* m) {
        for (QAction* a : m->actions()) {
            if (QMenu* sub = a->menu()) {
                sub->setProperty(IdProperty, a->data().toUInt());
                sub->installEventFilter(this);
                connect(sub, &QMenu::aboutToShow, this,
                        [this, sub] { Pointer(sub->property(IdProperty).toUInt()); });
                watch(sub);
            }
        }
    };
    watch(menu);
    // The menu bar is not a control with an id of its own.
    menuBar_->setProperty(IdProperty, 0x8005u);
    menuBar_->installEventFilter(this);
    // The bar has not been laid out yet, so its hint gives the height. DialogRect adds it to the
    // top of the controls, and Relayout moves them down and makes the dialog taller with the units
    // unchanged.
    menuHeight_ = menuBar_->sizeHint().height();
    Relayout();
    return menuBar_;
}
