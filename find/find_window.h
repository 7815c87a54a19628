// SPDX-License-Identifier: MIT
// The Find window, "Korvane Fast Find": the search criteria over a header line, the list of
// found entries and a status line, with its own menu bar and the list's pop-up menu. It lives
// on the GUI thread beside the status window; each search runs on a worker of its own
// (services/worker.h) that queues its lines for the GUI thread, which adds them in batches,
// and ends with UM_FINDDONE.
#pragma once
#include <QHash>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "find/find_record.h"
#include "listwin/lineblock.h"
#include "listwin/listwindow.h"
#include "pm/desktop.h"
#include "services/worker.h"

class QComboBox;

// The one record of the run: created the first time the window opens and kept to the end, so
// the pattern, thresholds and attribute filter survive closing and reopening.
FindRecord& FindRecordOfRun();

class FindWindow : public ListWindow {
    Q_OBJECT
  public:
    FindWindow();
    ~FindWindow() override;

    MRESULT WindowProc(uint32_t msg, MPARAM mp1, MPARAM mp2) override;

    // Set once the window has been initialised, cleared when it is destroyed; notifications
    // from the criteria controls are ignored while it is clear.
    bool Ready() const { return ready_; }
    // A search exists (running, or stopped and not yet ended).
    bool Searching() const { return search_ != nullptr; }
    void CancelClose();

    QWidget* Control(uint32_t id) const { return controls_.value(id); }
    QMenu* Popup() const { return popup_; }
    QString StatusText() const;
    // After the rows of an export: the directories the last search could not read.
    QStringList ExportNotes() const override;

  signals:
    // A search has ended and its outcome is shown (after any box has been answered).
    void SearchEnded(int32_t result);

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    void BuildCriteria();
    void LayoutFind();
    void FitUnits();
    void RefreshControls();
    void Notify(uint32_t id);
    bool Command(uint32_t id);
    void StartOrStop();
    void SearchDone(int32_t result);
    int TakeLine(std::string_view columns, const std::string& key);
    int QueueLine(std::string_view columns, const std::string& key);
    void DrainLines();
    void SetStatus(const std::string& cp437);
    void Destroyed();
    bool CheckList(bool needSelection);

    FindRecord& record_;
    QHash<uint32_t, QWidget*> controls_;
    QComboBox* drives_ = nullptr;
    QPointer<QMenu> popup_;
    double unitX_ = 1, unitY_ = 1; // one dialog unit in pixels
    bool ready_ = false;
    bool stopping_ = false;            // the search was asked to stop and has not ended yet
    bool closePending_ = false;        // WM_CLOSE came during a search
    std::mutex handover_;              // guards the five below
    LineBlock queued_;                 // lines from the search thread not yet in the list
    bool drainPosted_ = false;         // a drain is on its way to the GUI thread
    bool firstLine_ = false;           // the search's first line is still to come
    bool dropLines_ = false;           // the window is going: lines are refused
    std::condition_variable drained_;  // the queue has room again, or the window is going
    QTimer drainTimer_;                // drains the queue while a search runs
    bool draining_ = false;            // a drain is adding lines (a nested loop must not)
    uint32_t fileCount_ = 0;           // FileCount of the last search, read when it ended
    int32_t listView_ = 0;             // the FindView the lines in the list were made with
    std::vector<std::string> skipped_; // the last search's unreadable directories
    HSWITCH switchEntry_ = 0;
    std::unique_ptr<Worker> search_; // the search's worker, from its start to its end
};

// Opens the Find window, or brings the open one forward (restored, shown, active). Call on
// the GUI thread. Returns the window (HwndFind).
HWND OpenFindWindow();
