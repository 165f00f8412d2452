/*
 * Fills the today tiles by writing display, text and dial values into child elements found by id
 * below a tile. A renderer clears a text record, fills it with the help of the text and number
 * helpers, and hands it to a goal operation; the message operation swaps the value texts for a
 * single line instead. Child handles come from one lookup that answers 0 for a null view or root,
 * and the operation that found a child releases it before returning. The animation observer is the
 * one piece of state kept here.
 */
#include "products/common/src/qx_apps/widget_tray/wgt_today_tile.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "external_libs/vimo/glue/glue_strftime.h"
#include "products/common/src/qx_apps/lib/qx_apps_lib_locale.h"
#include "products/common/src/qx_apps/switcher/switcher_strings.h"
#include "products/common/src/qx_apps/widget_tray/wgt_today_data.h"
#include "products/common/src/vimo_stubs/qx_vos_i18n_sim.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos/qx_vos_timer_utils.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "source/pelu/libpelu/svgml/svgml.h"

namespace {

constexpr uint32_t kDigitStyle = kqx_locale_digits_alternate_but_leading_one;
constexpr int32_t kStrTime24 = 366653768, kStrTime12 = 64008007;
// Time 0 was a Thursday, so the shifts move the division's boundary to the wanted weekday. With
// 259200 (3 days) the index first steps at 345600, Monday 5 January 1970; with 345600 (4 days) it
// steps at 259200, the Sunday before.
constexpr uint32_t kWeekSeconds = 604800, kMondayShift = 259200, kSundayShift = 345600;

tQxTileAnimateObserver s_observer = nullptr;

// Reports error 22 under the operation's name and returns the same 22, so a caller can report and
// leave in one statement. The line has to be passed in, since __LINE__ written here would name
// this helper.
int32_t prv_error(const char* name, int32_t line) {
    (void)glueReportError(22, name, line);
    return 22;
}

// Accepts 0, so cleanup code can release handles whose lookup failed without testing them first.
void prv_release(PELUview* view, PELUelementHandle element) {
    if (element != 0) {
        (void)peluDeleteElementHandle(view, element);
    }
}

void prv_display(PELUview* view, PELUelementHandle element, bool show) {
    (void)peluSetElementAttributeValue(view, element, "display", show ? "inline" : "none");
}

// Sets a child's display when the child is there; false when it is not.
bool prv_child_display(PELUview* view, PELUelementHandle root, const char* id, bool show) {
    const PELUelementHandle e = Qxapp_Switcher_Child(view, root, id);
    if (e == 0) {
        return false;
    }
    prv_display(view, e, show);
    prv_release(view, e);
    return true;
}

// False means that the child was not found; a failed attribute write is not told to the caller.
bool prv_child_text(PELUview* view, PELUelementHandle root, const char* id, const char* text) {
    const PELUelementHandle e = Qxapp_Switcher_Child(view, root, id);
    if (e == 0) {
        return false;
    }
    (void)peluSetElementAttributeValue(view, e, "text-buffer", text);
    prv_release(view, e);
    return true;
}

// The dial keeps its value in its "value" attribute; its widget answer is the
// fallback for a dial that has none.
int32_t prv_dial_value(PELUview* view, PELUelementHandle dial) {
    char text[16] = {};
    if (peluGetElementAttributeValue(view, dial, "value", text, sizeof(text)) == 0 && text[0] != '\0') {
        char* end = nullptr;
        const long v = std::strtol(text, &end, 10);
        // The whole text has to be a number: "40" gives 40, while "40x" or an empty value goes on
        // to the widget's own answer.
        if (end != text && *end == '\0') return static_cast<int32_t>(v);
    }
    // Starts at 0, which is the answer if the widget call writes nothing.
    int32_t value = 0;
    (void)peluGetWidgetValue(view, dial, &value);
    return value;
}

// The size is fixed, so out must be a full 32-byte field; longer texts are cut at 31 bytes and
// still end in NUL.
void prv_copy(char* out, const char* text) { std::snprintf(out, QX_TILE_TEXT_SIZE, "%s", text); }

// The first byte of a word-order text with bit 1 cleared: 0 keeps the
// natural order of the two numbers or words.
bool prv_order_flag(const char* text) { return (static_cast<uint8_t>(text[0]) & ~0x02u) != 0; }

}  // namespace

// ---- shared helpers ----
// A text the bundles lack is a fault of the language files: it is logged with
// its id, so that a missing one is found without reading every tile.
void prv_missing(const char* bundle, uint32_t id) {
    Qx_DebugLog(kQxDebugLogLevel_Warning, "Widget tray: no %s text %u", bundle, static_cast<unsigned>(id));
}

const char* Qxapp_Switcher_AppText(PELUview* view, int32_t id) {
    // A null view is treated like a missing text: it is logged and answered with "". The
    // placeholder "NO TRANS" is logged too but still returned, so it shows up on the tile.
    const char* t = view != nullptr ? appCommon_GetText(view, id) : nullptr;
    if (t == nullptr || std::strcmp(t, "NO TRANS") == 0) {
        prv_missing("tray", static_cast<uint32_t>(id));
    }
    return t != nullptr ? t : "";
}

// Never returns null, so the result can go straight into a %s. The pointer is the string table's
// own and is not to be freed or written.
const char* Qxapp_Switcher_SysText(uint32_t id) {
    const char* t = Switcher_Strings_Get(id);
    if (t == nullptr) {
        prv_missing("system", id);
    }
    return t != nullptr ? t : "";
}

bool Qxapp_Switcher_CopySysText(uint32_t id, char* buffer, uint32_t size) {
    uint32_t length = 0;
    if (Qx_Vos_I18n_SysLocaleGetText(id, buffer, size, &length) != kqx_ok) {
        prv_missing("system", id);
        // Leaves a valid empty text behind a failure, so a caller that ignores the result prints
        // nothing rather than stale bytes. With size 0 there is no byte to write.
        if (size > 0) buffer[0] = '\0';
        return false;
    }
    return true;
}

void Qxapp_Switcher_FormatInt(char* buffer, uint32_t size, int32_t value) {
    // If the formatter writes nothing, the text reads as empty. The buffer therefore needs room
    // for at least one byte.
    buffer[0] = '\0';
    (void)Qxapps_Lib_LocaleFormatInt(buffer, size, value, kDigitStyle);
}

// The count of decimals follows the tenth: 5 and 3 are formatted with one decimal, 5 and 0 with
// none.
void Qxapp_Switcher_FormatTenths(char* buffer, uint32_t size, uint32_t whole, uint32_t tenth) {
    buffer[0] = '\0';
    (void)Qxapps_Lib_LocaleFormatUintPadded(buffer, size, whole, tenth, 0, tenth != 0 ? 1 : 0, kDigitStyle);
}

// The returned handle belongs to the caller, who must release it. Because a root of 0 gives 0,
// lookups can be chained without a test between them.
PELUelementHandle Qxapp_Switcher_Child(PELUview* view, PELUelementHandle root, const char* id) {
    return view != nullptr && root != 0 ? peluGetElementById(view, root, id, "*") : 0;
}

void Qxapp_Switcher_ShowChild(PELUview* view, PELUelementHandle root, const char* id, bool show) {
    const PELUelementHandle e = Qxapp_Switcher_Child(view, root, id);
    if (e != 0) {
        Qxapp_Switcher_SetElementShown(view, e, show);
        prv_release(view, e);
    }
}

// The observer runs before the widget is animated, and also when the animation itself fails.
void Qxapp_Switcher_Animate(PELUview* view, PELUelementHandle element, uint32_t code) {
    if (s_observer != nullptr) {
        s_observer(view, element, code);
    }
    (void)peluAnimateWidget(view, element, code, 1);
}

// There is one slot: a new observer replaces the last, and null turns watching off.
void Qxapp_Switcher_SetAnimateObserver(tQxTileAnimateObserver observer) { s_observer = observer; }

void Qxapp_Switcher_Format(char* out, uint32_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    (void)std::vsnprintf(out, size, format, args);
    va_end(args);
}

void Qxapp_Switcher_Log(const char* text) {
    // Holds 95 bytes and the NUL, so texts of up to 94 bytes keep their line feed; longer ones are
    // cut.
    char line[96];
    std::snprintf(line, sizeof(line), "%s\n", text);
    Qx_Print_String(line);
}

// ---- the operations ----
void Qxapp_Switcher_InitTileText(tQxTileText* rec) {
    if (rec == nullptr) {
        Qxapp_Switcher_Log("NULL argument in init title string");
        return;
    }
    // Zeroing makes all five fields empty texts, so a renderer may leave out the ones its tile
    // does not use.
    std::memset(rec, 0, sizeof(*rec));
}

int32_t Qxapp_Switcher_SetGoalTileUi(PELUview* view, PELUelementHandle tile, uint32_t progress,
                                     const tQxTileText* rec) {
    static const char kName[] = "Qxapp_Switcher_SetGoalTileUi";
    if (view == nullptr || tile == 0 || rec == nullptr) {
        return prv_error(kName, __LINE__);
    }
    (void)prv_child_display(view, tile, "middle-text-container", true);
    (void)prv_child_display(view, tile, "tile-message", false);
    // These two children are required, unlike the containers above and the footer and dial below.
    // The test stops at the first one missing, so without "tile-value" the label is not written
    // either.
    if (!prv_child_text(view, tile, "tile-value", rec->value) ||
        !prv_child_text(view, tile, "tile-value-label", rec->value_label)) {
        return prv_error(kName, __LINE__);
    }
    const PELUelementHandle footer = Qxapp_Switcher_Child(view, tile, "tile-footer");
    if (footer != 0) {
        // A footer the markup hid stays hidden; one never styled becomes visible.
        char before[25] = "undefined";
        // The display is read before it is forced to inline, because afterwards the markup's own
        // choice would be lost. A footer at "none" is shown, given its text and set back to
        // "none".
        const bool read = peluGetElementAttributeValue(view, footer, "display", before, sizeof(before)) == 0;
        prv_display(view, footer, true);
        (void)peluSetWidgetText(view, footer, nullptr, nullptr, rec->footer);
        if (read && std::strcmp(before, "undefined") != 0 && before[0] != '\0') {
            (void)peluSetElementAttributeValue(view, footer, "display", before);
        }
        prv_release(view, footer);
    }
    const PELUelementHandle dial = Qxapp_Switcher_Child(view, tile, "tile-progress-dial");
    if (dial != 0) {
        // A dial that already holds this progress is neither set nor animated, so a redraw with an
        // unchanged 40 leaves it still.
        if (prv_dial_value(view, dial) != static_cast<int32_t>(progress)) {
            // Progress past 100 starts a new round: 150 shows 50, while 100, 125 and 200 end up as
            // a full 100. The test against 25 below keeps a real 10 at 10.
            uint32_t shown = progress % 100;
            // 100 to 125 per cent show a full dial rather than an almost empty one.
            if (progress > 25 && shown < 26) {
                shown = 100;
            }
            (void)peluSetWidgetValue(view, dial, static_cast<int32_t>(shown), 0);
            // The highlight follows the real progress, not the wrapped value, so 150 stays
            // highlighted although its dial shows 50.
            Qxapp_Switcher_Animate(view, dial, progress >= 100 ? kQxTileEvHighlight : kQxTileEvUnhighlight);
        }
        prv_release(view, dial);
    }
    return 0;
}

int32_t Qxapp_Switcher_SetGoalExtendedTileUi(PELUview* view, PELUelementHandle tile, uint32_t progress,
                                             const tQxTileText* rec) {
    static const char kName[] = "Qxapp_Switcher_SetGoalExtendedTileUi";
    // The plain goal tile checks the arguments and fills its part first. A failure there is
    // reported a second time under this name, and the second texts are left alone.
    const int32_t status = Qxapp_Switcher_SetGoalTileUi(view, tile, progress, rec);
    if (status != 0) {
        (void)glueReportError(status, kName, __LINE__);
        return status;
    }
    if (!prv_child_text(view, tile, "tile-second-value", rec->second_value) ||
        !prv_child_text(view, tile, "tile-second-value-label", rec->second_value_label)) {
        return prv_error(kName, __LINE__);
    }
    return 0;
}

// The counterpart of the goal display: it hides the value texts and shows one message in their
// place. Qxapp_Switcher_SetGoalTileUi swaps those two back but does not touch the icon or the sync
// footer hidden here.
int32_t Qxapp_Switcher_SetGoalTileMessage(PELUview* view, PELUelementHandle tile, const char* text) {
    static const char kName[] = "Qxapp_Switcher_SetGoalTileMessage";
    if (view == nullptr || tile == 0 || text == nullptr) {
        return prv_error(kName, __LINE__);
    }
    // The container is required here, and it is tested first so that a tile without it is left
    // unchanged.
    if (!prv_child_display(view, tile, "middle-text-container", false)) {
        return prv_error(kName, __LINE__);
    }
    (void)prv_child_display(view, tile, "footer-icon", false);
    (void)prv_child_display(view, tile, "tile-sync-footer", false);
    const PELUelementHandle message = Qxapp_Switcher_Child(view, tile, "tile-message");
    if (message == 0) {
        return prv_error(kName, __LINE__);
    }
    prv_display(view, message, true);
    (void)peluSetWidgetText(view, message, nullptr, nullptr, text);
    prv_release(view, message);
    return 0;
}

int32_t Qxapp_Switcher_GetSavedTimeText(PELUview* view, uint32_t time, char* buffer, uint32_t size) {
    if (view == nullptr || buffer == nullptr || size == 0) {
        return prv_error("Qxapp_Switcher_GetSavedTimeText", __LINE__);
    }
    // The local calendar record of the time: the clock's own offset, no zone rules.
    const time_t local = static_cast<time_t>(static_cast<int64_t>(time) + Qx_Vos_GetUtcOffsetSec());
    struct tm tm = {};
    (void)gmtime_r(&local, &tm);
    uint32_t clock = 0;
    uint32_t length = 0;
    // Any non-zero clock type means 24 hours; a failed read falls back to the 12-hour pattern.
    const bool twenty_four = Wgt_Today_Source()->clock_type(&clock, sizeof(clock), &length) == kqx_ok && clock != 0;
    const char* pattern = Qxapp_Switcher_AppText(view, twenty_four ? kStrTime24 : kStrTime12);
    buffer[0] = '\0';
    (void)glue_strftime(view->glue, buffer, size, pattern, &tm);
    return 0;
}

int32_t Qxapp_Switcher_AnimateSyncTimeTileUi(PELUview* view, PELUelementHandle tile, const char* text,
                                             uint8_t animate) {
    static const char kName[] = "Qxapp_Switcher_AnimateSyncTimeTileUi";
    if (view == nullptr || tile == 0 || text == nullptr) {
        return prv_error(kName, __LINE__);
    }
    const PELUelementHandle footer = Qxapp_Switcher_Child(view, tile, "tile-footer");
    const PELUelementHandle icon = Qxapp_Switcher_Child(view, tile, "footer-icon");
    const PELUelementHandle sync = Qxapp_Switcher_Child(view, tile, "tile-sync-footer");
    int32_t status = 0;
    // All three children must exist before anything is changed, so the tile is not left half
    // switched between its two footers.
    if (footer == 0 || icon == 0 || sync == 0) {
        status = prv_error(kName, __LINE__);
    } else {
        // A full refresh shows the sync time with its icon; the redraw a few
        // seconds later brings the goal footer back.
        const bool goal = animate != 0;
        prv_display(view, footer, goal);
        Qxapp_Switcher_Animate(view, footer, kQxTileEvExpand);
        prv_display(view, icon, !goal);
        Qxapp_Switcher_Animate(view, icon, kQxTileEvExpand);
        prv_display(view, sync, !goal);
        (void)peluSetWidgetText(view, sync, nullptr, nullptr, text);
        Qxapp_Switcher_Animate(view, sync, kQxTileEvExpand);
        (void)peluReloadWidget(view, tile);
    }
    // Runs on the error path too, where some of the handles may be 0.
    prv_release(view, footer);
    prv_release(view, icon);
    prv_release(view, sync);
    return status;
}

int32_t Qxapp_Switcher_ModifyKeyLine(PELUview* view, const char* tile_id, bool show) {
    if (view == nullptr || tile_id == nullptr) {
        return 22;
    }
    const PELUelementHandle tile = peluSearchElementById(view, tile_id, "*");
    const PELUelementHandle line = Qxapp_Switcher_Child(view, tile, "tile-line");
    // Stays 14 unless the line is found; a missing tile ends here as well, because the child
    // lookup answers 0 for a root of 0.
    int32_t status = 14;
    if (line != 0) {
        prv_display(view, line, show);
        status = 0;
    }
    prv_release(view, line);
    prv_release(view, tile);
    return status;
}

int32_t Qxapp_Switcher_UnSetInformationTextAsValueLabel(PELUview* view, PELUelementHandle tile) {
    static const char kName[] = "Qxapp_Switcher_UnSetInformationTextAsValueLabel";
    // A null view or tile needs no test of its own: the lookup gives 0 and the call returns 22.
    const PELUelementHandle label = Qxapp_Switcher_Child(view, tile, "tile-value-label");
    if (label == 0) {
        return prv_error(kName, __LINE__);
    }
    (void)peluSetElementAttributeValue(view, label, "x", "$+10");
    prv_release(view, label);
    return 0;
}

// Changes an element only if its display can be read first; otherwise it is left as it is.
void Qxapp_Switcher_SetElementShown(PELUview* view, PELUelementHandle element, bool show) {
    char current[16] = {};
    if (view == nullptr || element == 0 ||
        peluGetElementAttributeValue(view, element, "display", current, sizeof(current)) != 0) {
        return;
    }
    prv_display(view, element, show);
}

bool Qxapp_Switcher_IsToday(uint32_t t) {
    // Added in 64 bits, so a negative offset is subtracted properly before the result goes back to
    // 32 bits.
    const uint32_t local = static_cast<uint32_t>(static_cast<int64_t>(t) + Qx_Vos_GetUtcOffsetSec());
    uint16_t year = 0, now_year = 0;
    uint8_t month = 0, day = 0, now_month = 0, now_day = 0;
    (void)Qx_Vos_SecondsToDateTime(local, &year, &month, &day, nullptr, nullptr, nullptr);
    (void)Qx_Vos_GetLocalDateTime(&now_year, &now_month, &now_day, nullptr, nullptr, nullptr);
    // The local date carries the year within its century.
    return year % 100 == now_year % 100 && month == now_month && day == now_day;
}

uint32_t Qxapp_Switcher_GetWeekIndex(uint32_t t) {
    uint32_t first = 0;
    uint32_t length = 0;
    const bool monday =
        Wgt_Today_Source()->first_day_of_week(&first, sizeof(first), &length) == kqx_ok && length == 4 && first == 1;
    // The time is divided as given, with no zone offset, so callers wanting local weeks must pass
    // local seconds. Two times lie in the same week exactly when their indexes match.
    return (t + (monday ? kMondayShift : kSundayShift)) / kWeekSeconds;
}

int32_t Qxapp_Switcher_PickPluralStrId(const int32_t* ids, int32_t n) {
    if (ids == nullptr) {
        return -1;
    }
    // Needs a table of three ids; negative numbers take the third, like 2 and above.
    return n == 0 ? ids[0] : n == 1 ? ids[1] : ids[2];
}

uint32_t Qxapp_Switcher_GetDistanceUnitStrId(uint32_t millimetres, uint32_t unit) {
    return Qxapps_Lib_LocaleDistanceUnitStrId(millimetres, unit);
}

int32_t Qxapp_Switcher_SetCountText(PELUview* view, uint32_t count, uint32_t total, tQxTileText* rec) {
    (void)view;
    if (rec == nullptr) {
        return prv_error("Qxapp_Switcher_SetCountText", __LINE__);
    }
    // Both numbers are cut to 16 bits before the texts are chosen, so wording and printed number
    // agree: 65537 prints as 1 and uses the texts for one.
    const uint16_t c = static_cast<uint16_t>(count);
    const uint16_t n = static_cast<uint16_t>(total);
    const uint32_t connector_id = c == 0 ? 779987910u : c == 1 ? 776317887u : 774745020u;
    const uint32_t order_id = c == 0 ? 35474861u : c == 1 ? 287131309u : 1008550829u;
    char connector[QX_TILE_TEXT_SIZE];
    char order[QX_TILE_TEXT_SIZE];
    // Both texts are fetched before the record is written, so a missing one leaves it as it was.
    if (!Qxapp_Switcher_CopySysText(connector_id, connector, sizeof(connector)) ||
        !Qxapp_Switcher_CopySysText(order_id, order, sizeof(order))) {
        Qxapp_Switcher_Log("Unable to get system strings in today app");
        return 1;
    }
    const bool total_first = prv_order_flag(order);
    // For 3 of 5, the natural order gives value "3" and second value "5"; with the order flag set
    // they are "5" and "3".
    std::snprintf(rec->value, sizeof(rec->value), "%d", total_first ? n : c);
    std::snprintf(rec->second_value, sizeof(rec->second_value), "%d", total_first ? c : n);
    prv_copy(rec->value_label, connector);
    return 0;
}

int32_t Qxapp_Switcher_FormatPairText(PELUview* view, char* buffer, const char* a, const char* b, uint32_t kind) {
    if (buffer == nullptr || a == nullptr || b == nullptr || (kind != 1 && kind != 2)) {
        return 1;
    }
    const int32_t lead = kind == 1 ? 166799489 : 384903553;
    const int32_t middle = kind == 1 ? 1054221432 : 198583672;
    const int32_t tail = kind == 1 ? 587759019 : 588676524;
    const int32_t order = kind == 1 ? 273415969 : 274267938;
    // The line below prints b before a, so the natural order needs the swap: a "5" and b "8" print
    // 5 first without the flag and 8 first with it.
    if (!prv_order_flag(Qxapp_Switcher_AppText(view, order))) {
        const char* t = a;
        a = b;
        b = t;
    }
    // The buffer must hold 32 bytes and must not overlap a or b, which are read while it is
    // written. Missing words print as nothing, and a longer result is cut at 31 bytes.
    std::snprintf(buffer, QX_TILE_TEXT_SIZE, "%s%s%s%s%s", Qxapp_Switcher_AppText(view, lead), b,
                  Qxapp_Switcher_AppText(view, middle), a, Qxapp_Switcher_AppText(view, tail));
    return 0;
}
