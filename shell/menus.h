// The status window's menu tables: the pop-up menu 5100 and the items added to the system
// menu.
#pragma once
#include <cstddef>

#include "pm/menu.h"

extern const MenuTemplateItem PopupMenuItems[];
extern const size_t PopupMenuItemCount;
extern const MenuTemplateItem SystemMenuAdditions[];
extern const size_t SystemMenuAdditionCount;
