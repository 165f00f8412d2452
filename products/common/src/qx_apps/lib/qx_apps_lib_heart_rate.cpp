/*
 * Passes heart-rate samples from an application's messages to the callbacks registered for its
 * context, and sorts a heart rate into zones. Qxapps_Lib_HeartRateInit attaches the state to the
 * context and has to come first: without it the register, start and stop functions return an
 * error, while message handling and the sample and zone queries raise a fatal assertion. Starting
 * connects the sensor to the context's queue; each message then updates the stored sample and
 * calls the clients. The monitor is shared by all clients of a context and stops only once their
 * list is empty.
 */
#include "products/common/src/qx_apps/lib/qx_apps_lib_heart_rate.h"

#include <cstring>

#include "products/common/src/vimo_stubs/qx_heart_rate_sim.h"
#include "products/common/src/vimo_stubs/qx_user_profile_sim.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_public_api/qxpub_sensors.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_util/qxutil_list.h"

static constexpr char kQxSource[] = "products/common/src/qx_apps/lib/qx_apps_lib_heart_rate";
static constexpr int32_t kClientKind = 1;
static constexpr uint32_t kBriefType = 1;
static constexpr uint8_t kDefaultThresholds[3] = {80, 120, 150};
static constexpr uint8_t kDefaultMaxHeartRate = 220;

namespace {
struct HrState {
    tQxutilList clients;
    uint32_t generation;  // every register and unregister moves it on
    uint32_t serial;      // one per delivered sample: a walk's mark
    // Besides the last reading this holds the monitor's handle, where 0 means that no monitor is
    // registered.
    tQxAppsHrSample sample;
};

struct sHeartRateClient {
    // Must stay the first member: the list walks cast a node pointer straight to the client.
    tQxutilListNode node;
    tQxAppsHrCallback callback;
    uint32_t called_in;  // the sample it was last called for
    void* context;
};

// The key the state is attached under; its address is what counts.
const char s_key = 0;

// Gives null as long as nothing is attached to the context, which the callers test for.
HrState* prv_state(const tQxGuiAppContext* context) {
    return static_cast<HrState*>(appCommon_GetPrivateDataFor(context, &s_key));
}

// A client is identified by callback and context together, so one function can be registered
// several times with different contexts.
sHeartRateClient* prv_find(HrState* state, tQxAppsHrCallback callback, void* callback_context) {
    tQxutilListNode* node = nullptr;
    for (eQxStatus rc = Qxutil_List_GetFirst(&state->clients, &node); rc == kqx_ok;
         rc = Qxutil_List_GetNext(&state->clients, &node)) {
        auto* client = reinterpret_cast<sHeartRateClient*>(node);
        if (client->callback == callback && client->context == callback_context) {
            return client;
        }
    }
    return nullptr;
}

// Calls every client once for the current sample, even when a callback registers
// or unregisters clients: a change of generation ends the walk, and the next walk
// calls only the clients not yet marked with this sample. The mark is a count of
// samples rather than the generation, which stays put between samples when no
// client comes or goes and would then mark clients as called already.
void prv_call_clients(HrState* state) {
    const uint32_t mark = ++state->serial;
    bool changed = true;
    while (changed) {
        changed = false;
        tQxutilListNode* node = nullptr;
        for (eQxStatus rc = Qxutil_List_GetFirst(&state->clients, &node); rc == kqx_ok;
             rc = Qxutil_List_GetNext(&state->clients, &node)) {
            auto* client = reinterpret_cast<sHeartRateClient*>(node);
            if (client->called_in == mark) {
                continue;
            }
            // Marked before the call, so that a walk restarted because of this very callback does
            // not call it again.
            client->called_in = mark;
            const uint32_t before = state->generation;
            client->callback(&state->sample, client->context);
            // After a change the client may have been freed by its own callback, so neither it nor
            // its node is touched again. If the second of three clients unregisters itself, the
            // new walk skips the first, which is marked, and goes on to the third.
            if (state->generation != before) {
                changed = true;
                break;
            }
        }
    }
}

// The lower bound belongs to the zone and the upper one to the next. In the top zone the upper
// bound is the maximum heart rate, which a reading may exceed.
struct ZoneBounds {
    uint8_t zone;
    uint32_t lower;
    uint32_t upper;
};
}  // namespace

eQxStatus Qxapps_Lib_HeartRateInit(tQxGuiAppContext* context) {
    if (context == nullptr) {
        return kqx_invalid_param;
    }
    const eQxStatus rc = Qx_Gui_App_AttachPrivateData(context, &s_key, sizeof(HrState));
    // The state is already attached, so a repeated call succeeds and keeps the clients and the
    // last sample.
    if (rc == kqx_busy) {
        return kqx_ok;
    }
    if (rc == kqx_not_available || rc == kqx_no_resources) {
        return kqx_no_resources;
    }
    if (rc != kqx_ok) {
        return kqx_error;
    }
    HrState* state = prv_state(context);
    // The memory is cleared before the list is set up; the other way round would wipe the list
    // head.
    memset(state, 0, sizeof *state);
    Qxutil_List_Init(&state->clients, nullptr);
    return kqx_ok;
}

eQxStatus Qxapps_Lib_HeartRateRegisterCallback(tQxGuiAppContext* context, tQxAppsHrCallback callback,
                                               void* callback_context, bool call_now) {
    if (context == nullptr || callback == nullptr) {
        return kqx_invalid_param;
    }
    HrState* state = prv_state(context);
    if (state == nullptr) {
        return kqx_wm_hidden;
    }
    // Registering the same pair again succeeds without a second entry, and call_now has no effect
    // then.
    if (prv_find(state, callback, callback_context) != nullptr) {
        return kqx_ok;
    }
    auto* client = static_cast<sHeartRateClient*>(
        glueAllocMemory(appCommon_GetGlueContext(context), kClientKind, sizeof(sHeartRateClient)));
    if (client == nullptr) {
        Qx_Print_String("Qxapps_Lib_HeartRateRegisterCallback: Failed allocating sHeartRateClient structure\r\n");
        return kqx_no_resources;
    }
    memset(client, 0, sizeof *client);
    client->callback = callback;
    client->context = callback_context;
    client->called_in = state->serial;  // not called for a sample being delivered now
    ++state->generation;
    Qxutil_List_InsertTail(&state->clients, &client->node);
    if (call_now) {
        // Uses the arguments and not the client record, because the callback may unregister itself
        // and free that record. Before the first message the sample it gets is all zero apart from
        // the monitor handle, hence not valid.
        callback(&state->sample, callback_context);
    }
    return kqx_ok;
}

eQxStatus Qxapps_Lib_HeartRateUnregisterCallback(tQxGuiAppContext* context, tQxAppsHrCallback callback,
                                                 void* callback_context) {
    if (context == nullptr || callback == nullptr) {
        return kqx_invalid_param;
    }
    HrState* state = prv_state(context);
    if (state == nullptr) {
        return kqx_wm_hidden;
    }
    sHeartRateClient* client = prv_find(state, callback, callback_context);
    if (client == nullptr) {
        Qx_Print_String("Qxapps_Lib_HeartRateUnregisterCallback: Callback is not registered\r\n");
        return kqx_not_found;
    }
    // The node lies inside the client's memory, so it has to leave the list before that memory is
    // freed.
    Qxutil_List_Remove(&client->node);
    glueFreeMemory(appCommon_GetGlueContext(context), client);
    // Tells a walk in progress that its position may be gone.
    ++state->generation;
    return kqx_ok;
}

eQxStatus Qxapps_Lib_HeartRateAddCallback(tQxGuiAppContext* context, tQxAppsHrCallback callback, void* callback_context,
                                          bool call_now) {
    return Qxapps_Lib_HeartRateRegisterCallback(context, callback, callback_context, call_now);
}

eQxStatus Qxapps_Lib_HeartRateRemoveCallback(tQxGuiAppContext* context, tQxAppsHrCallback callback,
                                             void* callback_context) {
    return Qxapps_Lib_HeartRateUnregisterCallback(context, callback, callback_context);
}

eQxStatus Qxapps_Lib_HeartRateStart(tQxGuiAppContext* context) {
    if (context == nullptr) {
        return kqx_invalid_param;
    }
    HrState* state = prv_state(context);
    if (state == nullptr) {
        return kqx_wm_hidden;
    }
    // A non-zero handle means the monitor was started for an earlier client, and this one shares
    // it.
    if (state->sample.monitor != 0) {
        return kqx_ok;
    }
    int32_t handle = 0;
    if (Qxpub_HeartRate_Register(appCommon_GetQueue(context), &handle) != kqx_ok) {
        ASSERT_Log_Brief(kBriefType, reinterpret_cast<uintptr_t>(&Qxapps_Lib_HeartRateStart));
    }
    // Kept before starting, so that Qxapps_Lib_HeartRateStop has the handle to release whatever
    // the start returns.
    state->sample.monitor = handle;
    return Qxpub_HeartRate_Start(handle);
}

eQxStatus Qxapps_Lib_HeartRateRegisterAndStart(tQxGuiAppContext* context, tQxAppsHrCallback callback,
                                               void* callback_context, bool call_now) {
    const eQxStatus rc = Qxapps_Lib_HeartRateRegisterCallback(context, callback, callback_context, call_now);
    // If the start fails, the callback stays registered.
    return rc == kqx_ok ? Qxapps_Lib_HeartRateStart(context) : rc;
}

eQxStatus Qxapps_Lib_HeartRateStop(tQxGuiAppContext* context) {
    if (context == nullptr) {
        return kqx_invalid_param;
    }
    HrState* state = prv_state(context);
    if (state == nullptr) {
        return kqx_wm_hidden;
    }
    // Other clients still need the monitor, so leaving it on counts as success.
    if (!Qxutil_List_IsEmpty(&state->clients)) {
        return kqx_ok;
    }
    const eQxStatus stopped = Qxpub_HeartRate_Stop(state->sample.monitor);
    if (stopped != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to stop hrm, status = %d", static_cast<int>(stopped));
    }
    // Done even when stopping failed. The result returned is that of this call; a failed stop is
    // only logged.
    const eQxStatus rc = Qxpub_HeartRate_Unregister(state->sample.monitor);
    if (rc != kqx_ok) {
        ASSERT_Log_Brief(kBriefType, reinterpret_cast<uintptr_t>(&Qxapps_Lib_HeartRateStop));
    }
    // Lets the next start register a new monitor.
    state->sample.monitor = 0;
    return rc;
}

eQxStatus Qxapps_Lib_HeartRateUnregisterAndStop(tQxGuiAppContext* context, tQxAppsHrCallback callback,
                                                void* callback_context) {
    const eQxStatus rc = Qxapps_Lib_HeartRateUnregisterCallback(context, callback, callback_context);
    // With an unknown callback the monitor is left alone and the lookup's error is returned.
    return rc == kqx_ok ? Qxapps_Lib_HeartRateStop(context) : rc;
}

// For functions that cannot go on without the state. The line comes from the caller, so the
// assertion points to the place of use and not to this helper.
static HrState* prv_required_state(tQxGuiAppContext* context, uint32_t line) {
    HrState* state = prv_state(context);
    if (state == nullptr) {
        QX_Assert_Fatal(kQxSource, line);
    }
    return state;
}

int32_t Qxapps_Lib_HeartRateHandleMessage(tQxGuiAppContext* context, uint16_t subtype, const void* payload) {
    HrState* state = prv_required_state(context, __LINE__);
    if (subtype == QX_APPS_HR_SUBTYPE_SAMPLE) {
        if (payload == nullptr) {
            return kqx_invalid_param;
        }
        uint32_t word;
        // Copied because the payload need not be aligned for a 32-bit read; it must hold at least
        // 4 bytes.
        memcpy(&word, payload, sizeof word);
        state->sample.bpm = static_cast<uint8_t>(word);
        state->sample.level = static_cast<uint8_t>(word >> 8);
        state->sample.valid = state->sample.level != 0 ? 1 : 0;
        // Two bits, 19 and 20, of the word. For example 0x00080348 gives a heart rate of 72
        // (0x48), level 3, hence valid, and status 1.
        state->sample.status = (word >> 19) & 3u;
    } else if (subtype == QX_APPS_HR_SUBTYPE_LOST) {
        // Clears the reading but not the monitor handle, which is still needed for stopping. The
        // clients are then called with a sample that is not valid.
        state->sample.bpm = 0;
        state->sample.valid = 0;
        state->sample.status = 0;
        state->sample.level = 0;
    } else {
        // Any other subtype changes nothing and calls no client.
        return 12;
    }
    prv_call_clients(state);
    return kqx_msg_handled;
}

void Qxapps_Lib_HeartRateGetLastSample(tQxGuiAppContext* context, tQxAppsHrSample* out) {
    HrState* state = prv_required_state(context, __LINE__);
    if (out != nullptr) {
        *out = state->sample;
    }
}

// The zone of a heart rate with its bounds; the defaults 80, 120, 150 when the
// user's thresholds cannot be read or do not separate the zones.
static ZoneBounds prv_zone_bounds(uint8_t bpm, bool* custom) {
    tQxpubHrZoneThresholds t = {};
    const bool readable = Qxpub_HeartRate_GetZoneThresholds(&t) == kqx_ok;
    uint32_t t0 = t.thresholds[0];
    uint32_t t1 = t.thresholds[1];
    uint32_t t2 = t.thresholds[2];
    *custom = (t.flags & 1u) != 0;
    if (!readable || t1 == t0 || t1 == t2) {
        t0 = kDefaultThresholds[0];
        t1 = kDefaultThresholds[1];
        t2 = kDefaultThresholds[2];
        *custom = false;
    }
    uint32_t max = Qxpub_HeartRate_GetMax();
    if (max == 0) {
        max = kDefaultMaxHeartRate;
    }
    // A rate equal to a threshold belongs to the higher zone: with the defaults 79 is in zone 0
    // and 80 in zone 1.
    if (bpm < t0) {
        return {0, 0, t0};
    }
    if (bpm < t1) {
        return {1, t0, t1};
    }
    // Custom thresholds use only the first two values, so zone 2 reaches up to the maximum and
    // zone 3 does not occur.
    if (*custom) {
        return {2, t1, max};
    }
    if (bpm < t2) {
        return {2, t1, t2};
    }
    return {3, t2, max};
}

void Qxapps_Lib_HeartRateGetZone(tQxGuiAppContext* context, tQxAppsHrZone* out) {
    HrState* state = prv_required_state(context, __LINE__);
    if (out == nullptr) {
        return;
    }
    bool custom = false;
    const uint8_t bpm = state->sample.bpm;
    const ZoneBounds z = prv_zone_bounds(bpm, &custom);
    uint32_t percent = 0;
    // Prevents a division by zero, and a wrapped difference when the maximum heart rate lies at or
    // below the zone's lower bound.
    if (z.upper > z.lower) {
        // With the defaults a rate of 100 lies in zone 1 at (100 - 80) * 100 / 40 = 50 percent.
        // The cap is for the top zone: a rate of 200 between 150 and a maximum of 190 would give
        // 125.
        percent = (bpm - z.lower) * 100 / (z.upper - z.lower);
        percent = percent > 100 ? 100 : percent;
    }
    // Bit 0 tells whether the zones are custom and the zone starts at bit 1, so zone 3 with
    // standard zones is 6.
    out->flags = static_cast<uint8_t>((custom ? 1u : 0u) | (static_cast<uint32_t>(z.zone) << 1));
    out->percent = percent;
    out->custom_zone = Qxpub_HeartRate_GetCustomZone(bpm);
}

// Differs from Qxapps_Lib_HeartRateSampleZone only in also returning 0 when the thresholds cannot
// be read; their values are not used here.
uint8_t Qxapps_Lib_HeartRateGetZoneIndex(const tQxAppsHrSample* sample) {
    tQxpubHrZoneThresholds t = {};
    if (sample == nullptr || sample->valid == 0 || Qxpub_HeartRate_GetZoneThresholds(&t) != kqx_ok) {
        return 0;
    }
    return Qxpub_HeartRate_GetZone(sample->bpm);
}

uint8_t Qxapps_Lib_HeartRateSampleZone(const tQxAppsHrSample* sample) {
    if (sample == nullptr || sample->valid == 0) {
        return 0;
    }
    return Qxpub_HeartRate_GetZone(sample->bpm);
}

// Depends on the profile having a resting heart rate, not on a monitor running or a sample having
// arrived.
bool Qxapps_Lib_HeartRateIsAvailable() { return Qxpub_UserProfile_GetRestingHeartRate() != 0; }

// Reports the user's setting as stored. Qxapps_Lib_HeartRateGetZone can still report standard
// zones when the thresholds do not separate the zones and the defaults are used.
bool Qxapps_Lib_HeartRateHasCustomZones() {
    tQxpubHrZoneThresholds t = {};
    return Qxpub_HeartRate_GetZoneThresholds(&t) == kqx_ok && (t.flags & 1u) != 0;
}
