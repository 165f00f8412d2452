/*
 * Serialises changes to the panel's power, backlight level and ambient sampling by turning
 * requests into one-word messages that a single thread applies. Callers on other threads post
 * through prv_post or Qx_ServiceDisplay_Enable and return before the change happens;
 * Qx_ServiceDisplay_HandleMsg then takes the lock and dispatches settings, display and timer
 * messages. Results flow back in two ways: atomics in s_state, which the queries read without the
 * lock, and notices that prv_notify sends to started clients. The sampling timer posts to the same
 * queue, so each sample can plan the next one. Qx_ServiceDisplay_Setup has to run before anything
 * else that uses the lock or the queue, and Qx_ServiceDisplay_Init before clients register.
 */
#include "qx_private/qx_service/qx_service_display.h"

#include <array>
#include <atomic>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_display_brightness_sim.h"
#include "products/common/src/vimo_stubs/qx_service_sim/qx_window_shell.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_service/qx_service_wm_hooks.h"
#include "qx_private/qx_settings/qx_settings_mgr.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qx_handle.h"
#include "qx_private/qx_system/qxsys_app_idle.h"
#include "qx_private/qx_system/qxsys_init_tracking.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_timers.h"

static constexpr char kQxSource[] = "qx_private/qx_service/qx_service_display";
static constexpr uint32_t kAssertType = 14;
// Panel power notices to the optional power queue: subtype 1 on, 0 off.
static constexpr uint16_t kPowerMsgType = 75;
static constexpr uint32_t kPanel = 1;
static constexpr uint32_t kDriverEventSource = 1;
// Profiling slots of the window manager that belong to this service.
static constexpr uint32_t kProfileOnStart = 10;
static constexpr uint32_t kProfileOnDone = 11;
static constexpr uint32_t kProfileOffStart = 12;
static constexpr uint32_t kProfileOffDone = 13;

namespace {

// One subscriber slot. It is free only while both handle and channel are 0; started gates the
// notices, so a registered client hears nothing until it asks to.
struct tClient {
    int32_t handle;
    int32_t channel;
    uint8_t started;
};

// The atomic members are the ones requests and queries read without the lock. The plain members
// have no protection of their own, so message handling touches them only with "DISPSVC" held.
struct tDisplayState {
    std::atomic<uint8_t> display_on{1};
    std::atomic<uint8_t> aod_enabled{0};
    uint8_t app_brightness = QX_DISPLAY_BRIGHTNESS_NONE;
    uint8_t forced_brightness = QX_DISPLAY_BRIGHTNESS_NONE;
    // 0 means no override; any other value keeps prv_brightness from applying percentage levels.
    uint16_t nit_override = 0;
    uint32_t last_touch_ms = 0;
    uint32_t sample_period_ms = 0;
    // Tick at which the armed sample falls due; 0 means none is planned, which
    // Qx_ServiceDisplay_CheckAodSample relies on.
    uint32_t next_sample_due = 0;
    uint8_t driver_ready = 0;
    // One-shot flag: makes the next prv_update_ambient compute even if the driver has no sample
    // ready.
    uint8_t resample = 0;
    int32_t settings_handle = 0;
    tQxVosMsgQueueHandle power_queue = 0;
    std::atomic<int32_t> ambient_lux{0};
    std::atomic<int32_t> ambient_level{0};
    std::atomic<tQxVosMsgQueueHandle> queue{0};
    tQxVosTimerHandle timer = 0;
    int32_t driver_event = 0;
};

tDisplayState s_state;
tQxVosMutex s_mutex;
std::atomic<bool> s_mutex_ready{false};
tQxHandleTable s_table;
std::array<tQxHandleEntry, QX_DISPLAY_CLIENTS> s_entries;
std::array<tClient, QX_DISPLAY_CLIENTS> s_clients = {};

void prv_lock() { QX_CHECK_AT(Qx_Vos_MutexLock(&s_mutex, QX_DISPLAY_LOCK_MS) == kqx_ok, kQxSource, __LINE__); }
void prv_unlock() { QX_CHECK_AT(Qx_Vos_MutexUnlock(&s_mutex) == kqx_ok, kQxSource, __LINE__); }

using tPrvLock = tQxVosCallsLock<prv_lock, prv_unlock>;

// Runs a window-manager call that may wait for the windows (up to 30 s) without
// "DISPSVC", so that the windows' own queries of the display are not held up.
template <typename Call>
eQxStatus prv_without_lock(Call call) {
    // The lock may be held several levels deep, since prv_notify locks again inside HandleMsg.
    // Every level is released and the same depth restored, so the callers' tPrvLock objects still
    // unlock correctly. Other threads may change s_state during the call, so values read before it
    // must not be relied on afterwards.
    const uint32_t depth = Qx_Vos_MutexUnlockAll(&s_mutex);
    const eQxStatus rc = call();
    QX_CHECK_AT(Qx_Vos_MutexRelock(&s_mutex, QX_DISPLAY_LOCK_MS, depth) == kqx_ok, kQxSource, __LINE__);
    return rc;
}

void prv_record(uint32_t line, const char* func, const char* expr) {
    ASSERT_Log(kAssertType, reinterpret_cast<uintptr_t>(&Qx_ServiceDisplay_HandleMsg), kQxSource, line, func, expr);
}

// Posts one 32-bit value, which fills the queue's 4-byte message exactly. The line number logged
// on failure is the same for all callers, so func is what identifies the request that failed.
eQxStatus prv_post(uint16_t subtype, uint32_t value, const char* func) {
    const eQxStatus rc =
        Qx_Vos_MsgQueueSend(s_state.queue.load(), kqx_msg_display, subtype, Qx_Vos_GetTicksMs(), &value, 4);
    if (rc != kqx_ok) {
        prv_record(__LINE__, func, "status == kqx_ok");
    }
    return rc;
}

void prv_notify(uint16_t notice) {
    tPrvLock lock;
    for (const tClient& client : s_clients) {
        // The handle, channel and started tests skip free slots and clients that have not started.
        // The send's status is dropped, so one client that cannot receive does not stop the others
        // from being told.
        if (client.handle > 0 && client.channel > 0 && client.started != 0) {
            Qx_Vos_MsgChannelSend(client.channel, kqx_msg_display, notice, Qx_Vos_GetTicksMs(), nullptr, 0);
        }
    }
}

void prv_power_notice(uint16_t on) {
    if (s_state.power_queue > 0) {
        Qx_Vos_MsgQueueSend(s_state.power_queue, kPowerMsgType, on, Qx_Vos_GetTicksMs(), nullptr, 0);
    }
}

void prv_driver_init() {
    // The driver is initialised once per power-up: prv_power_down clears the flag again. Because
    // prv_update_ambient also calls this, a display that becomes ready late is picked up at a
    // following sample.
    if (s_state.driver_ready == 0 && Qx_ServiceSdl_IsDisplayReady()) {
        Qx_DisplayDriver_Init();
        s_state.driver_ready = 1;
    }
}

// The larger of the application's and the forced level wins; a set level beats
// none (255), and 255 results only when neither is set.
uint8_t prv_level() {
    if (s_state.app_brightness == QX_DISPLAY_BRIGHTNESS_NONE) {
        return s_state.forced_brightness;
    }
    // The test against 255 must come before the comparison, or an unset forced level would win as
    // the largest number. With application 30 and forced 40 the result is 40; with 60 and 40 it is
    // 60; with 30 and 255 it is 30.
    if (s_state.forced_brightness != QX_DISPLAY_BRIGHTNESS_NONE &&
        s_state.forced_brightness >= s_state.app_brightness) {
        return s_state.forced_brightness;
    }
    return s_state.app_brightness;
}

// Takes a sample if there is one and, when schedule is set, re-arms the timer for the next. The
// quickview request passes false, so it refreshes the values without disturbing the planned
// sample.
void prv_update_ambient(bool schedule) {
    uint32_t status = 0;
    Qx_DisplayDriver_GetStatus(&status);
    const bool sample_ready = (status & 1u) != 0;
    int32_t interval = static_cast<int32_t>(QX_DISPLAY_IDLE_SAMPLE_MS);
    if (sample_ready || s_state.resample != 0) {
        const uint32_t now = Qx_Vos_GetTicksMs();
        // The signed difference survives the tick counter's wrap: now 5 and a touch at 0xFFFFFFFB
        // give 10 ms. A touch that appears later than now comes out negative and is passed on as
        // 0.
        const int32_t since_touch = static_cast<int32_t>(now - s_state.last_touch_ms);
        int32_t lux = 0;
        int32_t level = 0;
        interval = Qx_Als_Compute(s_state.resample, sample_ready ? status : 0,
                                  since_touch > 0 ? static_cast<uint32_t>(since_touch) : 0, &lux, &level);
        s_state.ambient_lux.store(lux);
        s_state.ambient_level.store(level);
    }
    // Cleared on every call, so a forced computation happens once only.
    s_state.resample = 0;
    if (schedule) {
        // The interval has three meanings: 0 samples again at once, a negative value stops
        // sampling, and a positive one is the delay in milliseconds.
        if (interval == 0) {
            QX_CHECK_AT(Qx_Vos_TimerEnableRelNow(s_state.timer, 0) == kqx_ok, kQxSource, __LINE__);
        } else if (interval < 0) {
            QX_CHECK_AT(Qx_Vos_TimerDisable(s_state.timer) == kqx_ok, kQxSource, __LINE__);
            s_state.next_sample_due = 0;
        } else {
            uint32_t ms = static_cast<uint32_t>(interval);
            // Always-on mode samples half as often: an interval of 30 becomes 60 ms. The period is
            // stored only here because only Qx_ServiceDisplay_CheckAodSample, which acts in that
            // mode alone, uses it.
            if (Qx_ServiceWm_IsAodActive()) {
                ms *= 2;
                s_state.sample_period_ms = ms;
            }
            QX_CHECK_AT(Qx_Vos_TimerEnableRelNow(s_state.timer, ms) == kqx_ok, kQxSource, __LINE__);
            s_state.next_sample_due = Qx_Vos_GetTicksMs() + ms;
        }
    }
    prv_driver_init();
}

// Rereads sleep mode, backlight and always-on settings. Sleep mode takes precedence and forces
// level 1 whatever the backlight setting says. The level is posted, not applied, so it takes
// effect when prv_brightness handles that later message.
void prv_update_setting() {
    uint32_t sleep[5] = {};
    uint32_t length = 0;
    if (Qx_SettingsMgr_Get(s_state.settings_handle, kqx_system_setting_sleepmode_enabled, sleep, sizeof(sleep),
                           &length) != kqx_ok) {
        prv_record(__LINE__, "Qx_ServiceDisplay_UpdateSetting", "0");
    } else if (sleep[0] == 1) {
        prv_post(kqx_display_req_forced_brightness, 1, "Qx_ServiceDisplay_UpdateSetting");
    } else {
        uint32_t backlight = 0;
        if (Qx_SettingsMgr_Get(s_state.settings_handle, kqx_system_setting_backlight, &backlight, sizeof(backlight),
                               &length) != kqx_ok) {
            prv_record(__LINE__, "Qx_ServiceDisplay_UpdateSetting", "0");
        } else {
            // 0 auto, 1 dim, 2 normal, 3 max.
            static constexpr uint8_t kLevels[4] = {40, 1, 40, 100};
            // A setting of 4 or more would index past the table; it posts nothing and the forced
            // level stays as it was.
            if (backlight < 4) {
                prv_post(kqx_display_req_forced_brightness, kLevels[backlight], "Qx_ServiceDisplay_UpdateSetting");
            }
        }
    }
    uint32_t aod[10] = {};
    // Read independently of the brightness settings, so a failure above does not skip it. If this
    // read itself fails, the previous always-on flag is kept.
    if (Qx_SettingsMgr_Get(s_state.settings_handle, kqx_system_setting_aod_enabled, aod, sizeof(aod), &length) !=
        kqx_ok) {
        prv_record(__LINE__, "Qx_ServiceDisplay_UpdateSetting", "0");
        return;
    }
    s_state.aod_enabled.store(aod[0] != 0 ? 1 : 0);
}

void prv_display_on(uint32_t reason) {
    // Several on requests can be queued before the first is handled; the later ones end here.
    if (s_state.display_on.load() != 0) {
        return;
    }
    Qx_ServiceWm_ProfileMark(kProfileOnStart);
    // Runs without the lock because the windows may query the display while they are being shown.
    // display_on is still 0 at this point, so they see the display as off.
    prv_without_lock(reason == QX_DISPLAY_REASON_AOD ? Qx_ServiceWm_EnterAod : Qx_ServiceWm_DisplayOn);
    Qx_DisplayDriver_SelectPanel(kPanel, 0);
    Qx_DisplayDriver_SetPower(1);
    prv_driver_init();
    prv_update_ambient(true);
    prv_power_notice(1);
    Qx_DisplayDriver_PowerHook(1);
    Qx_ServiceWm_ProfileMark(kProfileOnDone);
    // Stored only after the panel has power and a sample has been taken, and before the notice, so
    // a client that queries on receiving the notice sees the new state.
    s_state.display_on.store(1);
    prv_notify(kqx_display_notice_state);
}

void prv_power_down() {
    // Clearing the flag makes the next prv_driver_init initialise the driver again.
    if (s_state.driver_ready != 0) {
        Qx_DisplayDriver_Deinit();
        s_state.driver_ready = 0;
    }
    Qx_ServiceWm_ProfileMark(kProfileOffStart);
    Qx_DisplayDriver_PowerHook(0);
    Qx_ServiceWm_ProfileMark(kProfileOffDone);
}

void prv_display_off() {
    if (s_state.display_on.load() == 0) {
        return;
    }
    // The windows are told first, while the panel still has power; the driver is shut down only
    // after they return.
    prv_without_lock(Qx_ServiceWm_DisplayOff);
    prv_power_down();
    prv_power_notice(0);
    s_state.display_on.store(0);
    Qx_DisplayDriver_SelectPanel(kPanel, 1);
    // The first update after the display comes back must not wait for a fresh sample, so it is
    // told to compute regardless.
    s_state.resample = 1;
    prv_notify(kqx_display_notice_state);
}

// Stores one of the three brightness sources, then works out what to apply. All three go through
// here so that the override rule below holds for each of them.
void prv_brightness(uint16_t subtype, uint32_t value) {
    if (subtype == kqx_display_req_app_brightness) {
        s_state.app_brightness = static_cast<uint8_t>(value);
    } else if (subtype == kqx_display_req_forced_brightness) {
        s_state.forced_brightness = static_cast<uint8_t>(value);
    } else {
        s_state.nit_override = static_cast<uint16_t>(value);
        Qx_Backlight_ApplyNits();
    }
    // While an override is set, levels are only remembered. With forced 40 and nits 300, an
    // application level of 60 changes nothing yet; a later request with nits 0 then applies 60.
    if (s_state.nit_override == 0) {
        Qx_Backlight_SetLevel(prv_level());
    }
    prv_notify(kqx_display_notice_brightness);
    if (s_state.display_on.load() != 0) {
        prv_update_ambient(true);
    }
}

void prv_handle_display_msg(uint16_t subtype, uint32_t value) {
    switch (subtype) {
        case kqx_display_req_on: prv_display_on(value); break;
        // The reason has no effect on how the display goes off: all three subtypes share one path.
        case kqx_display_req_off:
        case kqx_display_req_off_reason3:
        case kqx_display_req_off_reason4: prv_display_off(); break;
        case kqx_display_req_quickview: prv_update_ambient(false); break;
        case kqx_display_req_driver_off:
            // Shorter than prv_display_off: it sends neither the power notice nor the client
            // notice, and leaves the panel selection and the resample flag alone.
            if (s_state.display_on.load() != 0) {
                prv_without_lock(Qx_ServiceWm_DisplayOff);
                prv_power_down();
                s_state.display_on.store(0);
            }
            // The simulated driver raises no event, so there is none to acknowledge.
            break;
        case kqx_display_req_app_brightness:
        case kqx_display_req_forced_brightness:
        case kqx_display_req_nits: prv_brightness(subtype, value); break;
        // The touch is stamped when the message is handled, not when it was posted.
        case kqx_display_req_touched: s_state.last_touch_ms = Qx_Vos_GetTicksMs(); break;
        case kqx_display_req_mode: Qx_DisplayDriver_SetMode(value); break;
        default: prv_record(__LINE__, "Qx_ServiceDisplay_HandleDisplayMsg", "0");
    }
}

// A subscriber's channel closed: its handle goes with it.
void prv_client_closed(void* ctx) {
    tPrvLock lock;
    tClient* client = static_cast<tClient*>(ctx);
    // The handle is 0 when Qxpub_Display_Register closes the channel after failing to create one;
    // then only the slot is cleared. The owner is looked up in the table, so deletion does not
    // depend on which process is current when the channel closes.
    if (client->handle > 0) {
        Qx_Handle_Delete(&s_table, client->handle, Qx_Handle_GetOwner(&s_table, client->handle));
    }
    *client = {};
}

// The lookup passes the current process and the display handle type along with the handle. Callers
// treat null as an unknown handle.
tClient* prv_client(int32_t handle) {
    return static_cast<tClient*>(
        Qx_Handle_Get(&s_table, handle, Qx_Vos_GetCurrentProcessId(), kqx_handle_type_display));
}

eQxStatus prv_set_started(int32_t handle, uint8_t started) {
    tPrvLock lock;
    tClient* client = prv_client(handle);
    if (client == nullptr) {
        return kqx_object_unavailable;
    }
    client->started = started;
    return kqx_ok;
}

}  // namespace

// The table has as many entries as there are client slots, so a free slot normally has a free
// handle entry too.
eQxStatus Qx_ServiceDisplay_Init() {
    QX_CHECK_AT(
        Qx_Handle_Init(&s_table, s_entries.data(), QX_DISPLAY_CLIENTS, 1, QX_DISPLAY_CLIENTS, 0, "Disp") == kqx_ok,
        kQxSource, __LINE__);
    return kqx_ok;
}

void Qx_ServiceDisplay_Setup() {
    Qx_DisplayDriver_SelectPanel(kPanel, 0);
    s_state.app_brightness = QX_DISPLAY_BRIGHTNESS_NONE;
    s_state.forced_brightness = QX_DISPLAY_BRIGHTNESS_NONE;
    s_state.display_on.store(Qx_ServiceSdl_IsDisplayReady() ? 1 : 0);
    // The mutex is created once per process. Qx_ServiceDisplay_ResetForTest leaves it in place, so
    // a repeated set-up must not create it again.
    if (!s_mutex_ready.load()) {
        QX_CHECK_AT(Qx_Vos_MutexCreate(&s_mutex, "DISPSVC") == kqx_ok, kQxSource, __LINE__);
        s_mutex_ready.store(true);
    }
    // The queue comes first because the timer, the driver event and the settings handle created
    // below all deliver to it.
    const tQxVosMsgQueueHandle queue =
        Qx_Vos_MsgQueueCreate("dispsvQ", QX_DISPLAY_QUEUE_DEPTH, QX_DISPLAY_QUEUE_MSG_SIZE);
    QX_CHECK_AT(queue > 0, kQxSource, __LINE__);
    s_state.queue.store(queue);
    QX_CHECK_AT(Qx_Vos_TimerCreate(&s_state.timer, queue, QX_DISPLAY_TIMER_SUBTYPE) == kqx_ok, kQxSource, __LINE__);
    QX_CHECK_AT(Qx_ProcessMgr_RegisterAppExitCallback(Qx_ServiceDisplay_AppExitCallback, nullptr) == kqx_ok, kQxSource,
                __LINE__);
    QX_CHECK_AT(Qx_DisplayDriver_RegisterEvent(kDriverEventSource, static_cast<uint32_t>(queue), kqx_msg_display,
                                               kqx_display_req_driver_off, &s_state.driver_event) == kqx_ok,
                kQxSource, __LINE__);
    s_state.settings_handle = Qx_SettingsMgr_Open(QX_SETTINGS_PROVIDER_SYSTEM, queue);
    QX_CHECK_AT(s_state.settings_handle > 0, kQxSource, __LINE__);
}

// Needs the settings handle and timer from the set-up. The forced level is only posted here, so it
// applies once the message loop runs.
void Qx_ServiceDisplay_Start() {
    tPrvLock lock;
    prv_update_setting();
    prv_driver_init();
    prv_update_ambient(true);
}

tQxVosMsgQueueHandle Qx_ServiceDisplay_GetQueue() { return s_state.queue.load(); }

// Writes the plain members without taking the lock, so nothing else may be using the service
// meanwhile.
void Qx_ServiceDisplay_ResetForTest() {
    // Each close runs prv_client_closed, which takes "DISPSVC" and frees the handle.
    for (tClient& client : s_clients) {
        if (client.channel > 0) {
            Qx_Vos_MsgChannelClose(client.channel);
        }
        client = {};
    }
    if (s_state.settings_handle > 0) {
        Qx_SettingsMgr_Close(s_state.settings_handle);
    }
    if (s_state.timer != 0) {
        Qx_Vos_TimerDelete(s_state.timer);
    }
    // The handle is swapped out before the queue is deleted, so a request that loads it from here
    // on gets 0. The settings handle and timer, which deliver to this queue, are already gone.
    const tQxVosMsgQueueHandle queue = s_state.queue.exchange(0);
    if (queue > 0) {
        Qx_Vos_MsgQueueDelete(queue);
    }
    s_state.display_on.store(1);
    s_state.aod_enabled.store(0);
    s_state.app_brightness = QX_DISPLAY_BRIGHTNESS_NONE;
    s_state.forced_brightness = QX_DISPLAY_BRIGHTNESS_NONE;
    s_state.nit_override = 0;
    s_state.last_touch_ms = 0;
    s_state.sample_period_ms = 0;
    s_state.next_sample_due = 0;
    s_state.driver_ready = 0;
    s_state.resample = 0;
    s_state.settings_handle = 0;
    s_state.power_queue = 0;
    s_state.ambient_lux.store(0);
    s_state.ambient_level.store(0);
    s_state.timer = 0;
    s_state.driver_event = 0;
}

void Qx_ServiceDisplay_HandleMsg(uint16_t type, uint16_t subtype, const void* payload, uint32_t length) {
    uint32_t value = 0;
    if (payload != nullptr) {
        // Copies at most 4 bytes and needs no alignment. A shorter payload leaves the remaining
        // bytes 0, and a missing one gives 0.
        memcpy(&value, payload, length < sizeof(value) ? length : sizeof(value));
    }
    tPrvLock lock;
    if (type == kqx_msg_settings) {
        // The message's content is not looked at; any settings message rereads all the settings
        // used here.
        prv_update_setting();
    } else if (type == kqx_msg_display) {
        prv_handle_display_msg(subtype, value);
    } else if (type == kqx_msg_timer) {
        // A tick that arrives with the display off is dropped without re-arming the timer, so
        // sampling pauses until prv_display_on starts it again.
        if (subtype != QX_DISPLAY_TIMER_SUBTYPE) {
            prv_record(__LINE__, "Qx_ServiceDisplay_HandleTimerMsg", "0");
        } else if (s_state.display_on.load() != 0) {
            prv_update_ambient(true);
        }
    } else {
        prv_record(__LINE__, "Qx_ServiceDisplay_thread", "0");
    }
}

void Qx_ServiceDisplay_thread(void* arg) {
    // The queue must exist before the stage is reported, so that threads released by the wait can
    // already post requests. The settings are read only after every stage is up.
    Qx_ServiceDisplay_Setup();
    Qxsys_InitTracking_SetStage(kqx_init_stage_display);
    Qxsys_InitTracking_WaitAll();
    Qx_ServiceDisplay_Start();
    const tQxVosMsgQueueHandle queue = s_state.queue.load();
    for (;;) {
        uint8_t payload[QX_DISPLAY_QUEUE_MSG_SIZE] = {};
        uint16_t type = 0;
        uint16_t subtype = 0;
        uint32_t time = 0;
        uint32_t length = 0;
        // Any receive failure ends the thread, not just the current pass.
        if (Qx_Vos_MsgQueueReceive(queue, -1, &type, &subtype, &time, payload, sizeof(payload), &length) != kqx_ok) {
            return;
        }
        Qx_ServiceDisplay_HandleMsg(type, subtype, payload, length);
        Qx_Vos_ThreadIdleHook();
    }
}

// ---- Requests ----

eQxStatus Qxpub_Backlight_SetBrightness(uint8_t level) {
    // 255 is let through because it withdraws the application's level; 101 to 254 are refused.
    if (level > 100 && level != QX_DISPLAY_BRIGHTNESS_NONE) {
        return kqx_object_unavailable;
    }
    return prv_post(kqx_display_req_app_brightness, level, "Qxpub_Backlight_SetBrightness");
}

// No range check is made here; 255 withdraws the forced level, leaving the application's in
// charge.
eQxStatus Qx_ServiceDisplay_ForceBacklightBrightness(uint8_t level) {
    return prv_post(kqx_display_req_forced_brightness, level, "Qx_ServiceDisplay_ForceBacklightBrightness");
}

// 0 lifts the override and brings the percentage level back.
eQxStatus Qx_ServiceDisplay_ForceBacklightBrightnessNit(uint16_t nits) {
    return prv_post(kqx_display_req_nits, nits, "Qx_ServiceDisplay_ForceBacklightBrightnessNit");
}

eQxStatus Qx_ServiceDisplay_UserTouched() {
    return prv_post(kqx_display_req_touched, 0, "Qx_ServiceDisplay_UserTouched");
}

eQxStatus Qx_ServiceDisplay_QuickviewPreFlip() {
    // A display that is not ready counts as success, with nothing posted.
    if (!Qx_ServiceSdl_IsDisplayReady()) {
        return kqx_ok;
    }
    return prv_post(kqx_display_req_quickview, 0, "Qx_ServiceDisplay_QuickviewPreFlip");
}

eQxStatus Qx_ServiceDisplay_Enable(bool on, uint32_t reason) {
    // Compares with the state already reached, not with requests still queued, so two quick calls
    // can both post; the handler ignores the second.
    if (!Qx_ServiceSdl_IsDisplayReady() || (s_state.display_on.load() != 0) == on) {
        return kqx_ok;
    }
    uint16_t subtype = kqx_display_req_on;
    if (!on) {
        subtype = reason == 3 ? kqx_display_req_off_reason3
                              : (reason == 4 ? kqx_display_req_off_reason4 : kqx_display_req_off);
    }
    // Sent directly instead of through prv_post, so that a full queue is returned to the caller
    // without being logged. The reason travels as the payload, where prv_display_on compares it
    // with 5.
    const eQxStatus rc =
        Qx_Vos_MsgQueueSend(s_state.queue.load(), kqx_msg_display, subtype, Qx_Vos_GetTicksMs(), &reason, 4);
    if (rc != kqx_ok && rc != kqx_queue_full) {
        prv_record(__LINE__, "Qx_ServiceDisplay_Enable", "status == kqx_ok || status == kqx_queue_full");
    }
    return rc;
}

eQxStatus Qxpub_Display_SetMode(uint32_t mode) {
    if (mode > 2) {
        return kqx_invalid_param;
    }
    // Checked when posting only; the display may have gone off by the time the mode is applied.
    if (s_state.display_on.load() == 0) {
        return kqx_wm_hidden;
    }
    return prv_post(kqx_display_req_mode, mode, "Qxpub_Display_SetMode");
}

eQxStatus Qx_ServiceDisplay_SetDimmed(bool dimmed) {
    if (s_state.display_on.load() == 0) {
        return kqx_wm_hidden;
    }
    // Dimming is a mode change: 0 is dimmed, 1 is not.
    return prv_post(kqx_display_req_mode, dimmed ? 0 : 1, "Qx_ServiceDisplay_SetDimmed");
}

// There is a single application level, not one per application, so an exit clears it whoever set
// it. The context is not used.
void Qx_ServiceDisplay_AppExitCallback(void* context) {
    prv_post(kqx_display_req_app_brightness, QX_DISPLAY_BRIGHTNESS_NONE, "_appExitCallback");
}

// ---- Queries ----

bool Qxpub_Display_IsOn() { return s_state.display_on.load() != 0; }
bool Qxpub_Display_IsAodEnabled() { return s_state.aod_enabled.load() != 0; }
bool Qxpub_Display_TypeQuerySupported() { return true; }

eQxStatus Qxpub_Display_GetAmbientLux(uint32_t* lux) {
    if (lux == nullptr) {
        return kqx_object_unavailable;
    }
    *lux = static_cast<uint32_t>(s_state.ambient_lux.load());
    return kqx_ok;
}

eQxStatus Qxpub_Display_GetAmbientLevel(uint8_t* level) {
    if (level == nullptr) {
        return kqx_object_unavailable;
    }
    // Divides by 128 rounding to nearest, then limits the result to 0-100: 6400 gives 50, 190
    // gives 1, 192 gives 2, and anything from 12800 up gives 100.
    const int32_t scaled = (s_state.ambient_level.load() + 64) / 128;
    *level = static_cast<uint8_t>(scaled > 100 ? 100 : (scaled < 0 ? 0 : scaled));
    return kqx_ok;
}

void Qx_ServiceDisplay_CheckAodSample() {
    tPrvLock lock;
    if (!Qx_ServiceWm_IsAodActive() || s_state.next_sample_due == 0) {
        return;
    }
    const int32_t left = static_cast<int32_t>(s_state.next_sample_due - Qx_Vos_GetTicksMs());
    // Nearly due means within half a period plus 10 ms: with a 60 ms period the limit is 40, so a
    // sample 35 ms away is taken now and one 45 ms away is left. An overdue sample is negative and
    // also qualifies.
    if (left <= static_cast<int32_t>(s_state.sample_period_ms / 2 + 10)) {
        QX_CHECK_AT(Qx_Vos_TimerEnableRelNow(s_state.timer, 0) == kqx_ok, kQxSource, __LINE__);
    }
}

// ---- Clients ----

int32_t Qxpub_Display_Register(tQxVosMsgQueueHandle queue) {
    if (!Qx_Vos_MsgQueueIsValid(queue) || queue <= 0) {
        return -1;
    }
    tPrvLock lock;
    for (tClient& client : s_clients) {
        if (client.handle > 0 || client.channel > 0) {
            continue;
        }
        // The slot's address is the close callback's context; it stays valid because s_clients is
        // a static array that never moves.
        const tQxVosMsgChannelHandle channel =
            Qx_Vos_MsgChannelOpen(queue, kqx_msg_display, prv_client_closed, &client);
        if (channel <= 0) {
            return 0;
        }
        const tQxHandle handle =
            Qx_Handle_Create(&s_table, &client, Qx_Vos_GetCurrentProcessId(), kqx_handle_type_display, 0, nullptr);
        if (handle <= 0) {
            // Gives the channel back, as no handle would remain through which the caller could
            // close it.
            Qx_Vos_MsgChannelClose(channel);
            return 0;
        }
        client = {handle, channel, 0};
        return handle;
    }
    return 0;
}

eQxStatus Qxpub_Display_Unregister(int32_t handle) {
    tPrvLock lock;
    tClient* client = prv_client(handle);
    if (client == nullptr) {
        return kqx_object_unavailable;
    }
    // Closing the channel is enough: prv_client_closed then deletes the handle and frees the slot.
    return Qx_Vos_MsgChannelClose(client->channel);
}

eQxStatus Qxpub_Display_Start(int32_t handle) { return prv_set_started(handle, 1); }

eQxStatus Qxpub_Display_Stop(int32_t handle) { return prv_set_started(handle, 0); }

// With check false every value passes, even 0 or a negative one.
bool Qxpub_Display_IsValidHandle(int32_t handle, bool check) { return !check || prv_client(handle) != nullptr; }

void Qx_ServiceDisplay_SetPowerQueue(tQxVosMsgQueueHandle queue) {
    tPrvLock lock;
    // A queue of 0 turns the power notices off, since prv_power_notice sends only to a positive
    // handle.
    s_state.power_queue = queue;
}

// ---- The idle policy's forwarders ----

eQxStatus Qxpub_Backlight_Poke() { return Qxsys_AppIdle_BacklightPoke(); }

eQxStatus Qxpub_Display_SetOn(bool on) {
    // Only a redundant switch-on is filtered out; a switch-off is always forwarded to the idle
    // policy.
    if (on && Qxpub_Display_IsOn()) {
        return kqx_ok;
    }
    return Qxsys_AppIdle_EnableDisplay(on);
}

// The sense is inverted: keeping the display on means passing false to the idle policy.
eQxStatus Qxpub_Display_OverrideTimeout(bool keep_on) { return Qxsys_AppIdle_ModifyTimeout(!keep_on, 0); }

bool Qxpub_Display_IsStayOn() { return Qxsys_AppIdle_IsTimeoutOverridden(); }
