/*
 * Simulates the phone link between one application at a time and the control server.
 * Qx_AppComm_Init has to run first, because the other calls lock the mutex it creates.
 * Qx_AppComm_Send and Qx_AppComm_Deliver share prv_enqueue, which copies the bytes into a data
 * object and posts its handle to the other side's queue. Only sending is flow-controlled: one
 * message may be in flight until Qx_AppComm_Poll releases it and, after a refusal, tells the
 * application to try again. Shared state is read and written under s_mutex, while messages are
 * posted after it is released.
 */
#include "products/common/src/vimo_stubs/qx_app_comm_sim.h"

#include <cstdlib>
#include <cstring>

#include "qx_private/qx_app_data/qx_app_data.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"

static constexpr char kQxSource[] = "qx_app_comm_sim.cpp";

static tQxVosMutex s_mutex;  // "ICOMMtx": the flow-control state and who holds the link
static bool s_initialised = false;
static tQxVosMsgQueueHandle s_app_queue = 0;   // 0: no link open
static uint32_t s_holder = 0;                  // process id that opened the link
static tQxVosMsgQueueHandle s_peer_queue = 0;  // 0: the control server is not registered
static uint64_t s_session_state = 0;
// Only 0 or 1: a send sets it when it is 0, and a poll counts it down.
static uint64_t s_in_flight = 0;
// Remembers that a send was turned away, so that the next poll sends one notice however many were
// refused.
static bool s_refused = false;

static void prv_lock() {
    QX_CHECK_AT(s_initialised, kQxSource, __LINE__);
    QX_CHECK_AT(Qx_Vos_MutexLock(&s_mutex, QX_VOS_WAIT_FOREVER) == kqx_ok, kQxSource, __LINE__);
}

static void prv_unlock() { QX_CHECK_AT(Qx_Vos_MutexUnlock(&s_mutex) == kqx_ok, kQxSource, __LINE__); }

// Release callback of the data object, which owns the copy once it has been created.
static void prv_free_copy(void* buffer, void* context) { free(buffer); }

// Returns 0 when no link is open, which prv_enqueue turns into kqx_object_unavailable.
static tQxVosMsgQueueHandle prv_app_queue() {
    prv_lock();
    tQxVosMsgQueueHandle queue = s_app_queue;
    prv_unlock();
    return queue;
}

// The common path of send and deliver.
static eQxStatus prv_enqueue(bool is_send, tQxVosMsgQueueHandle to, uint32_t owner, uint64_t size, const void* bytes) {
    // A null pointer is accepted for an empty message only.
    if (bytes == nullptr && size != 0) {
        return kqx_invalid_param;
    }
    if (is_send) {
        prv_lock();
        // Test and claim share one locked section, so two senders cannot both find the link free.
        if (s_in_flight != 0) {
            s_refused = true;
            prv_unlock();
            return kqx_busy;
        }
        s_in_flight = 1;
        prv_unlock();
    }
    if (to <= 0) {
        return kqx_object_unavailable;
    }

    // At least one byte, because malloc(0) may return null and would look like a lack of memory.
    // The copy lets the caller reuse its buffer as soon as the call returns.
    void* copy = malloc(size != 0 ? size : 1);
    if (copy == nullptr) {
        QX_FATAL_AT(kQxSource, 107);
    }
    if (size != 0) {
        memcpy(copy, bytes, size);
    }
    tQxHandle handle = Qx_AppData_NewFromMemory(copy, size, owner, prv_free_copy, nullptr);
    if (handle <= 0) {
        // No object to carry it: the message is lost, but not the memory.
        free(copy);
        Qx_DebugLog(kQxDebugLogLevel_Error, "appcomm: no data object for a %llu-byte message (%d)",
                    static_cast<unsigned long long>(size), static_cast<int>(handle));
        return kqx_no_resources;
    }
    tQxAppCommDataMsg msg{};
    msg.size = size;
    msg.handle = handle;
    eQxStatus status = Qx_Vos_MsgQueueSend(to, kqx_msg_appcomm, QX_APPCOMM_MESSAGE, 0, &msg, sizeof(msg));
    if (status != kqx_ok) {
        // Nobody will ever receive this handle: give its slot and the copy back,
        // or a phone that stops reading would use up every data object.
        Qx_AppData_Discard(handle);
    }
    return status;
}

eQxStatus Qx_AppComm_Init() {
    // The mutex is created once; a repeated call only resets the state, dropping an open link and
    // the registered peer.
    if (!s_initialised) {
        QX_CHECK_AT(Qx_Vos_MutexCreate(&s_mutex, "ICOMMtx") == kqx_ok, kQxSource, __LINE__);
        s_initialised = true;
    }
    prv_lock();
    s_app_queue = 0;
    s_holder = 0;
    s_peer_queue = 0;
    s_session_state = 0;
    s_in_flight = 0;
    s_refused = false;
    prv_unlock();
    return kqx_ok;
}

eQxStatus Qx_AppComm_Open(tQxVosMsgQueueHandle app_queue, int32_t* handle) {
    if (app_queue <= 0 || handle == nullptr) {
        return kqx_invalid_param;
    }
    prv_lock();
    // Refuses any second open, even by the process that already holds the link.
    if (s_app_queue != 0) {
        prv_unlock();
        Qx_DebugLog(kQxDebugLogLevel_Warning, "appcomm: the phone link is held by another application");
        return kqx_busy;
    }
    s_app_queue = app_queue;
    s_holder = Qx_Vos_GetCurrentProcessId();
    prv_unlock();
    *handle = QX_APPCOMM_HANDLE;
    return kqx_ok;
}

eQxStatus Qx_AppComm_Close(int32_t handle) {
    QX_CHECK_AT(handle == QX_APPCOMM_HANDLE, kQxSource, 83);
    prv_lock();
    QX_CHECK_AT(s_app_queue != 0, kQxSource, 84);
    // Every application holds the same handle value, and one that was refused the
    // link still closes it on its way out: only the holder, or a system process
    // cleaning up for it, may cut the link.
    const uint32_t caller = Qx_Vos_GetCurrentProcessId();
    if (Qx_AppId_IsApp(caller) && caller != s_holder) {
        prv_unlock();
        Qx_DebugLog(kQxDebugLogLevel_Warning, "appcomm: application %u does not hold the phone link", caller);
        return kqx_busy;
    }
    s_app_queue = 0;
    s_holder = 0;
    prv_unlock();
    return kqx_ok;
}

eQxStatus Qx_AppComm_RegisterPeerQueue(tQxVosMsgQueueHandle queue) {
    prv_lock();
    // One registration per Init: nothing else sets the queue back to 0.
    QX_CHECK_AT(s_peer_queue == 0, kQxSource, 56);
    s_peer_queue = queue;
    prv_unlock();
    return kqx_ok;
}

eQxStatus Qx_AppComm_GetSessionState(int32_t handle, uint64_t* out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    prv_lock();
    *out = s_session_state;
    prv_unlock();
    return kqx_ok;
}

eQxStatus Qx_AppComm_SetSessionState(const uint64_t* state) {
    if (state == nullptr) {
        return kqx_invalid_param;
    }
    prv_lock();
    // Stored before the queue is looked at, so an application that opens the link later can still
    // fetch it with Qx_AppComm_GetSessionState.
    s_session_state = *state;
    tQxVosMsgQueueHandle queue = s_app_queue;
    prv_unlock();
    if (queue == 0) {
        return kqx_ok;
    }
    tQxAppCommSessionMsg msg{};
    msg.session_state = *state;
    return Qx_Vos_MsgQueueSend(queue, kqx_msg_appcomm, QX_APPCOMM_SESSION_STATE, 0, &msg, sizeof(msg));
}

eQxStatus Qx_AppComm_Send(int32_t handle, uint64_t size, const void* bytes) {
    // Read in a lock of its own, since prv_enqueue takes the mutex itself.
    prv_lock();
    tQxVosMsgQueueHandle peer = s_peer_queue;
    prv_unlock();
    return prv_enqueue(true, peer, QX_APPCOMM_PHONE_APP_ID, size, bytes);
}

// Skips the in-flight limit, so a delivery is never answered with a flow-control refusal.
eQxStatus Qx_AppComm_Deliver(uint32_t owner, uint64_t size, const void* bytes) {
    return prv_enqueue(false, prv_app_queue(), owner, size, bytes);
}

eQxStatus Qx_AppComm_Poll() {
    // Sleeps before taking the lock, so senders are not held up meanwhile.
    Qx_Vos_Sleep(QX_APPCOMM_POLL_MS);
    prv_lock();
    bool tell = false;
    if (s_in_flight != 0) {
        --s_in_flight;
    }
    // If A is in flight and B was refused, this poll frees the link and announces it. B was not
    // kept, so the application has to send it again.
    if (s_refused) {
        s_refused = false;
        tell = true;
    }
    tQxVosMsgQueueHandle queue = s_app_queue;
    prv_unlock();
    if (!tell || queue == 0) {
        return kqx_ok;
    }
    return Qx_Vos_MsgQueueSend(queue, kqx_msg_appcomm, QX_APPCOMM_MAY_SEND, 0, nullptr, 0);
}

eQxStatus Qx_AppComm_NotifyAppStarted(uint32_t app_id) { return kqx_ok; }

// A stopped application's link is not released here; that takes a call to Qx_AppComm_Close.
eQxStatus Qx_AppComm_NotifyAppStopped(uint32_t app_id) { return kqx_ok; }
