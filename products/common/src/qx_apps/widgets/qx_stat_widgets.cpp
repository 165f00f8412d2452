// Stat widgets and the data updater.
#include "products/common/src/qx_apps/widgets/qx_stat_widgets.h"

#include <cstring>

#include "products/common/src/qx_apps/lib/qx_apps_lib_heart_rate.h"
#include "products/common/src/qx_apps/widgets/qx_value_widget.h"
#include "products/common/src/qx_apps/widgets/qx_widgets.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_public_api/qxpub_activity.h"
#include "qx_private/qx_public_api/qxpub_sensors.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_goals.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/event/event_timers.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"

namespace {

// Keeps stat widgets in step with their readings. The shared stat handler reads the figure and
// progress of its kind, compares them with the last ones in the widget's private block and sends
// only changes to the children "value" and "progress". The data updater walks the view once at
// load to note in a mask which stat types occur, then on each timer event sends those widgets a
// set-value event, which makes them read again, and arms its timer anew. The heart-rate progress
// is computed here from the zone thresholds.
constexpr int64_t k_undef = PELU_WORD_UNDEFINED;
constexpr uint32_t k_brief_type = 1;
constexpr uint32_t k_stat_size = 8;
constexpr uint32_t k_updater_size = 4;
constexpr int32_t k_default_interval = 1000;
// Lies above 100 on purpose: the goal test in the refresh takes it for a reached goal when the
// first progress is below 100, so that case gets its event too.
constexpr uint8_t k_no_progress = 255;
constexpr uint8_t k_default_thresholds[3] = {80, 120, 150};
constexpr uint8_t k_today = 1;

// The stat types of the updater's mask, bit by bit.
const char* const k_stat_types[] = {"active-zone-minutes-stat-widget", "calories-stat-widget", "distance-stat-widget",
                                    "heart-rate-stat-widget",          "floors-stat-widget",   "steps-stat-widget"};
// Each type takes one bit of a 32-bit mask, so the table can hold at most 32 types.
constexpr uint32_t k_stat_type_count = sizeof(k_stat_types) / sizeof(k_stat_types[0]);

struct tPrvReading {
    int32_t value;
    uint8_t progress;
    uint8_t status;  // the heart-rate sample's status
};

// Takes a new reading on each call and stores nothing. Any kind without a case of its own is read
// as heart rate.
tPrvReading prv_read(PELUview* view, uint32_t kind) {
    switch (kind) {
        case kqx_stat_steps:
            return {static_cast<int32_t>(Qxpub_Activity_GetSteps(k_today)), Qxpub_Goals_GetProgress(kqx_goal_step), 0};
        case kqx_stat_distance:
            return {static_cast<int32_t>(Qxpub_Activity_GetDistance(k_today)),
                    Qxpub_Goals_GetProgress(kqx_goal_distance), 0};
        case kqx_stat_calories:
            return {Qxpub_Activity_GetCalories(k_today), Qxpub_Goals_GetProgress(kqx_goal_calorie), 0};
        case kqx_stat_floors:
            return {Qxpub_Activity_GetElevation(k_today), Qxpub_Goals_GetProgress(kqx_goal_altitude), 0};
        case kqx_stat_active_zone_minutes:
            return {Qxpub_Activity_GetActiveZoneMinutes(k_today), Qxpub_Goals_GetProgress(kqx_goal_activeZoneMinWeekly),
                    0};
        default: {
            tQxAppsHrSample sample = {};
            Qxapps_Lib_HeartRateGetLastSample(static_cast<tQxGuiAppContext*>(glueGetApplicationContext(view->glue)),
                                              &sample);
            // Without a valid sample the value is undefined and the progress 0, but the status is
            // still handed on.
            if (sample.valid == 0) return {PELU_REF_UNDEFINED, 0, static_cast<uint8_t>(sample.status)};
            return {sample.bpm, QxStat_HeartRateProgress(sample.bpm), static_cast<uint8_t>(sample.status)};
        }
    }
}

// Sends the changes since the last refresh and then stores the new reading. The last value and
// progress are updated even if the matching child is missing, so a child added later gets nothing
// until the reading changes.
void prv_refresh(PELUview* view, int32_t source, int32_t element, int64_t time, int64_t length, uint32_t kind) {
    auto* block = reinterpret_cast<tQxStatWidgetData*>(Qx_Widget_Data(view, element));
    if (block == nullptr) return;
    tQxStatWidgetData state;
    // Works on a copy; the copying in and out also asks no alignment of the private block.
    std::memcpy(&state, block, sizeof state);
    tPrvReading now = prv_read(view, kind);
    // Compares the value alone: a new heart-rate status goes out only together with a new rate.
    if (now.value != state.last_value) {
        int32_t child = QxValue_FindChildById(view, element, "value");
        // Heart rate puts its status into the second byte, so status 2 gives 512; the other kinds
        // pass on the length of the triggering event.
        int64_t word = kind == kqx_stat_heart_rate ? static_cast<int64_t>(now.status) << 8 : length;
        if (child != PELU_REF_UNDEFINED) {
            // The undefined marker of a 32-bit reading is replaced by the one for 64-bit event
            // words.
            int64_t value = now.value == PELU_REF_UNDEFINED ? k_undef : now.value;
            call_event_handler(view, element, child, time, kpelu_ev_setvalue, word, k_undef, value);
        }
        state.last_value = now.value;
    }
    if (now.progress != state.last_progress) {
        int32_t child = QxValue_FindChildById(view, element, "progress");
        if (child != PELU_REF_UNDEFINED) {
            call_event_handler(view, element, child, time, kpelu_ev_setvalue, k_undef, k_undef, now.progress);
        }
        // Only crossing 100 sends an event. From 255 after load, a progress of 40 sends 23, a rise
        // to 100 sends 22, 120 sends nothing and a fall to 90 sends 23 again.
        uint8_t last = state.last_progress;
        uint32_t code = 0;
        if (now.progress < 100 && last >= 100)
            code = 23;
        else if (now.progress >= 100 && (last < 100 || last == k_no_progress))
            code = 22;
        if (code != 0) {
            // The widget itself handles the event first, then its container handling gets the same
            // code.
            default_widget_event(view, source, element, time, code, 0, 0, 0);
            widget_container_event(view, source, element, time, code, 0, 0, 0);
        }
        state.last_progress = now.progress;
    }
    std::memcpy(block, &state, sizeof state);
}

// ---- the data updater ----
struct tPrvMaskWalk {
    uint32_t mask;
};

// Callback of the first walk: sets the bit of the table row that matches the widget type, so
// "distance-stat-widget" at index 2 adds 4. The bits follow the table and not eQxStatKind, where
// distance is 1. Returning 0 keeps the walk going.
int32_t prv_collect(PELUview* view, int32_t element, uint16_t type, void* user) {
    if (type == 0) return 0;
    const char* name = get_svgelem_type(view, static_cast<PELUelementOffset>(element));
    if (name == nullptr) return 0;
    for (uint32_t i = 0; i < k_stat_type_count; ++i) {
        if (std::strcmp(name, k_stat_types[i]) == 0) static_cast<tPrvMaskWalk*>(user)->mask |= 1u << i;
    }
    return 0;
}

struct tPrvRefreshWalk {
    int32_t updater;
    const char* type;
    int64_t time;
};

// Callback of the refresh walk. The data word is undefined because the stat handler ignores it and
// takes its own reading; the updater is named as the source.
int32_t prv_poke(PELUview* view, int32_t element, uint16_t type, void* user) {
    auto* walk = static_cast<tPrvRefreshWalk*>(user);
    if (type == 0 || !QxValue_IsType(view, element, walk->type)) return 0;
    call_event_handler(view, walk->updater, element, walk->time, kpelu_ev_setvalue, 0, 0, k_undef);
    return 0;
}

// Walks the whole view once per type in the mask. A failed walk does not stop the others; the
// status of the last failure is returned.
int32_t prv_updater_refresh(PELUview* view, int32_t element, int64_t time, uint32_t mask) {
    int32_t status = 0;
    for (uint32_t i = 0; i < k_stat_type_count; ++i) {
        if ((mask & (1u << i)) == 0) continue;
        tPrvRefreshWalk walk = {element, k_stat_types[i], time};
        int32_t rc = svg_iterator(view, prv_poke, &walk);
        if (rc != 0) status = rc;
    }
    return status;
}

// Reads the interval anew each time, so a changed value attribute counts from the next arming on.
int32_t prv_arm(PELUview* view, int32_t element) {
    int32_t interval = QxValue_Get(view, element, kpelu_attr_value);
    if (interval == PELU_REF_UNDEFINED) interval = k_default_interval;
    return set_event_timer(view, element, interval, 0);
}

uint32_t prv_kind_index(PELUview* view, int32_t e) { return pelu_elem_kind_index(view, e); }

}  // namespace

// Maps a rate to progress in whole-number steps. Without custom zones each of the three zones
// fills a third, and 100 is reached at the peak derived from the high threshold. With a custom
// zone the single range up to the middle threshold fills 100. Rates beyond the end give more than
// 100.
uint8_t QxStat_HeartRateProgress(uint32_t rate) {
    tQxpubHrZoneThresholds t = {};
    bool readable = Qxpub_HeartRate_GetZoneThresholds(&t) == kqx_ok;
    int32_t low = t.thresholds[0], middle = t.thresholds[1], high = t.thresholds[2];
    bool custom = readable && (t.flags & 1u) != 0;
    // Fixed-point scaling by about 1.1765, rounded down: a high threshold of 150 gives a peak of
    // 176.
    auto peak_of = [](int32_t h) {
        return static_cast<int32_t>(static_cast<uint8_t>(static_cast<uint64_t>(h) * 4934500u >> 22));
    };
    // Thresholds that would divide by zero (equal neighbours, a middle just
    // below the low one, a high whose peak rounds onto it) are not usable either.
    bool usable = readable && low != middle && middle != high && middle != low - 1 && peak_of(high) != high;
    // The three thresholds are replaced together, so measured and default ones never mix.
    if (!usable) {
        low = k_default_thresholds[0];
        middle = k_default_thresholds[1];
        high = k_default_thresholds[2];
    }
    // Counting from one below the low threshold makes the low rate itself the first with a share
    // above zero: with 80, below is 79.
    int32_t below = low - 1;
    auto r = static_cast<int32_t>(rate);
    int32_t progress = 0;
    if (r <= below) {
        progress = 0;
    } else if (custom) {
        // With thresholds 80 and 120, a rate of 100 gives 21 * 100 / 41 = 51.
        progress = (r - below) * 100 / (middle - below);
    } else if (r < middle) {
        // The same rate of 100 without custom zones gives 51 / 3 = 17.
        progress = ((r - below) * 100 / (middle - below)) / 3;
    } else if (r < high) {
        // The added 100 stands for the full first zone: with 120 and 150, a rate of 135 gives (50
        // + 100) / 3 = 50.
        progress = ((r - middle) * 100 / (high - middle) + 100) / 3;
    } else {
        int32_t peak = peak_of(high);
        // Two full zones count 200: with high 150 and peak 176, a rate of 160 gives (38 + 200) / 3
        // = 79, and 176 gives exactly 100.
        progress = ((r - high) * 100 / (peak - high) + 200) / 3;
    }
    return static_cast<uint8_t>(progress);
}

int32_t svg_iterator(PELUview* view, tQxSvgIteratorFn callback, void* user) {
    if (callback == nullptr || view == nullptr) {
        glueReportError(PELU_ERR_INVALID, "svg_iterator", __LINE__);
        return PELU_ERR_INVALID;
    }
    // Looked up by name on the first call only and kept for later walks. The mask reduces them to
    // the index that is compared below.
    static const uint32_t k_style = get_svgml_kind_by_name("style", 5) & PELU_KIND_INDEX_MASK;
    static const uint32_t k_var = get_svgml_kind_by_name("var", 3) & PELU_KIND_INDEX_MASK;
    auto e = static_cast<int32_t>(view->start);
    while (pelu_elem_valid(view, e)) {
        if (pelu_elem(view, e) == nullptr) {
            glueReportError(PELU_ERR_INVALID, "svg_iterator", __LINE__);
            return PELU_ERR_INVALID;
        }
        uint32_t kind = prv_kind_index(view, e);
        if (pelu_elem_skipped_kind(view, e) || kind == k_style || kind == k_var) {
            // Jumps past the element with its whole subtree, where the plain next step would go
            // into it.
            e = pelu_elem_skip(view, e);
            continue;
        }
        if (kind == PELU_KIND_INDEX_SVG || kind == PELU_KIND_INDEX_USE) {
            int32_t rc = callback(view, e, pelu_elem_type(view, e), user);
            if (rc != 0) {
                glueReportError(rc, "svg_iterator", __LINE__);
                return rc;
            }
        }
        e = pelu_elem_next(view, e);
    }
    return 0;
}

// Shared body of the stat handlers. Events from inside the widget go to the container handling
// alone; all others end in the default handling, after the stat's own part.
int32_t default_stat_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                                  int64_t length, int64_t argument, int64_t data, uint32_t kind) {
    if (!Qx_Widget_IsWidgetElement(view, element)) {
        glueReportError(PELU_ERR_INVALID, "default_stat_widget_event", __LINE__);
        return PELU_ERR_INVALID;
    }
    if (pelu_elem_contains(view, element, source)) {
        return widget_container_event(view, source, element, time, code, length, argument, data);
    }
    if (code == kpelu_ev_load && data == 1) {
        // The reset below writes 8 bytes into the block, so a block of another size is refused
        // first.
        if (Qx_Widget_DataSize(view, element) != k_stat_size) {
            ASSERT_Log_Brief(k_brief_type, reinterpret_cast<uintptr_t>(&default_stat_widget_event));
            return PELU_ERR_INVALID;
        }
        // Start values that stand for no reading yet, so that the refresh in load pass 2 finds a
        // difference and fills the children.
        tQxStatWidgetData reset = {-1, k_no_progress, {0, 0, 0}};
        std::memcpy(Qx_Widget_Data(view, element), &reset, sizeof reset);
    } else if (code == kpelu_ev_setstate && (data == kpelu_ev_select || data == kpelu_ev_unselect)) {
        widget_container_event(view, source, element, time, static_cast<uint32_t>(data), 0, 0, 0);
    } else if (code == kpelu_ev_setvalue || ((code == kpelu_ev_load || code == kpelu_ev_reload) && data == 2)) {
        prv_refresh(view, source, element, time, length, kind);
    }
    return default_widget_event(view, source, element, time, code, length, argument, data);
}

// The body uses the parameter names that QX_STAT_HANDLER declares in the header, so both macros
// must change together. Floors has its own function because of its altimeter check.
#define QX_STAT_ROW(fn, kind)                                                                              \
    QX_STAT_HANDLER(fn) {                                                                                  \
        return default_stat_widget_event(view, source, element, time, code, length, argument, data, kind); \
    }
QX_STAT_ROW(StepsStatWidgetEvent, kqx_stat_steps)
QX_STAT_ROW(DistanceStatWidgetEvent, kqx_stat_distance)
QX_STAT_ROW(CaloriesStatWidgetEvent, kqx_stat_calories)
QX_STAT_ROW(ActiveZoneMinutesStatWidgetEvent, kqx_stat_active_zone_minutes)
QX_STAT_ROW(HeartRateStatWidgetEvent, kqx_stat_heart_rate)
#undef QX_STAT_ROW

int32_t floors_stat_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                                 int64_t length, int64_t argument, int64_t data) {
    if (code == kpelu_ev_load && data == 1) {
        uint8_t available = 1;
        // Hides the widget only if the query succeeds and says there is no altimeter; a failed
        // query leaves it as it is.
        if (Qxpub_Altimeter_IsAvailable(&available) == kqx_ok && available == 0) {
            QxValue_SetDisplay(view, element, QX_WIDGET_HIDDEN);
        }
    }
    return default_stat_widget_event(view, source, element, time, code, length, argument, data, kqx_stat_floors);
}

// Its 4-byte private block holds the mask of stat types found at load, which later timer events
// reuse.
int32_t data_updater_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                                  int64_t length, int64_t argument, int64_t data) {
    if (!Qx_Widget_IsWidgetElement(view, element)) {
        glueReportError(PELU_ERR_INVALID, "data_updater_widget_event", __LINE__);
        return PELU_ERR_INVALID;
    }
    if (Qx_Widget_DataSize(view, element) != k_updater_size) {
        ASSERT_Log_Brief(k_brief_type, reinterpret_cast<uintptr_t>(&data_updater_widget_event));
        return PELU_ERR_INVALID;
    }
    if (pelu_elem_contains(view, element, source)) {
        int32_t parent = pelu_elem_parent(view, element);
        // Events from inside the updater are queued for its parent, or for the application if it
        // has none; the updater does not act on them.
        return post_event_handler(view, source, pelu_elem_valid(view, parent) ? parent : PELU_REF_APPLICATION, time,
                                  code, length, argument, data);
    }
    uint8_t* block = Qx_Widget_Data(view, element);
    uint32_t mask = 0;
    std::memcpy(&mask, block, sizeof mask);
    if ((code == kpelu_ev_load || code == kpelu_ev_reload) && data == 2) {
        // Collected afresh on each load or reload, so a stat type added to the view later is
        // refreshed only after a reload.
        tPrvMaskWalk walk = {0};
        if (svg_iterator(view, prv_collect, &walk) != 0) {
            glueReportError(PELU_ERR_INVALID, "find", __LINE__);
            ASSERT_Log_Brief(k_brief_type, reinterpret_cast<uintptr_t>(&data_updater_widget_event));
        }
        mask = walk.mask;
        std::memcpy(block, &mask, sizeof mask);
        // Without stat widgets no timer is armed, and the updater stays idle.
        if (mask != 0) {
            // Refreshes at once, so the widgets need not wait for the first interval. The timer is
            // armed only if the refresh succeeded.
            if (prv_updater_refresh(view, element, time, mask) != 0 || prv_arm(view, element) != 0) {
                ASSERT_Log_Brief(k_brief_type, reinterpret_cast<uintptr_t>(&data_updater_widget_event));
            }
        }
    } else if (code == kpelu_ev_setvalue) {
        // For the updater a set-value event carries a new interval. It does not touch a timer that
        // is already running; the next arming reads it.
        if (data != k_undef) QxValue_Set(view, element, kpelu_attr_value, static_cast<int32_t>(data));
    } else if (code == kpelu_ev_timer) {
        // Arming again here is what keeps the cycle going from one timer event to the next.
        if (prv_updater_refresh(view, element, time, mask) != 0 || prv_arm(view, element) != 0) {
            ASSERT_Log_Brief(k_brief_type, reinterpret_cast<uintptr_t>(&data_updater_widget_event));
        }
        gluePostRedisplay(view->glue);
    }
    return default_widget_event(view, source, element, time, code, length, argument, data);
}
