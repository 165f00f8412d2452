/*
 * Passes keys and hover moves from the window shell's callbacks to the subscribed queues. Init
 * hooks OnKey and OnHover into the shell; each builds a 32-byte payload and sends it through the
 * window message manager to the queues Subscribe added. One mutex guards both message managers
 * across subscribing, sending and channel closing. The window-closed key takes another path: it
 * runs the stop hook and sends no message.
 */
#include "products/common/src/vimo_stubs/qx_service_sim/qx_service_key.h"

#include <array>
#include <atomic>

#include "products/common/src/vimo_stubs/qx_service_sim/qx_window_shell.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_util/qxutil_msgmgr.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"

static constexpr char kQxSource[] = "products/common/src/vimo_stubs/qx_service_sim/qx_service_key";

namespace {
tQxVosMutex s_mutex;
std::array<tQxutilMsgMgrClient, QX_SERVICE_KEY_CLIENT_SLOTS> s_window_clients = {};
std::array<tQxutilMsgMgrClient, QX_SERVICE_KEY_CLIENT_SLOTS> s_launcher_clients = {};
tQxutilMsgMgr s_window_events = {
    QX_SERVICE_KEY_CLIENT_SLOTS, kqx_msg_window, 2, s_window_clients.data(), nullptr, 0, 0xFFFF, 0};
tQxutilMsgMgr s_launcher_events = {
    QX_SERVICE_KEY_CLIENT_SLOTS, kqx_msg_launcher, 14, s_launcher_clients.data(), nullptr, 0, 0xFFFF, 0};
}  // namespace

static void prv_lock() { QX_CHECK_AT(Qx_Vos_MutexLock(&s_mutex, QX_VOS_WAIT_FOREVER) == kqx_ok, kQxSource, 155); }

static void prv_unlock() { QX_CHECK_AT(Qx_Vos_MutexUnlock(&s_mutex) == kqx_ok, kQxSource, 164); }

// Subscribe hands this to the window manager. The ctx is taken as one of that manager's client
// entries, so the launcher manager needs its own callback.
static void prv_window_channel_closed(void* ctx) {
    prv_lock();
    Qxutil_MsgMgr_RefreshMask(&s_window_events, static_cast<tQxutilMsgMgrClient*>(ctx));
    prv_unlock();
}

static void prv_launcher_channel_closed(void* ctx) {
    prv_lock();
    Qxutil_MsgMgr_RefreshMask(&s_launcher_events, static_cast<tQxutilMsgMgrClient*>(ctx));
    prv_unlock();
}

void Qx_ServiceKey_Init() {
    Qx_ServiceSdl_RegisterKeyCallback(Qx_ServiceKey_OnKey);
    Qx_ServiceSdl_RegisterTouchObserver(Qx_ServiceKey_OnHover);
    QX_CHECK_AT(Qx_Vos_MutexCreate(&s_mutex, "qx_service_key") == kqx_ok, kQxSource, 209);
}

void Qx_ServiceKey_Deinit() {
    // Waits for a send or subscribe already under way, so neither manager is shut down in the
    // middle of one.
    prv_lock();
    Qx_ServiceSdl_RegisterKeyCallback(nullptr);
    Qx_ServiceSdl_RegisterTouchObserver(nullptr);
    QX_CHECK_AT(Qxutil_MsgMgr_Shutdown(&s_window_events) == kqx_ok, kQxSource, 222);
    QX_CHECK_AT(Qxutil_MsgMgr_Shutdown(&s_launcher_events) == kqx_ok, kQxSource, 225);
    prv_unlock();
    QX_CHECK_AT(Qx_Vos_MutexDelete(&s_mutex) == kqx_ok, kQxSource, 229);
}

// The queue joins both managers under one lock. A failure in either trips a QX_CHECK_AT, so the
// caller does not get it as a status.
eQxStatus Qx_ServiceKey_Subscribe(tQxVosMsgQueueHandle queue) {
    prv_lock();
    QX_CHECK_AT(Qxutil_MsgMgr_RegisterClient(&s_window_events, prv_window_channel_closed, queue, 0) == kqx_ok,
                kQxSource, 242);
    QX_CHECK_AT(Qxutil_MsgMgr_RegisterClient(&s_launcher_events, prv_launcher_channel_closed, queue, 2) == kqx_ok,
                kQxSource, 249);
    prv_unlock();
    return kqx_ok;
}

eQxStatus Qx_ServiceKey_Unsubscribe(tQxVosMsgQueueHandle queue) {
    prv_lock();
    QX_CHECK_AT(Qxutil_MsgMgr_UnregisterClient(&s_window_events, queue) == kqx_ok, kQxSource, 262);
    QX_CHECK_AT(Qxutil_MsgMgr_UnregisterClient(&s_launcher_events, queue) == kqx_ok, kQxSource, 266);
    prv_unlock();
    return kqx_ok;
}

static std::atomic<tQxServiceKeyStopHook> s_stop_hook{nullptr};

void Qx_ServiceKey_SetStopHook(tQxServiceKeyStopHook hook) { s_stop_hook = hook; }

eQxStatus Qx_ServiceKey_OnKey(int32_t event, int32_t key_code, int32_t modifiers) {
    if (key_code == QX_SDL_KEY_WINDOW_CLOSED) {
        // Loaded once, so the null test and the call use the same pointer even if SetStopHook
        // changes it in between. The hook runs without s_mutex held.
        tQxServiceKeyStopHook stop = s_stop_hook.load();
        if (stop != nullptr) {
            QX_CHECK_AT(stop() == kqx_ok, kQxSource, 108);
        }
        return kqx_ok;
    }
    // Zeroed first, so zero1, zero2 and the reserved fields go out as 0.
    tQxKeyEvent payload = {};
    payload.code = QX_SERVICE_KEY_CODE_KEY;
    payload.event = event;
    payload.key_code = key_code;
    payload.modifiers = modifiers;
    prv_lock();
    // A subscriber whose queue is full misses this key; the manager still hands
    // it to every other subscriber.
    eQxStatus sent = Qxutil_MsgMgr_Send(&s_window_events, 0, &payload, sizeof(payload));
    prv_unlock();
    // A failed send is only logged and the shell still gets kqx_ok, whereas OnHover hands its send
    // status back.
    if (sent != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Warning, "key %d dropped for a subscriber (status %d)", key_code,
                    static_cast<int>(sent));
    }
    return kqx_ok;
}

// The shell has already turned x and y into display pixels and clamped them to the panel: a
// pointer at device x 402 arrives as 402 / 4 = 100.
eQxStatus Qx_ServiceKey_OnHover(uint32_t time_ms, uint16_t x, uint16_t y) {
    tQxHoverEvent payload = {};
    payload.code = QX_SERVICE_KEY_CODE_TOUCH;
    payload.x = x;
    payload.y = y;
    payload.kind = QX_SERVICE_KEY_TOUCH_KIND_MOVE;
    payload.time_ms = time_ms;
    prv_lock();
    eQxStatus sent = Qxutil_MsgMgr_Send(&s_window_events, QX_SERVICE_KEY_HOVER_EVENTS, &payload, sizeof(payload));
    prv_unlock();
    return sent;
}
