/*
 * Links a script's peerSocket object to the phone: outgoing values are encoded and then sent or
 * queued, incoming packets are decoded and delivered as events. The functions share one tMsgState,
 * which Init must create before Get opens the session. prv_send hands a message straight to the
 * link while the pending list is empty and appends it otherwise; Flush later drains that list from
 * its head. Session changes, packets, sent notices and the retry timer each have their own entry
 * point, and what script should hear goes through prv_deliver. Deinit frees the state, so late
 * callbacks must expect to find none.
 */
#include "qx_libs/plumojs/src/api/qx_js_api_icomm.h"

#include <cstdio>
#include <cstring>

#include "qx_libs/plumojs/src/api/plumo_api_error.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/plumo_api_util_smo.h"
#include "qx_libs/plumojs/src/api/qx_js_api_events.h"
#include "qx_libs/plumojs/src/api/qx_js_api_require.h"
#include "qx_libs/plumojs/src/common/plumo_list.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_small.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_timer.h"
#include "qx_private/qx_app_data/qx_app_data.h"
#include "qx_private/qx_system/qx_debug_log.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/api/qx_js_api_icomm.cpp";
static constexpr uint32_t kRetryTimer = 1;  // the port's messaging timer
// These two equal PEER_INITIATED and CONNECTION_LOST as exposed on the close event and in
// CloseCode, so the numbers have to change together.
static constexpr uint32_t kCloseCodePeer = 1;
static constexpr uint32_t kCloseCodeLost = 2;

// Indexed by the link's reason number. Qx_JsAPI_Messaging_OnSessionState also tests reasons 1 and
// 6 by number, so the order is fixed.
static const char* const kReasons[7] = {
    "Packet sending explicitly cancelled",
    "No transport mechanism to remote platform",
    "Connection exists, but no response",
    "Error communicating with Quorix Site",
    "Companion app not found or not started",
    "Companion app error",
    "Failed to establish a session with Companion app",
};

// One queued send; it owns its buffer.
struct tMsgNode {
    // Stays first, because the list functions receive this node cast to tPlumoListNode.
    tMsgNode* next;
    uint8_t* buffer;
    uint32_t size;
};
// Two 8-byte pointers and a 4-byte size make 20 bytes, which alignment pads to 24; this holds with
// 64-bit pointers.
static_assert(sizeof(tMsgNode) == 24, "a queued send takes 24 bytes");

struct tMsgState {
    tPlumoList pending;
    int32_t sent;         // handed to the link since the last decrease check
    int32_t queued;       // bytes in the pending list
    int32_t last_queued;  // queued bytes at the last check
    // Set while a sent notice is outstanding, so several sends share one notice.
    uint8_t notify_posted;
    // Set from just before an open attempt until that attempt fails or the link reports state 3. A
    // state 0 close leaves it set.
    uint8_t session_created;
    // What script was last told, not what the link reports; prv_is_open asks the link itself.
    uint8_t closed;
    tQxJsValue module;
    tQxJsValue socket;
};

static uint32_t prv_id(const char* text) { return plumo_magic_id_of(text); }

static tMsgState* prv_state() { return static_cast<tMsgState*>(Qx_JsAPI_ModuleState_Get(kqx_jsapi_slot_messaging)); }

// The index is unsigned, so one comparison covers the range: 6 gives the last text, 7 and above
// the fallback.
const char* Qx_JsAPI_Messaging_ReasonText(uint32_t reason) {
    return reason < 7 ? kReasons[reason] : "Unknown session error";
}

// ---- events ----

// The handler property first (called with the event, or without an argument),
// then the listeners of the type.
static void prv_deliver(tMsgState* s, const char* type, const char* handler_name, tQxJsValue event) {
    if (s->socket == kQxJsNoValue) {
        return;
    }
    // A handler may run code that tears the module down. The extra reference keeps the socket
    // usable through both deliveries, and s is not read after this point.
    tQxJsValue socket = Qx_JsEngine_Copy(s->socket);
    if (event != kQxJsNoValue) {
        // The handler property sees the event's type as the listeners do.
        Qx_JsEngine_Release(Qx_JsAPI_Events_CreateEvent(prv_id(type), event));
    }
    tQxJsValue handler = plumo_get_property(socket, prv_id(handler_name));
    if (Qx_JsEngine_IsFunction(handler)) {
        // Without an event the argument count is 0, so the handler property is not passed the
        // no-value marker.
        plumo_call_and_report(handler, socket, &event, event != kQxJsNoValue ? 1 : 0);
    }
    Qx_JsEngine_Release(handler);
    Qx_JsAPI_Events_Emit(socket, prv_id(type), event);
    Qx_JsEngine_Release(socket);
}

static void prv_set_number(tQxJsValue object, const char* name, double value, bool writable) {
    tQxJsValue number = Qx_JsEngine_Number(value);
    if (writable) {
        plumo_set_property(object, prv_id(name), number);
    } else {
        plumo_define_data_property(object, prv_id(name), number, false);
    }
    Qx_JsEngine_Release(number);
}

static void prv_set_text(tQxJsValue object, const char* name, const char* text) {
    tQxJsValue value = Qx_JsEngine_StringZ(text);
    plumo_set_property(object, prv_id(name), value);
    Qx_JsEngine_Release(value);
}

static void prv_deliver_error(tMsgState* s, uint32_t code, const char* message) {
    tQxJsValue event = Qx_JsEngine_Object();
    prv_set_number(event, "code", code, true);
    prv_set_text(event, "message", message);
    // Both callers pass code 1, so a handler can compare event.code with event.BUFFER_FULL.
    prv_set_number(event, "BUFFER_FULL", 1, false);
    prv_deliver(s, "error", "onerror", event);
    Qx_JsEngine_Release(event);
}

// Drops messages without telling script. The sent count is cleared too, so bufferedAmount reads 0
// afterwards.
static void prv_drop_queue(tMsgState* s) {
    tMsgNode* node = reinterpret_cast<tMsgNode*>(s->pending.first);
    s->pending.first = nullptr;
    while (node != nullptr) {
        // The link is read before the node that holds it is freed.
        tMsgNode* next = node->next;
        Qx_Plumoport_Free(node->buffer);
        Qx_Plumoport_Free(node);
        node = next;
    }
    s->queued = 0;
    s->sent = 0;
}

// "close" once per opening: the queue goes with it.
static void prv_deliver_close(tMsgState* s, uint32_t code, const char* reason, bool clean) {
    // Init starts with closed at 1, so a failure before the first "open" gives no "close". An
    // error followed by a state 0 report gives one event, not two.
    if (s->closed != 0) {
        return;
    }
    // The queue and the flag are settled before script runs: a handler that reads bufferedAmount
    // gets 0, and a second close arriving during the handler is ignored.
    prv_drop_queue(s);
    s->closed = 1;
    tQxJsValue event = Qx_JsEngine_Object();
    prv_set_number(event, "code", code, true);
    prv_set_text(event, "reason", reason);
    tQxJsValue was_clean = Qx_JsEngine_Boolean(clean);
    plumo_set_property(event, prv_id("wasClean"), was_clean);
    Qx_JsEngine_Release(was_clean);
    prv_set_number(event, "PEER_INITIATED", 1, false);
    prv_set_number(event, "CONNECTION_LOST", 2, false);
    prv_set_number(event, "SOCKET_ERROR", 3, false);
    prv_deliver(s, "close", "onclose", event);
    Qx_JsEngine_Release(event);
}

// ---- session ----

void Qx_JsAPI_Messaging_CreateSession() {
    tMsgState* s = prv_state();
    if (s == nullptr || s->session_created != 0) {
        return;
    }
    // Set before the open call, so a nested request made while opening returns at once instead of
    // opening a second session.
    s->session_created = 1;
    int32_t status = Qx_Plumoport_Icomm_Open();
    if (status == 0) {
        return;
    }
    tQxPlumoAnnotation a = {};
    a.type = 4;
    a.subtype = 1;
    a.header[0] = 14;
    // Keeps the low 16 bits only: a status of -2 is recorded as 65534. The log line below carries
    // the full value.
    uint16_t value = static_cast<uint16_t>(status);
    memcpy(a.data, &value, sizeof(value));
    a.length = sizeof(value);
    Qx_Plumoport_WriteAnnotation(&a);
    plumo_logf(0,
               "Failed to create a messaging session (%d). Retrying in %d ms or when we try to send another "
               "message, whichever comes first.",
               static_cast<int>(status), static_cast<int>(kQxJsMessagingRetryMs));
    // Cleared again so that either the timer or the next send can make another attempt; while it
    // is set, this function returns at its first check.
    s->session_created = 0;
    Qx_Plumoport_Timer_Create(kRetryTimer);
    Qx_Plumoport_Timer_Start(kQxJsMessagingRetryMs, kRetryTimer);
}

void Qx_JsAPI_Messaging_OnRetryTimer() {
    // Deleted before the new attempt, since a failing attempt creates a timer with the same id. If
    // a send has opened the session in the meantime, deleting the timer is all that happens.
    Qx_Plumoport_Timer_Delete(kRetryTimer);
    tMsgState* s = prv_state();
    if (s != nullptr && s->session_created == 0) {
        Qx_JsAPI_Messaging_CreateSession();
    }
}

static bool prv_is_open() { return !Qx_Plumoport_Icomm_IsClosed(); }

// Fires when bytes were handed to the link or the queue length changed since the last check. With
// sent 100 and an unchanged queue it fires once; a second check straight after finds sent 0 and
// stays silent.
static void prv_decrease_check(tMsgState* s) {
    if (s->sent <= 0 && s->queued == s->last_queued) {
        return;
    }
    // Both counters are updated before the event, so the handler reads the new bufferedAmount and
    // a send it makes counts towards the next check.
    s->sent = 0;
    s->last_queued = s->queued;
    prv_deliver(s, "bufferedamountdecrease", "onbufferedamountdecrease", kQxJsNoValue);
}

void Qx_JsAPI_Messaging_OnDataSent() {
    tMsgState* s = prv_state();
    if (s == nullptr) {
        return;
    }
    // Cleared before the event, so a send made inside the handler can post a notice of its own.
    s->notify_posted = 0;
    prv_decrease_check(s);
}

void Qx_JsAPI_Messaging_Flush() {
    tMsgState* s = prv_state();
    if (s == nullptr || !prv_is_open()) {
        return;
    }
    for (;;) {
        tMsgNode* node = reinterpret_cast<tMsgNode*>(s->pending.first);
        // A node leaves the list only once the link has accepted it. On any other result it stays
        // at the head, and the next flush starts with the same message.
        if (node == nullptr || Qx_Plumoport_Icomm_Send(node->buffer, node->size) != kqx_plumoport_icomm_sent) {
            break;
        }
        plumo_list_remove(&s->pending, reinterpret_cast<tPlumoListNode*>(node));
        s->queued -= static_cast<int32_t>(node->size);
        s->sent += static_cast<int32_t>(node->size);
        Qx_Plumoport_Free(node->buffer);
        Qx_Plumoport_Free(node);
    }
    // One check for the whole flush: if messages of 100 and 200 bytes go out, queued falls by 300,
    // sent rises by 300, and script gets a single event.
    prv_decrease_check(s);
}

void Qx_JsAPI_Messaging_OnSessionState(uint32_t state, uint32_t reason) {
    Qx_DebugLog(kQxDebugLogLevel_Debug, "%s: state change to %u", "Qxapp_RunJs_HandleAppCommMsg",
                static_cast<unsigned>(state));
    tMsgState* s = prv_state();
    if (s == nullptr) {
        return;
    }
    const char* text = Qx_JsAPI_Messaging_ReasonText(reason);
    if (state == 2) {
        // A repeated open report is silent; "open" is delivered only when script last saw the
        // socket closed.
        if (s->closed != 0) {
            s->closed = 0;
            prv_deliver(s, "open", "onopen", kQxJsNoValue);
        }
    } else if (state == 3) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Sending close due to error: %s", text);
        prv_deliver_close(s, kCloseCodeLost, text, false);
        // The order matters: script hears "close" first, then the link is shut, and the flag must
        // be cleared because Qx_JsAPI_Messaging_CreateSession does nothing while it is set.
        Qx_Plumoport_Icomm_Close();
        s->session_created = 0;
        Qx_JsAPI_Messaging_CreateSession();
    } else if (state == 0) {
        // Reason 1 keeps session_created set and asks for no new session; a later state 2 delivers
        // "open" again.
        if (reason == 1) {
            Qx_DebugLog(kQxDebugLogLevel_Debug, "Connection closed due to: %s, wait for app comms to re-establish",
                        text);
            prv_deliver_close(s, kCloseCodePeer, text, false);
        } else if (reason == 6) {
            prv_deliver_close(s, kCloseCodeLost, text, false);
            // Delivered even when the close above was suppressed, so for a session that never
            // opened the script gets just this error.
            prv_deliver_error(s, 1, "Cannot establish icomm session for this app.  Try restarting.");
            Qx_DebugLog(kQxDebugLogLevel_Error, "Interactive Comm session no longer available for this app: %s", text);
        } else {
            prv_deliver_close(s, kCloseCodePeer, "Session Closed", true);
        }
    }
}

// Reads and decodes the packet when someone listens.
static void prv_process_packet(tMsgState* s, int32_t handle) {
    tQxJsValue socket = s->socket;
    // Listeners and the handler property are both checked before the packet is touched, so an
    // unheard message costs no buffer and no decoding.
    bool heard = Qx_JsAPI_Events_HasListeners(socket, prv_id("message"));
    if (!heard) {
        tQxJsValue handler = plumo_get_property(socket, prv_id("onmessage"));
        heard = Qx_JsEngine_IsFunction(handler);
        Qx_JsEngine_Release(handler);
    }
    if (!heard) {
        return;
    }
    tQxAppDataInfo info = {};
    eQxStatus status = Qx_AppData_GetInfo(handle, &info);
    if (status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "unable to get info for handle %08x, status=%d",
                    static_cast<unsigned>(handle), static_cast<int>(status));
        return;
    }
    const uint64_t size = info.element_size * info.element_count;
    // A packet of 1027 bytes passes, one of 1028 is logged and dropped. The limit also means the
    // 32-bit casts below lose nothing.
    if (size > kQxJsMessagingMaxMessage) {
        plumo_logf(4, "Dropped a message of %llu bytes: larger than %u bytes", static_cast<unsigned long long>(size),
                   static_cast<unsigned>(kQxJsMessagingMaxMessage));
        return;
    }
    if (size == 0) {
        return;
    }
    uint8_t* buffer = static_cast<uint8_t*>(Qx_Plumoport_Alloc(static_cast<uint32_t>(size)));
    if (buffer == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to allocate %d bytes for packet handle %08x.",
                    static_cast<int>(size), static_cast<unsigned>(handle));
        return;
    }
    uint64_t read = 0;
    status = Qx_AppData_Read(handle, 0, buffer, size, &read);
    // A short read counts as a failure even when the status is good, so a partly filled buffer is
    // not decoded.
    if (status != kqx_ok || read != size) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "read %d bytes, expected %d bytes for handle %08x. status = %d",
                    static_cast<int>(read), static_cast<int>(size), static_cast<unsigned>(handle),
                    static_cast<int>(status));
        Qx_Plumoport_Free(buffer);
        return;
    }
    tQxJsValue value = kQxJsNoValue;
    status = Qx_JsCbor_Decode(nullptr, buffer, static_cast<uint32_t>(size), &value);
    Qx_Plumoport_Free(buffer);
    if (status != kqx_ok || value == kQxJsNoValue) {
        char line[64];
        snprintf(line, sizeof(line), "Failed to deserialize CBOR buf of len: %zu, err: %d", static_cast<size_t>(size),
                 static_cast<int>(status));
        plumo_log(4, line);
        return;
    }
    tQxJsValue event = Qx_JsEngine_Object();
    plumo_set_property(event, prv_id("data"), value);
    Qx_JsEngine_Release(value);
    prv_deliver(s, "message", "onmessage", event);
    Qx_JsEngine_Release(event);
}

void Qx_JsAPI_Messaging_OnPacket(int32_t handle) {
    if (handle < 1) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: invalid packet handle", "prv_process_app_comm_packet");
        return;
    }
    tMsgState* s = prv_state();
    if (s != nullptr && s->socket != kQxJsNoValue) {
        prv_process_packet(s, handle);
    }
    // The one release for a valid handle, whether the packet was delivered, dropped or had no
    // state to go to. prv_process_packet therefore returns early without releasing it.
    Qx_AppData_Release(handle);
}

// ---- peerSocket ----

// Appends a buffer the queue then owns; false (after the "error" event) when the
// node cannot be allocated.
static bool prv_enqueue(tMsgState* s, uint8_t* buffer, uint32_t size) {
    // On failure the buffer still belongs to the caller, which frees it and also returns an error,
    // so script sees both the event and the failed call.
    tMsgNode* node = static_cast<tMsgNode*>(Qx_Plumoport_Alloc(sizeof(tMsgNode)));
    if (node == nullptr) {
        prv_deliver_error(s, 1, "out of memory");
        return false;
    }
    node->next = nullptr;
    node->buffer = buffer;
    node->size = size;
    plumo_list_append(&s->pending, reinterpret_cast<tPlumoListNode*>(node));
    s->queued += static_cast<int32_t>(size);
    return true;
}

static tQxJsValue prv_send(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    tMsgState* s = prv_state();
    if (s == nullptr) {
        return plumo_error_create(kqx_js_error_common, "InvalidStateError");
    }
    // Sending is the second way to retry a failed session, ahead of the timer. The link may still
    // not be open right after it, in which case this send fails with InvalidStateError.
    if (s->session_created == 0) {
        Qx_JsAPI_Messaging_CreateSession();
    }
    if (!prv_is_open()) {
        return plumo_error_create(kqx_js_error_common, "InvalidStateError");
    }
    if (argc < 1) {
        return plumo_error_not_enough_args();
    }
    uint8_t* buffer = nullptr;
    uint32_t size = 0;
    tQxJsValue error = kQxJsNoValue;
    if (!plumo_smo_encode(args[0], &buffer, &size, &error, nullptr, nullptr)) {
        return error;
    }
    if (size == 0 || size > kQxJsMessagingMaxMessage) {
        Qx_Plumoport_Free(buffer);
        return plumo_error_create(kqx_js_error_common, "RangeError");
    }
    // While older messages wait, a new one joins the end even if the link could take it now;
    // sending it directly would overtake them.
    if (s->pending.first != nullptr) {
        if (!prv_enqueue(s, buffer, size)) {
            Qx_Plumoport_Free(buffer);
            return plumo_error_create(kqx_js_error_common, "out of memory");
        }
        return Qx_JsEngine_Undefined();
    }
    uint32_t result = Qx_Plumoport_Icomm_Send(buffer, size);
    // Busy is the one result that queues the message, and the buffer then passes to the node. For
    // the other results it is freed below, as the link call does not take it over.
    if (result == kqx_plumoport_icomm_busy) {
        if (!prv_enqueue(s, buffer, size)) {
            Qx_Plumoport_Free(buffer);
            return plumo_error_create(kqx_js_error_common, "out of memory");
        }
        return Qx_JsEngine_Undefined();
    }
    Qx_Plumoport_Free(buffer);
    if (result != kqx_plumoport_icomm_sent) {
        return plumo_error_create(kqx_js_error_common, "Unexpected send error");
    }
    s->sent += static_cast<int32_t>(size);
    // If posting the notice fails the flag stays 0, and the next direct send tries again.
    if (s->notify_posted == 0 && Qx_Plumoport_Icomm_NotifySent() == 0) {
        s->notify_posted = 1;
    }
    return Qx_JsEngine_Undefined();
}

static tQxJsValue prv_ready_state(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    // 0 and 1 match the OPEN and CLOSED constants set up in Init.
    return Qx_JsEngine_Number(prv_is_open() ? 0 : 1);
}

static tQxJsValue prv_buffered_amount(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    tMsgState* s = prv_state();
    // Bytes handed to the link still count until the next decrease check. After a direct send of
    // 100 bytes with 50 queued this gives 150, and after the sent notice 50.
    return Qx_JsEngine_Number(s != nullptr ? s->sent + s->queued : 0);
}

// ---- module ----

struct tConstant {
    const char* name;
    uint32_t value;
};

// A plain object of read-only numbers, as a writable property of the prototype.
static void prv_constants(tQxJsValue prototype, const char* name, const tConstant* rows, uint32_t count) {
    tQxJsValue object = Qx_JsEngine_Object();
    for (uint32_t i = 0; i < count; ++i) {
        prv_set_number(object, rows[i].name, rows[i].value, false);
    }
    plumo_set_property(prototype, prv_id(name), object);
    Qx_JsEngine_Release(object);
}

static tQxJsValue prv_module_ctor(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    return Qx_JsEngine_Undefined();
}

void Qx_JsAPI_Messaging_Init() {
    tMsgState* s = static_cast<tMsgState*>(Qx_JsAPI_ModuleState_Alloc(kqx_jsapi_slot_messaging, sizeof(tMsgState)));
    Qx_Plumoport_Assert(s != nullptr, "state", kQxSource, __LINE__);
    s->pending.first = nullptr;
    // No queue length equals -1, so the first decrease check delivers its event even if nothing
    // was sent.
    s->last_queued = -1;
    s->closed = 1;
    s->module = kQxJsNoValue;
    tQxJsValue prototype = plumo_create_global_class(prv_id("MessagingModule"), prv_module_ctor);
    s->socket = Qx_JsEngine_Object();
    Qx_JsAPI_Events_InheritEventTarget(s->socket);
    static const tConstant kSocket[3] = {{"OPEN", 0}, {"CLOSED", 1}, {"MAX_MESSAGE_SIZE", kQxJsMessagingMaxMessage}};
    for (const tConstant& c : kSocket) {
        prv_set_number(s->socket, c.name, c.value, false);
    }
    plumo_add_function_if_absent(s->socket, prv_id("send"), prv_send);
    plumo_define_accessor(s->socket, prv_id("readyState"), prv_ready_state, nullptr);
    plumo_define_accessor(s->socket, prv_id("bufferedAmount"), prv_buffered_amount, nullptr);
    // The socket sits on the prototype, so the module object reaches it by inheritance. The state
    // keeps its own reference, which prv_deliver uses and Deinit releases.
    plumo_set_property(prototype, prv_id("peerSocket"), s->socket);
    prv_constants(prototype, "MessageSocket", kSocket, 3);
    static const tConstant kReady[2] = {{"OPEN", 0}, {"CLOSED", 1}};
    prv_constants(prototype, "ReadyState", kReady, 2);
    static const tConstant kMessage[1] = {{"MAX_MESSAGE_SIZE", kQxJsMessagingMaxMessage}};
    prv_constants(prototype, "MessageConstants", kMessage, 1);
    static const tConstant kError[1] = {{"BUFFER_FULL", 1}};
    prv_constants(prototype, "ErrorCode", kError, 1);
    prv_constants(prototype, "ErrorEvent", kError, 1);
    static const tConstant kClose[3] = {{"PEER_INITIATED", 1}, {"CONNECTION_LOST", 2}, {"SOCKET_ERROR", 3}};
    prv_constants(prototype, "CloseCode", kClose, 3);
    prv_constants(prototype, "CloseEvent", kClose, 3);
    Qx_JsEngine_Release(prototype);
}

tQxJsValue Qx_JsAPI_Messaging_Get() {
    tMsgState* s = prv_state();
    Qx_Plumoport_Assert(s != nullptr, "state", kQxSource, __LINE__);
    // Get may run once per Init; a second call would open no new session and overwrite the held
    // module reference.
    Qx_Plumoport_Assert(s->module == kQxJsNoValue, "jerry_value_is_undefined(state->icomms_module)", kQxSource,
                        __LINE__);
    Qx_JsAPI_Messaging_CreateSession();
    s->module = plumo_construct(prv_id("MessagingModule"), nullptr, 0);
    return Qx_JsEngine_Copy(s->module);
}

void Qx_JsAPI_Messaging_Deinit() {
    tMsgState* s = prv_state();
    if (s == nullptr) {
        return;
    }
    prv_drop_queue(s);
    // A retry still pending would post to a queue nobody reads.
    Qx_Plumoport_Timer_Delete(kRetryTimer);
    if (s->module != kQxJsNoValue) {
        Qx_JsEngine_Release(s->module);
    }
    if (s->socket != kQxJsNoValue) {
        Qx_JsEngine_Release(s->socket);
    }
    // Freed last, because the steps above still read the queue and both references from it.
    Qx_JsAPI_ModuleState_Free(kqx_jsapi_slot_messaging);
}
