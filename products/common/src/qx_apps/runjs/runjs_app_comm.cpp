#include "products/common/src/qx_apps/runjs/runjs_app_comm.h"

#include <cstring>

#include "products/common/src/vimo_stubs/qx_app_comm_sim.h"
#include "qx_libs/plumojs/src/api/qx_js_api_icomm.h"
#include "qx_private/qx_gui/qx_gui_app.h"
#include "qx_private/qx_system/qx_debug_log.h"

void Qxapp_RunJs_HandleAppCommMsg(uint16_t subtype, const void* payload) {
    switch (subtype) {
        case QX_APPCOMM_SESSION_STATE: {
            tQxAppCommSessionMsg msg = {};
            if (payload != nullptr) {
                memcpy(&msg, payload, sizeof(msg));
            }
            // The state in the low half, the reason index in the high half.
            Qx_JsAPI_Messaging_OnSessionState(static_cast<uint32_t>(msg.session_state),
                                              static_cast<uint32_t>(msg.session_state >> 32));
            break;
        }
        case QX_APPCOMM_MESSAGE: {
            tQxAppCommDataMsg msg = {};
            if (payload != nullptr) {
                memcpy(&msg, payload, sizeof(msg));
            }
            Qx_JsAPI_Messaging_OnPacket(msg.handle);
            break;
        }
        case QX_APPCOMM_MAY_SEND: Qx_JsAPI_Messaging_Flush(); break;
        default:
            Qx_DebugLog(kQxDebugLogLevel_Error, "submsg: %d, not supported by runjs app.", static_cast<int>(subtype));
            break;
    }
}

// The product widget kinds have no event handlers of their own in this system.
static int32_t prv_register_none(tQxGuiGlueContext*) { return 0; }

void Qxapp_RunJs_RegisterWidgets(void* glue_context) {
    tQxGuiGlueContext* glue = static_cast<tQxGuiGlueContext*>(glue_context);
    // Marquee text, tile list, checkbox tile, cog-tracking scroll indicator,
    // square toggle button, tap button, mixed text, two cycle views,
    // pagination-dot scroll indicator, spinner and tumbler view.
    static const tQxGuiWidgetRegisterFn kKinds[] = {
        prv_register_none, prv_register_none, prv_register_none, prv_register_none,
        prv_register_none, prv_register_none, prv_register_none, prv_register_none,
        prv_register_none, prv_register_none, prv_register_none, prv_register_none,
    };
    for (tQxGuiWidgetRegisterFn fn : kKinds) {
        Qx_Gui_RegisterWidgetEventHandler_GlueContext(glue, fn);
    }
}
