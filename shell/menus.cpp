/*
 * Holds menu contents as constant tables, with a row count beside each because code that includes
 * only the header cannot take the size of an array declared without bounds. The rows are flat, and
 * the nesting of submenus is carried by the number each row starts with. A command offered in both
 * tables, such as IDM_PRODUCTINFO, has the same id in each.
 */
#include "shell/menus.h"

#include <iterator>

#include "monitors/spool.h"
#include "shell/resource.h"

// The first number is the depth, and a row belongs to the nearest MIS_SUBMENU row above it that is
// one level shallower: "Drive ~1..." at 2 lies in "~Monitor" at 1, which lies in "~Drives" at 0.
// Row order is therefore structure, and moving a submenu means moving its deeper rows with it.
const MenuTemplateItem PopupMenuItems[] = {
    {0, IDM_PICTURE, MIS_BITMAP, ""},
    {0, IDM_PRODUCTINFO, MIS_TEXT, "~Product Info..."},
    {0, 0, MIS_SEPARATOR, ""},
    {0, IDM_LOCKUP, MIS_TEXT, "~Lockup"},
    {0, IDM_SLEEP, MIS_TEXT, "~Sleep"},
    {0, IDM_FASTFIND, MIS_TEXT, "~Fast Find..."},
    {0, IDM_PSTAT, MIS_TEXT, "~PStat Window..."},
    {0, IDM_MINIMIZEALL, MIS_TEXT, "~Minimize Windows"},
    {0, IDM_RESTOREALL, MIS_TEXT, "Res~tore Windows"},
    {0, IDM_LOGGER, MIS_SUBMENU, "L~ogger"},
    {1, IDM_STARTLOG, MIS_TEXT, "~Start Log"},
    {1, IDM_VIEWLOG, MIS_TEXT, "~View Primary Log"},
    {1, IDM_VIEWBACKUP, MIS_TEXT, "View ~Backup Log"},
    {1, IDM_DELETELOGS, MIS_TEXT, "~Delete All Logs"},
    {0, IDM_DRIVES, MIS_SUBMENU, "~Drives"},
    {1, IDM_DRIVEMONITOR, MIS_SUBMENU, "~Monitor"},
    {2, IDM_DRIVE1, MIS_TEXT, "Drive ~1..."},
    {2, IDM_DRIVE2, MIS_TEXT, "Drive ~2..."},
    {2, IDM_DRIVE3, MIS_TEXT, "Drive ~3..."},
    {1, IDM_DRIVEINFO, MIS_TEXT, "Drive ~Info..."},
    {1, IDM_CHECKDISK, MIS_TEXT, "~Check Disk..."},
    {1, IDM_FORMATDISK, MIS_TEXT, "~Format Disk..."},
    {1, IDM_FASTFORMAT, MIS_TEXT, "F~ast Format..."},
    {0, IDM_SPOOLER, MIS_SUBMENU, "P~rint Spooler"},
    {1, IDM_PURGEQUEUE, MIS_SUBMENU, "Purge Queue"},
    {1, IDM_RELEASEQUEUE, MIS_SUBMENU, "Release Queue"},
    {1, IDM_HOLDQUEUE, MIS_SUBMENU, "Hold Queue"},
    {1, 0, MIS_SEPARATOR, ""},
    {1, IDM_PURGEALL, MIS_TEXT, "Purge all Queues"},
    {1, IDM_RELEASEALL, MIS_TEXT, "Release all Queues"},
    {1, IDM_HOLDALL, MIS_TEXT, "Hold all Queues"},
    {0, IDM_PROGRAMS, MIS_SUBMENU, "Pro~grams"},
    {1, IDM_PROGRAMMAINT, MIS_TEXT, "Program ~Maint..."},
    {1, 0, MIS_SEPARATOR, ""},
    {0, IDM_REFRESH, MIS_TEXT, "~Refresh Monitors"},
};
const size_t PopupMenuItemCount = std::size(PopupMenuItems);

// The text after \t is only the key shown beside the item; changing it here does not change which
// key works.
const MenuTemplateItem SystemMenuAdditions[] = {
    {0, 0, MIS_SEPARATOR, ""},
    {0, IDM_HIDECONTROLS, MIS_TEXT, "Hide ~Controls\tAlt+H"},
    {0, IDM_GENERALHELP, MIS_TEXT, "General ~Help...\tF1"},
    {0, IDM_PRODUCTINFO, MIS_TEXT, "~Product Info...\tF2"},
};
const size_t SystemMenuAdditionCount = std::size(SystemMenuAdditions);
