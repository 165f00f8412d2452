#pragma once
// The font system: every font file of the watch, turned into glyphs on request.
// One record per file of the font registry; FreeType faces open on demand and the
// least recently used one closes when the font pool runs out. Names that markup
// asks for (PostScript and family names, aliases, the locale's "System-" names)
// resolve to font ids, code points a font lacks come from the locale's fallback
// fonts, and glyphs come out as run-length coded coverage or colour pixels.
// Every operation runs under the "GUI Font" mutex.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstddef>
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_system/qx_handle.h"
#include "qx_private/qx_util/qxutil_list.h"

constexpr uint32_t QX_GUI_FONT_PATH_SIZE = 64;
constexpr uint32_t QX_GUI_FONT_PS_NAME_SIZE = 32;
constexpr uint32_t QX_GUI_FONT_FAMILY_SIZE = 24;
// The "Font" handle table: 4 handles, at most 2 per application, 4 for the system.
constexpr uint32_t QX_GUI_FONT_HANDLE_COUNT = 4;
constexpr uint32_t QX_GUI_FONT_HANDLES_PER_APP = 2;
constexpr uint32_t QX_GUI_FONT_HANDLES_SYSTEM = 4;

// Glyph pixel formats.
constexpr uint32_t QX_GUI_GLYPH_FORMAT_RLE8 = 0x10080008;      // run-length coded 8-bit coverage
constexpr uint32_t QX_GUI_GLYPH_FORMAT_BGRA = 0x01208888;      // 32-bit colour pixels, as FreeType gives them
constexpr uint32_t QX_GUI_GLYPH_FORMAT_BGRA_RLE = 0x12208888;  // a colour bitmap the font engine hands over coded

enum eQxGuiFontState : uint32_t {
    kqx_gui_font_unusable = 0,  // the file did not open at start-up
    kqx_gui_font_fallback = 1,  // a fallback font of the current locale
    kqx_gui_font_ordinary = 2,
};

enum eQxGuiFontStyle : uint32_t {
    kqx_gui_font_style_normal = 0,
    kqx_gui_font_style_italic = 1,
    kqx_gui_font_style_oblique = 2,
};

// What Qx_Gui_Font_GetInfo copies out (140 bytes).
struct tQxGuiFontInfo {
    uint32_t identity;  // stored in every glyph the font renders
    char path[QX_GUI_FONT_PATH_SIZE];
    char ps_name[QX_GUI_FONT_PS_NAME_SIZE];
    char family_name[QX_GUI_FONT_FAMILY_SIZE];
    uint32_t weight;  // OS/2 weight class, 400 without the table
    uint32_t style;   // eQxGuiFontStyle
    uint32_t width;   // OS/2 width class, 5 without the table
    uint8_t kerning;  // the face has kerning
};
static_assert(sizeof(tQxGuiFontInfo) == 140, "font information is 140 bytes");
static_assert(offsetof(tQxGuiFontInfo, style) == 128, "the style sits at byte 128");

// One per font file, from the font pool, linked in registry order.
struct tQxGuiFont {
    tQxutilListNode lru;  // in the list of open faces
    uint32_t list_key;
    tQxGuiFont* next;
    uint32_t state;  // eQxGuiFontState
    tQxGuiFontInfo info;
    uint32_t ps_name_id;  // the font id
    uint32_t family_name_id;
    uint32_t last_code_point;  // one-entry cache of the last character lookup
    uint32_t last_glyph_index;
    int32_t strike;  // selected bitmap strike, -1 none
    uint32_t actual_size;
    uint16_t requested_size;
    uint32_t owner;       // application that opened the face, 127 while closed
    FT_Face face;         // null while closed
    FT_StreamRec stream;  // the font file under the open face
};

struct tQxGuiGlyph {
    uint32_t code_point;
    uint32_t font_identity;  // of the font that rendered it: a fallback font may differ
    int16_t size;            // the font's actual pixel size
    int16_t advance;
    int16_t left;
    int16_t top;  // rows above the baseline
    int16_t width;
    int16_t rows;
    uint32_t format;    // QX_GUI_GLYPH_FORMAT_*
    int32_t pitch;      // width x 4 for colour pixels, else 0
    int32_t data_size;  // in: capacity of data; out: bytes needed, or written once rendered
    uint8_t* data;      // null asks only for the size
};

struct tQxGuiFontLineMetrics {
    uint32_t identity;
    uint16_t actual_size;
    int16_t line_height;
    int16_t ascender;
    int16_t descender;
};

// 0; 3 when already started or FreeType cannot be set up.
eQxStatus Qx_Gui_FontInit();
// Closes every face and handle, frees every record, ends FreeType and the pool.
void Qx_Gui_FontDestroy();
// The locale's fallback fonts become state 1, every other usable font state 2.
eQxStatus Qx_Gui_Font_SetLocale(uint32_t locale_key);
eQxStatus Qx_Gui_Font_ResetLocale();
// 0 with the font id; 14 not found or a null name; 1 for a null out.
eQxStatus Qx_Gui_Font_Find(const char* name, uint32_t style, uint32_t weight, uint32_t stretch, uint32_t* font_id);
// A new handle of the calling application; -14 for an unknown id, or the table's refusal.
tQxHandle Qx_Gui_Font_OpenById(uint32_t font_id);
// The same by file path; 0 when no font has it.
tQxHandle Qx_Gui_Font_OpenByPath(const char* path);
bool Qx_Gui_Font_IsHandle(tQxHandle font);
// The face may be null while it is closed; 7 for an unknown handle.
eQxStatus Qx_Gui_Font_GetFace(tQxHandle font, FT_Face* face);
eQxStatus Qx_Gui_Font_GetInfo(tQxHandle font, tQxGuiFontInfo* info);
// 0; 1 for size 0 or a null out; 7 unknown handle, or the face does not open or take the size.
eQxStatus Qx_Gui_Font_GetLineMetrics(tQxHandle font, uint32_t pixel_size, tQxGuiFontLineMetrics* metrics);
// Fills the glyph, falling back to the locale's fonts: 0; 1 for size 0 or a null
// glyph; 2 for a buffer shorter than needed; 3 FreeType failed; 7 unknown handle,
// or the face does not open or take the size.
eQxStatus Qx_Gui_Font_LoadGlyph(tQxHandle font, uint32_t pixel_size, uint32_t code_point, tQxGuiGlyph* glyph);
// Kerning in pixels (0 for code point 0 or a font without kerning); 1 for size 0
// or a null out; 7 unknown handle.
eQxStatus Qx_Gui_Font_GetKerning(tQxHandle font, uint32_t pixel_size, uint32_t left, uint32_t right, int32_t* pixels);
// 1 default, 2 no hinting, 3 no auto-hinting, 4 forced auto-hinting; 1 for other modes.
eQxStatus Qx_Gui_Font_SetHinting(uint32_t mode);
// Faces open now.
uint8_t Qx_Gui_Font_GetOpenFaceCount();
// The strike a bitmap-only face takes for pixel size n, among strike pixel sizes
// in face order: the largest at most n, else the smallest; -1 without strikes.
int32_t Qx_Gui_Font_ChooseStrike(const uint32_t* strike_sizes, uint32_t count, uint32_t n);

// Told after an installation may have changed the installed fonts; fonts are
// read from the resource tree, which installs never change here.
void Qx_Gui_Fonts_Changed(uint32_t package);

// What applications and the UI library call.
eQxStatus Qxpub_Font_Find(const char* family, uint32_t style, uint32_t weight, uint32_t stretch, uint32_t* font_id);
tQxHandle Qxpub_Font_FaceOpen(uint32_t font_id);
void Qxpub_Font_FaceRelease(tQxHandle face);
eQxStatus Qxpub_Font_FaceGetInfo(tQxHandle face, tQxGuiFontInfo* info);
eQxStatus Qxpub_Font_FaceSetSize(tQxHandle face, uint32_t pixel_size, tQxGuiFontLineMetrics* metrics);
