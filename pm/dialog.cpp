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
#include <QScreen>
#include <QStyle>
#include <cstring>

#include "platform/codepage.h"
#include "pm/controls.h"
#include "pm/menu.h"
#include "pm/window.h"

namespace {

QString Text(const char* cp437) {
    return QString::fromStdString(Cp437ToUtf8(cp437 ? cp437 : ""));
}

size_t CopyOut(const QString& text, char* buffer, size_t size) {
    if (!buffer || size == 0)
        return 0;
    std::string cp = Utf8ToCp437(text.toStdString());
    size_t n = std::min(cp.size(), size - 1);
    memcpy(buffer, cp.data(), n);
    buffer[n] = 0;
    return n;
}

const char* const IdProperty = "pmControlId";
const char* const RoutedProperty = "pmRouted";

} // namespace

PmDialog::PmDialog(const DialogTemplate& tmpl, QWidget* owner)
    : QDialog(owner ? owner->window() : nullptr), id_(tmpl.id) {
    handle_ = RegisterHandle(this);
    setObjectName(QString::number(tmpl.id));
    setWindowTitle(Text(tmpl.title));
    setMouseTracking(true);
    setSizeGripEnabled(false);
    Build(tmpl);
}

PmDialog::~PmDialog() {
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

QRect PmDialog::DialogRect(int x, int y, int cx, int cy) const {
    int left = int(x * unitX_ + 0.5);
    int top = int((cy_ - y - cy) * unitY_ + 0.5) + menuHeight_;
    return QRect(left, top, int(cx * unitX_ + 0.5), int(cy * unitY_ + 0.5));
}

void PmDialog::Build(const DialogTemplate& tmpl) {
    QFontMetrics fm(font());
    unitX_ = fm.averageCharWidth() / 4.0;
    unitY_ = fm.height() / 8.0;
    cy_ = tmpl.cy;
    QButtonGroup* group = nullptr;
    for (size_t i = 0; i < tmpl.count; ++i) {
        const DialogControl& c = tmpl.controls[i];
        QWidget* w = MakeControl(c, group);
        w->setGeometry(DialogRect(c.x, c.y, c.cx, c.cy));
        w->setProperty(IdProperty, c.id);
        w->installEventFilter(this);
        if (c.style & DS_DISABLED)
            w->setEnabled(false);
        if (c.id != 0 && c.id != DID_STATIC) {
            w->setObjectName(QString::number(c.id));
            controls_.insert(c.id, w);
        }
        // Group boxes are frames behind the controls they surround.
        if (c.kind == ControlKind::GroupBox)
            w->lower();
    }
    setFixedSize(int(tmpl.cx * unitX_ + 0.5), int(tmpl.cy * unitY_ + 0.5));
}

QWidget* PmDialog::MakeControl(const DialogControl& c, QButtonGroup*& group) {
    uint32_t id = c.id;
    switch (c.kind) {
    case ControlKind::Static: {
        auto* l = new QLabel(MenuText(c.text), this);
        l->setAlignment((c.style & DS_CENTER)  ? Qt::AlignCenter
                        : (c.style & DS_RIGHT) ? (Qt::AlignRight | Qt::AlignVCenter)
                                               : (Qt::AlignLeft | Qt::AlignVCenter));
        l->setTextFormat(Qt::PlainText);
        return l;
    }
    case ControlKind::Icon: {
        auto* l = new QLabel(this);
        l->setAlignment(Qt::AlignCenter);
        return l;
    }
    case ControlKind::GroupBox:
        return new QGroupBox(Text(c.text), this);
    case ControlKind::PushButton: {
        auto* b = new QPushButton(MenuText(c.text), this);
        b->setDefault(c.style & DS_DEFAULT);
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
        b->setAutoExclusive(false);
        if (c.style & DS_AUTO) {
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
        connect(e, &QLineEdit::textChanged, this, [this, id] { Notify(id, EN_CHANGE); });
        return e;
    }
    case ControlKind::ListBox: {
        auto* l = new QListWidget(this);
        l->setSelectionMode((c.style & DS_MULTIPLESEL) ? QAbstractItemView::MultiSelection
                                                       : QAbstractItemView::SingleSelection);
        l->setHorizontalScrollBarPolicy((c.style & DS_HORZSCROLL) ? Qt::ScrollBarAsNeeded
                                                                  : Qt::ScrollBarAlwaysOff);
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
    initialized_ = true;
    InitDialog();
    if (!destroyed_)
        ready_ = true;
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
    return uint32_t(dialog.exec());
}

void PmDialog::Dismiss(uint32_t result) {
    done(int(result));
}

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

void PmDialog::reject() {
    Command(DID_CANCEL);
}

bool PmDialog::event(QEvent* e) {
    switch (e->type()) {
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
    return QDialog::eventFilter(watched, e);
}

void PmDialog::mouseMoveEvent(QMouseEvent* e) {
    // Over the dialog's own area, not over a control: the dialog's id.
    Pointer(id_);
    QDialog::mouseMoveEvent(e);
}

void PmDialog::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && ready_)
        ControlNotify(id_, BN_DBLCLICKED);
    QDialog::mouseDoubleClickEvent(e);
}

// ---- Controls -------------------------------------------------------------------------------

void PmDialog::SetItemText(uint32_t id, const char* text) {
    QWidget* w = Control(id);
    if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(Text(text));
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(Text(text));
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(MenuText(text));
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(Text(text));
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

void PmDialog::SetTextLimit(uint32_t id, int limit) {
    if (auto* e = ControlAs<QLineEdit>(id))
        e->setMaxLength(limit);
}

void PmDialog::EnableItem(uint32_t id, bool enabled) {
    if (QWidget* w = Control(id))
        w->setEnabled(enabled);
}

bool PmDialog::ItemEnabled(uint32_t id) const {
    QWidget* w = Control(id);
    return w && w->isEnabled();
}

void PmDialog::SetCheck(uint32_t id, int state) {
    if (auto* b = ControlAs<QAbstractButton>(id))
        b->setChecked(state != 0);
}

int PmDialog::QueryCheck(uint32_t id) const {
    auto* b = ControlAs<QAbstractButton>(id);
    return b && b->isChecked() ? 1 : 0;
}

void PmDialog::SpinSetLimits(uint32_t id, int upper, int lower) {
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

void PmDialog::ListInsert(uint32_t id, const char* text) {
    if (auto* l = ControlAs<QListWidget>(id))
        l->addItem(Text(text));
}

void PmDialog::ListSelect(uint32_t id, int index, bool select) {
    auto* l = ControlAs<QListWidget>(id);
    if (!l || index < 0 || index >= l->count())
        return;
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
    if (!l || index < 0 || index >= l->count())
        return CopyOut(QString(), buffer, size);
    return CopyOut(l->item(index)->text(), buffer, size);
}

int PmDialog::ListCount(uint32_t id) const {
    auto* l = ControlAs<QListWidget>(id);
    return l ? l->count() : 0;
}

void PmDialog::ScrollSetRange(uint32_t id, int position, int first, int last) {
    if (auto* s = ControlAs<QScrollBar>(id)) {
        s->setRange(first, last);
        s->setPageStep(std::max(1, (last - first) / 10));
        s->setValue(position);
    }
}

void PmDialog::ScrollSetPos(uint32_t id, int position) {
    if (auto* s = ControlAs<QScrollBar>(id))
        s->setValue(position);
}

int PmDialog::ScrollQueryPos(uint32_t id) const {
    auto* s = ControlAs<QScrollBar>(id);
    return s ? s->value() : 0;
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
        uint32_t id = a->data().toUInt();
        // Posted, as a menu's WM_COMMAND is: the menu has closed before the command runs.
        connect(a, &QAction::triggered, this,
                [this, id] { WinPostMsg(handle_, WM_COMMAND, id, 0); });
    }
}

QMenuBar* PmDialog::SetMenuBar(QMenu* menu, uint32_t rightId) {
    menu_ = menu;
    menuBar_ = new QMenuBar(this);
    menuBar_->setNativeMenuBar(false);
    menuBar_->setObjectName("MenuBar");
    QMenuBar* right = nullptr;
    for (QAction* a : menu->actions()) {
        if (rightId && a->data().toUInt() == rightId) {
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
    menuHeight_ = menuBar_->sizeHint().height();
    int width = this->width();
    menuBar_->setGeometry(0, 0, width, menuHeight_);
    for (QObject* o : children())
        if (auto* w = qobject_cast<QWidget*>(o); w && w != menuBar_)
            if (w->property(IdProperty).isValid())
                w->move(w->x(), w->y() + menuHeight_);
    setFixedSize(width, height() + menuHeight_);
    return menuBar_;
}
