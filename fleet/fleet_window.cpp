// SPDX-License-Identifier: MIT
#include "fleet/fleet_window.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <iterator>

#include "core/appstate.h"
#include "core/messages.h"
#include "core/winutil.h"
#include "fleet/resource.h"

namespace {

constexpr const char* Title = "Korvane Fleet";

std::vector<MenuTemplateItem> FleetMenu() {
    static const std::string labels[] = {"~2 seconds", "~5 seconds", "~10 seconds", "~30 seconds",
                                         "~60 seconds"};
    static_assert(std::size(labels) == std::size(FleetRefreshChoices));
    std::vector<MenuTemplateItem> bar = ListMenuBar(
        {
            {1, IDM_FLEETREFRESHNOW, MIS_TEXT, "~Refresh Now"},
            {1, IDM_FLEETEVERY, MIS_TEXT | MIS_SUBMENU, "Refresh ~Every"},
            {2, IDM_FLEETEVERYFIRST + 0, MIS_TEXT, labels[0].c_str()},
            {2, IDM_FLEETEVERYFIRST + 1, MIS_TEXT, labels[1].c_str()},
            {2, IDM_FLEETEVERYFIRST + 2, MIS_TEXT, labels[2].c_str()},
            {2, IDM_FLEETEVERYFIRST + 3, MIS_TEXT, labels[3].c_str()},
            {2, IDM_FLEETEVERYFIRST + 4, MIS_TEXT, labels[4].c_str()},
        },
        {}, IDM_FLEETHELP);
    return bar;
}

const std::vector<MenuTemplateItem>& MenuItems() {
    static const std::vector<MenuTemplateItem> items = FleetMenu();
    return items;
}

ListWindowDef FleetDef() {
    return {IDD_FLEET,          IDC_FLEETHEADER,    IDC_FLEETLIST,
            MenuItems().data(), MenuItems().size(), "KVNFleet.Dat",
            IDM_FLEETHELP,      "IDM_HELP_FLEET",   ListPlaceSlot::None};
}

QPointer<FleetWindow> Open;

} // namespace

FleetWindow::FleetWindow(FleetSettings settings, PromBounds bounds)
    : ListWindow(FleetDef()), settings_(std::move(settings)) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    SetTitleText(Title);
    OpenListWindow();
    AppState.HwndFleet = Handle(); // the notices of a new font or colours reach it
    std::string error;
    server_ = ServerUrl(settings_.server, error);
    client_ = std::make_unique<PromClient>(Poster(), bounds);
    SetRefresh(settings_.refreshSeconds);
    ShowTable();
    switchEntry_ = AddSwitchEntry(Handle(), Title);
    // The program's end ends the window and its client with it.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { EndListWindow(); });
    if (!error.empty())
        Apply(FleetResult{false, error, {}, 0});
    else
        Refresh();
}

FleetWindow::~FleetWindow() {
    Destroyed();
}

void FleetWindow::Destroyed() {
    if (AppState.HwndFleet == Handle())
        AppState.HwndFleet = 0;
    StopTimer(TID_FLEET);
    client_.reset(); // joins its thread: no answer arrives after this
    if (switchEntry_)
        WinRemoveSwitchEntry(switchEntry_);
    switchEntry_ = 0;
}

MRESULT FleetWindow::WindowProc(uint32_t msg, MPARAM mp1, MPARAM mp2) {
    if (Ending() && msg != WM_DESTROY)
        return 0;
    switch (msg) {
    case WM_COMMAND: {
        const uint32_t id = uint32_t(mp1);
        if (id == IDM_FLEETREFRESHNOW) {
            Refresh();
            return 0;
        }
        if (id >= IDM_FLEETEVERYFIRST &&
            id < IDM_FLEETEVERYFIRST + std::size(FleetRefreshChoices)) {
            SetRefresh(FleetRefreshChoices[id - IDM_FLEETEVERYFIRST]);
            StoreFleetRefresh(uint32_t(AppState.ProfileHandle), settings_.refreshSeconds);
            return 0;
        }
        return ListWindow::WindowProc(msg, mp1, mp2);
    }
    case WM_TIMER:
        if (mp1 == TID_FLEET)
            Refresh();
        return 0;
    case WM_DESTROY:
        Destroyed();
        return 0;
    default:
        return ListWindow::WindowProc(msg, mp1, mp2);
    }
}

void FleetWindow::SetRefresh(int seconds) {
    settings_.refreshSeconds = seconds;
    for (size_t i = 0; i < std::size(FleetRefreshChoices); ++i)
        if (QAction* a = MenuItemById(Menu(), IDM_FLEETEVERYFIRST + uint32_t(i))) {
            a->setCheckable(true);
            a->setChecked(FleetRefreshChoices[i] == seconds);
        }
    if (server_.isValid())
        StartTimer(TID_FLEET, uint32_t(seconds) * 1000);
}

// One question at a time: a tick while the last one is out is skipped, so a slow server
// never gathers a queue of them.
void FleetWindow::Refresh() {
    if (asking_ || !server_.isValid() || !client_)
        return;
    asking_ = true;
    client_->Refresh(server_, [this](FleetResult result) {
        if (!Ending())
            Apply(std::move(result));
    });
}

void FleetWindow::Apply(FleetResult result) {
    asking_ = false;
    if (result.ok) {
        table_.Take(result.answer);
        failure_.clear();
        noticeDue_ = true;
    } else {
        failure_ = result.error;
    }
    ShowTable();
    if (!failure_.empty() && noticeDue_) {
        noticeDue_ = false;
        ++notices_;
        const std::string text =
            "The fleet's figures cannot be read from " +
            (server_.isValid() ? ShownUrl(server_) : std::string("Prometheus")) + ":\n" + failure_;
        emit Noticed(QString::fromStdString(text));
        // Shown once this handler has returned: the answers keep coming meanwhile.
        QPointer<FleetWindow> self(this);
        QTimer::singleShot(0, this, [self, text] {
            if (self && !self->Ending())
                ShowMessage(self->Handle(), "%s", ScreenText{text});
        });
    }
    emit Refreshed();
}

void FleetWindow::ShowTable() {
    std::string title = Title;
    if (server_.isValid())
        title += " - " + ShownUrl(server_);
    if (!failure_.empty())
        title += " (no answer)";
    SetTitleText(title.c_str());
    SetHeaderText(FleetHeader(table_).c_str());
    std::vector<std::string> rows = FleetRows(table_, settings_.refreshSeconds);
    // The window says why there is nothing new; the rows it had stay, marked by their age.
    if (!failure_.empty())
        rows.insert(rows.begin(), "No answer: " + failure_);
    else if (rows.empty())
        rows.push_back("No host exports korvane's figures to this server yet.");
    List()->Lines()->Replace(rows);
}

QStringList FleetWindow::ExportNotes() const {
    QStringList notes;
    notes << QString::fromStdString("Prometheus: " +
                                    (server_.isValid() ? ShownUrl(server_) : settings_.server));
    if (table_.Time() > 0)
        notes << "Figures of " + QDateTime::fromMSecsSinceEpoch(qint64(table_.Time() * 1000))
                                     .toString(Qt::ISODate);
    notes << QString("Refreshed every %1 s; STALE: no update for three intervals; DOWN: the "
                     "scrape fails")
                 .arg(settings_.refreshSeconds);
    return notes;
}

void OpenFleetWindow() {
    if (Open) {
        Open->showNormal();
        Open->raise();
        Open->activateWindow();
        return;
    }
    auto* w = new FleetWindow(ReadFleetSettings(uint32_t(AppState.ProfileHandle)));
    Open = w;
    const int above = w->MenuBar()->sizeHint().height() + 4 + w->Header()->sizeHint().height();
    w->resize(w->OpeningSize(12, above, 0));
    w->LayoutControls();
    PlaceAtPointer(w->Handle());
    w->show();
}
