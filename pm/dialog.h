// SPDX-License-Identifier: MIT
// Dialog templates: tables of controls with positions in dialog units (origin bottom left),
// built into Qt dialogs, as a resource script describes them. A horizontal dialog unit is a
// quarter of the dialog font's average character width (the mean advance of its letters), a
// vertical one an eighth of its height, so a template keeps its proportions with any font.
// Where a text still does not fit its control at that mapping (a wider face than the one the
// template was drawn for, a user's large font), the unit grows until every text fits, and the
// dialog grows with it: the layout keeps its proportions and no text is ever cut.
//
// A dialog's procedure is the virtual functions of PmDialog: InitDialog once the controls
// exist, Control for notifications (WM_CONTROL), Command for buttons, menus and posted
// WM_COMMANDs, Scroll for scroll bars, ControlPointer when the pointer moves over a control
// or an open submenu. Notifications and scroll messages reach the procedure only while the
// dialog is ready: from the end of InitDialog until the dialog is destroyed.
#pragma once
#include <QDialog>
#include <QHash>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "pm/pmdef.h"

class QMenu;
class QMenuBar;
class QKeyEvent;
class QAction;

enum class ControlKind {
    Static,      // text; DS_CENTER or DS_RIGHT aligns it
    GroupBox,    // a frame with its text on top
    Icon,        // a picture; the text is unused
    PushButton,  // DS_DEFAULT: the default button
    CheckBox,    // DS_AUTO: a click toggles it; else the program sets the state
    RadioButton, // DS_AUTO: a click selects it within its group (DS_GROUP starts a group)
    Entry,       // one-line entry field; DS_READONLY, DS_RIGHT
    ListBox,     // DS_MULTIPLESEL, DS_HORZSCROLL
    SpinButton,  // numeric, read-only field, arrows within the limits
    HScroll,
    VScroll,
};

constexpr uint32_t DS_DEFAULT = 0x0001;
constexpr uint32_t DS_AUTO = 0x0002;
constexpr uint32_t DS_GROUP = 0x0004;
constexpr uint32_t DS_READONLY = 0x0008;
constexpr uint32_t DS_RIGHT = 0x0010;
constexpr uint32_t DS_CENTER = 0x0020;
constexpr uint32_t DS_MULTIPLESEL = 0x0040;
constexpr uint32_t DS_HORZSCROLL = 0x0080;
constexpr uint32_t DS_DISABLED = 0x0100;

struct DialogControl {
    ControlKind kind;
    uint32_t id;      // 0 (or DID_STATIC) for controls the program never addresses
    const char* text; // code page 437, '~' before the mnemonic
    int x, y, cx, cy; // dialog units, origin at the bottom left of the dialog's area
    uint32_t style = 0;
};

constexpr uint32_t DID_STATIC = 0xFFFF;

struct DialogTemplate {
    uint32_t id;
    const char* title; // code page 437
    int cx, cy;        // the dialog's area in dialog units
    const DialogControl* controls;
    size_t count;
};

// The pixels of one dialog unit for a font.
struct DialogUnits {
    double x = 1, y = 1;
};
DialogUnits DialogUnitsOf(const QFont& font);
// The width a window needs for its title to show whole on a title bar: the text in the title
// font and room for the window manager's icon and buttons.
int TitleBarWidth(const QString& title);

// List box positions and answers.
constexpr int LIT_END = -1;
constexpr int LIT_FIRST = -1;
constexpr int LIT_NONE = -1;

class PmDialog : public QDialog {
    Q_OBJECT
  public:
    PmDialog(const DialogTemplate& tmpl, QWidget* owner);
    ~PmDialog() override;

    HWND Handle() const { return handle_; }
    uint32_t Id() const { return id_; }
    bool Ready() const { return ready_; }

    // Runs InitDialog, shows the dialog modally and returns the result of Dismiss.
    uint32_t Run();
    // InitDialog, then the dialog is ready (WinDlgBox calls it; a test may call it first).
    void Initialize();
    void Dismiss(uint32_t result);
    bool Finished() const { return destroyed_; }
    uint32_t Result() const { return result_; }

    QWidget* Control(uint32_t id) const { return controls_.value(id); }
    template <class T> T* ControlAs(uint32_t id) const { return qobject_cast<T*>(Control(id)); }

    // A text says its kind: the program's own (labels, buttons, a status) or a host string (a
    // path, a queue name: shown as the locale decodes it). An entry field holds what the user
    // typed; QueryEntryText gives it in the locale's encoding, and a host string set into the
    // field and left as it was comes back as its exact bytes (even bytes the locale cannot
    // read, shown as U+FFFD).
    void SetItemText(uint32_t id, Cp437Text text);
    void SetItemText(uint32_t id, HostText text);
    void SetItemText(uint32_t id, const char*) = delete;
    std::string QueryEntryText(uint32_t id) const;
    // The text in code page 437 ('?' for what it lacks), at most size - 1 characters: for a
    // text that must be in the code page, as a FAT volume label is.
    size_t QueryItemText(uint32_t id, char* buffer, size_t size) const;
    // The control is laid out wide enough for this text too (a line whose text changes later,
    // such as a hint, is given its room at once instead of growing the dialog on the way).
    void ReserveItemText(uint32_t id, const char* text);
    void SetTextLimit(uint32_t id, int limit);
    void EnableItem(uint32_t id, bool enabled);
    void SetCheck(uint32_t id, int state);
    int QueryCheck(uint32_t id) const;

    void SpinSetLimits(uint32_t id, int upper, int lower);
    void SpinSetValue(uint32_t id, int value);
    // False when the field holds no valid value (the output is then left alone).
    bool SpinQueryValue(uint32_t id, int32_t* value) const;

    void ListInsert(uint32_t id, Cp437Text text);
    void ListInsert(uint32_t id, HostText text);
    void ListInsert(uint32_t id, const char*) = delete;
    void ListSelect(uint32_t id, int index, bool select);
    // The first selected line after `after` (LIT_FIRST: from the start), or LIT_NONE.
    int ListQuerySelection(uint32_t id, int after) const;
    size_t ListQueryItemText(uint32_t id, int index, char* buffer, size_t size) const;

    void ScrollSetRange(uint32_t id, int position, int first, int last);
    void ScrollSetPos(uint32_t id, int position);

    // Menu 'menu' (from WinLoadMenu with this dialog as owner) becomes the dialog's menu
    // bar; an item with id rightId goes to its right end. Items send Command.
    QMenuBar* SetMenuBar(QMenu* menu, uint32_t rightId = 0);
    QMenuBar* MenuBar() const { return menuBar_; }
    QMenu* Menu() const { return menu_; }
    // Routes the items of a (sub)menu to Command; items already routed are left alone.
    void RouteMenuCommands(QMenu* menu);

    // Converts a rectangle in dialog units into the dialog's widget coordinates.
    QRect DialogRect(int x, int y, int cx, int cy) const;

  protected:
    virtual void InitDialog() {}
    virtual void ControlNotify(uint32_t, uint32_t) {}
    // Default: DID_OK and DID_CANCEL end the dialog with their id.
    virtual void Command(uint32_t id);
    virtual void Scroll(uint32_t, uint32_t, int) {}
    virtual void ControlPointer(uint32_t) {}
    virtual void Destroy() {}
    // The first parameter of a posted WM_COMMAND arrives at Command; other posted messages here.
    virtual void Message(uint32_t, MPARAM, MPARAM) {}

    bool event(QEvent* e) override;
    QAction* MenuBarItemOfKey(const QKeyEvent* k) const;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void reject() override;
    void done(int result) override;

  private:
    struct Placed {
        QWidget* widget;
        DialogControl control;
    };
    void Build(const DialogTemplate& tmpl);
    // Chooses the units so that every text fits (growOnly: never smaller than now) and lays
    // the controls out again.
    // Sets a control's text (an entry field keeps a host string's exact bytes) and grows the
    // dialog when it cannot hold it.
    void ShowItemText(uint32_t id, const QString& shown, const QString& buttonText,
                      const QByteArray* hostBytes);
    void Fit(bool growOnly);
    void Relayout();
    void KeepOnScreen();
    QSize TextNeed(const Placed& p) const;
    QWidget* MakeControl(const DialogControl& c, class QButtonGroup*& group);
    void Notify(uint32_t id, uint32_t code);
    void Pointer(uint32_t id);

    HWND handle_ = 0;
    uint32_t id_ = 0;
    bool ready_ = false;
    bool destroyed_ = false;
    bool initialized_ = false;
    uint32_t result_ = DID_CANCEL;
    double unitX_ = 1, unitY_ = 1;
    int cx_ = 0, cy_ = 0;
    int menuHeight_ = 0;
    std::vector<Placed> placed_;
    QHash<QWidget*, QString> reserved_;
    QHash<uint32_t, QWidget*> controls_;
    QMenuBar* menuBar_ = nullptr;
    QMenu* menu_ = nullptr;
};

PmDialog* PmDialogOf(HWND handle);

// Runs a dialog modally; DID_ERROR when there is no screen to show it on.
uint32_t WinDlgBox(PmDialog& dialog);
