#pragma once
// The GUI application context's accessors that the application libraries use.
// Until the application framework is in place the context holds only what they
// read: the settings handle the context opened when it was created, its queue and
// glue context, and the private blocks libraries attach to it.
#include <cstddef>
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

struct PELUglueContext;

constexpr uint32_t QX_GUI_APP_PRIVATE_SLOTS = 4;

struct tQxGuiAppPrivateSlot {
    const void* owner;  // null: empty
    void* data;
};

struct tQxGuiAppContext {
    int32_t settings_h;
    tQxVosMsgQueueHandle queue;  // the application's "appq%x"
    PELUglueContext* glue;
    tQxGuiAppPrivateSlot private_slots[QX_GUI_APP_PRIVATE_SLOTS];
};

// The context's settings handle; a null context ends the process.
int32_t Qx_Gui_App_GetSettingsHandle(const tQxGuiAppContext* context);
// The application's queue and glue context; a null context ends the process.
tQxVosMsgQueueHandle appCommon_GetQueue(const tQxGuiAppContext* context);
PELUglueContext* appCommon_GetGlueContext(const tQxGuiAppContext* context);
// A library's own block of size bytes from the application's UI heap, kept under
// owner: 0; 1 null context or owner or size 0; 17 the owner has one; 18 the four
// slots are taken; 2 no memory.
eQxStatus Qx_Gui_App_AttachPrivateData(tQxGuiAppContext* context, const void* owner, size_t size);
// The owner's block, or null.
void* appCommon_GetPrivateDataFor(const tQxGuiAppContext* context, const void* owner);
// Frees every attached block (the context's end).
void Qx_Gui_App_ReleasePrivateData(tQxGuiAppContext* context);
