#include "qx_private/qx_gui/qx_gui_app_common.h"

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_system/qx_debug_log.h"

static constexpr char kQxSource[] = "qx_private/qx_gui/qx_gui_app_common";
static constexpr int32_t kPrivateDataKind = 1;

int32_t Qx_Gui_App_GetSettingsHandle(const tQxGuiAppContext* context) {
    QX_CHECK_AT(context != nullptr, kQxSource, __LINE__);
    return context->settings_h;
}

tQxVosMsgQueueHandle appCommon_GetQueue(const tQxGuiAppContext* context) {
    QX_CHECK_AT(context != nullptr, kQxSource, __LINE__);
    return context->queue;
}

PELUglueContext* appCommon_GetGlueContext(const tQxGuiAppContext* context) {
    QX_CHECK_AT(context != nullptr, kQxSource, __LINE__);
    return context->glue;
}

eQxStatus Qx_Gui_App_AttachPrivateData(tQxGuiAppContext* context, const void* owner, size_t size) {
    if (context == nullptr || owner == nullptr || size == 0) {
        return kqx_invalid_param;
    }
    tQxGuiAppPrivateSlot* free_slot = nullptr;
    for (tQxGuiAppPrivateSlot& slot : context->private_slots) {
        if (slot.owner == owner) {
            return kqx_busy;
        }
        if (slot.owner == nullptr && free_slot == nullptr) {
            free_slot = &slot;
        }
    }
    if (free_slot == nullptr) {
        return kqx_not_available;
    }
    void* data = glueAllocMemory(context->glue, kPrivateDataKind, size);
    if (data == nullptr) {
        return kqx_no_resources;
    }
    *free_slot = {owner, data};
    return kqx_ok;
}

void* appCommon_GetPrivateDataFor(const tQxGuiAppContext* context, const void* owner) {
    if (context == nullptr || owner == nullptr) {
        return nullptr;
    }
    for (const tQxGuiAppPrivateSlot& slot : context->private_slots) {
        if (slot.owner == owner) {
            return slot.data;
        }
    }
    return nullptr;
}

void Qx_Gui_App_ReleasePrivateData(tQxGuiAppContext* context) {
    if (context == nullptr) {
        return;
    }
    for (tQxGuiAppPrivateSlot& slot : context->private_slots) {
        if (slot.owner != nullptr) {
            glueFreeMemory(context->glue, slot.data);
            slot = {};
        }
    }
}
