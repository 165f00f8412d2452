#include "products/common/src/qx_apps/switcher/switcher_lang.h"

#include "external_libs/vimo/source/i18n/uifwk_i18n.h"
#include "products/common/src/qx_apps/switcher/switcher_strings.h"
#include "products/common/src/qx_apps/switcher/widget_tray_strings.h"

// The rows are written with the files, so the sizes are always the files' own.
#include "switcher_lang_rows.inc"

namespace {
const tQxGuiAppLanguage kSystemLang = {SWITCHER_SYSTEM_STRING_DATA_SIZE, kSwitcherLangLocales, k_system_lang_rows};
const tQxGuiAppLanguage kSwitcherLang = {WIDGET_TRAY_STRING_DATA_SIZE, kSwitcherLangLocales, k_switcher_lang_rows};
}  // namespace

const tQxGuiAppLanguage* Switcher_Lang_SystemRecord() { return &kSystemLang; }
const tQxGuiAppLanguage* Switcher_Lang_SwitcherRecord() { return &kSwitcherLang; }
