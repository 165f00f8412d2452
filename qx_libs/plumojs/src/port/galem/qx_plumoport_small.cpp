#include "qx_libs/plumojs/src/port/galem/qx_plumoport_small.h"

#include "products/common/src/qx_apps/lib/qx_apps_lib_locale.h"
#include "products/common/src/vimo_stubs/qx_vos_i18n_sim.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_public_api/qxpub_user_config.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_util/qx_json.h"
#include "source/pelu/libpelu/glue/glue_common.h"

// System permission ids of the runtime's indexes; 0: never granted.
static const uint8_t kSystemPermission[kQxPlumoportPermissionCount] = {2, 1, 3, 4, 5, 6, 8, 9, 10, 11, 0, 13, 14, 15, 16};

static void prv_annotate_permission(int32_t index) {
    tQxPlumoAnnotation a = {};
    a.type = 5;
    a.subtype = 2;
    a.header[0] = 14;
    a.data[0] = static_cast<uint8_t>(index);
    a.length = 1;
    Qx_Plumoport_WriteAnnotation(&a);
}

bool Qx_Plumoport_HasPermission(int32_t index) {
    if (index >= 0 && index < static_cast<int32_t>(kQxPlumoportPermissionCount) && kSystemPermission[index] != 0 &&
        Qxsys_Appmgr_CurrentAppHasPermission(kSystemPermission[index])) {
        return true;
    }
    prv_annotate_permission(index);
    return false;
}

const char* Qx_Plumoport_I18n_GetText(const char* key) {
    PELUglueContext* glue = static_cast<PELUglueContext*>(Qx_JContext_GetGlueContext());
    auto* app = glue != nullptr ? static_cast<tQxGuiAppContext*>(glueGetApplicationContext(glue)) : nullptr;
    if (app == nullptr) {
        return key;
    }
    const void* table = app->host.language_block;
    if (table == nullptr) {
        return nullptr;
    }
    int32_t id = Qx_Vos_I18n_GetIdByName(table, key);
    return id < 0 ? nullptr : Qx_Vos_I18n_GetTextPtr(table, id);
}

static uint32_t prv_json_status(eQxStatus rc) {
    switch (static_cast<int32_t>(rc)) {
        case 0: return kQxPlumoportJsonGet_OK;
        case -1: return kQxPlumoportJsonGet_NoRoom;
        case -2: return kQxPlumoportJsonGet_ParseError;
        case -3: return kQxPlumoportJsonGet_EndOfText;
        case -4: return kQxPlumoportJsonGet_NotFound;
        default: return kQxPlumoportJsonGet_ParseError;
    }
}

uint32_t Qx_Plumoport_Json_GetValue(const char* json, const char* key, int32_t occurrence, char* buffer,
                                    int32_t size) {
    return prv_json_status(Qx_Json_GetValue(json, key, occurrence, buffer, size));
}

uint32_t Qx_Plumoport_Json_FindKey(const char* json, const char* key, int32_t occurrence, const char** position) {
    return prv_json_status(Qx_Json_FindKey(json, key, occurrence, position));
}

uint32_t Qx_Plumoport_Json_GetKeyAt(const char* json, int32_t index, char* buffer, int32_t size) {
    return prv_json_status(Qx_Json_GetKeyAt(json, index, buffer, size));
}

static uint32_t prv_glyphs(uint32_t mode) { return mode == 2 ? 2 : (mode == 1 ? 1 : 0); }

uint32_t Qx_Plumoport_FormatDistance(char* buffer, uint32_t size, uint32_t distance, uint32_t glyph_mode) {
    uint32_t unit = QX_LOCALE_UNIT_KM;
    uint32_t length = 0;
    if (Qxpub_UserConfig_DistanceUnitGet(&unit, sizeof(unit), &length) != kqx_ok || length != sizeof(unit)) {
        unit = QX_LOCALE_UNIT_KM;
    }
    return Qxapps_Lib_LocaleFormatDistance(buffer, size, distance, prv_glyphs(glyph_mode), unit);
}

uint32_t Qx_Plumoport_FormatNumber(char* buffer, uint32_t size, uint32_t glyph_mode, double number) {
    return Qxapps_Lib_LocaleFormatDouble(buffer, size, prv_glyphs(glyph_mode), number);
}

uint32_t Qx_Plumoport_NotifySnapshotCreated() { return Qx_Gui_Launcher_NotifyAlive() == kqx_ok ? 0 : 4; }
