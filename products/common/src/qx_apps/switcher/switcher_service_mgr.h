#pragma once
// The switcher's handling of application manager events about JavaScript
// services: a finished install or update starts the service, an install that
// replaces it or its removal stops it first and acknowledges the manager.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// Every kqx_msg_appmgr broadcast (payload tQxAppmgrNotice); kqx_msg_handled (8)
// when it was a service's event, else 0.
int32_t Switcher_ServiceMgr_HandleMesssage(void* gui_context, uint16_t subtype, const void* payload);
// The service whose replacement or removal is under way (127: none).
uint32_t Switcher_ServiceMgr_GetPendingService();
