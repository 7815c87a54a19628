// The system information window: four views of fixed facts, each built when chosen.
#include "info/info.h"
#include "info/info_window.h"
#include "info/resource.h"
#include "info/sysinfo_rows.h"
#include "info/sysvalues.h"
#include "listwin/resource.h"

namespace {

const MenuTemplateItem SysInfoMenu[] = {
    {0, IDM_LISTFILE, MIS_TEXT | MIS_SUBMENU, "~File"},
    {1, IDM_PRINTMENU, MIS_TEXT | MIS_SUBMENU, "~Print..."},
    {1, IDM_SAVEAS, MIS_TEXT, "~Save As..."},
    {0, IDM_LISTEDIT, MIS_TEXT | MIS_SUBMENU, "~Edit"},
    {1, IDM_COPY, MIS_TEXT, "~Copy"},
    {1, IDM_APPEND, MIS_TEXT, "~Append"},
    {0, IDM_LISTVIEW, MIS_TEXT | MIS_SUBMENU, "~View"},
    {1, IDM_SYSINFO_SYSTEM, MIS_TEXT, "~System"},
    {1, IDM_SYSINFO_COLORS, MIS_TEXT, "~Colors"},
    {1, IDM_SYSINFO_PM, MIS_TEXT, "~PM"},
    {1, IDM_SYSINFO_HARDWARE, MIS_TEXT, "~Hardware"},
    {1, 0, MIS_SEPARATOR, nullptr},
    {1, IDM_CHANGELISTFONT, MIS_TEXT, "Change List ~Font"},
    {0, IDM_SYSINFOHELP, MIS_TEXT, "~Help"},
};

const ListWindowDef SysInfoDef = {IDD_INFO,        IDC_INFOHEADER,         IDC_INFOLIST,
                                  SysInfoMenu,     std::size(SysInfoMenu), "KVNSys.Dat",
                                  IDM_SYSINFOHELP, "IDM_HELP_SYSINFO"};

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
        WaitPointer wait;
        std::vector<std::string> rows;
        switch (view) {
        case IDM_SYSINFO_SYSTEM:
            rows = SystemRows(QuerySystemFacts());
            break;
        case IDM_SYSINFO_COLORS:
            rows = ColorRows(SystemColorRgb);
            break;
        case IDM_SYSINFO_PM:
            rows = PmRows(SystemValue);
            break;
        default:
            rows = HardwareRows(HardwareValue);
            break;
        }
        ShowRows(SysInfoTitle(view), SysInfoHeader(view), rows);
    }
};

} // namespace

uint32_t ShowSysInfoWindow(HWND owner) {
    return InfoWindow::RunModal(new SysInfoWindow(), owner, SysInfoView, "Korvane System Info");
}
