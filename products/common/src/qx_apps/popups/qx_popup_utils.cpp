#include <cstdio>
#include <cstring>

#include "products/common/src/qx_apps/popups/qx_popups_system.h"
#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_music_sim.h"
#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_gui/qx_gui_popup_mgr_state.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "qx_private/qx_util/qxutil_app_info.h"

// ---- class text ----

void Qxgui_PopupUtils_StripText(char* text, const char* const* names, uint32_t count) {
    if (text == nullptr || names == nullptr) {
        return;
    }
    for (uint32_t n = count; n-- > 0;) {
        const char* name = names[n];
        size_t name_len = name != nullptr ? std::strlen(name) : 0;
        if (name_len == 0) {
            continue;
        }
        for (char* hit = std::strstr(text, name); hit != nullptr; hit = std::strstr(text, name)) {
            size_t word = std::strcspn(hit, " ");
            if (word != name_len) {
                // The name begins a longer word: this name is done.
                break;
            }
            if (hit[word] == ' ') {
                std::memmove(hit, hit + word + 1, std::strlen(hit + word + 1) + 1);
            } else {
                if (hit > text && hit[-1] == ' ') {
                    --hit;
                }
                *hit = '\0';
            }
        }
    }
}

// The element's class text in buffer; false (reported) when it has none.
static bool prv_read_class(PELUview* view, PELUelementHandle element, char* buffer, int32_t line) {
    const char* cls = peluGetElementClass(view, element);
    if (cls == nullptr) {
        (void)glueReportError(2, line == 96 ? "Qxgui_PopupUtils_StripClasses" : "Qxgui_PopupUtils_StripAndSetClass",
                              line);
        return false;
    }
    std::snprintf(buffer, QX_POPUP_CLASS_BUFFER, "%s", cls);
    return true;
}

int32_t Qxgui_PopupUtils_StripClasses(PELUview* view, PELUelementHandle element, const char* const* names,
                                      uint32_t count) {
    char buffer[QX_POPUP_CLASS_BUFFER];
    if (!prv_read_class(view, element, buffer, 96)) {
        return 0;
    }
    Qxgui_PopupUtils_StripText(buffer, names, count);
    return peluSetElementAttributeValue(view, element, "class", buffer);
}

int32_t Qxgui_PopupUtils_SetClass(PELUview* view, PELUelementHandle element, const char* cls) {
    return peluSetElementAttributeValue(view, element, "class", cls);
}

int32_t Qxgui_PopupUtils_StripAndSetClass(PELUview* view, PELUelementHandle element, const char* cls,
                                          const char* const* names, uint32_t count) {
    char buffer[QX_POPUP_CLASS_BUFFER];
    if (!prv_read_class(view, element, buffer, 120)) {
        return 0;
    }
    if (count != 0) {
        Qxgui_PopupUtils_StripText(buffer, names, count);
    }
    size_t used = std::strlen(buffer);
    if (used != 0 && used + 1 < sizeof(buffer)) {
        buffer[used++] = ' ';
        buffer[used] = '\0';
    }
    std::snprintf(buffer + used, sizeof(buffer) - used, "%s", cls != nullptr ? cls : "");
    return peluSetElementAttributeValue(view, element, "class", buffer);
}

int32_t Qxgui_PopupUtils_SwipeBackDiscards(PELUview*, uint32_t, void* owner, int64_t, uint32_t code, int64_t, int64_t,
                                           int64_t) {
    if (code == kqx_pelu_ev_activate) {
        (void)Qxgui_PopupMgr_SetRequest(static_cast<tQxPopupContext*>(owner), kqx_popup_req_discard);
    }
    return 0;
}

// ---- volume icon ----

const char* Qxgui_PopupUtils_VolumeIconPath(uint32_t set, uint32_t level) {
    static constexpr const char* kAssistant[4] = {
        "./Resources/shared/volume/hv_volume_level_0.png", "./Resources/shared/volume/hv_volume_level_1.png",
        "./Resources/shared/volume/hv_volume_level_2.png", "./Resources/shared/volume/hv_volume_level_3.png"};
    static constexpr const char* kStandard[4] = {"./Resources/shared/volume/volume_level_0.png", nullptr,
                                                 "./Resources/shared/volume/volume_level_2.png",
                                                 "./Resources/shared/volume/volume_level_3.png"};
    if (set == 1) {
        uint32_t icon = level == 0 ? 0 : level <= 34 ? 1 : level <= 67 ? 2 : 3;
        return kAssistant[icon];
    }
    uint32_t icon = level == 0 ? 0 : level <= 50 ? 2 : 3;
    return kStandard[icon];
}

static eQxStatus prv_get_volume_level(uint32_t* level) {
    uint8_t percent = 0;
    uint8_t muted = 0;
    eQxStatus rc = Qxpub_Audio_GetVolume(&percent, &muted);
    Qx_DebugLog(rc == kqx_ok ? kQxDebugLogLevel_Verbose : kQxDebugLogLevel_Error,
                "%s: VOLUME LEVEL '%d' MUTED '%d' STATUS '%d'", "prv_get_volume_level", percent, muted, rc);
    *level = muted != 0 ? 0 : percent;
    return rc;
}

int32_t Qxgui_PopupUtils_SetVolumeButtonIcon(PELUview* view, PELUelementHandle element, uint32_t set) {
    static constexpr char kName[] = "Qxgui_PopupUtils_SetVolumeButtonIcon";
    uint32_t level = 50;
    eQxStatus rc = kqx_ok;
    switch (Qxpub_Audio_GetActiveStream()) {
        case 1: {
            sQxMusicSource source{};
            rc = Qxpub_Music_GetSource(&source);
            if (rc != kqx_ok || source.source != 1) {
                Qx_DebugLog(kQxDebugLogLevel_Info, "%s: VOLUME LEVEL NOT SUPPORTED", kName);
                break;
            }
            rc = prv_get_volume_level(&level);
            Qx_DebugLog(rc == kqx_ok ? kQxDebugLogLevel_Debug : kQxDebugLogLevel_Error,
                        "%s: MUSIC VOLUME LEVEL '%d' STATUS '%d'", kName, level, rc);
            break;
        }
        case 2:
            rc = prv_get_volume_level(&level);
            Qx_DebugLog(rc == kqx_ok ? kQxDebugLogLevel_Verbose : kQxDebugLogLevel_Error,
                        "%s: VOICE VOLUME LEVEL '%d' STATUS '%d'", kName, level, rc);
            break;
        case 3: {
            uint16_t percent = 0;
            rc = Qxpub_Bluetooth_HandsfreeGetVolume(&percent);
            level = percent;
            Qx_DebugLog(rc == kqx_ok ? kQxDebugLogLevel_Debug : kQxDebugLogLevel_Error,
                        "%s: IN CALL VOLUME LEVEL '%d' STATUS '%d'", kName, level, rc);
            break;
        }
        default: Qx_DebugLog(kQxDebugLogLevel_Info, "%s: VOLUME LEVEL NOT SUPPORTED", kName); break;
    }
    if (rc != kqx_ok) {
        (void)glueReportError(22, kName, 240);
        return 22;
    }
    return peluSetWidgetImage(view, element, "image", "*", Qxgui_PopupUtils_VolumeIconPath(set, level));
}

bool Qxgui_PopupUtils_IsRoot(PELUview* view, uint32_t element) {
    if (view == nullptr || element < 3) {
        return false;
    }
    PELUelementHandle top = peluGetTopmostElement(view);
    return top != 0 && peluIsSameElement(view, top, element) != 0;
}

static eQxStatus prv_uuid_of(uint32_t index, uint8_t* uuid) { return Qxsys_Appmgr_GetAppUuidByIndex(index, uuid); }

static const tQxPopupFrontAppOps kPlatformFrontApp = {&Qxgui_PopupMgr_IsAppRunning, &Qx_Gui_Launcher_GetForegroundAppId,
                                                      &prv_uuid_of, &Qx_Gui_Launcher_GetAppQueue};
static const tQxPopupFrontAppOps* s_front_app = &kPlatformFrontApp;

void Qxgui_PopupUtils_SetFrontAppOps(const tQxPopupFrontAppOps* ops) {
    s_front_app = ops != nullptr ? ops : &kPlatformFrontApp;
}

bool Qxgui_PopupUtils_IsFrontAppRunning() { return s_front_app->app_running(); }

bool Qxgui_PopupUtils_IsBuiltinAppInFront(uint32_t builtin_app_id) {
    if (!s_front_app->app_running()) {
        return false;
    }
    uint8_t front[16] = {};
    uint8_t wanted[16] = {};
    if (s_front_app->uuid_of(s_front_app->foreground_id(), front) != kqx_ok ||
        Qxutil_AppInfo_AppIdToUuid(builtin_app_id, wanted) != kqx_ok) {
        return false;
    }
    return Qx_Uuid_IsEqual(front, wanted);
}

eQxStatus Qxgui_PopupUtils_GetFrontAppQueue(tQxVosMsgQueueHandle* queue) {
    return s_front_app->queue_of(s_front_app->foreground_id(), queue);
}
