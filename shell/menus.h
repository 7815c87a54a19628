// SPDX-License-Identifier: MIT
// The status line's menu tables: the pop-up menu 5100, the items added to the system menu and
// the options dialog's menu bar 5200.
#pragma once
#include <cstddef>

#include "pm/menu.h"

extern const MenuTemplateItem PopupMenuItems[];
extern const size_t PopupMenuItemCount;
extern const MenuTemplateItem SystemMenuAdditions[];
extern const size_t SystemMenuAdditionCount;
extern const MenuTemplateItem OptionsMenuItems[];
extern const size_t OptionsMenuItemCount;
