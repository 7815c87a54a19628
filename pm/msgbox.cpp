// SPDX-License-Identifier: MIT
#include "pm/msgbox.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

#include "platform/codepage.h"
#include "pm/dialog.h"
#include "pm/window.h"

namespace {

// Shows an application-modal Qt message box and returns the answer as an MBID_* number. One part
// of the style picks the buttons, another the icon, and values the two switches don't list fall to
// their defaults. The button list is shared by every step: it fills the box, its first entry
// becomes the default button, its last the escape button, and the result of the box is looked up
// in it again. The overload for C strings converts its texts and hands over to the one for screen
// texts, which does the work.
struct ButtonDef {
    uint32_t id;
    QMessageBox::StandardButton button;
};

// The order within a list matters and no list may be empty, as the caller takes front() as the
// default button and back() as the escape button. With MB_YESNO, Enter starts on Yes and closing
// the box answers No.
std::vector<ButtonDef> ButtonsOf(uint32_t style) {
    switch (style & MB_BUTTONMASK) {
    case MB_OKCANCEL:
        return {{MBID_OK, QMessageBox::Ok}, {MBID_CANCEL, QMessageBox::Cancel}};
    case MB_RETRYCANCEL:
        return {{MBID_RETRY, QMessageBox::Retry}, {MBID_CANCEL, QMessageBox::Cancel}};
    case MB_ABORTRETRYIGNORE:
        return {{MBID_ABORT, QMessageBox::Abort},
                {MBID_RETRY, QMessageBox::Retry},
                {MBID_IGNORE, QMessageBox::Ignore}};
    case MB_YESNO:
        return {{MBID_YES, QMessageBox::Yes}, {MBID_NO, QMessageBox::No}};
    case MB_YESNOCANCEL:
        return {{MBID_YES, QMessageBox::Yes},
                {MBID_NO, QMessageBox::No},
                {MBID_CANCEL, QMessageBox::Cancel}};
    case MB_CANCEL:
        return {{MBID_CANCEL, QMessageBox::Cancel}};
    case MB_ENTER:
        // Qt has no standard Enter button, so Ok stands in for it while the answer stays
        // MBID_ENTER.
        return {{MBID_ENTER, QMessageBox::Ok}};
    case MB_ENTERCANCEL:
        return {{MBID_ENTER, QMessageBox::Ok}, {MBID_CANCEL, QMessageBox::Cancel}};
    // MB_OK (0) lands here together with the unassigned values 9 to 15.
    default:
        return {{MBID_OK, QMessageBox::Ok}};
    }
}

QMessageBox::Icon IconOf(uint32_t style) {
    switch (style & MB_ICONMASK) {
    case MB_QUERY:
        return QMessageBox::Question;
    case MB_WARNING:
        return QMessageBox::Warning;
    case MB_INFORMATION:
        return QMessageBox::Information;
    case MB_ERROR:
        return QMessageBox::Critical;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

uint32_t WinMessageBox(HWND parent, HWND owner, const char* text, const char* title,
                       uint32_t windowId, uint32_t style) {
    // A null text or title is shown as an empty one.
    return WinMessageBox(parent, owner, ToScreen(Cp437Text(text ? text : "")),
                         ToScreen(Cp437Text(title ? title : "")), windowId, style);
}

uint32_t WinMessageBox(HWND, HWND owner, const ScreenText& text, const ScreenText& title,
                       uint32_t windowId, uint32_t style) {
    QWidget* ownerWidget = qobject_cast<QWidget*>(ObjectOfHandle(owner));
    // An owner that is no widget, such as the desktop, gives a box without a parent.
    QMessageBox box(ownerWidget ? ownerWidget->window() : nullptr);
    box.setObjectName(QString("MessageBox%1").arg(windowId));
    box.setWindowTitle(QString::fromStdString(title.utf8));
    // Without this Qt guesses the format and could take text with angle brackets for markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(text.utf8));
    box.setIcon(IconOf(style));
    box.setWindowModality(Qt::ApplicationModal);
    std::vector<ButtonDef> buttons = ButtonsOf(style);
    for (const ButtonDef& b : buttons)
        box.addButton(b.button);
    box.setDefaultButton(buttons.front().button);
    box.setEscapeButton(buttons.back().button);
    // The box is as wide as its title needs: a title bar never cuts the title.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(TitleBarWidth(box.windowTitle()), 0, QSizePolicy::Minimum,
                                      QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    int chosen = box.exec();
    for (const ButtonDef& b : buttons)
        if (chosen == b.button)
            return b.id;
    // Reached when the result matches none of the buttons added; it then counts as the escape
    // button.
    return buttons.back().id;
}
