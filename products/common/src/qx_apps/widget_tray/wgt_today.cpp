// The three today widgets of the tray: core (steps, floors, distance,
// calories, zone minutes), advanced (heart rate, hourly activity, exercise,
// food, sleep, cycle, readiness) and logging (water, weight). Each owns a
// header, an empty state and its tiles among the tray list's items: which
// tiles exist and show, in which order, when each is redrawn, what a tap
// starts, and the settings view that adds, removes and orders tiles.
#include "products/common/src/qx_apps/widget_tray/wgt_today.h"

#include <cstdio>
#include <cstring>

#include "products/common/src/qx_apps/widget_tray/wgt_common.h"
#include "products/common/src/qx_apps/widget_tray/wgt_events.h"
#include "products/common/src/qx_apps/widget_tray/wgt_today_data.h"
#include "products/common/src/qx_apps/widget_tray/wgt_today_tile.h"
#include "products/common/src/qx_apps/widget_tray/widget_tray.h"
#include "products/common/src/qx_apps/widgets/qx_app_view.h"
#include "products/common/src/qx_apps/widgets/qx_tile_list_api.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

namespace {

constexpr const char* kSource = "products/common/src/qx_apps/widget_tray/wgt_today";
// Bounds both page_ids and the order buffer prv_take_order reads into, so an order that fits one
// buffer has about the same room in the other.
constexpr uint32_t kPageIdsSize = 300;
// Starting bound of the key search: an item reported at position 300 or beyond can't become the
// key tile.
constexpr int32_t kPositionBound = 300;
// The tick runs 0 to 59000 in steps of 1000. 60000 is a multiple of both periods, so the wrap
// doesn't disturb the 5000 rhythm, and the sum before the wrap still fits 16 bits.
constexpr uint32_t kTickWrap = 60000;
// Larger than every tile count, so the `key < count` tests reject it without a check of its own.
constexpr uint8_t kNoKey = 0xFF;
// Passed both to Wgt_LaunchApp on a tap and to Wgt_InitCompanionAppData when the core widget asks
// for new data.
const uint8_t kTodayUuid[16] = {0x00, 0x00, 0x13, 0xEC, 0x00, 0x00, 0x40, 0x00,
                                0x80, 0x00, 0x00, 0x00, 0x00, 0x5c, 0x0a, 0x93};

// One signature for every tile, so prv_render can call through the table; a renderer that needs
// neither context nor animate gets an adapter that drops them.
typedef int32_t (*tWgtTodayRender)(PELUview* view, PELUelementHandle tile, tQxGuiAppContext* context, uint8_t animate);

// A row's index in its table is also its bit in settings byte 4 and the key number in byte 8.
// Moving rows therefore changes what already stored settings mean.
struct tWgtTodayTile {
    uint8_t shown;  // the live copy of the tile's mask bit
    const char* tile_id;
    const char* template_id;
    int32_t period_ms;  // 1000, 5000, or -1: full refreshes only
    tWgtTodayRender render;
    int32_t code;  // the today app's page and the tap record's second byte
};

// State of one widget, shared by the tray callbacks and the settings view. `settings` points at
// the stored area and is written in place: bytes 0 to 3 hold the marker, byte 4 the mask of shown
// tiles, byte 8 the key tile's row. The mask is one byte, so a widget can have at most eight
// tiles.
struct tWgtToday {
    const char* id;
    const char* header;
    const char* empty;
    const char* list_id;  // the settings view's list
    const char* settings_view;
    const char* assert_text;
    const char* assert_expr;
    tWgtTodayTile* tiles;
    uint32_t count;
    // One bit for each row: five tiles give 0x1F, seven give 0x7F, two give 0x03. It has to grow
    // with the table.
    uint8_t all_mask;
    uint32_t base_available;  // tiles the settings counts always hold
    uint8_t* settings;
    // Comma-separated ids in display order: header, empty state, then tiles. The buffer itself is
    // handed to Wgt_SetPageIds and returned by Wgt_Today_PageIds.
    char page_ids[kPageIdsSize];
    // Row of the tile whose separator line is hidden now, or kNoKey.
    uint8_t key;
    // Row that should take over as key tile. prv_take_order sets it from the settings view, and
    // prv_on_event applies it once tray elements load again.
    uint8_t pending_key;
    // Milliseconds since the last full refresh, modulo kTickWrap; the core widget never advances
    // it.
    uint16_t tick;
    tQxGuiAppContext* context;
};

// ---- renderer adapters ----
#define WGT_PLAIN(name, fn) \
    int32_t name(PELUview* view, PELUelementHandle tile, tQxGuiAppContext*, uint8_t) { return fn(view, tile); }
// Each adapter forwards view and tile only and returns the renderer's status, which prv_render
// ignores.
WGT_PLAIN(prv_steps, Wgt_Today_RenderSteps)
WGT_PLAIN(prv_floors, Wgt_Today_RenderFloors)
WGT_PLAIN(prv_distance, Wgt_Today_RenderDistance)
WGT_PLAIN(prv_calories, Wgt_Today_RenderCalories)
WGT_PLAIN(prv_azm, Wgt_Today_RenderAzm)
WGT_PLAIN(prv_hourly, Wgt_Today_RenderHourly)
WGT_PLAIN(prv_exercise, Wgt_Today_RenderExercise)
WGT_PLAIN(prv_sleep, Wgt_Today_RenderSleep)
WGT_PLAIN(prv_cycle, Wgt_Today_RenderCycle)
WGT_PLAIN(prv_readiness, Wgt_Today_RenderReadiness)
#undef WGT_PLAIN
int32_t prv_heart(PELUview* view, PELUelementHandle tile, tQxGuiAppContext* context, uint8_t) {
    return Wgt_Today_RenderHeartRate(view, tile, context);
}
int32_t prv_food(PELUview* view, PELUelementHandle tile, tQxGuiAppContext*, uint8_t animate) {
    return Wgt_Today_RenderFood(view, tile, animate);
}

constexpr uint32_t kCoreCount = 5, kAdvancedCount = 7, kLoggingCount = 2;
// Rows of s_advanced_tiles that get special treatment. They must follow that table's order, and
// they mean nothing for the other two widgets, where row 3 of core is calories.
constexpr uint32_t kRowFood = 3, kRowCycle = 5, kRowReadiness = 6;

tWgtTodayTile s_core_tiles[kCoreCount] = {
    {1, "steps-tile", "basic-tile-template", 1000, prv_steps, 0},
    {1, "floors-tile", "basic-tile-template", 5000, prv_floors, 2},
    {1, "distance-tile", "basic-tile-template", 5000, prv_distance, 1},
    {1, "calories-tile", "basic-tile-template", 5000, prv_calories, 3},
    {1, "azm-tile", "azm-tile-template", 1000, prv_azm, 4},
};
// The timer treats the periods here by row: 1000 works for any row but food, and 5000 works for
// food alone. Another row given 5000 would be drawn on full refreshes only.
tWgtTodayTile s_advanced_tiles[kAdvancedCount] = {
    {1, "heart-rate-tile", "hr-tile-template", 1000, prv_heart, 9},
    {1, "hourly-activity-tile", "activity-tile-template", 1000, prv_hourly, 5},
    {1, "exercise-tile", "activity-tile-template", -1, prv_exercise, 7},
    {1, "food-tile", "advanced-tile-template", 5000, prv_food, 8},
    {1, "sleep-tile", "advanced-tile-template", -1, prv_sleep, 6},
    {1, "vantrel-tile", "vantrel-tile-template", -1, prv_cycle, 10},
    {1, "readiness-tile", "advanced-tile-template", 1000, prv_readiness, 16},
};
tWgtTodayTile s_logging_tiles[kLoggingCount] = {
    {1, "water-tile", "logging-tile-template", 5000, Wgt_Today_RenderWater, 11},
    {1, "weight-tile", "logging-tile-template", 5000, Wgt_Today_RenderWeight, 12},
};

// Indexes s_widgets and kOps alike, so both arrays must keep this order.
enum eWgtToday : uint32_t { kCore = 0, kAdvanced = 1, kLogging = 2 };

// The advanced widget has seven tiles but a base_available of 5, because prv_layout adds the cycle
// and readiness tiles only when their data allows them. Each list id here must also appear in that
// widget's dispatch table, or its settings list is never laid out.
tWgtToday s_widgets[3] = {
    {"todayCoreWidget",
     "today-core-header",
     "core-empty-state",
     "today-core-settings-list",
     WGT_TODAY_CORE_SETTINGS_VIEW,
     "Failed to read the Today core's settings!",
     "Wgt_GetWidgetSettings(TODAY_CORE_WIDGET_TILE_ID, (uint8_t**)&today_core_settings) > 0",
     s_core_tiles,
     kCoreCount,
     0x1F,
     5,
     nullptr,
     {},
     kNoKey,
     kNoKey,
     0,
     nullptr},
    {"todayAdvancedWidget",
     "today-advanced-header",
     "advanced-empty-state",
     "today-advanced-settings-list",
     WGT_TODAY_ADVANCED_SETTINGS_VIEW,
     "Failed to read the Today advanced's settings!",
     "Wgt_GetWidgetSettings(TODAY_ADVANCED_WIDGET_TILE_ID, (uint8_t**)&today_advanced_settings) > 0",
     s_advanced_tiles,
     kAdvancedCount,
     0x7F,
     5,
     nullptr,
     {},
     kNoKey,
     kNoKey,
     0,
     nullptr},
    {"todayLoggingWidget",
     "today-logging-header",
     "logging-empty-state",
     "today-logging-settings-list",
     WGT_TODAY_LOGGING_SETTINGS_VIEW,
     "Failed to read the Today logging's settings!",
     "Wgt_GetWidgetSettings(TODAY_LOGGING_WIDGET_TILE_ID, (uint8_t**)&today_logging_settings) > 0",
     s_logging_tiles,
     kLoggingCount,
     0x03,
     2,
     nullptr,
     {},
     kNoKey,
     kNoKey,
     0,
     nullptr},
};

// ---- settings area ----
bool prv_fetch_settings(tWgtToday* w) {
    if (w->settings != nullptr) {
        return true;
    }
    if (Wgt_GetWidgetSettings(w->id, &w->settings) <= 0) {
        w->settings = nullptr;
        (void)ASSERT_Log(0, 0, kSource, __LINE__, w->assert_text, w->assert_expr);
        return false;
    }
    return true;
}

// Needs a fetched area. The marker is copied out with memcpy, as the byte area need not be aligned
// for a 32-bit read.
bool prv_has_marker(const tWgtToday* w) {
    uint32_t marker = 0;
    std::memcpy(&marker, w->settings, sizeof(marker));
    return marker == WGT_SETTINGS_MAGIC;
}

// Writes the marker and turns on every tile bit; the OR keeps mask bits above the widget's rows,
// and the key byte stays as it was. The live `shown` flags are the caller's business.
void prv_mark_all(tWgtToday* w) {
    std::memcpy(w->settings, &WGT_SETTINGS_MAGIC, sizeof(WGT_SETTINGS_MAGIC));
    w->settings[4] = static_cast<uint8_t>(w->settings[4] | w->all_mask);
}

// Changes the live flag and the stored bit together so they can't drift apart. Hiding row 2 of a
// full core mask turns 0x1F into 0x1B. Without a settings area the change lasts only as long as
// the live flag.
void prv_set_row(tWgtToday* w, uint32_t row, bool shown) {
    w->tiles[row].shown = shown ? 1 : 0;
    if (w->settings != nullptr) {
        const uint8_t bit = static_cast<uint8_t>(1u << row);
        w->settings[4] =
            shown ? static_cast<uint8_t>(w->settings[4] | bit) : static_cast<uint8_t>(w->settings[4] & ~bit);
    }
}

void prv_store_key(tWgtToday* w, uint8_t key) {
    w->key = key;
    if (w->settings != nullptr) {
        w->settings[8] = key;
    }
}

// Returns -1 for null and for ids outside the tile table, which includes the widget's own header
// and empty state; callers test for those separately.
int32_t prv_row_of(const tWgtToday* w, const char* id) {
    if (id == nullptr) return -1;
    for (uint32_t i = 0; i < w->count; ++i) {
        if (std::strcmp(w->tiles[i].tile_id, id) == 0) return static_cast<int32_t>(i);
    }
    return -1;
}

// ---- which elements show ----
bool prv_cycle_tracking() {
    // The record starts zeroed and the call's status is ignored, so a source that fills in nothing
    // reads as tracking turned off.
    tQxTodayCycle cycle = {};
    (void)Wgt_Today_Source()->cycle(&cycle);
    return cycle.enabled != 0;
}

bool prv_readiness_feature() {
    tQxTodayReadiness r = {};
    return Wgt_Today_Source()->readiness(&r) == kqx_ok && r.feature_enabled != 0;
}

// An optional tile of the advanced widget that its data leaves out.
bool prv_unavailable(const tWgtToday* w, uint32_t row) {
    // Row numbers are only meaningful within the advanced table, hence the widget test before the
    // row tests.
    if (w != &s_widgets[kAdvanced]) return false;
    if (row == kRowCycle) return !prv_cycle_tracking();
    if (row == kRowReadiness) return !prv_readiness_feature();
    return false;
}

// Two conditions decide: the user's choice in the mask and the availability of the data. An
// unavailable tile keeps its bit, so it comes back by itself when its feature does.
bool prv_tile_shown(const tWgtToday* w, uint32_t row) { return w->tiles[row].shown != 0 && !prv_unavailable(w, row); }

// The header always shows, a tile follows prv_tile_shown, and the empty state shows exactly when
// no tile does. With only the cycle bit set and tracking off, for example, the empty state appears
// although the mask isn't zero. Unknown ids give false.
bool prv_is_shown(const tWgtToday* w, const char* id) {
    if (id == nullptr) return false;
    if (std::strcmp(id, w->header) == 0) return true;
    const int32_t row = prv_row_of(w, id);
    if (row >= 0) return prv_tile_shown(w, static_cast<uint32_t>(row));
    if (std::strcmp(id, w->empty) == 0) {
        for (uint32_t i = 0; i < w->count; ++i) {
            if (prv_tile_shown(w, i)) return false;
        }
        return true;
    }
    return false;
}

// Tells whether an id belongs to the widget at all, whether or not it shows at present.
bool prv_match(const tWgtToday* w, const char* id) {
    return id != nullptr &&
           (std::strcmp(id, w->header) == 0 || std::strcmp(id, w->empty) == 0 || prv_row_of(w, id) >= 0);
}

// Lists the tiles in table order, so a full init replaces an order taken earlier from the settings
// view.
void prv_build_page_ids(tWgtToday* w) {
    int n = std::snprintf(w->page_ids, sizeof(w->page_ids), "%s,%s", w->header, w->empty);
    // snprintf returns the length it wanted, not what it wrote, so n can pass the buffer size. The
    // test stops the loop there; otherwise the remaining size, being unsigned, would wrap to a
    // huge value.
    for (uint32_t i = 0; i < w->count && n > 0 && static_cast<size_t>(n) < sizeof(w->page_ids); ++i) {
        n += std::snprintf(w->page_ids + n, sizeof(w->page_ids) - n, ",%s", w->tiles[i].tile_id);
    }
    Wgt_SetPageIds(w->id, w->page_ids);
}

// ---- drawing ----
void prv_render(tWgtToday* w, PELUview* view, PELUelementHandle page, uint32_t row, uint8_t animate) {
    const tWgtTodayTile& t = w->tiles[row];
    if (t.shown == 0) return;
    const PELUelementHandle tile = peluGetElementById(view, page, t.tile_id, "*");
    if (tile == 0) return;
    (void)t.render(view, tile, w->context, animate);
    (void)peluDeleteElementHandle(view, tile);
}

// Returns 0 for a null view or when the tray page isn't found. Any other result is a handle the
// caller must delete.
PELUelementHandle prv_page(PELUview* view) {
    return view != nullptr ? peluSearchElementById(view, "widget-tray-page", "*") : 0;
}

// Serves the advanced and logging widgets; prv_update draws core on its own. Tiles are drawn
// without animation, and the tick restarts so that the next 5000 step falls five timer steps
// later.
void prv_full_refresh(tWgtToday* w, PELUview* view) {
    const PELUelementHandle page = prv_page(view);
    if (page == 0) return;
    if (w == &s_widgets[kLogging]) {
        for (uint32_t i = 0; i < w->count; ++i) prv_render(w, view, page, i, 0);
        w->tick = 0;
        (void)peluDeleteElementHandle(view, page);
        return;
    }
    // Food is held back and drawn after the other advanced tiles, and only while its period is
    // 5000.
    for (uint32_t i = 0; i < w->count; ++i) {
        if (i != kRowFood) prv_render(w, view, page, i, 0);
    }
    w->tick = 0;
    if (w->tiles[kRowFood].period_ms == 5000) prv_render(w, view, page, kRowFood, 0);
    (void)peluDeleteElementHandle(view, page);
}

// Advances the tick by one second and draws what is due. Without a page it returns first, so the
// tick stands still while the tray isn't there.
void prv_timer_step(tWgtToday* w, PELUview* view) {
    const PELUelementHandle page = prv_page(view);
    if (page == 0) return;
    // 59000 plus 1000 gives 60000, which wraps to 0, and 0 counts as due for both periods.
    w->tick = static_cast<uint16_t>((w->tick + 1000u) % kTickWrap);
    if (w == &s_widgets[kLogging]) {
        // True on every fifth step: at 5000, 10000 and so on. Timer redraws of the 5000 tiles pass
        // animate as 1, unlike full refreshes.
        if (w->tick % 5000 == 0) {
            for (uint32_t i = 0; i < w->count; ++i) {
                if (w->tiles[i].period_ms == 5000) prv_render(w, view, page, i, 1);
            }
        }
    } else {
        // The tick starts at 0 and moves by 1000, so heart rate, hourly activity and readiness are
        // drawn on each step. Tiles with period -1 match no branch here.
        if (w->tick % 1000 == 0) {
            for (uint32_t i = 0; i < w->count; ++i) {
                if (i != kRowFood && w->tiles[i].period_ms == 1000) prv_render(w, view, page, i, 0);
            }
        }
        if (w->tick % 5000 == 0 && w->tiles[kRowFood].period_ms == 5000) prv_render(w, view, page, kRowFood, 1);
    }
    (void)peluDeleteElementHandle(view, page);
}

// Core ignores the mode and redraws everything on each call. For the others, mode 0 is a timer
// step, 1 and 2 are full refreshes, and any other value draws nothing. The result is 0 even if the
// page is missing.
int32_t prv_update(tWgtToday* w, PELUview* view, uint32_t mode) {
    if (w == &s_widgets[kCore]) {
        const PELUelementHandle page = prv_page(view);
        if (page == 0) return 0;
        // Two passes put the 1000 tiles first: steps and zone minutes, then floors, distance and
        // calories.
        for (int32_t period : {1000, 5000}) {
            for (uint32_t i = 0; i < w->count; ++i) {
                if (w->tiles[i].period_ms == period) prv_render(w, view, page, i, 0);
            }
        }
        (void)peluDeleteElementHandle(view, page);
    } else if (mode == 1 || mode == 2) {
        prv_full_refresh(w, view);
    } else if (mode == 0) {
        prv_timer_step(w, view);
    }
    return 0;
}

// ---- the key tile: the first in the tray's list hides its separator line ----
void prv_recompute_key(tWgtToday* w, PELUview* view) {
    const PELUelementHandle page = prv_page(view);
    if (page == 0) return;
    int32_t bound = kPositionBound;
    uint8_t key = kNoKey;
    for (uint32_t i = 0; i < w->count; ++i) {
        if (!prv_tile_shown(w, i)) continue;
        int32_t position = kPositionBound;
        const PELUelementHandle item = TileList_FindItemById(view, page, w->tiles[i].tile_id, &position);
        // The strict comparison keeps the lower row if two items report the same position.
        if (item != 0 && position < bound) {
            bound = position;
            key = static_cast<uint8_t>(i);
        }
        if (item != 0) (void)peluDeleteElementHandle(view, item);
    }
    (void)peluDeleteElementHandle(view, page);
    if (key == kNoKey) return;
    prv_store_key(w, key);
    w->pending_key = key;
    (void)Qxapp_Switcher_ModifyKeyLine(view, w->tiles[key].tile_id, false);
}

// Sets the display of each tray element as it loads or reloads. Returns 1 for a missing view or
// element, otherwise 0, also for events it ignores.
int32_t prv_on_event(tWgtToday* w, PELUview* view, PELUelementHandle element, uint32_t code) {
    if (view == nullptr || element == 0) return 1;
    if (code != kWgtEvLoad && code != kWgtEvReload) return 0;
    uint8_t on = 0;
    // A state that can't be read counts as off, which hides the element.
    const bool off = Wgt_GetState(w->id, &on) != kqx_ok || on == 0;
    const char* id = peluGetElementId(view, element);
    if (code == kWgtEvLoad) {
        if (off) {
            (void)Wgt_SetDisplay(view, element, false);
        }
        // The header's load is the one moment the key is worked out from the list itself, and this
        // happens even while the widget is off.
        if (id != nullptr && std::strcmp(id, w->header) == 0) {
            prv_recompute_key(w, view);
        }
    }
    if (off) {
        (void)Wgt_SetDisplay(view, element, false);
        return 0;
    }
    if (prv_match(w, id)) {
        (void)Wgt_SetDisplay(view, element, prv_is_shown(w, id));
        // Applies a new order from the settings view. If steps (0) was key and zone minutes (4)
        // now leads, steps gets its line back, zone minutes loses its line, and 4 is stored. The
        // count tests skip kNoKey on either side.
        if (w->pending_key != w->key && w->pending_key < w->count) {
            if (w->key < w->count) (void)Qxapp_Switcher_ModifyKeyLine(view, w->tiles[w->key].tile_id, true);
            (void)Qxapp_Switcher_ModifyKeyLine(view, w->tiles[w->pending_key].tile_id, false);
            prv_store_key(w, w->pending_key);
        }
    }
    return 0;
}

int32_t prv_open_settings(tWgtToday* w, PELUview* view);

// The empty state opens the settings view; a shown tile launches the today app at its page.
// Anything else, a hidden tile included, returns 3 with nothing recorded or launched.
int32_t prv_tap(tWgtToday* w, PELUview* view, PELUelementHandle element, tQxGuiAppContext* context) {
    const char* id = view != nullptr && element != 0 ? peluGetElementId(view, element) : nullptr;
    if (id == nullptr) return 3;
    if (std::strcmp(id, w->empty) == 0) {
        return prv_open_settings(w, view);
    }
    const int32_t row = prv_row_of(w, id);
    if (row < 0 || w->tiles[row].shown == 0) return 3;
    const int32_t code = w->tiles[row].code;
    const uint8_t bytes[2] = {0, static_cast<uint8_t>(code)};
    Wgt_UsageRecord(2, bytes, sizeof(bytes));
    // Twelve bytes hold the longest 32-bit decimal, sign and terminator included. The sleep tile
    // passes "6".
    char argument[12];
    std::snprintf(argument, sizeof(argument), "%d", code);
    Wgt_LaunchApp(context, kTodayUuid, argument);
    return 0;
}

// ---- the settings views ----
void prv_take_order(tWgtToday* w, PELUview* view) {
    const PELUelementHandle list = peluSearchElementById(view, w->list_id, "*");
    if (list == 0) return;
    char order[kPageIdsSize] = {};
    const int32_t got = TileList_GetOrderFromCsv(view, list, order, sizeof(order));
    (void)peluDeleteElementHandle(view, list);
    if (got <= 0 || order[0] == '\0') return;
    order[std::strcspn(order, "\r\n")] = '\0';
    int n = std::snprintf(w->page_ids, sizeof(w->page_ids), "%s,%s", w->header, w->empty);
    bool keyed = false;
    const size_t length = std::strlen(order);
    // For "steps-tile,azm-tile" the first id spans 0 to 10, the next starts at 11 and ends at 19,
    // and pos then becomes 20, past the length. An empty field gives an empty id, which matches no
    // tile.
    for (size_t pos = 0; pos < length;) {
        const size_t end = pos + std::strcspn(order + pos, ",");
        char id[64] = {};
        std::snprintf(id, sizeof(id), "%.*s", static_cast<int>(end - pos), order + pos);
        const int32_t row = prv_row_of(w, id);
        if (row >= 0) {
            if (n > 0 && static_cast<size_t>(n) < sizeof(w->page_ids)) {
                n += std::snprintf(w->page_ids + n, sizeof(w->page_ids) - n, ",%s", id);
            }
            // The first tile in the order that really shows becomes the pending key; hidden or
            // unavailable ones ahead of it are skipped. If none shows, pending_key keeps its
            // value.
            if (!keyed && prv_is_shown(w, id)) {
                w->pending_key = static_cast<uint8_t>(row);
                keyed = true;
            }
        }
        pos = end + 1;
    }
    Wgt_SetPageIds(w->id, w->page_ids);
}

// Each tile has two elements in the settings list, the tile itself and a "_footer" entry. An
// active tile shows the first, an inactive one the second, and an unavailable one neither.
void prv_layout(tWgtToday* w, PELUview* view, PELUelementHandle list) {
    bool changed = false;
    uint32_t inactive = 0;
    uint32_t available = w->base_available;
    for (uint32_t i = 0; i < w->count; ++i) {
        char footer_id[48];
        std::snprintf(footer_id, sizeof(footer_id), "%s_footer", w->tiles[i].tile_id);
        const PELUelementHandle tile = peluSearchElementById(view, w->tiles[i].tile_id, "*");
        const PELUelementHandle footer = peluSearchElementById(view, footer_id, "*");
        const bool optional = w == &s_widgets[kAdvanced] && (i == kRowCycle || i == kRowReadiness);
        bool tile_on = false, footer_on = false;
        if (prv_unavailable(w, i)) {
            // Left out of the list and of the counts.
        } else {
            // Gives the advanced widget 5, 6 or 7 available tiles, depending on how many of the
            // two optional ones have their feature turned on.
            if (optional) ++available;
            if (w->tiles[i].shown != 0) {
                tile_on = true;
            } else {
                footer_on = true;
                ++inactive;
            }
        }
        // The call stands to the right of |=, which doesn't short-circuit, so the display is set
        // even when an earlier element has already changed.
        if (tile != 0) changed |= Wgt_SetDisplay(view, tile, tile_on) != 0;
        if (footer != 0) changed |= Wgt_SetDisplay(view, footer, footer_on) != 0;
        if (tile != 0) (void)peluDeleteElementHandle(view, tile);
        if (footer != 0) (void)peluDeleteElementHandle(view, footer);
    }
    const PELUelementHandle title = peluGetElementById(view, list, "non-active-title", "*");
    const PELUelementHandle sub = peluGetElementById(view, list, "active-section-sub", "*");
    if (title != 0 && sub != 0) {
        changed |= Wgt_SetDisplay(view, title, inactive >= 1) != 0;
        // The subtitle shows only when every available tile is inactive: with cycle tracking off
        // and readiness on, that takes six inactive tiles.
        changed |= Wgt_SetDisplay(view, sub, inactive == available) != 0;
    }
    if (title != 0) (void)peluDeleteElementHandle(view, title);
    if (sub != 0) (void)peluDeleteElementHandle(view, sub);
    // prv_h_list lays out on reload events too, so reloading without a change could bring the view
    // back here again and again.
    if (changed) {
        (void)peluReloadView(view);
    }
}

// Adds or removes the tile whose element is the button's parent. It acts only on an activate event
// while the widget is on. An id that names no tile gives kqx_insufficient_space.
int32_t prv_tile_button(tWgtToday* w, PELUview* view, PELUelementHandle element, uint32_t code, bool add) {
    uint8_t on = 0;
    if (code != kWgtEvActivate || Wgt_GetState(w->id, &on) != kqx_ok || on == 0) return 0;
    const PELUelementHandle parent = peluGetParentElement(view, element, "*");
    const char* pid = parent != 0 ? peluGetElementId(view, parent) : nullptr;
    char id[33] = {};
    if (pid != nullptr) {
        // Cuts the parent's id at the first underscore, so "water-tile_footer" and "water-tile"
        // both give "water-tile". Tile ids must therefore contain no underscore and have at most
        // 32 characters. The copy is made before the parent's handle is deleted.
        std::snprintf(id, sizeof(id), "%.*s", static_cast<int>(std::strcspn(pid, "_")), pid);
    }
    if (parent != 0) (void)peluDeleteElementHandle(view, parent);
    const int32_t row = prv_row_of(w, id);
    if (row < 0) return kqx_insufficient_space;
    prv_set_row(w, static_cast<uint32_t>(row), add);
    // The reload makes the list run prv_layout again, which moves the tile between its active and
    // inactive element.
    return peluReloadView(view);
}

int32_t prv_settings_event(tWgtToday* w, PELUview* view, uint32_t element, int64_t time, uint32_t code, int64_t value,
                           int64_t data1, int64_t data2);

// A view callback is a plain function pointer with no room for a widget, so the index is fixed at
// compile time, one instance per widget.
template <uint32_t W>
int32_t prv_settings_callback(PELUview* view, uint32_t element, void*, int64_t time, uint32_t code, int64_t value,
                              int64_t data1, int64_t data2) {
    return prv_settings_event(&s_widgets[W], view, element, time, code, value, data1, data2);
}

// The callback must belong to the same widget as settings_view; it decides whose tiles and
// dispatch table the view's events reach.
int32_t prv_open_settings(tWgtToday* w, PELUview* view) {
    PELUappViewCallback callback = w == &s_widgets[kCore]       ? prv_settings_callback<kCore>
                                   : w == &s_widgets[kAdvanced] ? prv_settings_callback<kAdvanced>
                                                                : prv_settings_callback<kLogging>;
    return AppView_FadeOut(view, Wgt_GetContext(), callback, w->settings_view, 0, 1);
}

// The dispatch handlers carry no widget of their own: the view being handled
// is one widget's settings view at a time on this thread.
tWgtToday* s_dispatching = nullptr;

#define WGT_HANDLER(name)                                                                                       \
    int32_t name(PELUview* view, PELUelementHandle element, PELUelementHandle, int64_t, uint32_t code, int64_t, \
                 int64_t, int64_t)
// The handlers use s_dispatching without a null check, so they may run only from within
// prv_settings_event's dispatch.
WGT_HANDLER(prv_h_add) { return prv_tile_button(s_dispatching, view, element, code, true); }
WGT_HANDLER(prv_h_remove) { return prv_tile_button(s_dispatching, view, element, code, false); }
WGT_HANDLER(prv_h_switch) { return Wgt_HandleMainSwitch(view, element, code, s_dispatching->id); }
WGT_HANDLER(prv_h_done) {
    (void)element;
    // The order is read from the list's elements, so it is taken before Wgt_SettingsDone gets the
    // same event.
    if (code == kWgtEvActivate) prv_take_order(s_dispatching, view);
    return Wgt_SettingsDone(view, code);
}
WGT_HANDLER(prv_h_swipe) {
    (void)element;
    if (code == kWgtEvActivate) prv_take_order(s_dispatching, view);
    return Wgt_SettingsSwipeBack(view, code);
}
WGT_HANDLER(prv_h_list) {
    if (code == kWgtEvLoad || code == kWgtEvReload) prv_layout(s_dispatching, view, element);
    return 0;
}
#undef WGT_HANDLER

// The rows stand in ascending id order. prv_settings_event passes the literal 6 as the count for
// all three tables, so a row added to one needs that number reworked.
const PELUdispatchEntry kCoreDispatch[] = {
    {"add-button", prv_h_add},       {"button-done", prv_h_done},        {"main-switch", prv_h_switch},
    {"remove-button", prv_h_remove}, {"swipe-back-handle", prv_h_swipe}, {"today-core-settings-list", prv_h_list},
};
const PELUdispatchEntry kAdvancedDispatch[] = {
    {"add-button", prv_h_add},       {"button-done", prv_h_done},        {"main-switch", prv_h_switch},
    {"remove-button", prv_h_remove}, {"swipe-back-handle", prv_h_swipe}, {"today-advanced-settings-list", prv_h_list},
};
const PELUdispatchEntry kLoggingDispatch[] = {
    {"add-button", prv_h_add},       {"button-done", prv_h_done},        {"main-switch", prv_h_switch},
    {"remove-button", prv_h_remove}, {"swipe-back-handle", prv_h_swipe}, {"today-logging-settings-list", prv_h_list},
};

// Receives every event of a widget's settings view and hands it to the handlers through that
// widget's table.
int32_t prv_settings_event(tWgtToday* w, PELUview* view, uint32_t element, int64_t time, uint32_t code, int64_t value,
                           int64_t data1, int64_t data2) {
    // Leaving by key keeps the order as the done button and the swipe do. The event then still
    // goes through the dispatch below.
    if (code == kWgtEvKeyUp) {
        prv_take_order(w, view);
        if (Wgt_GetContext() != nullptr) Wgt_ReturnToClock(Wgt_GetContext());
    }
    const PELUdispatchEntry* table = w == &s_widgets[kCore]       ? kCoreDispatch
                                     : w == &s_widgets[kAdvanced] ? kAdvancedDispatch
                                                                  : kLoggingDispatch;
    // The earlier value is put back afterwards, so a dispatch nested in a handler doesn't leave
    // the outer one with the wrong widget.
    tWgtToday* outer = s_dispatching;
    s_dispatching = w;
    const int32_t status = peluDispatchEvent(view, element, element, time, code, value, data1, data2, table, 6, 0);
    s_dispatching = outer;
    return status;
}

// ---- the operations records ----
template <uint32_t W>
int32_t prv_op_update(PELUview* view, uint32_t, uint32_t mode, uint8_t) {
    return prv_update(&s_widgets[W], view, mode);
}
int32_t prv_op_spare(PELUview*) { return 0; }
template <uint32_t W>
int32_t prv_op_tap(PELUview* view, PELUelementHandle element, tQxGuiAppContext* context, uint8_t*) {
    return prv_tap(&s_widgets[W], view, element, context);
}
template <uint32_t W>
int32_t prv_op_open(PELUview* view, uint32_t) {
    return prv_open_settings(&s_widgets[W], view);
}
// Adding the widget only sets its state to 1; the tile mask isn't touched.
template <uint32_t W>
int32_t prv_op_add(PELUview*, uint32_t) {
    return Wgt_SetState(s_widgets[W].id, 1);
}
template <uint32_t W>
int32_t prv_op_event(PELUview* view, PELUelementHandle element, tQxGuiAppContext*, int64_t, uint32_t code, int64_t,
                     int64_t, int64_t) {
    return prv_on_event(&s_widgets[W], view, element, code);
}
template <uint32_t W>
bool prv_op_match(PELUview*, const char* id, uint32_t) {
    return prv_match(&s_widgets[W], id);
}
template <uint32_t W>
bool prv_op_shown(PELUview*, const char* id) {
    return prv_is_shown(&s_widgets[W], id);
}

// Binds one widget's methods into an operations record. The initializer is positional, so its
// order must match the fields of tWgtWidgetOps.
template <uint32_t W>
constexpr tWgtWidgetOps prv_ops(int32_t period) {
    return {prv_op_update<W>, prv_op_spare, prv_op_tap<W>,   prv_op_open<W>, prv_op_add<W>,
            prv_op_event<W>,  period,       prv_op_match<W>, prv_op_shown<W>};
}
// Core gets 5000 because each update redraws all its tiles. The other two get 1000, the amount
// prv_timer_step adds to the tick on each call.
const tWgtWidgetOps kOps[3] = {prv_ops<kCore>(5000), prv_ops<kAdvanced>(1000), prv_ops<kLogging>(1000)};

// Prepares a widget and returns its operations record, or null if it can't. With ops_only set,
// settings, flags and page ids stay as they are; otherwise settings come first and the page ids
// are built last.
const tWgtWidgetOps* prv_init(uint32_t which, PELUview* view, tQxGuiAppContext* context, uint8_t ops_only) {
    tWgtToday* w = &s_widgets[which];
    if (which == kCore) {
        // Core needs both view and context even for ops_only; the other widgets check them only on
        // a full init.
        if (view == nullptr || context == nullptr) return nullptr;
        // Companion data older than a minute is asked for again.
        tQxTodaySleepBasic sleep = {};
        // With data sent at 1000, nothing is asked at 1059, but at 1060 it is. The sum is done in
        // 64 bits so that adding 59 can't wrap a 32-bit time. This runs for ops_only calls too.
        if (Wgt_Today_Source()->sleep(&sleep) == kqx_ok &&
            static_cast<int64_t>(sleep.sent_time) + 59 < static_cast<int64_t>(Qx_Vos_GetRtcSeconds(nullptr))) {
            Wgt_InitCompanionAppData(kTodayUuid);
        }
    }
    if (ops_only != 0) {
        // Only the advanced widget redraws here. A null context keeps the earlier one, and a null
        // view merely skips the drawing.
        if (which == kAdvanced) {
            if (context != nullptr) w->context = context;
            prv_full_refresh(w, view);
        }
        return &kOps[which];
    }
    if (view == nullptr || context == nullptr) return nullptr;
    w->context = context;
    const PELUelementHandle page = prv_page(view);
    // The page is looked up just to learn that it exists. Without it the init gives up before the
    // settings are fetched or changed.
    if (page == 0) return nullptr;
    (void)peluDeleteElementHandle(view, page);
    if (prv_fetch_settings(w)) {
        if (prv_has_marker(w)) {
            for (uint32_t i = 0; i < w->count; ++i) {
                w->tiles[i].shown = (w->settings[4] & (1u << i)) != 0 ? 1 : 0;
            }
            // A stored row outside the table, such as 0xFF, is ignored and the current key stays.
            // A valid one goes into both fields, so no key change is pending.
            if (w->settings[8] < w->count) {
                w->key = w->settings[8];
                w->pending_key = w->key;
            }
        } else {
            // An area without the marker holds no choices of the user yet, so it is set up with
            // every tile on.
            prv_mark_all(w);
        }
    } else {
        // With no settings to read, the widget still works and shows all its tiles.
        for (uint32_t i = 0; i < w->count; ++i) w->tiles[i].shown = 1;
    }
    prv_build_page_ids(w);
    return &kOps[which];
}

// Turns every tile on in the stored mask and in the live flags. The live flags are set even if the
// settings can't be fetched, and the result is kqx_ok either way. The key and the page ids keep
// their values.
eQxStatus prv_reset(uint32_t which) {
    tWgtToday* w = &s_widgets[which];
    if (prv_fetch_settings(w)) {
        prv_mark_all(w);
    }
    for (uint32_t i = 0; i < w->count; ++i) w->tiles[i].shown = 1;
    return kqx_ok;
}

}  // namespace

const tWgtWidgetOps* Wgt_InitCoreToday(PELUview* view, tQxGuiAppContext* context, uint8_t ops_only) {
    return prv_init(kCore, view, context, ops_only);
}
eQxStatus Wgt_ResetCoreToday() { return prv_reset(kCore); }
const tWgtWidgetOps* Wgt_InitAdvancedToday(PELUview* view, tQxGuiAppContext* context, uint8_t ops_only) {
    return prv_init(kAdvanced, view, context, ops_only);
}
eQxStatus Wgt_ResetAdvancedToday() { return prv_reset(kAdvanced); }
const tWgtWidgetOps* Wgt_InitLoggingToday(PELUview* view, tQxGuiAppContext* context, uint8_t ops_only) {
    return prv_init(kLogging, view, context, ops_only);
}
eQxStatus Wgt_ResetLoggingToday() { return prv_reset(kLogging); }

int32_t Wgt_TodayCoreSettingsCallback(PELUview* view, uint32_t element, void* application, int64_t time, uint32_t code,
                                      int64_t value, int64_t data1, int64_t data2) {
    return prv_settings_callback<kCore>(view, element, application, time, code, value, data1, data2);
}
int32_t Wgt_TodayAdvancedSettingsCallback(PELUview* view, uint32_t element, void* application, int64_t time,
                                          uint32_t code, int64_t value, int64_t data1, int64_t data2) {
    return prv_settings_callback<kAdvanced>(view, element, application, time, code, value, data1, data2);
}
int32_t Wgt_TodayLoggingSettingsCallback(PELUview* view, uint32_t element, void* application, int64_t time,
                                         uint32_t code, int64_t value, int64_t data1, int64_t data2) {
    return prv_settings_callback<kLogging>(view, element, application, time, code, value, data1, data2);
}

// Puts the static state back to its starting values. The settings pointers are dropped, not
// written through, so stored choices survive and the next full init fetches them again.
void Wgt_Today_ResetProcessState() {
    for (tWgtToday& w : s_widgets) {
        w.settings = nullptr;
        w.page_ids[0] = '\0';
        w.key = kNoKey;
        w.pending_key = kNoKey;
        w.tick = 0;
        w.context = nullptr;
        for (uint32_t i = 0; i < w.count; ++i) w.tiles[i].shown = 1;
    }
    Wgt_Today_ResetGates();
}

// Returns the widget's own buffer, not a copy, so its text changes with the next init or
// reordering. A null or unknown id gives an empty string, never null.
const char* Wgt_Today_PageIds(const char* widget_id) {
    for (const tWgtToday& w : s_widgets) {
        if (widget_id != nullptr && std::strcmp(w.id, widget_id) == 0) return w.page_ids;
    }
    return "";
}
