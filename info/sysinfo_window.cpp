// SPDX-License-Identifier: MIT
// The system information window: four views of fixed facts, each built when chosen. The
// print queues come from the spool worker, as the spooler may keep a call for seconds: the
// System view shows at once and its queue rows follow when the worker answers.
#include <QPointer>
#include <memory>

#include "info/info.h"
#include "info/info_window.h"
#include "info/resource.h"
#include "info/sysinfo_rows.h"
#include "info/sysvalues.h"
#include "listwin/resource.h"
#include "services/spool_worker.h"

namespace {

const std::vector<MenuTemplateItem> SysInfoMenu = ListMenuBar(
    {
        {1, IDM_SYSINFOSYSTEM, MIS_TEXT, "~System"},
        {1, IDM_SYSINFOCOLORS, MIS_TEXT, "~Colors"},
        {1, IDM_SYSINFOPM, MIS_TEXT, "~PM"},
        {1, IDM_SYSINFOHARDWARE, MIS_TEXT, "~Hardware"},
    },
    {}, IDM_SYSINFOHELP);

const ListWindowDef SysInfoDef = {IDD_INFO,           IDC_INFOHEADER,     IDC_INFOLIST,
                                  SysInfoMenu.data(), SysInfoMenu.size(), "KVNSys.Dat",
                                  IDM_SYSINFOHELP,    "IDM_HELP_SYSINFO", ListPlaceSlot::SysInfo};

class SysInfoWindow : public InfoWindow {
  public:
    SysInfoWindow() : InfoWindow(SysInfoDef) {}

    MRESULT WindowProc(uint32_t msg, MPARAM mp1, MPARAM mp2) override {
        if (msg == WM_COMMAND && SysInfoTitle(uint16_t(mp1)) && mp1 <= 0xFFFF) {
            ShowView(uint16_t(mp1));
            return 0;
        }
        return InfoWindow::WindowProc(msg, mp1, mp2);
    }

  private:
    void ShowView(uint16_t view) {
        SysInfoView = view;
        shown_ = view;
        WaitPointer wait;
        std::vector<std::string> rows;
        switch (view) {
        case IDM_SYSINFOSYSTEM:
            system_ = QueryLocalFacts();
            ShowRows(SysInfoTitle(view), SysInfoHeader(view), SystemRows(system_));
            AskForQueues();
            return;
        case IDM_SYSINFOCOLORS:
            rows = ColorRows(SystemColorRgb);
            break;
        case IDM_SYSINFOPM:
            rows = PmRows(SystemValue);
            break;
        default:
            rows = HardwareRows(HardwareValue);
            break;
        }
        ShowRows(SysInfoTitle(view), SysInfoHeader(view), rows);
    }

    // One request at a time: a System view chosen again meanwhile takes the answer under way.
    void AskForQueues() {
        if (asking_)
            return;
        asking_ = true;
        auto queues = std::make_shared<std::vector<QueueFact>>();
        QPointer<SysInfoWindow> alive(this);
        RunOnSpoolWorker([queues] { return QueryQueueFacts(*queues); },
                         [alive, queues](APIRET rc) {
                             if (alive)
                                 alive->QueuesAnswered(rc, std::move(*queues));
                         });
    }

    void QueuesAnswered(APIRET rc, std::vector<QueueFact> queues) {
        asking_ = false;
        SetQueueFacts(system_, rc, std::move(queues));
        if (shown_ == IDM_SYSINFOSYSTEM && !Ending())
            ShowRows(SysInfoTitle(shown_), SysInfoHeader(shown_), SystemRows(system_));
    }

    uint16_t shown_ = 0;
    SystemFacts system_;
    bool asking_ = false;
};

} // namespace

uint32_t ShowSysInfoWindow(HWND owner) {
    return InfoWindow::RunModal(new SysInfoWindow(), owner, SysInfoView, "Korvane System Info");
}
