// SPDX-License-Identifier: MIT
// The list window: a header line over a list box, below a menu bar whose File, Edit and View
// menus work alike in every list window. A window of its own on the GUI thread; the controls
// are reached by their ids as a dialog's are.
#pragma once
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "listwin/listplace.h"
#include "listwin/listview.h"
#include "pm/menu.h"
#include "pm/window.h"
#include "services/seams.h"
#include "services/spool_queues.h"

class QLabel;
class QMenu;
class QMenuBar;

// What makes one list window differ from the others.
struct ListWindowDef {
    uint32_t dialogId = 0;
    uint32_t headerId = 0;
    uint32_t listId = 0;
    const MenuTemplateItem* menu = nullptr; // the menu bar
    size_t menuCount = 0;
    const char* defaultName = ""; // offered by Save As
    uint32_t helpId = 0;          // the menu bar's help item
    const char* helpPanel = "";
    ListPlaceSlot place = ListPlaceSlot::None; // where its size and place are kept, if anywhere
};

class ListWindow : public PmWindow {
    Q_OBJECT
  public:
    explicit ListWindow(const ListWindowDef& def);

    const ListWindowDef& Def() const { return def_; }
    QLabel* Header() const { return header_; }
    ListView* List() const { return list_; }
    // The menu bar as a menu: its items and submenus are found by id.
    QMenu* Menu() const { return menu_; }
    QMenuBar* MenuBar() const { return menuBar_; }
    const std::vector<QueueMenuEntry>& PrintEntries() const { return printEntries_; }

    // The header line's text (code page 437).
    void SetHeaderText(const char* cp437);
    // The title bar's text (code page 437).
    void SetTitleText(const char* cp437);

    // The common steps of opening: the list font and the status colours on the controls,
    // the "~Print..." submenu from the print queues.
    void OpenListWindow();
    // Ends the window for good: WM_DESTROY, then the widget goes.
    void EndListWindow();
    bool Ending() const { return ending_; }
    // Hands a worker's answers to this window's thread (services/worker.h); an answer still
    // queued when the window ends is dropped.
    GuiPoster Poster();

    // The common commands (Save As, Copy, Append, Print, Change List Font, Help, Cancel),
    // UM_FONTCHANGED, UM_COLORSCHANGED and UM_LAYOUT; WM_CLOSE and WM_QUIT end the window.
    MRESULT WindowProc(uint32_t msg, MPARAM mp1, MPARAM mp2) override;

    // Puts the header line and the list box below the menu bar: the header keeps its own
    // height, the list takes the rest.
    void LayoutControls();
    // The header line's place; its text scrolls sideways with the list inside it.
    void PlaceHeader(const QRect& r);

    // The size that shows the whole header line, the widest row and `rows` rows of the list
    // in the list font, with `above` and `below` pixels of the window's own beside them, at
    // most the screen's available area less the window manager's frame.
    QSize OpeningSize(int rows, int above, int below) const;
    // Rows that arrive later grow the window until the user sizes it (at least leastRows):
    // wider for a longer row, and taller for more rows when `taller`.
    void FollowRows(int leastRows, int above, int below, bool taller = true);
    // Brings the window's whole frame onto the monitor's work area.
    void KeepInWorkArea();
    // Takes the size and place kept for the window (kept on the screen) and answers true, or
    // takes `size` and answers false (the caller places the window).
    bool RestorePlace(QSize size);

    // Lines the exported text (copy, print, save) carries after the rows, after a blank line.
    virtual QStringList ExportNotes() const { return {}; }

  protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    void FillPrintMenu();
    void FollowScroll();
    void GrowForRows();
    void Settle();
    QSize FrameAllowance() const;
    void StorePlace();

    ListWindowDef def_;
    QMenu* menu_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    QWidget* headerClip_ = nullptr; // shows the part of the header over the list's view
    QLabel* header_ = nullptr;
    ListView* list_ = nullptr;
    std::vector<QueueMenuEntry> printEntries_;
    bool ending_ = false;
    struct Follow {
        int leastRows = 0, above = 0, below = 0;
        bool taller = true;
    } follow_;
    bool following_ = false;
    bool settled_ = false; // the frame, once the window manager gave it, lies on the work area
    QSize fitted_;         // the size the window last gave itself
};

// A list window's menu bar: the common File and Edit menus; the View menu with the window's
// own items (level 1 and deeper) above a separator and "Change List ~Font" last; the window's
// further menus (from level 0); the help item.
std::vector<MenuTemplateItem> ListMenuBar(std::initializer_list<MenuTemplateItem> viewItems,
                                          std::initializer_list<MenuTemplateItem> moreMenus,
                                          uint32_t helpId);

// The control with an id in a window (the window itself for its own id), or nullptr.
QWidget* WindowFromID(HWND window, uint32_t id);
ListView* ListBoxOf(HWND window, uint32_t id);
QLabel* HeaderLineOf(HWND window, uint32_t id);

// The wait pointer while the object lives.
class WaitPointer {
  public:
    WaitPointer();
    ~WaitPointer();
    WaitPointer(const WaitPointer&) = delete;
    WaitPointer& operator=(const WaitPointer&) = delete;
};
