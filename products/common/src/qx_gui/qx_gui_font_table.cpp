/*
 * Holds the font registry's constant data and hands it out as a pointer with a count. A locale
 * lookup goes from the packed key through prv_find_row to one row of kLocaleRows, which points at
 * a list of font names and at the fallback paths; the other getters return one fixed table each.
 * The locale lists run parallel to kSystemNames: entry i of a list is the font behind system name
 * i, so a new system name needs an entry at the same position in every list. Everything is
 * constant static data, so returned pointers stay valid for the whole run and callers free
 * nothing.
 */
#include "products/common/src/qx_gui/qx_gui_font_table.h"

#include <array>

// Paths are compared whole, so the doubled "./" of some entries is part of their name.
static constexpr std::array<const char*, QX_GUI_FONT_FILE_COUNT> kFiles = {
    "./Resources/fonts/AkzidenzGroteskBE-Ex.ttf",
    "././Resources/fonts/Barlow-Bold.ttf",
    "././Resources/fonts/BarlowCondensed-Black.ttf",
    "././Resources/fonts/BarlowCondensed-Bold.ttf",
    "././Resources/fonts/BarlowCondensed-Light.ttf",
    "././Resources/fonts/BarlowCondensed-Medium.ttf",
    "././Resources/fonts/BarlowCondensed-Regular.ttf",
    "././Resources/fonts/BarlowCondensed-Thin.ttf",
    "././Resources/fonts/Barlow-Medium.ttf",
    "././Resources/fonts/Barlow-Regular.ttf",
    "././Resources/fonts/Barlow-Thin.ttf",
    "./Resources/fonts/BebasNeue-Book.ttf",
    "./Resources/fonts/BebasNeue-Light.ttf",
    "././Resources/fonts/QXCondensed-Regular.ttf",
    "././Resources/fonts/QXNucleon-Black.ttf",
    "././Resources/fonts/QXNucleon-Bold.ttf",
    "././Resources/fonts/QXNucleon-Light.ttf",
    "././Resources/fonts/QXNucleon-Medium.ttf",
    "././Resources/fonts/QXNucleon-Regular.ttf",
    "././Resources/fonts/QXNucleon-Thin.ttf",
    "././Resources/fonts/QXRational-Black.ttf",
    "././Resources/fonts/QXRational-Bold.ttf",
    "././Resources/fonts/QXRational-Regular.ttf",
    "./Resources/fonts/QuorixGothicAK-Regular.ttf",
    "./Resources/fonts/Pictella.ttf",
    "./Resources/fonts/NotoSansCJK-Light.ttf",
    "./Resources/fonts/NotoSansCJKjp-Light.ttf",
    "./Resources/fonts/NotoSansCJKkr-Light.ttf",
    "./Resources/fonts/NotoSansCJKsc-Light.ttf",
    "./Resources/fonts/NotoSansCJKtc-Light.ttf",
    "././Resources/fonts/OpenSans-Bold.ttf",
    "././Resources/fonts/OpenSans-Light.ttf",
    "././Resources/fonts/OpenSans-Regular.ttf",
    "./Resources/fonts/Vorna-Bold.ttf",
    "./Resources/fonts/Vorna-ExtraBold.ttf",
    "./Resources/fonts/Vorna-Light.ttf",
    "./Resources/fonts/Vorna-Regular.ttf",
    "./Resources/fonts/Seville-Bold.ttf",
    "./Resources/fonts/Seville-Bold-Condensed.ttf",
    "./Resources/fonts/Seville-Bold-Italic.ttf",
    "./Resources/fonts/Seville-Book.ttf",
    "./Resources/fonts/Seville-Book-Condensed.ttf",
    "./Resources/fonts/Seville-Book-Italic.ttf",
    "./Resources/fonts/Seville-Condensed.ttf",
    "./Resources/fonts/Seville-Italic.ttf",
    "./Resources/fonts/Seville-Regular.ttf",
    "./Resources/fonts/SevilleSharp-Bold.ttf",
    "./Resources/fonts/SevilleSharp-Book.ttf",
    "./Resources/fonts/SevilleSharp-Regular.ttf",
    "./Resources/fonts/Welcome-Light.ttf",
};

// The position is what counts here, because the locale lists are matched to these names by index
// alone. Position 3, System-Sharp, is Vorna-Regular in kListL and OpenSans-Regular in kListRu. The
// array size only catches too many entries; one too few compiles and leaves a null pointer at the
// end.
static constexpr std::array<const char*, QX_GUI_FONT_SYSTEM_NAME_COUNT> kSystemNames = {
    "System-Light",
    "System-Regular",
    "System-Bold",
    "System-Sharp",
    "System-SharpBold",
    "System-BarlowCondensedBold",
    "System-BarlowBold",
    "System-QXRationalBold",
    "System-QXRationalRegular",
    "System-QXNucleonLight",
    "System-BarlowThin",
    "System-QXRationalBlack",
    "System-BarlowMedium",
    "System-QXNucleonRegular",
    "System-BarlowCondensedBlack",
    "System-BarlowCondensedRegular",
    "System-BarlowRegular",
    "System-QXNucleonMedium",
    "System-QXCondensedRegular",
};

// Family names and names with a style are separate entries: "Colfax" gives "QXNucleon", while
// "Colfax-Bold" needs its own row to give "QXNucleon-Bold". Two names may share a replacement, as
// Colfax-Light and Colfax-Thin do.
static constexpr std::array<tQxGuiFontAlias, QX_GUI_FONT_ALIAS_COUNT> kAliases = {{
    {"Colfax-Medium", "QXNucleon-Medium"},
    {"Colfax", "QXNucleon"},
    {"Colfax-Regular", "QXNucleon-Regular"},
    {"Fabrikat-Black", "QXRational-Black"},
    {"Colfax-Light", "QXNucleon-Thin"},
    {"Fabrikat-Regular", "QXRational-Regular"},
    {"Colfax-Thin", "QXNucleon-Thin"},
    {"Tungsten", "QXCondensed"},
    {"Colfax-Bold", "QXNucleon-Bold"},
    {"Colfax-Black", "QXNucleon-Black"},
    {"Tungsten-Medium", "QXCondensed-Regular"},
    {"Fabrikat-Bold", "QXRational-Bold"},
    {"Fabrikat", "QXRational"},
}};

using tPrvNames = std::array<const char*, QX_GUI_FONT_SYSTEM_NAME_COUNT>;

// From position 5 on, each entry is the font its system name spells out, for example
// System-BarlowThin at 10 and Barlow-Thin here. The first five map to the Vorna family, where the
// two Sharp names reuse Regular and Bold.
static constexpr tPrvNames kListL = {
    "Vorna-Light",
    "Vorna-Regular",
    "Vorna-Bold",
    "Vorna-Regular",
    "Vorna-Bold",
    "BarlowCondensed-Bold",
    "Barlow-Bold",
    "QXRational-Bold",
    "QXRational-Regular",
    "QXNucleon-Light",
    "Barlow-Thin",
    "QXRational-Black",
    "Barlow-Medium",
    "QXNucleon-Regular",
    "BarlowCondensed-Black",
    "BarlowCondensed-Regular",
    "Barlow-Regular",
    "QXNucleon-Medium",
    "QXCondensed-Regular",
};

// Three OpenSans weights cover all 19 positions, and the weight does not always follow the system
// name: position 5, System-BarlowCondensedBold, gives OpenSans-Light, and position 11,
// System-QXRationalBlack, gives OpenSans-Regular.
static constexpr tPrvNames kListRu = {
    "OpenSans-Light", "OpenSans-Regular", "OpenSans-Bold",    "OpenSans-Regular", "OpenSans-Bold",
    "OpenSans-Light", "OpenSans-Bold",    "OpenSans-Bold",    "OpenSans-Regular", "OpenSans-Light",
    "OpenSans-Light", "OpenSans-Regular", "OpenSans-Regular", "OpenSans-Regular", "OpenSans-Light",
    "OpenSans-Light", "OpenSans-Regular", "OpenSans-Regular", "OpenSans-Regular",
};

// A CJK locale shows one font at every position.
static constexpr tPrvNames prv_same(const char* name) {
    // The braces are needed: before C++20 a constexpr function may not declare a variable without
    // initialising it.
    tPrvNames names{};
    for (const char*& n : names) {
        n = name;
    }
    return names;
}

static constexpr tPrvNames kListSc = prv_same("NotoSansCJKsc-Light");
static constexpr tPrvNames kListJp = prv_same("NotoSansCJKjp-Light");
static constexpr tPrvNames kListKr = prv_same("NotoSansCJKkr-Light");
static constexpr tPrvNames kListTc = prv_same("NotoSansCJKtc-Light");

// These are file paths, unlike the locale lists, which hold font names. Each one is spelled
// exactly as in kFiles, including the doubled "./" of the first, so a whole-string comparison
// finds it there.
static constexpr std::array<const char*, QX_GUI_FONT_FALLBACK_COUNT> kFallbacks = {
    "././Resources/fonts/OpenSans-Regular.ttf",
    "./Resources/fonts/NotoSansCJK-Light.ttf",
    "./Resources/fonts/Pictella.ttf",
};

// One locale's entry; it owns nothing and only points at the tables above, so many locales can
// share one list.
struct tPrvLocaleRow {
    // Must have the form "xx_yy" in lower case, because prv_find_row reads characters 0, 1, 3 and
    // 4 without checking the length.
    const char* locale;
    const tPrvNames* names;
    const char* const* fallbacks;
    uint32_t fallback_count;
};

// The row count must equal the declared size: a missing row would be zero-filled, and prv_find_row
// would then read through its null locale. Norwegian has two rows, no_no and nb_no, because a key
// matches one exact spelling.
static constexpr std::array<tPrvLocaleRow, QX_GUI_FONT_LOCALE_ROW_COUNT> kLocaleRows = {{
    {"en_us", &kListL, kFallbacks.data(), QX_GUI_FONT_FALLBACK_COUNT},
    {"fr_fr", &kListL, kFallbacks.data(), QX_GUI_FONT_FALLBACK_COUNT},
    {"it_it", &kListL, kFallbacks.data(), QX_GUI_FONT_FALLBACK_COUNT},
    {"de_de", &kListL, kFallbacks.data(), QX_GUI_FONT_FALLBACK_COUNT},
    {"es_es", &kListL, kFallbacks.data(), QX_GUI_FONT_FALLBACK_COUNT},
    {"zh_cn", &kListSc, kFallbacks.data(), QX_GUI_FONT_FALLBACK_COUNT},
    {"ja_jp", &kListJp, kFallbacks.data(), QX_GUI_FONT_FALLBACK_COUNT},
    {"ko_kr", &kListKr, kFallbacks.data(), QX_GUI_FONT_FALLBACK_COUNT},
    {"sv_se", &kListL, kFallbacks.data(), QX_GUI_FONT_FALLBACK_COUNT},
    {"nl_nl", &kListL, kFallbacks.data(), QX_GUI_FONT_FALLBACK_COUNT},
    {"zh_tw", &kListTc, kFallbacks.data(), QX_GUI_FONT_FALLBACK_COUNT},
    {"fi_fi", &kListL, kFallbacks.data(), QX_GUI_FONT_FALLBACK_COUNT},
    {"da_dk", &kListL, kFallbacks.data(), QX_GUI_FONT_FALLBACK_COUNT},
    {"no_no", &kListL, kFallbacks.data(), QX_GUI_FONT_FALLBACK_COUNT},
    {"ru_ru", &kListRu, kFallbacks.data(), QX_GUI_FONT_FALLBACK_COUNT},
    {"ro_ro", &kListL, kFallbacks.data(), QX_GUI_FONT_FALLBACK_COUNT},
    {"id_id", &kListL, kFallbacks.data(), QX_GUI_FONT_FALLBACK_COUNT},
    {"pt_br", &kListL, kFallbacks.data(), QX_GUI_FONT_FALLBACK_COUNT},
    {"cs_cz", &kListL, kFallbacks.data(), QX_GUI_FONT_FALLBACK_COUNT},
    {"pl_pl", &kListL, kFallbacks.data(), QX_GUI_FONT_FALLBACK_COUNT},
    {"nb_no", &kListL, kFallbacks.data(), QX_GUI_FONT_FALLBACK_COUNT},
}};

// Packs each row's locale the way the caller packed its key and returns the first match, or null.
// For "en_us" the bytes 0x65, 0x6E, 0x75 and 0x73 give 0x656E7573. The comparison is exact, so an
// upper-case country or a language without its country finds nothing.
static const tPrvLocaleRow* prv_find_row(uint32_t key) {
    for (const tPrvLocaleRow& row : kLocaleRows) {
        const char* t = row.locale;
        // The underscore at index 2 is skipped. Going through uint8_t first keeps a negative char
        // from spreading its sign over the higher bytes.
        const uint32_t row_key = (static_cast<uint32_t>(static_cast<uint8_t>(t[0])) << 24) |
                                 (static_cast<uint32_t>(static_cast<uint8_t>(t[1])) << 16) |
                                 (static_cast<uint32_t>(static_cast<uint8_t>(t[3])) << 8) |
                                 static_cast<uint32_t>(static_cast<uint8_t>(t[4]));
        if (row_key == key) {
            return &row;
        }
    }
    return nullptr;
}

// As in the other getters, count may be null when the caller has no use for it.
const char* const* Qx_Gui_FontTable_GetFiles(uint32_t* count) {
    if (count != nullptr) *count = QX_GUI_FONT_FILE_COUNT;
    return kFiles.data();
}

const char* const* Qx_Gui_FontTable_GetSystemNames(uint32_t* count) {
    if (count != nullptr) *count = QX_GUI_FONT_SYSTEM_NAME_COUNT;
    return kSystemNames.data();
}

const tQxGuiFontAlias* Qx_Gui_FontTable_GetAliases(uint32_t* count) {
    if (count != nullptr) *count = QX_GUI_FONT_ALIAS_COUNT;
    return kAliases.data();
}

// On a match the list has one name for each entry of kSystemNames, so the caller can walk both
// with one index. Without a match the pointer is null and the count 0, so a loop bounded by the
// count does not touch the pointer.
const char* const* Qx_Gui_FontTable_GetLocaleFonts(uint32_t locale_key, uint32_t* count) {
    const tPrvLocaleRow* row = prv_find_row(locale_key);
    if (count != nullptr) *count = row != nullptr ? QX_GUI_FONT_SYSTEM_NAME_COUNT : 0;
    return row != nullptr ? row->names->data() : nullptr;
}

// Looks the row up separately from the font names, but by the same key, so for a given locale both
// getters succeed or both return null.
const char* const* Qx_Gui_FontTable_GetLocaleFallbacks(uint32_t locale_key, uint32_t* count) {
    const tPrvLocaleRow* row = prv_find_row(locale_key);
    if (count != nullptr) *count = row != nullptr ? row->fallback_count : 0;
    return row != nullptr ? row->fallbacks : nullptr;
}
