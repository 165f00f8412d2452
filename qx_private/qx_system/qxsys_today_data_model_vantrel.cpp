// Cycle tracking: up to four cycles with their period, fertile and ovulation
// windows, and the queries of the current cycle and its phase.
#include <cstring>

#include "qx_private/qx_system/qxsys_today_data_model_files.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

// Parses the cycle list into the snapshot and answers queries from it through a shared pointer, so
// a parse must have run before a query has data. A query first looks up the cycle that holds the
// present time; the detailed one then probes for the neighbours on either side and works out the
// phase in whole local days. Times are widened to 64 bits so that adding days to a date cannot
// overflow.
static constexpr int64_t kDaySeconds = 86400;
static constexpr int64_t kNeighbourSeconds = 259200;  // three days past a cycle's end or before its start

// The snapshot's cycles once a cycle file was read; the queries have no data before.
static const tQxTodayCycle* s_cycles = nullptr;

// A window's dates: a missing start gives 0, a missing end repeats the start.
void Qxsys_Today_ForgetCyclesForTest() { s_cycles = nullptr; }

// The start is written first because the end may fall back on it. With only an end date the window
// runs from 0 to that date.
static void prv_window(const tQxSmo* map, int32_t* start, int32_t* end) {
    *start = Qxsys_Today_HasInt(map, "startDate") ? Qxsys_Today_GetInt(map, "startDate") : 0;
    *end = Qxsys_Today_HasInt(map, "endDate") ? Qxsys_Today_GetInt(map, "endDate") : *start;
}

eQxStatus Qxsys_Today_ParseVantrel(const tQxSmo* tree, tQxTodayData* snapshot) {
    if (tree == nullptr || snapshot == nullptr) {
        Qxsys_Today_AssertLog(reinterpret_cast<uintptr_t>(&Qxsys_Today_ParseVantrel), __LINE__,
                              "Qxsys_Today_ParseVantrel", "0");
        return kqx_invalid_param;
    }
    // Clearing comes before the list is looked up, so a file without "cycles" leaves no valid
    // cycle from the file before.
    memset(snapshot->cycles, 0, sizeof(snapshot->cycles));
    // This is a pointer into the snapshot, not a copy: the snapshot must outlive the queries, and
    // they see each later change to it.
    s_cycles = snapshot->cycles;
    const tQxSmo* cycles = Qx_Smo_GetChildByName(tree, "cycles");
    if (cycles == nullptr) {
        Qxsys_Today_AssertLog(reinterpret_cast<uintptr_t>(&Qxsys_Today_ParseVantrel), __LINE__,
                              "Qxsys_Today_ParseVantrel", "0");
        return kqx_error;
    }
    const int32_t sent_time = Qxsys_Today_HasInt(tree, "sentTime") ? Qxsys_Today_GetInt(tree, "sentTime") : 0;
    const int64_t hash_id = Qxsys_Today_HasInt(tree, "hashId") ? Qxsys_Today_GetInt64(tree, "hashId") : 0;
    const int32_t enabled = Qxsys_Today_GetInt(tree, "enabled");
    const int32_t empty = Qxsys_Today_GetInt(tree, "empty");
    uint32_t i = 0;
    for (const tQxSmo* map = Qx_Smo_GetFirstChild(cycles); map != nullptr && i < QX_TODAY_CYCLE_COUNT;
         map = Qx_Smo_GetNext(map), ++i) {
        tQxTodayCycle& cycle = snapshot->cycles[i];
        prv_window(map, &cycle.start_date, &cycle.end_date);
        // An incomplete cycle keeps its slot and the dates it has, but valid stays 0 and the
        // lookups pass over it.
        if (!Qxsys_Today_HasInt(map, "startDate") || !Qxsys_Today_HasInt(map, "endDate")) {
            continue;
        }
        cycle.valid = 1;
        cycle.sent_time = sent_time;
        cycle.hash_id = hash_id;
        // A missing flag counts as off; the presence test is needed because a missing number need
        // not read as 0.
        cycle.enabled = Qxsys_Today_HasInt(tree, "enabled") && enabled != 0 ? 1 : 0;
        cycle.empty = Qxsys_Today_HasInt(tree, "empty") && empty != 0 ? 1 : 0;
        const tQxSmo* phases = Qx_Smo_GetChildByName(map, "phases");
        prv_window(Qx_Smo_GetChildByName(phases, "period"), &cycle.period_start, &cycle.period_end);
        prv_window(Qx_Smo_GetChildByName(phases, "fertile"), &cycle.fertile_start, &cycle.fertile_end);
        prv_window(Qx_Smo_GetChildByName(phases, "ovulation"), &cycle.ovulation_start, &cycle.ovulation_end);
    }
    return kqx_ok;
}

// The first valid cycle whose days, its end day included, hold t; null when none.
static const tQxTodayCycle* prv_cycle_at(int64_t t) {
    // Callers must have checked that the pointer is set. Where cycles overlap, the earlier slot
    // wins.
    for (uint32_t i = 0; i < QX_TODAY_CYCLE_COUNT; ++i) {
        const tQxTodayCycle& cycle = s_cycles[i];
        // The end date marks the start of its day, so 86399 seconds are added: an end of 864000
        // still holds 950399 but not 950400.
        if (cycle.valid && cycle.start_date <= t && t <= static_cast<int64_t>(cycle.end_date) + kDaySeconds - 1) {
            return &cycle;
        }
    }
    return nullptr;
}

eQxStatus Qxsys_Today_GetCurrentCycle(tQxTodayCycle* out) {
    if (s_cycles == nullptr || out == nullptr) {
        return kqx_invalid_param;
    }
    memset(out, 0, sizeof(*out));
    const int64_t now = static_cast<int64_t>(Qx_Vos_GetRtcSeconds(nullptr)) + Qx_Vos_GetUtcOffsetSec();
    const tQxTodayCycle* current = prv_cycle_at(now);
    if (current != nullptr) {
        *out = *current;
    }
    // The zeroed send time doubles as the sign that no cycle was found. A cycle from a file
    // without "sentTime" also gives pending, though its dates are copied.
    return out->sent_time == 0 ? kqx_pending : kqx_ok;
}

// Gives the local day number: 82800 with an offset of 7200 is 90000, hence day 1, while without an
// offset it is day 0.
static int64_t prv_day(int64_t x) { return (x + Qx_Vos_GetUtcOffsetSec()) / kDaySeconds; }

// Both end days belong to the window, whatever the time of day.
static bool prv_in(int64_t day, int32_t start, int32_t end) { return prv_day(start) <= day && day <= prv_day(end); }

static int32_t prv_phase(const tQxTodayCycle& cycle, int64_t t) {
    const int64_t today = prv_day(t);
    // A period start of 0 means the file gave none. The cycle's end day itself already yields 5.
    if (cycle.period_start == 0 || today >= prv_day(cycle.end_date)) {
        return 5;
    }
    const bool fertile = prv_in(today, cycle.fertile_start, cycle.fertile_end);
    // The period is tested first, so a day in both windows gives 1. With the period on days 10 to
    // 14, fertile days 20 to 25 and the end on day 38, day 12 gives 0, day 17 gives 2, day 22
    // gives 3 and day 30 gives 4.
    if (prv_in(today, cycle.period_start, cycle.period_end)) {
        return fertile ? 1 : 0;
    }
    if (today > prv_day(cycle.period_end) && today < prv_day(cycle.fertile_start)) {
        return 2;
    }
    return fertile ? 3 : 4;
}

eQxStatus Qxsys_Today_GetCycleDetails(tQxTodayCycleDetails* out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    // Dates not filled in below read as 0. Phase 0 means period, so a caller must check the status
    // before using it.
    memset(out, 0, sizeof(*out));
    if (s_cycles == nullptr) {
        return kqx_pending;
    }
    const int64_t t = Qx_Vos_GetRtcSeconds(nullptr);
    const tQxTodayCycle* current = prv_cycle_at(t);
    if (current == nullptr) {
        return kqx_pending;
    }
    // The probe tolerates a small gap between cycles: with an end date on day 28 it looks at day
    // 31, so a cycle starting on day 30 is found and one starting on day 32 is not.
    const tQxTodayCycle* next = prv_cycle_at(static_cast<int64_t>(current->end_date) + kNeighbourSeconds);
    const tQxTodayCycle* previous = prv_cycle_at(static_cast<int64_t>(current->start_date) - kNeighbourSeconds);
    out->sent_time = current->sent_time;
    out->hash_id = current->hash_id;
    out->current_start = current->start_date;
    out->current_end = current->end_date;
    if (previous != nullptr) {
        out->previous_start = previous->start_date;
        out->previous_end = previous->end_date;
        out->previous_period_start = previous->period_start;
        out->previous_period_end = previous->period_end;
        out->previous_ovulation_start = previous->ovulation_start;
        out->previous_ovulation_end = previous->ovulation_end;
    }
    // Upcoming dates are given only when a next cycle is known, and stay 0 otherwise.
    if (next != nullptr) {
        // The current cycle's period is upcoming until the second it starts; from then on the next
        // cycle supplies it. The fertile window is chosen separately, so the two may come from
        // different cycles.
        const tQxTodayCycle& period_from = t < current->period_start ? *current : *next;
        out->upcoming_period_start = period_from.period_start;
        out->upcoming_period_end = period_from.period_end;
        const tQxTodayCycle& fertile_from = t < current->fertile_start ? *current : *next;
        out->upcoming_fertile_start = fertile_from.fertile_start;
        out->upcoming_fertile_end = fertile_from.fertile_end;
    }
    out->phase = prv_phase(*current, t);
    return kqx_ok;
}
