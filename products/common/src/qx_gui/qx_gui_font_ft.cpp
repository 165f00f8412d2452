/*
 * Holds the registry of fonts and turns code points into coverage or colour bitmaps, metrics and
 * kerning through FreeType. Qx_Gui_FontInit builds one record per font file; callers find a font
 * id, open a handle on the record and load by handle. Faces are opened on demand, kept in a list
 * by recent use and closed when FreeType runs out of memory, so a record outlives its face and
 * reopens it at the last size. Registry, list, library and load flags are shared by all
 * applications under one mutex, which the entry points take before calling the helpers.
 */
#include "products/common/src/qx_gui/qx_gui_font_ft.h"

#include FT_MODULE_H
#include FT_OUTLINE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include <cstring>
#include <mutex>

#include "external_libs/vimo/source/i18n/uifwk_i18n.h"
#include "products/common/src/qx_gui/qx_gui_draw_glyph_rle.h"
#include "products/common/src/qx_gui/qx_gui_font_ftsystem.h"
#include "products/common/src/qx_gui/qx_gui_font_table.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_util/qx_math.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"

static constexpr char kQxSource[] = "qx_gui_font_ft.cpp";
static constexpr uint32_t kNoApp = 127;
static constexpr uint32_t kNoCodePoint = 0xFFFFFFFFu;
// Code points 16 to 25 stand for the digits "0" to "9" when a font lacks them.
static constexpr uint32_t kAltDigitFirst = 16;
static constexpr uint32_t kAltDigitLast = 25;
static constexpr uint32_t kAltDigitShift = 32;
static constexpr uint32_t kDefaultWeight = 400;
static constexpr uint32_t kDefaultWidth = 5;

// The mutex and the handle table are made once per process and outlive Qx_Gui_FontDestroy, so a
// destroyed module can still be locked and started again.
static std::once_flag s_once;
static tQxVosMutex s_mutex;
static tQxHandleTable s_handles;
static tQxHandleEntry s_handle_entries[QX_GUI_FONT_HANDLE_COUNT];

// Everything below is guarded by "GUI Font".
static FT_Memory s_memory = nullptr;  // null while the module is down
static FT_Library s_library = nullptr;
static tQxutilList s_lru;  // open faces, most recently used first
static uint8_t s_open_count = 0;
// Linked through next in font table order, which decides the first match and the order of
// fallbacks.
static tQxGuiFont* s_fonts = nullptr;
static uint32_t s_locale_key = 0;
static FT_Int32 s_load_flags = FT_LOAD_DEFAULT;
static uint32_t s_next_identity = 1;

static void prv_first_start() {
    std::call_once(s_once, [] {
        QX_CHECK_AT(Qx_Vos_MutexCreate(&s_mutex, "GUI Font") == kqx_ok, kQxSource, 101);
        QX_CHECK_AT(Qx_Handle_Init(&s_handles, s_handle_entries, QX_GUI_FONT_HANDLE_COUNT, QX_GUI_FONT_HANDLES_PER_APP,
                                   QX_GUI_FONT_HANDLES_SYSTEM, 0, "Font") == kqx_ok,
                    kQxSource, 102);
    });
}

// "GUI Font", made on first use; a lock the host refuses is fatal.
static void prv_lock() {
    prv_first_start();
    QX_CHECK_AT(Qx_Vos_MutexLock(&s_mutex, QX_VOS_WAIT_FOREVER) == kqx_ok, kQxSource, 110);
}
static void prv_unlock() { QX_CHECK_AT(Qx_Vos_MutexUnlock(&s_mutex) == kqx_ok, kQxSource, 111); }
using prv_FontLock = tQxVosCallsLock<prv_lock, prv_unlock>;

// The cast holds only while the lru node is the first member of tQxGuiFont.
static tQxGuiFont* prv_from_node(tQxutilListNode* node) { return reinterpret_cast<tQxGuiFont*>(node); }

// The caller must hold the lock and use the record only while holding it, since Qx_Gui_FontDestroy
// frees the records.
static tQxGuiFont* prv_lookup(tQxHandle font) {
    return static_cast<tQxGuiFont*>(
        Qx_Handle_Get(&s_handles, font, Qx_Vos_GetCurrentProcessId(), kqx_handle_type_font));
}

// The record stays in the registry with its path, info and last size, so the face can be reopened.
// The count drops only when the node really was in the list, which keeps it in step with s_lru.
static void prv_close_face(tQxGuiFont* font) {
    if (font->face == nullptr) {
        return;
    }
    if (Qxutil_List_Remove(&font->lru) == kqx_ok) {
        --s_open_count;
    }
    FT_Done_Face(font->face);
    font->face = nullptr;
    font->owner = kNoApp;
}

// Closes the least recently used face other than the one in use: 0, 14 when none is left.
static eQxStatus prv_evict_face(tQxGuiFont* in_use) {
    tQxutilListNode* node = nullptr;
    if (Qxutil_List_GetLast(&s_lru, &node) != kqx_ok) {
        return kqx_not_found;
    }
    // Only the face in use is spared. With the list A, B, C and C in use, B is closed; with C
    // alone there is nothing to close.
    if (prv_from_node(node) == in_use && Qxutil_List_GetPrev(&s_lru, &node) != kqx_ok) {
        return kqx_not_found;
    }
    prv_close_face(prv_from_node(node));
    return kqx_ok;
}

// Picks the largest strike not above n, or the smallest of all when every strike is larger. With
// strikes 20, 40 and 64, n = 48 moves from 20 to 40 and passes over 64, giving index 1; n = 10
// stays at 20, index 0. An exact match ends the loop, and an empty list gives -1.
int32_t Qx_Gui_Font_ChooseStrike(const uint32_t* strike_sizes, uint32_t count, uint32_t n) {
    if (strike_sizes == nullptr || count == 0) {
        return -1;
    }
    uint32_t best = 0;
    for (uint32_t i = 1; i < count && strike_sizes[best] != n; ++i) {
        if (strike_sizes[best] > n) {
            if (strike_sizes[i] < strike_sizes[best]) {
                best = i;
            }
        } else if (strike_sizes[i] > strike_sizes[best] && strike_sizes[i] <= n) {
            best = i;
        }
    }
    return static_cast<int32_t>(best);
}

// Sets the face to pixel size n; the actual size, 0 when it failed.
static uint32_t prv_set_size(tQxGuiFont* font, uint32_t n) {
    FT_Face face = font->face;
    font->strike = -1;
    uint32_t actual = 0;
    if (FT_IS_SCALABLE(face)) {
        // Sizes are in 1/64 point, and a resolution of 0 means 72 dpi, where a point is a pixel: n
        // = 16 passes 1024 and gives 16 pixels per em.
        actual = FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(n) * 64, 0, 0) == 0 ? n : 0;
    } else if (face->num_fixed_sizes > 0) {
        uint32_t sizes[256];
        const uint32_t count = static_cast<uint32_t>(face->num_fixed_sizes) < 256 ? face->num_fixed_sizes : 256;
        for (uint32_t i = 0; i < count; ++i) {
            // Rounds 26.6 up to whole pixels: 800 (12.5 pixels) gives 863 >> 6 = 13.
            sizes[i] = static_cast<uint32_t>((face->available_sizes[i].y_ppem + 63) >> 6);
        }
        const int32_t strike = Qx_Gui_Font_ChooseStrike(sizes, count, n);
        if (FT_Select_Size(face, strike) == 0) {
            font->strike = strike;
            actual = sizes[strike];
        }
    }
    // The request is recorded even when it failed, with an actual size of 0, so prv_ready refuses
    // the same size without asking FreeType again.
    font->requested_size = static_cast<uint16_t>(n);
    font->actual_size = actual;
    return actual;
}

// Opens the face when it is closed and makes it the most recently used. A face
// opened only to test for a code point goes to the end of the list, first to go.
static eQxStatus prv_ensure_open(tQxGuiFont* font, bool speculative) {
    if (font->face != nullptr) {
        Qxutil_List_MoveToHead(&s_lru, &font->lru);
        return kqx_ok;
    }
    font->last_code_point = kNoCodePoint;
    font->last_glyph_index = 0;
    font->strike = -1;
    font->owner = kNoApp;
    for (;;) {
        if (Qx_Gui_FontFt_StreamOpen(&font->stream, font->info.path) != FT_Err_Ok) {
            return kqx_error;
        }
        FT_Open_Args args;
        std::memset(&args, 0, sizeof(args));
        args.flags = FT_OPEN_STREAM;
        args.stream = &font->stream;
        FT_Face face = nullptr;
        const FT_Error error = FT_Open_Face(s_library, &args, 0, &face);
        if (error == FT_Err_Out_Of_Memory) {
            // Makes room by closing another face and then starts over with a newly opened stream;
            // when no other face is left to close, the failure is fatal.
            QX_CHECK_AT(prv_evict_face(font) == kqx_ok, kQxSource, 201);
            continue;
        }
        if (error != FT_Err_Ok) {
            font->face = nullptr;
            return kqx_error;
        }
        font->face = face;
        break;
    }
    font->owner = Qx_Vos_GetCurrentProcessId();
    // A new face has no size set, while prv_ready compares only with requested_size, so the last
    // size has to be restored here or a reopened face would be used unsized.
    if (font->requested_size != 0) {
        prv_set_size(font, font->requested_size);
    }
    if (speculative) {
        Qxutil_List_InsertTail(&s_lru, &font->lru);
    } else {
        Qxutil_List_InsertHead(&s_lru, &font->lru);
    }
    ++s_open_count;
    return kqx_ok;
}

// The glyph index of a code point in an open face, through the one-entry cache;
// the alternative digits fall back to the plain ones.
static uint32_t prv_glyph_index(tQxGuiFont* font, uint32_t code_point) {
    // The cache is keyed by code point alone, which works because prv_ensure_open clears it
    // whenever the face is opened again. A result of 0 is cached as well.
    if (font->last_code_point == code_point) {
        return font->last_glyph_index;
    }
    uint32_t index = FT_Get_Char_Index(font->face, code_point);
    // Code point 17 missing from the font is looked up as 17 + 32 = 49, the plain "1"; the result
    // is cached under 17.
    if (index == 0 && code_point >= kAltDigitFirst && code_point <= kAltDigitLast) {
        index = FT_Get_Char_Index(font->face, code_point + kAltDigitShift);
    }
    font->last_code_point = code_point;
    font->last_glyph_index = index;
    return index;
}

// A name from the face's name table: language 0 byte for byte, any other as
// UTF-16 big-endian keeping the low byte of each character.
static void prv_copy_name(const FT_SfntName& name, char* out, uint32_t size) {
    uint32_t n = 0;
    if (name.language_id == 0) {
        for (; n + 1 < size && n < name.string_len; ++n) {
            out[n] = static_cast<char>(name.string[n]);
        }
    } else {
        for (; n + 1 < size && 2 * n + 1 < name.string_len; ++n) {
            out[n] = static_cast<char>(name.string[2 * n + 1]);
        }
    }
    out[n] = '\0';
}

// Fonts are matched by this checksum of the name, not by the string, so the registry's names and
// the name searched for must go through the same function.
static uint32_t prv_name_id(const char* name) {
    return Qxutil_Fletcher32(name, static_cast<uint32_t>(std::strlen(name)));
}

// Fills a zeroed record from the font file: opens the face, reads its names and OS/2 values, and
// closes it again, so start-up leaves no face open. A font that cannot be opened stays in the list
// as unusable, and lookups skip it.
static void prv_face_init(const char* path, tQxGuiFont* font) {
    const size_t length = std::strlen(path);
    QX_CHECK_AT(length < QX_GUI_FONT_PATH_SIZE, kQxSource, 301);
    std::memcpy(font->info.path, path, length + 1);
    font->state = kqx_gui_font_ordinary;
    font->strike = -1;
    font->owner = kNoApp;
    font->info.identity = s_next_identity++;
    if (prv_ensure_open(font, true) != kqx_ok) {
        ASSERT_Log(2, reinterpret_cast<uintptr_t>(&prv_face_init), kQxSource, 305, "_fontFaceInit",
                   "(font_info_ptr == NULL)");
        font->state = kqx_gui_font_unusable;
        std::memset(font->info.path, 0, sizeof(font->info.path));
        return;
    }
    FT_Face face = font->face;
    font->requested_size = 0;
    font->info.kerning = FT_HAS_KERNING(face) ? 1 : 0;
    const FT_UInt names = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < names; ++i) {
        FT_SfntName name;
        if (FT_Get_Sfnt_Name(face, i, &name) != 0) {
            continue;
        }
        // FreeType hands out its own copy of the table, which goes with the face.
        if (name.name_id == TT_NAME_ID_FONT_FAMILY) {
            prv_copy_name(name, font->info.family_name, QX_GUI_FONT_FAMILY_SIZE);
            font->family_name_id = prv_name_id(font->info.family_name);
        } else if (name.name_id == TT_NAME_ID_PS_NAME) {
            prv_copy_name(name, font->info.ps_name, QX_GUI_FONT_PS_NAME_SIZE);
            font->ps_name_id = prv_name_id(font->info.ps_name);
        }
    }
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType sets the version to 0xFFFF when the font has no OS/2 table.
    if (os2 != nullptr && os2->version != 0xFFFFu) {
        font->info.weight = os2->usWeightClass;
        font->info.width = os2->usWidthClass;
        font->info.style = (os2->fsSelection & 0x0001u)   ? kqx_gui_font_style_italic
                           : (os2->fsSelection & 0x0200u) ? kqx_gui_font_style_oblique
                                                          : kqx_gui_font_style_normal;
    } else {
        font->info.weight = kDefaultWeight;
        font->info.style = kqx_gui_font_style_normal;
        font->info.width = kDefaultWidth;
    }
    prv_close_face(font);
}

// Starts the module and builds the registry; a call while it is already up returns an error and
// changes nothing. The font records come from FreeType's allocator, so they have to be freed
// before that allocator is released.
eQxStatus Qx_Gui_FontInit() {
    prv_FontLock lock;
    if (s_memory != nullptr) {
        return kqx_error;
    }
    FT_Memory memory = Qx_Gui_FontFt_NewMemory();
    if (FT_New_Library(memory, &s_library) != 0) {
        Qx_Gui_FontFt_DoneMemory(memory);
        s_library = nullptr;
        return kqx_error;
    }
    s_memory = memory;
    // FT_New_Library accepts the module's own allocator but registers no drivers, so the default
    // modules have to be added before a face is opened.
    FT_Add_Default_Modules(s_library);
    Qxutil_List_Init(&s_lru, nullptr);
    s_open_count = 0;
    s_fonts = nullptr;
    s_next_identity = 1;
    uint32_t count = 0;
    const char* const* files = Qx_Gui_FontTable_GetFiles(&count);
    tQxGuiFont** tail = &s_fonts;
    for (uint32_t i = 0; i < count; ++i) {
        void* block = memory->alloc(memory, sizeof(tQxGuiFont));
        QX_CHECK_AT(block != nullptr, kQxSource, 401);
        std::memset(block, 0, sizeof(tQxGuiFont));
        tQxGuiFont* font = static_cast<tQxGuiFont*>(block);
        prv_face_init(files[i], font);
        *tail = font;
        tail = &font->next;
    }
    s_locale_key = 0;
    return kqx_ok;
}

// Undoes Qx_Gui_FontInit in reverse: handles, then faces and records, then the library, then the
// allocator that the earlier steps still need. Does nothing when the module is down.
void Qx_Gui_FontDestroy() {
    prv_FontLock lock;
    if (s_memory == nullptr) {
        return;
    }
    // Handles would otherwise name freed records.
    for (tQxHandle h = Qx_Handle_FindNext(&s_handles, 0, kNoApp, kqx_handle_type_font); h > 0;
         h = Qx_Handle_FindNext(&s_handles, 0, kNoApp, kqx_handle_type_font)) {
        // The search restarts at 0 after each delete, so a handle that cannot be deleted would be
        // found forever; the break ends that.
        if (Qx_Handle_Delete(&s_handles, h, Qx_Handle_GetOwner(&s_handles, h)) != kqx_ok) {
            break;
        }
    }
    for (tQxGuiFont* font = s_fonts; font != nullptr;) {
        tQxGuiFont* next = font->next;
        // The face reads through the stream inside the record, so it is closed before the record
        // is freed.
        prv_close_face(font);
        s_memory->free(s_memory, font);
        font = next;
    }
    s_fonts = nullptr;
    if (s_open_count != 0) {
        ASSERT_Log(2, reinterpret_cast<uintptr_t>(&Qx_Gui_FontDestroy), kQxSource, 450, "Qx_Gui_FontDestroy",
                   "font_info_open_face_count == 0");
    }
    s_open_count = 0;
    if (FT_Done_Library(s_library) != 0) {
        ASSERT_Log(2, reinterpret_cast<uintptr_t>(&Qx_Gui_FontDestroy), kQxSource, 455, "Qx_Gui_FontDestroy",
                   "rc == 0");
    }
    s_library = nullptr;
    Qx_Gui_FontFt_DoneMemory(s_memory);
    s_memory = nullptr;
    s_locale_key = 0;
}

// Chooses which fonts prv_glyph_load may fall back to and, through s_locale_key, which
// replacements prv_resolve_name uses. Unusable fonts keep their state, and the same key again
// returns at once.
eQxStatus Qx_Gui_Font_SetLocale(uint32_t locale_key) {
    prv_FontLock lock;
    if (locale_key == s_locale_key) {
        return kqx_ok;
    }
    uint32_t count = 0;
    const char* const* fallbacks = Qx_Gui_FontTable_GetLocaleFallbacks(locale_key, &count);
    for (tQxGuiFont* font = s_fonts; font != nullptr; font = font->next) {
        if (font->state == kqx_gui_font_unusable) {
            continue;
        }
        font->state = kqx_gui_font_ordinary;
        for (uint32_t i = 0; i < count; ++i) {
            if (std::strncmp(font->info.path, fallbacks[i], QX_GUI_FONT_PATH_SIZE) == 0) {
                font->state = kqx_gui_font_fallback;
            }
        }
    }
    s_locale_key = locale_key;
    return kqx_ok;
}

eQxStatus Qx_Gui_Font_ResetLocale() {
    prv_FontLock lock;
    s_locale_key = 0;
    for (tQxGuiFont* font = s_fonts; font != nullptr; font = font->next) {
        if (font->state == kqx_gui_font_fallback) {
            font->state = kqx_gui_font_ordinary;
        }
    }
    return kqx_ok;
}

// Turns a requested name into the one to search for, in two steps. An alias is replaced once, or
// an empty name becomes a system font by weight; then a system name gives way to the locale's font
// at the same index. An empty name with weight 700 becomes "System-Bold"; were that entry 1 of the
// system names, locale entry 1 would replace it when present. Needs the lock for s_locale_key.
static const char* prv_resolve_name(const char* name, uint32_t weight) {
    if (name[0] != '\0') {
        uint32_t count = 0;
        const tQxGuiFontAlias* aliases = Qx_Gui_FontTable_GetAliases(&count);
        for (uint32_t i = 0; i < count; ++i) {
            if (std::strncmp(name, aliases[i].name, QX_GUI_FONT_ALIAS_CHARS) == 0) {
                name = aliases[i].replacement;
                break;
            }
        }
    } else {
        name = weight == 700 ? "System-Bold" : weight == 300 ? "System-Light" : "System-Regular";
    }
    uint32_t count = 0;
    const char* const* system_names = Qx_Gui_FontTable_GetSystemNames(&count);
    for (uint32_t i = 0; i < count; ++i) {
        if (std::strcmp(name, system_names[i]) == 0) {
            uint32_t replacements = 0;
            const char* const* locale_names = Qx_Gui_FontTable_GetLocaleFonts(s_locale_key, &replacements);
            if (locale_names != nullptr && i < replacements && locale_names[i] != nullptr) {
                name = locale_names[i];
            }
            break;
        }
    }
    return name;
}

// Looks for a PostScript name first, whatever its style, and then for a family by score. The id
// given back is the PostScript name id in both cases, which is what Qx_Gui_Font_OpenById searches
// for.
eQxStatus Qx_Gui_Font_Find(const char* name, uint32_t style, uint32_t weight, uint32_t stretch, uint32_t* font_id) {
    if (name == nullptr) {
        return kqx_not_found;
    }
    if (font_id == nullptr) {
        return kqx_invalid_param;
    }
    prv_FontLock lock;
    const uint32_t id = prv_name_id(prv_resolve_name(name, weight));
    for (tQxGuiFont* font = s_fonts; font != nullptr; font = font->next) {
        if (font->state != kqx_gui_font_unusable && font->ps_name_id == id) {
            *font_id = id;
            return kqx_ok;
        }
    }
    const tQxGuiFont* best = nullptr;
    uint32_t best_score = 0;
    uint32_t best_distance = 0;
    for (tQxGuiFont* font = s_fonts; font != nullptr; font = font->next) {
        if (font->state == kqx_gui_font_unusable || font->family_name_id != id) {
            continue;
        }
        // The family match counts 1, and style, weight and width 1 each. For italic 400, an
        // upright 400 and an italic 700 face of the right width both score 3; the weight distances
        // are 0 and 300, so the upright one is taken.
        const uint32_t score = 1 + (font->info.style == style ? 1 : 0) + (font->info.weight == weight ? 1 : 0) +
                               (font->info.width == stretch ? 1 : 0);
        // Among equal scores the nearest weight wins: a light text on a family
        // without a light face takes its regular face, never its bold one.
        const uint32_t distance = font->info.weight > weight ? font->info.weight - weight : weight - font->info.weight;
        if (score > best_score || (score == best_score && distance < best_distance)) {
            best = font;
            best_score = score;
            best_distance = distance;
        }
    }
    if (best == nullptr) {
        return kqx_not_found;
    }
    *font_id = best->ps_name_id;
    return kqx_ok;
}

// A new handle of the calling application on the first usable font that matches.
template <typename tMatch>
static tQxHandle prv_open_first(tMatch matches, tQxHandle none) {
    // Only makes a handle: the face itself is opened by the first call that needs it, and the
    // caller ends the handle with Qxpub_Font_FaceRelease.
    prv_FontLock lock;
    for (tQxGuiFont* font = s_fonts; font != nullptr; font = font->next) {
        if (font->state != kqx_gui_font_unusable && matches(font)) {
            return Qx_Handle_Create(&s_handles, font, Qx_Vos_GetCurrentProcessId(), kqx_handle_type_font, 0, nullptr);
        }
    }
    return none;
}

tQxHandle Qx_Gui_Font_OpenById(uint32_t font_id) {
    return prv_open_first([font_id](const tQxGuiFont* font) { return font->ps_name_id == font_id; },
                          -static_cast<tQxHandle>(kqx_not_found));
}

tQxHandle Qx_Gui_Font_OpenByPath(const char* path) {
    if (path == nullptr) {
        return 0;
    }
    return prv_open_first(
        [path](const tQxGuiFont* font) { return std::strncmp(font->info.path, path, QX_GUI_FONT_PATH_SIZE) == 0; }, 0);
}

// Deletes the handle only. The record and its open face stay for other handles, until eviction or
// Qx_Gui_FontDestroy closes the face. A handle that cannot be deleted is logged and otherwise
// ignored.
void Qxpub_Font_FaceRelease(tQxHandle face) {
    prv_FontLock lock;
    if (Qx_Handle_Delete(&s_handles, face, Qx_Vos_GetCurrentProcessId()) != kqx_ok) {
        ASSERT_Log(2, reinterpret_cast<uintptr_t>(&Qxpub_Font_FaceRelease), kQxSource, 601, "Qxpub_Font_FaceRelease",
                   "false");
    }
}

bool Qx_Gui_Font_IsHandle(tQxHandle font) {
    prv_FontLock lock;
    return prv_lookup(font) != nullptr;
}

// The face given is null while the font is closed, since this call does not open it.
eQxStatus Qx_Gui_Font_GetFace(tQxHandle font, FT_Face* face) {
    prv_FontLock lock;
    tQxGuiFont* record = prv_lookup(font);
    if (record == nullptr || face == nullptr) {
        return kqx_object_unavailable;
    }
    *face = record->face;
    return kqx_ok;
}

eQxStatus Qx_Gui_Font_GetInfo(tQxHandle font, tQxGuiFontInfo* info) {
    prv_FontLock lock;
    tQxGuiFont* record = prv_lookup(font);
    if (record == nullptr || info == nullptr) {
        return kqx_object_unavailable;
    }
    *info = record->info;
    return kqx_ok;
}

// Opens the face and sets it to the pixel size: 0, or 7 when either fails.
static eQxStatus prv_ready(tQxGuiFont* font, uint32_t pixel_size) {
    if (prv_ensure_open(font, false) != kqx_ok) {
        return kqx_object_unavailable;
    }
    if (font->requested_size != pixel_size && prv_set_size(font, pixel_size) == 0) {
        return kqx_object_unavailable;
    }
    // Catches a size that failed earlier: requested_size then equals pixel_size, the set is
    // skipped, and only the actual size of 0 tells.
    return font->actual_size == 0 ? kqx_object_unavailable : kqx_ok;
}

eQxStatus Qx_Gui_Font_GetLineMetrics(tQxHandle font, uint32_t pixel_size, tQxGuiFontLineMetrics* metrics) {
    if (pixel_size == 0 || metrics == nullptr) {
        return kqx_invalid_param;
    }
    prv_FontLock lock;
    tQxGuiFont* record = prv_lookup(font);
    if (record == nullptr || prv_ready(record, pixel_size) != kqx_ok) {
        return kqx_object_unavailable;
    }
    const FT_Size_Metrics& m = record->face->size->metrics;
    metrics->identity = record->info.identity;
    metrics->actual_size = static_cast<uint16_t>(record->actual_size);
    // Rounds 26.6 to the nearest pixel. The descender is negative below the baseline, so its half
    // is subtracted: an ascender of 950 gives 982 / 64 = 15, a descender of -250 gives -282 / 64 =
    // -4.
    metrics->line_height = static_cast<int16_t>((m.height + 32) / 64);
    metrics->ascender = static_cast<int16_t>((m.ascender + 32) / 64);
    metrics->descender = static_cast<int16_t>((m.descender - 32) / 64);
    return kqx_ok;
}

namespace {
// The span callback's context.
struct tPrvSpanTarget {
    tQxGuiRle rle;
};
}  // namespace

static_assert(sizeof(FT_Span) == sizeof(tQxGuiRleSpan) && offsetof(FT_Span, len) == offsetof(tQxGuiRleSpan, length) &&
                  offsetof(FT_Span, coverage) == offsetof(tQxGuiRleSpan, coverage),
              "the encoder takes FreeType's spans as they are");

// The outline is rendered upside down (see below): scanline y' stands for the
// pixel row whose bottom edge is at y = -y' - 1.
static void prv_spans(int y, int count, const FT_Span* spans, void* user) {
    // For a glyph with top 10 the first scanline is y' = -10, and -(-10) - 1 = 9 is the row just
    // under the top edge.
    Qx_Gui_Rle_Spans(-y - 1, count, reinterpret_cast<const tQxGuiRleSpan*>(spans),
                     &static_cast<tPrvSpanTarget*>(user)->rle);
}

// A grey or mono bitmap goes through the same encoder, one row of spans at a time.
static void prv_encode_bitmap(const FT_Bitmap& bitmap, const tQxGuiGlyph* glyph, tQxGuiRle* rle) {
    // The smaller of the glyph's and the bitmap's size is used, so neither is overrun when the
    // rounded metrics disagree with the strike.
    const int32_t width = glyph->width < static_cast<int32_t>(bitmap.width) ? glyph->width : bitmap.width;
    const int32_t rows = glyph->rows < static_cast<int32_t>(bitmap.rows) ? glyph->rows : bitmap.rows;
    const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    for (int32_t r = 0; r < rows; ++r) {
        const uint8_t* line = bitmap.buffer + static_cast<ptrdiff_t>(r) * bitmap.pitch;
        tQxGuiRleSpan spans[32];
        int32_t used = 0;
        for (int32_t x = 0; x < width;) {
            auto value = [&](int32_t at) -> uint8_t {
                // Mono pixels are packed with the leftmost in the top bit: x = 10 reads byte 1 and
                // shifts by 7 - 2 = 5, and a set bit becomes 255.
                return mono ? ((line[at >> 3] >> (7 - (at & 7))) & 1) * 255 : line[at];
            };
            const uint8_t v = value(x);
            int32_t end = x + 1;
            while (end < width && value(end) == v) {
                ++end;
            }
            spans[used++] = {static_cast<int16_t>(glyph->left + x), static_cast<uint16_t>(end - x), v};
            // A row can hold more runs than the array, so a full batch is sent and the rest
            // follows under the same row number.
            if (used == 32) {
                Qx_Gui_Rle_Spans(glyph->top - 1 - r, used, spans, rle);
                used = 0;
            }
            x = end;
        }
        if (used > 0) {
            Qx_Gui_Rle_Spans(glyph->top - 1 - r, used, spans, rle);
        }
    }
}

// Turns 26.6 into pixels with the bias applied away from zero: 32 gives the nearest pixel, 63 the
// next one out. An advance of 600 gives 632 / 64 = 9, a bearing of -10 gives -73 / 64 = -1.
static int16_t prv_px_round_out(FT_Pos v, FT_Pos bias) {
    return static_cast<int16_t>(v > 0 ? (v + bias) / 64 : (v - bias) / 64);
}

// Loads one glyph in one of two modes. With glyph->data null it fills in the metrics and format
// and sets data_size to the bytes to provide; with a buffer it draws as well and sets data_size to
// the bytes used. A buffer smaller than the computed need gives kqx_no_resources. The face may
// have been closed while prv_glyph_load tried others, so it is opened again here.
static eQxStatus prv_glyph_create(tQxGuiFont* font, uint32_t pixel_size, uint32_t code_point, tQxGuiGlyph* glyph) {
    const uint8_t cp_bytes[4] = {static_cast<uint8_t>(code_point), static_cast<uint8_t>(code_point >> 8),
                                 static_cast<uint8_t>(code_point >> 16), static_cast<uint8_t>(code_point >> 24)};
    if (font == nullptr) {
        ASSERT_Log_Data(2, reinterpret_cast<uintptr_t>(&prv_glyph_create), kQxSource, 701, "_glyphCreate",
                        "(glyph_index!=0)", cp_bytes, sizeof(cp_bytes));
        return kqx_object_unavailable;
    }
    if (prv_ensure_open(font, false) != kqx_ok) {
        return kqx_object_unavailable;
    }
    uint32_t index = prv_glyph_index(font, code_point);
    // Only logged: index 0 is the font's missing-glyph shape, and it is drawn like any other.
    if (index == 0) {
        ASSERT_Log_Data(2, reinterpret_cast<uintptr_t>(&prv_glyph_create), kQxSource, 710, "_glyphCreate",
                        "(glyph_index!=0)", cp_bytes, sizeof(cp_bytes));
    }
    if (prv_ready(font, pixel_size) != kqx_ok) {
        return kqx_object_unavailable;
    }
    const FT_Int32 flags = s_load_flags | (FT_HAS_COLOR(font->face) ? FT_LOAD_COLOR : 0);
    for (;;) {
        const FT_Error error = FT_Load_Glyph(font->face, index, flags);
        if (error == FT_Err_Out_Of_Memory) {
            // The font in use is spared, so its face stays valid for the retry; running out with
            // no other face open is fatal.
            QX_CHECK_AT(prv_evict_face(font) == kqx_ok, kQxSource, 720);
            continue;
        }
        if (error != FT_Err_Ok) {
            return kqx_error;
        }
        break;
    }
    FT_GlyphSlot slot = font->face->glyph;
    const FT_Glyph_Metrics& m = slot->metrics;
    glyph->code_point = code_point;
    glyph->font_identity = font->info.identity;
    glyph->size = static_cast<int16_t>(font->actual_size);
    glyph->advance = prv_px_round_out(m.horiAdvance, 32);
    glyph->left = prv_px_round_out(m.horiBearingX, 63);
    glyph->top = static_cast<int16_t>((m.horiBearingY + 63) / 64);
    glyph->width = static_cast<int16_t>(m.width / 64);
    // Pixel rows above the baseline plus those below, each rounded up: a bearing of 640 and a
    // height of 768 give top 703 / 64 = 10 and rows 10 + 191 / 64 = 12.
    glyph->rows = static_cast<int16_t>(glyph->top + (m.height - m.horiBearingY + 63) / 64);
    if (glyph->width < 0) glyph->width = 0;
    if (glyph->rows < 0) glyph->rows = 0;

    int64_t needed;
    bool colour = false;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        glyph->format = QX_GUI_GLYPH_FORMAT_RLE8;
        glyph->pitch = 0;
        // One byte for each pixel and one more per row: 12 rows of 10 pixels ask for 12 x 11 = 132
        // bytes.
        needed = static_cast<int64_t>(glyph->rows) * (glyph->width + 1);
    } else if (slot->format == FT_GLYPH_FORMAT_BITMAP) {
        const unsigned char mode = slot->bitmap.pixel_mode;
        if (mode == FT_PIXEL_MODE_BGRA) {
            colour = true;
            glyph->format = QX_GUI_GLYPH_FORMAT_BGRA;
            glyph->pitch = glyph->width * 4;
            needed = static_cast<int64_t>(glyph->rows) * glyph->pitch;
        } else if (mode == FT_PIXEL_MODE_GRAY || mode == FT_PIXEL_MODE_MONO) {
            // Embedded grey or mono strikes are drawn as coverage (mono as 0 and 255).
            glyph->format = QX_GUI_GLYPH_FORMAT_RLE8;
            glyph->pitch = 0;
            needed = static_cast<int64_t>(glyph->rows) * (glyph->width + 1);
        } else {
            QX_FATAL_AT(kQxSource, 760);
        }
    } else {
        ASSERT_Log(2, reinterpret_cast<uintptr_t>(&prv_glyph_create), kQxSource, 764, "_glyphCreate", "false");
        return kqx_object_unavailable;
    }
    if (glyph->data == nullptr) {
        glyph->data_size = static_cast<int32_t>(needed);
        return kqx_ok;
    }
    if (glyph->data_size < needed) {
        return kqx_no_resources;
    }
    if (glyph->data_size == 0 || needed == 0) {
        glyph->data_size = 0;
        return kqx_ok;
    }
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        tPrvSpanTarget target;
        Qx_Gui_Rle_Init(&target.rle, glyph->data, glyph->width, glyph->rows, glyph->left, glyph->top,
                        static_cast<uint32_t>(glyph->data_size));
        FT_Raster_Params params;
        std::memset(&params, 0, sizeof(params));
        params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT;
        params.gray_spans = prv_spans;
        params.user = &target;
        // FreeType sweeps its scanlines upwards, and the encoder takes the rows top
        // first: render the outline mirrored about the baseline and mirror it back.
        FT_Matrix flip = {0x10000, 0, 0, -0x10000};
        FT_Outline_Transform(&slot->outline, &flip);
        const FT_Error error = FT_Outline_Render(s_library, &slot->outline, &params);
        // The same mirror undoes itself, and it runs before the error test so that the slot's
        // outline is restored in both cases.
        FT_Outline_Transform(&slot->outline, &flip);
        if (error != 0) {
            return kqx_error;
        }
        uint32_t written = 0;
        Qx_Gui_Rle_Finish(&target.rle, &written);
        glyph->data_size = static_cast<int32_t>(written);
        return kqx_ok;
    }
    // The slot already holds a bitmap, which FreeType leaves as it is, so a mono strike is still
    // mono when prv_encode_bitmap reads it.
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
        return kqx_error;
    }
    const FT_Bitmap& bitmap = slot->bitmap;
    if (!colour) {
        tPrvSpanTarget target;
        Qx_Gui_Rle_Init(&target.rle, glyph->data, glyph->width, glyph->rows, glyph->left, glyph->top,
                        static_cast<uint32_t>(glyph->data_size));
        prv_encode_bitmap(bitmap, glyph, &target.rle);
        uint32_t written = 0;
        Qx_Gui_Rle_Finish(&target.rle, &written);
        glyph->data_size = static_cast<int32_t>(written);
        return kqx_ok;
    }
    // Rows are copied pixel by pixel's worth, never past FreeType's own bitmap.
    if (bitmap.pitch <= 0 || bitmap.pitch % 4 != 0 || bitmap.width < static_cast<unsigned>(glyph->width) ||
        bitmap.rows < static_cast<unsigned>(glyph->rows)) {
        return kqx_error;
    }
    for (int32_t r = 0; r < glyph->rows; ++r) {
        std::memcpy(glyph->data + static_cast<ptrdiff_t>(r) * glyph->pitch,
                    bitmap.buffer + static_cast<ptrdiff_t>(r) * bitmap.pitch, static_cast<size_t>(glyph->width) * 4);
    }
    glyph->data_size = static_cast<int32_t>(needed);
    return kqx_ok;
}

// The requested font renders the code point when it has it, else the first
// fallback font in registry order that has it, else the requested font's
// missing-glyph shape.
static eQxStatus prv_glyph_load(tQxGuiFont* font, uint32_t pixel_size, uint32_t code_point, tQxGuiGlyph* glyph) {
    if (glyph == nullptr) {
        ASSERT_Log(2, reinterpret_cast<uintptr_t>(&prv_glyph_load), kQxSource, 801, "_glyphLoad",
                   "(glyph_ptr != NULL)");
        return kqx_invalid_param;
    }
    tQxGuiFont* chosen = nullptr;
    if (prv_ensure_open(font, true) == kqx_ok && prv_glyph_index(font, code_point) != 0) {
        chosen = font;
    }
    // The loop ends at the first font that has the glyph. Opening a fallback can evict the
    // requested font's face, so nothing here may rely on that face still being open;
    // prv_glyph_create opens the chosen one again.
    for (tQxGuiFont* other = s_fonts; chosen == nullptr && other != nullptr; other = other->next) {
        if (other != font && other->state == kqx_gui_font_fallback && prv_ensure_open(other, true) == kqx_ok &&
            prv_glyph_index(other, code_point) != 0) {
            chosen = other;
        }
    }
    return prv_glyph_create(chosen != nullptr ? chosen : font, pixel_size, code_point, glyph);
}

eQxStatus Qx_Gui_Font_LoadGlyph(tQxHandle font, uint32_t pixel_size, uint32_t code_point, tQxGuiGlyph* glyph) {
    if (pixel_size == 0 || glyph == nullptr) {
        return kqx_invalid_param;
    }
    prv_FontLock lock;
    tQxGuiFont* record = prv_lookup(font);
    if (record == nullptr) {
        return kqx_object_unavailable;
    }
    return prv_glyph_load(record, pixel_size, code_point, glyph);
}

// Kerning is optional, so each failure gives 0 rather than an error. Both code points must be in
// this font: fallback fonts are not tried, as glyphs from different fonts share no kerning table.
static int32_t prv_kerning(tQxGuiFont* font, uint32_t pixel_size, uint32_t left, uint32_t right) {
    if (!font->info.kerning || left == 0 || right == 0 || prv_ensure_open(font, false) != kqx_ok) {
        return 0;
    }
    const uint32_t left_index = prv_glyph_index(font, left);
    const uint32_t right_index = prv_glyph_index(font, right);
    if (left_index == 0 || right_index == 0 || prv_ready(font, pixel_size) != kqx_ok) {
        return 0;
    }
    FT_Vector delta;
    if (FT_Get_Kerning(font->face, left_index, right_index, FT_KERNING_DEFAULT, &delta) != 0) {
        ASSERT_Log(2, reinterpret_cast<uintptr_t>(&prv_kerning), kQxSource, 850, "_glyphKerningGet", "(rc == 0)");
        return 0;
    }
    return Qx_Math_DivRound(static_cast<int32_t>(delta.x), 64);
}

eQxStatus Qx_Gui_Font_GetKerning(tQxHandle font, uint32_t pixel_size, uint32_t left, uint32_t right, int32_t* pixels) {
    if (pixel_size == 0 || pixels == nullptr) {
        return kqx_invalid_param;
    }
    // Answered without the lock or a look at the handle, so a pair with no neighbour is cheap.
    if (left == 0 || right == 0) {
        *pixels = 0;
        return kqx_ok;
    }
    prv_FontLock lock;
    tQxGuiFont* record = prv_lookup(font);
    if (record == nullptr) {
        return kqx_object_unavailable;
    }
    *pixels = prv_kerning(record, pixel_size, left, right);
    return kqx_ok;
}

// One setting for all applications, applied by later glyph loads and kept across
// Qx_Gui_FontDestroy. Modes count from 1: mode 2 takes entry 1, which turns hinting and the
// auto-hinter off.
eQxStatus Qx_Gui_Font_SetHinting(uint32_t mode) {
    static constexpr FT_Int32 kFlags[] = {FT_LOAD_DEFAULT, FT_LOAD_NO_HINTING | FT_LOAD_NO_AUTOHINT,
                                          FT_LOAD_NO_AUTOHINT, FT_LOAD_FORCE_AUTOHINT};
    if (mode < 1 || mode > 4) {
        return kqx_invalid_param;
    }
    prv_FontLock lock;
    s_load_flags = kFlags[mode - 1];
    return kqx_ok;
}

uint8_t Qx_Gui_Font_GetOpenFaceCount() {
    prv_FontLock lock;
    return s_open_count;
}

void Qx_Gui_Fonts_Changed(uint32_t package) { (void)package; }

// The Qxpub functions from here on pass straight through, so checks, locking and status codes are
// those of the functions they call.
eQxStatus Qxpub_Font_Find(const char* family, uint32_t style, uint32_t weight, uint32_t stretch, uint32_t* font_id) {
    return Qx_Gui_Font_Find(family, style, weight, stretch, font_id);
}

tQxHandle Qxpub_Font_FaceOpen(uint32_t font_id) { return Qx_Gui_Font_OpenById(font_id); }

eQxStatus Qxpub_Font_FaceGetInfo(tQxHandle face, tQxGuiFontInfo* info) { return Qx_Gui_Font_GetInfo(face, info); }

// The size belongs to the shared font record, not to the handle, so another caller may change it;
// glyph loads therefore name their size each time.
eQxStatus Qxpub_Font_FaceSetSize(tQxHandle face, uint32_t pixel_size, tQxGuiFontLineMetrics* metrics) {
    return Qx_Gui_Font_GetLineMetrics(face, pixel_size, metrics);
}
