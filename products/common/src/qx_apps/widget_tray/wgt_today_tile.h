#pragma once
// The today tiles' shared layout and operations: the text record a renderer
// fills, the goal tile (value, labels, footer and progress dial), the message
// view, the sync-time footer, the key tile's separator line, and the small
// rules the renderers share (same day, week number, plural choice, distance
// labels, count-of-total texts). Everything runs on the switcher's thread, in
// the tray's view; lookups are below the tile with any class.
#include <cstdint>

#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "source/pelu/libpelu/event/pelu.h"

constexpr uint32_t QX_TILE_TEXT_SIZE = 32;

// Five NUL-terminated texts, cut at 31 bytes.
struct tQxTileText {
    char value[QX_TILE_TEXT_SIZE];
    char value_label[QX_TILE_TEXT_SIZE];
    char second_value[QX_TILE_TEXT_SIZE];
    char second_value_label[QX_TILE_TEXT_SIZE];
    char footer[QX_TILE_TEXT_SIZE];
};
static_assert(sizeof(tQxTileText) == 160, "the tile text record is five 32-byte texts");

// The no-data text every renderer shows in a tile without today's data.
constexpr int32_t QX_TILE_NO_DATA_TEXT = 210520208;
// The library codes the tiles animate and set states with.
constexpr uint32_t kQxTileEvExpand = 38, kQxTileEvHighlight = 40, kQxTileEvUnhighlight = 41, kQxTileEvDial = 57;

void Qxapp_Switcher_InitTileText(tQxTileText* rec);
int32_t Qxapp_Switcher_SetGoalTileUi(PELUview* view, PELUelementHandle tile, uint32_t progress, const tQxTileText* rec);
int32_t Qxapp_Switcher_SetGoalExtendedTileUi(PELUview* view, PELUelementHandle tile, uint32_t progress,
                                             const tQxTileText* rec);
int32_t Qxapp_Switcher_SetGoalTileMessage(PELUview* view, PELUelementHandle tile, const char* text);
int32_t Qxapp_Switcher_GetSavedTimeText(PELUview* view, uint32_t time, char* buffer, uint32_t size);
int32_t Qxapp_Switcher_AnimateSyncTimeTileUi(PELUview* view, PELUelementHandle tile, const char* text, uint8_t animate);
// 14 when the tile or its line is missing, 22 for a null id.
int32_t Qxapp_Switcher_ModifyKeyLine(PELUview* view, const char* tile_id, bool show);
int32_t Qxapp_Switcher_UnSetInformationTextAsValueLabel(PELUview* view, PELUelementHandle tile);
void Qxapp_Switcher_SetElementShown(PELUview* view, PELUelementHandle element, bool show);
bool Qxapp_Switcher_IsToday(uint32_t t);
uint32_t Qxapp_Switcher_GetWeekIndex(uint32_t t);
// ids: zero, one, other; -1 for a null table.
int32_t Qxapp_Switcher_PickPluralStrId(const int32_t* ids, int32_t n);
uint32_t Qxapp_Switcher_GetDistanceUnitStrId(uint32_t millimetres, uint32_t unit);
// 1 when a system text is missing.
int32_t Qxapp_Switcher_SetCountText(PELUview* view, uint32_t count, uint32_t total, tQxTileText* rec);
// kind 1 or 2 into a 32-byte buffer; 1 for another kind or a null argument.
int32_t Qxapp_Switcher_FormatPairText(PELUview* view, char* buffer, const char* a, const char* b, uint32_t kind);

// ---- what the renderers share beside the operations ----
// App text N of the tray's bundle ("" without a view).
const char* Qxapp_Switcher_AppText(PELUview* view, int32_t id);
// System text N in place ("" when missing).
const char* Qxapp_Switcher_SysText(uint32_t id);
// System text N copied into buffer; false when missing or too long.
bool Qxapp_Switcher_CopySysText(uint32_t id, char* buffer, uint32_t size);
// Numbers in the tiles' digit style.
void Qxapp_Switcher_FormatInt(char* buffer, uint32_t size, int32_t value);
// whole, and one decimal only when it is not 0.
void Qxapp_Switcher_FormatTenths(char* buffer, uint32_t size, uint32_t whole, uint32_t tenth);
// The display and widget operations on a child found below an element.
PELUelementHandle Qxapp_Switcher_Child(PELUview* view, PELUelementHandle root, const char* id);
void Qxapp_Switcher_ShowChild(PELUview* view, PELUelementHandle root, const char* id, bool show);
// The dial animations of one code, seen by tests through the observer.
void Qxapp_Switcher_Animate(PELUview* view, PELUelementHandle element, uint32_t code);
typedef void (*tQxTileAnimateObserver)(PELUview* view, PELUelementHandle element, uint32_t code);
void Qxapp_Switcher_SetAnimateObserver(tQxTileAnimateObserver observer);
// A tile text: printed into a record's field and cut there, as every tile text is.
void Qxapp_Switcher_Format(char* out, uint32_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
// A log line of the tiles (a line feed is added).
void Qxapp_Switcher_Log(const char* text);
