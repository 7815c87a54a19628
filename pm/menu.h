// SPDX-License-Identifier: MIT
// Menus built from menu tables, as a resource script lists them. Each item's id travels in
// its QAction's data; choosing an item posts WM_COMMAND with the id to the menu's owner.
// The program's texts are code page 437 with '~' before the mnemonic and "\t" before the
// accelerator text; a host string (a queue's description, a program's title) is shown as the
// locale decodes it, every character as it is: no accelerator, one line.
#pragma once
#include <QPixmap>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "platform/codepage.h"
#include "pm/pmdef.h"

class QAction;
class QMenu;
class QWidget;

struct MenuTemplateItem {
    int level;      // 0 = top of the menu, 1 = in the submenu of the item before, ...
    uint32_t id;    // 0 for a separator
    uint32_t style; // MIS_TEXT, MIS_SEPARATOR, MIS_SUBMENU (an item with items below it),
                    // MIS_BITMAP (a picture, set at run time)
    const char* text;
};

// "~Save" -> "&Save": a menu text for Qt.
QString MenuText(const char* cp437);
// A host string for a menu; with `mnemonic`, '~' marks the mnemonic as in the program's own
// texts (a user's program titles carry it).
QString MenuText(HostText host, bool mnemonic = false);
// Text already made visible UTF-8 (a print server's queue label): as it is, no mnemonic.
QString MenuText(const ScreenText& text);

// Builds the menu; its items post WM_COMMAND to owner (a PmWindow or PmFrame; none: nothing).
QMenu* WinLoadMenu(QWidget* owner, const MenuTemplateItem* items, size_t count);
// The item with the id, searching the submenus too; nullptr when there is none.
QAction* MenuItemById(QMenu* menu, uint32_t id);
// The submenu of an item, or nullptr.
QMenu* SubmenuOf(QMenu* menu, uint32_t id);
bool MenuSetItemText(QMenu* menu, uint32_t id, const char* cp437);
bool MenuSetItemText(QMenu* menu, uint32_t id, HostText host);
bool MenuEnableItem(QMenu* menu, uint32_t id, bool enabled);
// Appends a text item at the end of a (sub)menu.
QAction* MenuAppendItem(QMenu* menu, uint32_t id, const char* cp437);
QAction* MenuAppendItem(QMenu* menu, uint32_t id, HostText host, bool mnemonic = false);
QAction* MenuAppendItem(QMenu* menu, uint32_t id, const ScreenText& text);
void MenuAppendSeparator(QMenu* menu);
// Gives a picture item its picture.
bool MenuSetItemBitmap(QMenu* menu, uint32_t id, const QPixmap& picture);
// Shows the menu at a point of a window, kept on the screen, with an item selected first.
void WinPopupMenu(QWidget* parent, QMenu* menu, QPoint at, uint32_t selectId);
