// SPDX-License-Identifier: MIT
// The Fleet window: a list window with one row per host that exports korvane's figures to a
// Prometheus server, refreshed from a timer. The server is asked by a client on its own
// thread; the window takes its answers as they come and never waits for one. A failure is
// told once in a box until an answer comes again, and the title and rows say it meanwhile.
#pragma once
#include <QPointer>
#include <QUrl>
#include <memory>
#include <string>

#include "fleet/fleet_rows.h"
#include "fleet/prom_client.h"
#include "listwin/listwindow.h"
#include "pm/desktop.h"

class FleetWindow : public ListWindow {
    Q_OBJECT
  public:
    FleetWindow(FleetSettings settings, PromBounds bounds = {});
    ~FleetWindow() override;

    MRESULT WindowProc(uint32_t msg, MPARAM mp1, MPARAM mp2) override;
    QStringList ExportNotes() const override;

    const FleetTable& Table() const { return table_; }
    int RefreshSeconds() const { return settings_.refreshSeconds; }
    // Why the last refresh brought nothing ("" after an answer).
    const std::string& Failure() const { return failure_; }
    int NoticesShown() const { return notices_; }

  signals:
    // A refresh's outcome is in the window (rows, or the failure).
    void Refreshed();
    // The notice of a failure is about to be shown (once per run of failures).
    void Noticed(QString text);

  private:
    void Refresh();
    void Apply(FleetResult result);
    void ShowTable();
    void SetRefresh(int seconds);
    void Destroyed();

    FleetSettings settings_;
    QUrl server_;
    std::unique_ptr<PromClient> client_;
    FleetTable table_;
    bool asking_ = false;
    std::string failure_;
    bool noticeDue_ = true; // the next failure is told in a box
    int notices_ = 0;
    HSWITCH switchEntry_ = 0;
};

// "~Fleet Window..." of the pop-up and Utility menus: opens the window, or brings the open one
// forward. Reads where the server is each time it opens. On the GUI thread.
void OpenFleetWindow();
