#pragma once
// The constant tables of the font registry: which font files the watch has (in
// the order the font system loads and searches them), the system font names,
// name aliases, and per locale the fonts behind the system names and the
// fallback fonts.
#include <cstdint>

constexpr uint32_t QX_GUI_FONT_FILE_COUNT = 50;
constexpr uint32_t QX_GUI_FONT_SYSTEM_NAME_COUNT = 19;
constexpr uint32_t QX_GUI_FONT_ALIAS_COUNT = 13;
constexpr uint32_t QX_GUI_FONT_LOCALE_ROW_COUNT = 21;
constexpr uint32_t QX_GUI_FONT_FALLBACK_COUNT = 3;
// Names are compared on this many characters.
constexpr uint32_t QX_GUI_FONT_ALIAS_CHARS = 32;

struct tQxGuiFontAlias {
    const char* name;
    const char* replacement;
};

// Virtual paths of the font files; count 50.
const char* const* Qx_Gui_FontTable_GetFiles(uint32_t* count);
// The system names, indexed by the positions the locale lists use; count 19.
const char* const* Qx_Gui_FontTable_GetSystemNames(uint32_t* count);
const tQxGuiFontAlias* Qx_Gui_FontTable_GetAliases(uint32_t* count);
// The locale's PostScript names, one per system name position (count 19), or null
// and 0 when no row matches the packed locale key (language, then country).
const char* const* Qx_Gui_FontTable_GetLocaleFonts(uint32_t locale_key, uint32_t* count);
// The locale's fallback font paths, or null and 0 when no row matches.
const char* const* Qx_Gui_FontTable_GetLocaleFallbacks(uint32_t locale_key, uint32_t* count);
