#pragma once
// The key service: hands the desktop keyboard and the pointer's hover moves to
// every subscribed application queue as window messages, and turns the closing
// of the window into a request to stop the launcher.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

constexpr uint32_t QX_SERVICE_KEY_CLIENT_SLOTS = 10;
// Window-message codes of the two payloads.
constexpr uint32_t QX_SERVICE_KEY_CODE_KEY = 15;
constexpr uint32_t QX_SERVICE_KEY_CODE_TOUCH = 13;
constexpr uint32_t QX_SERVICE_KEY_TOUCH_KIND_MOVE = 512;
// Event bits a hover is sent with.
constexpr uint16_t QX_SERVICE_KEY_HOVER_EVENTS = 73;

// The 32-byte payload of a key message.
struct tQxKeyEvent {
    uint32_t code;  // 15
    uint32_t zero1;
    uint32_t zero2;
    uint32_t reserved1;
    int32_t event;      // 9 press, 65 release
    int32_t key_code;   // the window shell's key table, or the SDL keycode
    int32_t modifiers;  // 1 shift, 2 control, 4 alt
    uint32_t reserved2;
};
static_assert(sizeof(tQxKeyEvent) == 32, "key payload is 32 bytes");

// The 32-byte payload of a hover (a touch move with no button held).
struct tQxHoverEvent {
    uint32_t code;  // 13
    uint32_t zero1;
    uint32_t zero2;
    uint32_t reserved1;
    uint16_t x;  // display pixels
    uint16_t y;
    uint32_t kind;  // 512
    uint32_t time_ms;
    uint32_t reserved2;
};
static_assert(sizeof(tQxHoverEvent) == 32, "hover payload is 32 bytes");

// Registers with the window shell and creates "qx_service_key".
void Qx_ServiceKey_Init();
// Asked to stop the system when the window is closed: start-up installs the
// launcher's Qx_Gui_Launcher_RequestStop. Without it nobody is asked.
typedef eQxStatus (*tQxServiceKeyStopHook)();
void Qx_ServiceKey_SetStopHook(tQxServiceKeyStopHook hook);
void Qx_ServiceKey_Deinit();
eQxStatus Qx_ServiceKey_Subscribe(tQxVosMsgQueueHandle queue);
eQxStatus Qx_ServiceKey_Unsubscribe(tQxVosMsgQueueHandle queue);
// The window shell's key callback.
eQxStatus Qx_ServiceKey_OnKey(int32_t event, int32_t key_code, int32_t modifiers);
// The window shell's touch observer.
eQxStatus Qx_ServiceKey_OnHover(uint32_t time_ms, uint16_t x, uint16_t y);
