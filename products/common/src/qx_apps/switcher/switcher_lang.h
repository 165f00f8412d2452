#pragma once
// The language records of the switcher's two string bundles: the 21 locales, each
// row with its file's exact size and path. A locale not listed takes the first row.
#include "qx_private/qx_gui/qx_gui_app_common.h"

constexpr uint32_t kSwitcherLangLocales = 21;

// "/mnt/sysassets/system/lang/": the system strings.
const tQxGuiAppLanguage* Switcher_Lang_SystemRecord();
// "/mnt/sysassets/switcher/lang/": the switcher's own strings.
const tQxGuiAppLanguage* Switcher_Lang_SwitcherRecord();
