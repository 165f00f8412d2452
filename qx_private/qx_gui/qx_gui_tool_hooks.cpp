/*
 * Forwards GUI core calls through one shared table of function pointers. Each wrapper loads the
 * table pointer, checks it and the one entry it needs, then calls that entry. A missing entry
 * makes the lock pair do nothing and the other wrappers return a status.
 */
#include "qx_private/qx_gui/qx_gui_tool_hooks.h"

#include <atomic>

static std::atomic<const tQxGuiToolHooks*> s_hooks{nullptr};

// Only the pointer is stored, so the table must stay valid while a wrapper may still use it, even
// after it has been replaced.
void Qx_GuiTools_SetHooks(const tQxGuiToolHooks* hooks) { s_hooks.store(hooks); }

void Qx_GuiTools_LockGuiContext(uint8_t which) {
    const tQxGuiToolHooks* hooks = s_hooks.load();
    if (hooks != nullptr && hooks->lock_gui_context != nullptr) {
        hooks->lock_gui_context(which, 0);
    }
}

void Qx_GuiTools_UnlockGuiContext(uint8_t which) {
    const tQxGuiToolHooks* hooks = s_hooks.load();
    if (hooks != nullptr && hooks->unlock_gui_context != nullptr) {
        hooks->unlock_gui_context(which);
    }
}

eQxStatus Qx_GuiTools_NotifyAppStatus(const void* record) {
    const tQxGuiToolHooks* hooks = s_hooks.load();
    if (hooks == nullptr || hooks->notify_app_status == nullptr) {
        return kqx_not_available;
    }
    return hooks->notify_app_status(record);
}

eQxStatus Qx_GuiTools_GetDebugElementId(uint32_t which, char* buffer, uint32_t* size) {
    const tQxGuiToolHooks* hooks = s_hooks.load();
    if (hooks == nullptr || hooks->get_debug_element_id == nullptr) {
        return kqx_not_found;
    }
    return hooks->get_debug_element_id(which, buffer, size);
}

// The local copy keeps the null test and the call on the same table when another thread swaps the
// pointer in between. The macro ends in a return, so it must be the last statement of its
// function.
#define QX_GUI_TOOL_CALL(field, ...)                   \
    const tQxGuiToolHooks* hooks = s_hooks.load();     \
    if (hooks == nullptr || hooks->field == nullptr) { \
        return kqx_not_available;                      \
    }                                                  \
    return hooks->field(__VA_ARGS__)

eQxStatus Qx_GuiTools_DevBridgeGetState(int32_t* state) { QX_GUI_TOOL_CALL(devbridge_get_state, state); }
eQxStatus Qx_GuiTools_DevBridgeConsole(uint32_t kind, uint32_t severity, const char* text) {
    QX_GUI_TOOL_CALL(devbridge_console, kind, severity, text);
}
eQxStatus Qx_GuiTools_DevBridgeLifecycle(uint32_t app_id, uint32_t kind) {
    QX_GUI_TOOL_CALL(devbridge_lifecycle, app_id, kind);
}
eQxStatus Qx_GuiTools_AppLogEvent(uint32_t kind, uint32_t subtype, const void* data, uint32_t length) {
    QX_GUI_TOOL_CALL(app_log_event, kind, subtype, data, length);
}
eQxStatus Qx_GuiTools_DebugCommandResult(const void* data, uint32_t length) {
    QX_GUI_TOOL_CALL(debug_command_result, data, length);
}
