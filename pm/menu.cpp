// SPDX-License-Identifier: MIT
#include "pm/menu.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QWidgetAction>
#include <vector>

#include "platform/codepage.h"
#include "pm/frame.h"
#include "pm/window.h"

namespace {

// A picture item: a label in the menu that chooses its action when clicked.
class PictureLabel : public QLabel {
  public:
    PictureLabel(QWidgetAction* action, QWidget* parent) : QLabel(parent), action_(action) {
        setAlignment(Qt::AlignCenter);
        setMargin(2);
    }

  protected:
    // The label receives the mouse itself, so QMenu neither triggers the action nor closes. Each
    // submenu is a child of the menu that holds it, so walking up the parents closes the whole
    // chain.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton) {
            action_->trigger();
            for (QWidget* w = parentWidget(); w; w = w->parentWidget())
                if (auto* m = qobject_cast<QMenu*>(w))
                    m->close();
        }
    }

  private:
    QWidgetAction* action_;
};

// A frame stands for its client, which receives the commands; 0 means the items post nothing.
HWND OwnerHandle(QWidget* owner) {
    if (auto* f = qobject_cast<PmFrame*>(owner))
        return f->Client()->Handle();
    if (auto* w = qobject_cast<PmWindow*>(owner))
        return w->Handle();
    return 0;
}

QAction* NewItem(QMenu* menu, const MenuTemplateItem& item, QWidget* owner, const QString& label) {
    if (item.style & MIS_SEPARATOR)
        return menu->addSeparator();
    QAction* a;
    if (item.style & MIS_BITMAP) {
        auto* wa = new QWidgetAction(menu);
        wa->setDefaultWidget(new PictureLabel(wa, menu));
        menu->addAction(wa);
        a = wa;
    } else {
        a = menu->addAction(label);
    }
    // MenuItemById() and the frame's menu handler read the id back from here.
    a->setData(item.id);
    if (!(item.style & MIS_SUBMENU)) {
        HWND h = OwnerHandle(owner);
        uint32_t id = item.id;
        // A frame posts from its own QMenu::triggered handler, so connecting here as well would
        // deliver the command twice. The handle and id are captured by value, so the template item
        // need not outlive this call.
        if (h && !qobject_cast<PmFrame*>(owner))
            QObject::connect(a, &QAction::triggered, menu,
                             [h, id] { WinPostMsg(h, WM_COMMAND, id, 0); });
    }
    return a;
}

} // namespace

// Literal ampersands are doubled before '~' becomes '&'; the other way round, the new mnemonic
// marks would be doubled too. "Save ~As & Exit" becomes "Save &As && Exit".
QString MenuText(const char* cp437) {
    QString t = QString::fromUtf8(Cp437ToUtf8(cp437 ? cp437 : "").c_str());
    t.replace('&', "&&");
    t.replace('~', '&');
    return t;
}

QString MenuText(HostText host, bool mnemonic) {
    QString t = QString::fromStdString(HostTextForDisplay(host.bytes));
    t.replace('&', "&&");
    // Without the mnemonic flag a '~' is ordinary text: "A~B&C" becomes "A~B&&C", and with the
    // flag "A&B&&C".
    if (mnemonic)
        t.replace('~', '&');
    return t;
}

QString MenuText(const ScreenText& text) {
    return QString::fromStdString(text.utf8).replace('&', "&&");
}

QMenu* WinLoadMenu(QWidget* owner, const MenuTemplateItem* items, size_t count) {
    auto* top = new QMenu(owner);
    // The open menus from the top down to where items are now added; the index is the level. For
    // File (level 0, MIS_SUBMENU), Open (level 1), Quit (level 0), Open pushes File's submenu and
    // Quit pops it again. An item goes at most one level deeper than the one before, and stays at
    // the current depth if that one has no submenu.
    std::vector<QMenu*> levels{top};
    QAction* last = nullptr;
    for (size_t i = 0; i < count; ++i) {
        const MenuTemplateItem& item = items[i];
        size_t level = size_t(item.level < 0 ? 0 : item.level);
        // A deeper item goes into the submenu of the item before it.
        if (level > levels.size() - 1 && last && last->menu())
            levels.push_back(last->menu());
        while (levels.size() - 1 > level)
            levels.pop_back();
        last = NewItem(levels.back(), item, owner, MenuText(item.text));
        if (item.style & MIS_SUBMENU) {
            // Owned by the enclosing menu, so deleting the top menu deletes every level.
            QMenu* sub = new QMenu(levels.back());
            sub->setTitle(last->text());
            last->setMenu(sub);
        }
    }
    return top;
}

// Searches depth first, each item before its own submenu, so the first match wins when ids repeat.
// An item without a submenu passes nullptr down, which ends the recursion.
QAction* MenuItemById(QMenu* menu, uint32_t id) {
    if (!menu)
        return nullptr;
    for (QAction* a : menu->actions()) {
        // A separator carries no data and would read as id 0.
        if (!a->isSeparator() && a->data().toUInt() == id)
            return a;
        if (QAction* found = MenuItemById(a->menu(), id))
            return found;
    }
    return nullptr;
}

QMenu* SubmenuOf(QMenu* menu, uint32_t id) {
    QAction* a = MenuItemById(menu, id);
    return a ? a->menu() : nullptr;
}

bool MenuSetItemText(QMenu* menu, uint32_t id, const char* cp437) {
    QAction* a = MenuItemById(menu, id);
    if (!a)
        return false;
    a->setText(MenuText(cp437));
    return true;
}

bool MenuSetItemText(QMenu* menu, uint32_t id, HostText host) {
    QAction* a = MenuItemById(menu, id);
    if (!a)
        return false;
    a->setText(MenuText(host));
    return true;
}

bool MenuEnableItem(QMenu* menu, uint32_t id, bool enabled) {
    QAction* a = MenuItemById(menu, id);
    if (!a)
        return false;
    a->setEnabled(enabled);
    return true;
}

namespace {

QAction* AppendItem(QMenu* menu, uint32_t id, const QString& label) {
    if (!menu)
        return nullptr;
    // The owner is the one the menu's own items post to.
    QWidget* owner = menu;
    // Climbs from a submenu through its parent menus to the window or frame. If there is none,
    // owner ends as nullptr and the item is added but posts nothing.
    while (owner && !qobject_cast<PmWindow*>(owner) && !qobject_cast<PmFrame*>(owner))
        owner = owner->parentWidget();
    MenuTemplateItem item{0, id, MIS_TEXT, ""};
    return NewItem(menu, item, owner, label);
}

} // namespace

QAction* MenuAppendItem(QMenu* menu, uint32_t id, const char* cp437) {
    return AppendItem(menu, id, MenuText(cp437));
}

QAction* MenuAppendItem(QMenu* menu, uint32_t id, HostText host, bool mnemonic) {
    return AppendItem(menu, id, MenuText(host, mnemonic));
}

QAction* MenuAppendItem(QMenu* menu, uint32_t id, const ScreenText& text) {
    return AppendItem(menu, id, MenuText(text));
}

void MenuAppendSeparator(QMenu* menu) {
    if (menu)
        menu->addSeparator();
}

bool MenuSetItemBitmap(QMenu* menu, uint32_t id, const QPixmap& picture) {
    // The cast gives nullptr both for a missing id and for an item made without MIS_BITMAP, so
    // either one returns false.
    auto* wa = qobject_cast<QWidgetAction*>(MenuItemById(menu, id));
    if (!wa)
        return false;
    if (auto* label = qobject_cast<QLabel*>(wa->defaultWidget()))
        label->setPixmap(picture);
    return true;
}

void WinPopupMenu(QWidget* parent, QMenu* menu, QPoint at, uint32_t selectId) {
    QAction* first = MenuItemById(menu, selectId);
    menu->popup(parent->mapToGlobal(at),
                first && menu->actions().contains(first) ? first : nullptr);
    if (first && menu->actions().contains(first)) {
        // Selected, not opened: an open submenu would take the first key pressed.
        menu->setActiveAction(first);
        if (first->menu())
            first->menu()->hide();
    }
}
