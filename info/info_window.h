// SPDX-License-Identifier: MIT
// What the two information windows share beyond the list window: a frame that opens showing
// its whole header and every row of its first view (at least twenty, at most the screen),
// sizes and maximises, and comes back where it was last (at the pointer the first time), with
// a task list entry, run modally until it ends.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "listwin/listwindow.h"
#include "pm/desktop.h"

class InfoWindow : public ListWindow {
    Q_OBJECT
  public:
    explicit InfoWindow(const ListWindowDef& def);
    ~InfoWindow() override;

    // Runs the window as a modal dialog owned by owner: the list window's opening steps, the
    // first view's command posted, the task list entry, placed at the pointer and shown; then
    // waits until the window has ended. Returns its result. The window deletes itself.
    static uint32_t RunModal(InfoWindow* window, HWND owner, uint32_t firstView,
                             const char* switchTitle);
    // Ends the dialog with a result.
    void Dismiss(uint32_t result);

    // A view's title bar text, header line and rows (UTF-8, as built), replacing the list.
    void ShowRows(const std::string& title, const std::string& header,
                  const std::vector<std::string>& rows);

  private:
    HSWITCH switchEntry_ = 0;
    uint32_t result_ = DID_CANCEL;
    uint32_t* resultOut_ = nullptr; // the waiting RunModal's result, written when the window goes
};
