#pragma once
// The resource manager: modules that hold per-application resources (handle
// tables, the display service) register a clean-up here once, and an
// application's end runs every registered clean-up for that application, so its
// handles are released and its quotas freed.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// Releases what app_id holds in the module's ctx; 0 or the module's failure.
typedef eQxStatus (*tQxsysResourceCleanupFn)(uint32_t app_id, void* ctx);

// Room for every handle table of the system and the services that register.
constexpr uint32_t QXSYS_RESOURCE_MGR_MAX_REGISTRATIONS = 32;

// 0; kqx_invalid_param for a null callback; kqx_no_resources when the table is
// full. Registering the same callback and ctx twice keeps one registration.
eQxStatus Qxsys_ResourceMgr_Register_Global(tQxsysResourceCleanupFn cleanup, void* ctx);
// Runs every registration for the ended application, in registration order,
// outside the manager's lock; 0 or the last failing clean-up's status.
eQxStatus Qxsys_ResourceMgr_CleanupApp(uint32_t app_id);
