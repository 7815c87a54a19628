// SPDX-License-Identifier: MIT
// The process status window: a list window showing one of six views of the system's
// processes, refreshed from a timer, walking back through its views when closed, and ending
// a process picked by its row. It lives on the GUI thread; its snapshots are taken by a
// worker that posts the finished rows back.
#pragma once
#include <QMenu>
#include <QPointer>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "listwin/listwindow.h"
#include "pm/desktop.h"
#include "pstat/snapshot_worker.h"

class PStatWindow : public ListWindow {
    Q_OBJECT
  public:
    PStatWindow();
    ~PStatWindow() override;

    MRESULT WindowProc(uint32_t msg, MPARAM mp1, MPARAM mp2) override;

    uint16_t View() const { return view_; }
    uint16_t ReturnView() const { return returnView_; }
    // The process Kill and Threads act on now: the highlighted row's in the Load and Summary
    // views (0 when no row is highlighted), the watched one in the Threads view.
    PID SelectedPid() const;
    // A notice box is up; refreshes wait for its answer.
    bool NoticeOpen() const { return noticeOpen_; }
    bool AutoRefresh() const { return autoRefresh_; }
    QMenu* Popup() const { return popup_; }

  signals:
    // The rows of a snapshot are in the list.
    void Refreshed(uint16_t view);

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void RunView(uint16_t view);
    void Request(uint16_t view);
    void ApplyResult(PStatResult& result);
    void FillRows(const std::vector<std::string>& rows);
    void SetViewMenuItems(uint16_t view);
    void ShowViewTexts(uint16_t view);
    void HighlightMoved();
    void HighlightPid(PID pid);
    int RowOfPid(PID pid) const;
    void Notice(std::function<void()> box, std::function<void()> after = {});
    void ArmTimer();
    void OpenPopup();
    void KillSelected();
    void StorePosition();
    void Destroyed();
    void PostCommand(uint32_t id);

    uint16_t view_ = 0;       // PStatView
    uint16_t returnView_ = 0; // PStatReturnView
    PID selectedPid_ = 0;     // the Threads view's process
    PID highlightPid_ = 0;    // the process of the highlighted row in the Load and Summary views
    bool noticeOpen_ = false;
    bool autoRefresh_ = false;
    bool initialised_ = false;
    bool openingActivation_ = true; // the activation that comes with the window's showing
    uint64_t seq_ = 0;              // the latest request; older results are dropped
    uint64_t handledSeq_ = 0;       // the latest request whose result has been handled
    HSWITCH switchEntry_ = 0;
    QPointer<QMenu> popup_;
    std::unique_ptr<WaitPointer> busy_;     // from a Modules request to its rows
    std::unique_ptr<WaitPointer> killWait_; // while a killed process is given time to end

    std::unique_ptr<SnapshotWorker> worker_;
};
