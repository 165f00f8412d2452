// The control client's requests, answered on the "SimControlServer" thread.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "products/common/src/vimo_stubs/qx_activity_sim.h"
#include "products/common/src/vimo_stubs/qx_app_comm_sim.h"
#include "products/common/src/vimo_stubs/qx_assistant_sim.h"
#include "products/common/src/vimo_stubs/qx_drivers_button_sim.h"
#include "products/common/src/vimo_stubs/qx_exercise_sim.h"
#include "products/common/src/vimo_stubs/qx_power_sim.h"
#include "products/common/src/vimo_stubs/qx_sim_control_protocol.h"
#include "products/common/src/vimo_stubs/qx_sim_control_server.h"
#include "products/common/src/vimo_stubs/qx_user_profile_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_app_file_transfer/qx_app_file_transfer.h"
#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_gui/qx_gui_wm.h"
#include "qx_private/qx_service/qx_service_display.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_idle.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_app_mgr_install.h"
#include "qx_private/qx_system/qxsys_app_mgr_notify.h"
#include "qx_private/qx_system/qxsys_devbridge.h"
#include "qx_private/qx_system/qxsys_goals.h"
#include "qx_private/qx_util/qx_json.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "qx_private/qx_util/qxutil_base64.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr uint8_t QX_SIMCTL_NO_APP = 127;
static constexpr uint8_t QX_SIMCTL_LAST_APP_ID = 126;
static constexpr uint32_t QX_SIMCTL_TERMINATE_REASON = 5;
static constexpr uint32_t QX_SIMCTL_LAUNCH_ANIMATION = 4;
static constexpr uint32_t QX_SIMCTL_NUMBER_SIZE = 32;
static constexpr uint32_t QX_SIMCTL_APPS_STATUS_SIZE = 10496;
// The application side takes phone messages of at most this many bytes.
static constexpr uint64_t QX_SIMCTL_MAX_PHONE_MESSAGE = 1027;
static constexpr int32_t QX_SIMCTL_REFUSED = 1;

static const char kQxSimCtlCapabilities[] =
    "{\"displayDimensions\":{\"w\":336,\"h\":336},\"capabilities\":{\"protocol\":{\"maxMessageSize\":524288},"
    "\"display\":{\"imageFormat\":\"ARGB8888\",\"variableBrightness\":true,\"onOff\":true},\"gps\":true,"
    "\"barometer\":true,\"accelerometer\":true,\"gyroscope\":true,\"orientation\":true,\"hrm\":true,"
    "\"bodypresence\":true}}";

// ---- reading params ----

// A member at any depth, as text; a value that does not fit counts as missing.
static bool prv_get(const char* text, const char* key, char* dst, int32_t size, int32_t index = -1) {
    if (text == nullptr) {
        return false;
    }
    dst[0] = '\0';
    return Qx_Json_GetValue(text, key, index, dst, size) == kqx_ok;
}

static int32_t prv_invalid(tQxJsonRpcCtx* ep, const char* id, const char* message) {
    Qx_JsonRpc_SendError(ep, id, QX_JSONRPC_INVALID_PARAMS, message, nullptr);
    return 0;
}

static int32_t prv_refuse(tQxJsonRpcCtx* ep, const char* id, const char* message) {
    Qx_JsonRpc_SendError(ep, id, QX_SIMCTL_REFUSED, message, nullptr);
    return 0;
}

static int32_t prv_null(tQxJsonRpcCtx* ep, const char* id) {
    Qx_JsonRpc_SendResult(ep, id, "null");
    return 0;
}

bool Qx_SimControlProtocol_ParseNumberFields(tQxJsonRpcCtx* ep, const char* id, const char* text, const char* name,
                                             int32_t index, double* number) {
    char value[QX_SIMCTL_NUMBER_SIZE];
    char message[96];
    if (!prv_get(text, name, value, sizeof(value), index)) {
        snprintf(message, sizeof(message), "%s field missing, too long, or too few members", name);
        prv_invalid(ep, id, message);
        return false;
    }
    char* end = nullptr;
    *number = strtod(value, &end);
    // strtod also reads "nan" and "inf", which no member can hold.
    if (end == value || *end != '\0' || !std::isfinite(*number)) {
        snprintf(message, sizeof(message), "%s field not a valid number", name);
        prv_invalid(ep, id, message);
        return false;
    }
    return true;
}

// ---- the requests ----

static void prv_launch(uint8_t app_id, eQxStatus* status) {
    Qxpub_Backlight_Poke();
    eQxStatus rc = Qx_Gui_Launcher_Launch(app_id, 0, QX_SIMCTL_LAUNCH_ANIMATION, 0, nullptr);
    if (rc == kqx_pending) {
        uint8_t running = QX_SIMCTL_NO_APP;
        rc = Qx_Gui_Launcher_GetRunningAppId(0, &running);
        if (rc == kqx_ok) {
            rc = Qx_Gui_Launcher_RequestTerminateApp(running, QX_SIMCTL_TERMINATE_REASON);
        }
    }
    if (status != nullptr) {
        *status = rc;
    }
}

static int32_t prv_initialize(tQxJsonRpcCtx* ep, const char* id, const char* params) {
    if (params == nullptr) {
        return QX_JSONRPC_INVALID_PARAMS;
    }
    Qx_SimControlServer_EnableFrames();
    Qx_JsonRpc_SendResult(ep, id, kQxSimCtlCapabilities);
    Qx_SimControlProtocol_NotifyDevBridgeStatus(ep);
    Qx_SimControlProtocol_NotifyDisplayStatus(ep);
    uint8_t running = QX_SIMCTL_NO_APP;
    if (Qx_Gui_Launcher_GetRunningAppId(0, &running) == kqx_ok && running != QX_SIMCTL_NO_APP) {
        prv_launch(running, nullptr);
    }
    return 0;
}

static int32_t prv_devbridge_connect(tQxJsonRpcCtx* ep, const char* id, const char* params) {
    char uri[256];
    char authorization[1024];
    if (prv_get(params, "uri", uri, sizeof(uri)) && Qxpub_DeveloperBridge_SetUrl(uri) != kqx_ok) {
        char message[96];
        snprintf(message, sizeof(message),
                 "uri field must begin with ws:// or wss:// and be at most %u characters long",
                 static_cast<unsigned>(QX_DEVBRIDGE_URL_MAX));
        return prv_invalid(ep, id, message);
    }
    if (prv_get(params, "authorization", authorization, sizeof(authorization))) {
        Qx_DevBridge_SetAuthorization(authorization);
    }
    int32_t state = kqx_devbridge_disconnected;
    if (Qxpub_DeveloperBridge_GetState(&state) == kqx_ok && state >= 1) {
        return prv_refuse(ep, id, "Developer bridge already connecting - can't connect again");
    }
    eQxStatus rc = Qxpub_DeveloperBridge_Connect();
    if (rc == kqx_ok) {
        return prv_null(ep, id);
    }
    return rc == kqx_invalid_param ? QX_JSONRPC_INVALID_PARAMS : QX_JSONRPC_INTERNAL_ERROR;
}

static int32_t prv_input_touch(tQxJsonRpcCtx* ep, const char* id, const char* params) {
    char state[16];
    char location[32];
    char x[16];
    char y[16];
    if (!prv_get(params, "state", state, sizeof(state))) {
        return prv_invalid(ep, id, "State field missing or too long");
    }
    uint32_t type = 0;
    if (strcmp(state, "down") == 0) {
        type = 1;
    } else if (strcmp(state, "up") == 0) {
        type = 2;
    } else if (strcmp(state, "move") == 0) {
        type = 4;
    } else {
        return prv_invalid(ep, id, "State field must be 'down', 'up' or 'move'");
    }
    if (!prv_get(params, "location", location, sizeof(location))) {
        return prv_invalid(ep, id, "Location field missing or too long");
    }
    if (!prv_get(location, "x", x, sizeof(x))) {
        return prv_invalid(ep, id, "Location x field missing or too long");
    }
    if (!prv_get(location, "y", y, sizeof(y))) {
        return prv_invalid(ep, id, "Location y field missing or too long");
    }
    Qx_WM_InjectTouch(type, static_cast<int16_t>(atoi(x)), static_cast<int16_t>(atoi(y)), Qx_Vos_GetTicksMs());
    return prv_null(ep, id);
}

static int32_t prv_input_button(tQxJsonRpcCtx* ep, const char* id, const char* params) {
    char button[16];
    char pressed[6];
    if (!prv_get(params, "button", button, sizeof(button))) {
        return prv_invalid(ep, id, "Button field missing or too long");
    }
    if (!prv_get(params, "pressed", pressed, sizeof(pressed))) {
        return prv_invalid(ep, id, "Pressed field missing or too long");
    }
    if (strcmp(button, "back") != 0) {
        return prv_invalid(ep, id, "Invalid button identifier");
    }
    if (strcmp(pressed, "true") != 0 && strcmp(pressed, "false") != 0) {
        return prv_invalid(ep, id, "Invalid pressed state");
    }
    if (Qx_ButtonDriver_InjectChecked(1, strcmp(pressed, "true") == 0 ? 1 : 0) != kqx_ok) {
        return QX_JSONRPC_INTERNAL_ERROR;
    }
    return prv_null(ep, id);
}

typedef int32_t (*tQxSimCtlAppAction)(tQxJsonRpcCtx* ep, const char* id, const char* params, uint8_t app_id);

int32_t Qx_SimControlProtocol_ParseAppParam(tQxJsonRpcCtx* ep, const char* id, const char* params,
                                            tQxSimCtlAppAction action) {
    char app[128];
    char uuid_text[64];
    char build_text[32];
    uint8_t uuid[16];
    uint8_t index = 0;
    if (!prv_get(params, "app", app, sizeof(app))) {
        return prv_invalid(ep, id, "App field missing or too long");
    }
    if (!prv_get(params, "uuid", uuid_text, sizeof(uuid_text))) {
        return prv_invalid(ep, id, "App uuid field missing or too long");
    }
    if (!Qx_Uuid_FromString(uuid_text, uuid)) {
        return prv_invalid(ep, id, "App uuid field invalid");
    }
    if (Qxsys_Appmgr_GetAppIndexByUuid(uuid, &index) != kqx_ok) {
        return prv_invalid(ep, id, "Request to control app not installed in simulator");
    }
    if (!prv_get(params, "buildID", build_text, sizeof(build_text))) {
        return prv_invalid(ep, id, "App buildID missing or too long");
    }
    char* end = nullptr;
    unsigned long long wanted = strtoull(build_text, &end, 16);
    if (end == build_text || *end != '\0') {
        return prv_invalid(ep, id, "App buildID invalid");
    }
    uint64_t installed = 0;
    if (Qxsys_Appmgr_GetBuildId(index, &installed) != kqx_ok) {
        return QX_JSONRPC_INTERNAL_ERROR;
    }
    if (installed != wanted) {
        return prv_invalid(ep, id, "Request to control app with build ID different than installed version");
    }
    return action(ep, id, params, index);
}

static int32_t prv_app_start(tQxJsonRpcCtx* ep, const char* id, const char* params, uint8_t app_id) {
    (void)params;
    eQxStatus rc = kqx_ok;
    prv_launch(app_id, &rc);
    return rc == kqx_ok ? prv_null(ep, id) : QX_JSONRPC_INTERNAL_ERROR;
}

static int32_t prv_app_stop(tQxJsonRpcCtx* ep, const char* id, const char* params, uint8_t app_id) {
    (void)params;
    if (Qx_Gui_Launcher_GetForegroundAppId() != app_id) {
        return prv_refuse(ep, id, "Request to stop app not currently running");
    }
    Qx_Gui_Launcher_RequestTerminateApp(app_id, QX_SIMCTL_TERMINATE_REASON);
    return prv_null(ep, id);
}

static int32_t prv_app_uninstall(tQxJsonRpcCtx* ep, const char* id, const char* params, uint8_t app_id) {
    (void)params;
    if (Qx_Gui_Launcher_GetForegroundAppId() == app_id) {
        Qx_Gui_Launcher_RequestTerminateApp(app_id, QX_SIMCTL_TERMINATE_REASON);
    }
    if (Qxsys_Appmgr_RemoveApp(app_id) != kqx_ok) {
        return QX_JSONRPC_INTERNAL_ERROR;
    }
    Qxsys_Appmgr_BroadcastAppsChanged();
    return prv_null(ep, id);
}

// A plain file name: no folder part, no way out of the transfer folder.
static bool prv_plain_file_name(const char* name) {
    return name[0] != '\0' && strchr(name, '/') == nullptr && strchr(name, '\\') == nullptr &&
           strstr(name, "..") == nullptr;
}

static int32_t prv_appcomm_file(tQxJsonRpcCtx* ep, const char* id, const char* params, uint8_t app_id) {
    char name[65];
    char path[256];
    if (!prv_get(params, "filename", name, sizeof(name))) {
        return prv_invalid(ep, id, "Name field missing or too long");
    }
    if (!prv_plain_file_name(name)) {
        return prv_invalid(ep, id, "Name field must be a plain file name");
    }
    if (!prv_get(params, "path", path, sizeof(path))) {
        return prv_invalid(ep, id, "Path field missing or too long");
    }
    struct stat st = {};
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode) || access(path, R_OK) != 0) {
        return prv_invalid(ep, id, "Could not access provided path");
    }
    char virtual_path[512];
    snprintf(virtual_path, sizeof(virtual_path), "%s%d/%s/%s", "/system/approot/", app_id, "transfer", name);
    char host[1024] = {};
    eQxVfsAccess access_kind;
    if (Qx_Vfs_ResolveHostPath(virtual_path, host, &access_kind) != kqx_ok || host[0] == '\0' ||
        Qx_Vfs_CopyHostFile(path, host) != kqx_ok ||
        Qx_AppFileTransfer_DeliverIncoming(virtual_path, app_id) != kqx_ok) {
        return QX_JSONRPC_INTERNAL_ERROR;
    }
    return prv_null(ep, id);
}

static int32_t prv_apps_status(tQxJsonRpcCtx* ep, const char* id, const char* params) {
    (void)params;
    static char s_apps[QX_SIMCTL_APPS_STATUS_SIZE];
    uint32_t used = static_cast<uint32_t>(snprintf(s_apps, sizeof(s_apps), "{\"apps\":["));
    char object[256];
    uint32_t index = 0;
    eQxStatus rc = Qxsys_Appmgr_GetFirstInstalled(&index);
    bool first = true;
    while (rc == kqx_ok) {
        bool preinstalled = true;
        if (Qxsys_Appmgr_IsPreinstalled(index, &preinstalled) == kqx_ok && !preinstalled) {
            if (Qx_SimControlProtocol_WriteAppRef(index, object, sizeof(object)) != kqx_ok) {
                return QX_JSONRPC_INTERNAL_ERROR;
            }
            // A list that outgrows the answer is refused rather than cut into broken JSON.
            int n = snprintf(s_apps + used, sizeof(s_apps) - used, "%s%s", first ? "" : ",", object);
            if (n < 0 || used + static_cast<uint32_t>(n) >= sizeof(s_apps) - 1) {
                return QX_JSONRPC_INTERNAL_ERROR;
            }
            used += static_cast<uint32_t>(n);
            first = false;
        }
        rc = Qxsys_Appmgr_GetNextInstalled(index, &index);
    }
    if (rc != kqx_appmgr_not_installed) {
        return QX_JSONRPC_INTERNAL_ERROR;
    }
    uint8_t foreground = Qx_Gui_Launcher_GetForegroundAppId();
    int n = 0;
    if (foreground >= 1 && foreground <= QX_SIMCTL_LAST_APP_ID) {
        if (Qx_SimControlProtocol_WriteAppRef(foreground, object, sizeof(object)) != kqx_ok) {
            return QX_JSONRPC_INTERNAL_ERROR;
        }
        n = snprintf(s_apps + used, sizeof(s_apps) - used, "],\"foreground\":%s}", object);
    } else {
        n = snprintf(s_apps + used, sizeof(s_apps) - used, "]}");
    }
    if (n < 0 || used + static_cast<uint32_t>(n) >= sizeof(s_apps)) {
        return QX_JSONRPC_INTERNAL_ERROR;
    }
    Qx_JsonRpc_SendResult(ep, id, s_apps);
    return 0;
}

// A number member, scaled, within [low, high] (the range of what stores it):
// true and the scaled value, or false after answering -32602. A value outside
// the range would wrap, or be undefined, when converted.
static bool prv_scaled_number(tQxJsonRpcCtx* ep, const char* id, const char* text, const char* name, int32_t index,
                              double scale, double low, double high, double* scaled) {
    double value = 0;
    if (!Qx_SimControlProtocol_ParseNumberFields(ep, id, text, name, index, &value)) {
        return false;
    }
    *scaled = value * scale;
    if (!(*scaled > low - 1 && *scaled < high + 1)) {
        char message[96];
        snprintf(message, sizeof(message), "%s field out of range", name);
        prv_invalid(ep, id, message);
        return false;
    }
    return true;
}

// Numbers of one member object, each scaled and handed to its setter.
struct tQxSimCtlNumberField {
    const char* name;
    double scale;
    double low;
    double high;
    eQxStatus (*set)(double value);
};

static constexpr double kU8 = UINT8_MAX;
static constexpr double kU16 = UINT16_MAX;
static constexpr double kU32 = UINT32_MAX;

static bool prv_apply_numbers(tQxJsonRpcCtx* ep, const char* id, const char* text, const tQxSimCtlNumberField* fields,
                              size_t count) {
    for (size_t i = 0; i < count; ++i) {
        double value = 0;
        if (!prv_scaled_number(ep, id, text, fields[i].name, -1, fields[i].scale, fields[i].low, fields[i].high,
                               &value)) {
            return false;
        }
        fields[i].set(value);
    }
    return true;
}

static const tQxSimCtlNumberField kQxSimCtlLocal[] = {
    {"distance", 1000, 0, kU32, [](double v) { return Qxsys_ActivitySim_SetDistance(static_cast<uint32_t>(v)); }},
    {"calories", 1, INT16_MIN, INT16_MAX,
     [](double v) { return Qxsys_ActivitySim_SetCalories(static_cast<uint16_t>(static_cast<int16_t>(v))); }},
    {"steps", 1, 0, kU32, [](double v) { return Qxsys_ActivitySim_SetSteps(static_cast<uint32_t>(v)); }},
    {"elevationGain", 10, 0, kU16, [](double v) { return Qxsys_ActivitySim_SetElevation(static_cast<uint16_t>(v)); }},
    {"activeZoneMinutes.fatburn", 1, 0, kU16,
     [](double v) { return Qxsys_ActivitySim_SetAzmMinutes(0, static_cast<uint16_t>(v)); }},
    {"activeZoneMinutes.cardio", 1, 0, kU16,
     [](double v) { return Qxsys_ActivitySim_SetAzmMinutes(1, static_cast<uint16_t>(v)); }},
    {"activeZoneMinutes.peak", 1, 0, kU16,
     [](double v) { return Qxsys_ActivitySim_SetAzmMinutes(2, static_cast<uint16_t>(v)); }},
};

static const tQxSimCtlNumberField kQxSimCtlAdjusted[] = {
    {"distance", 1000, 0, kU32,
     [](double v) { return Qxsys_ActivitySim_SetDistanceAdjusted(static_cast<uint32_t>(v)); }},
    {"calories", 1, INT16_MIN, INT16_MAX,
     [](double v) { return Qxsys_ActivitySim_SetCaloriesAdjusted(static_cast<uint16_t>(static_cast<int16_t>(v))); }},
    {"steps", 1, 0, kU32, [](double v) { return Qxsys_ActivitySim_SetStepsAdjusted(static_cast<uint32_t>(v)); }},
    {"elevationGain", 10, 0, kU16,
     [](double v) { return Qxsys_ActivitySim_SetElevationAdjusted(static_cast<uint16_t>(v)); }},
    {"activeZoneMinutes.total", 1, 0, kU16,
     [](double v) { return Qxsys_ActivitySim_SetAzmAdjustedTotal(3, static_cast<uint16_t>(v)); }},
};

static int32_t prv_useractivity(tQxJsonRpcCtx* ep, const char* id, const char* params) {
    char local[256];
    char adjusted[256];
    char goals[256];
    if (!prv_get(params, "local", local, sizeof(local))) {
        return prv_invalid(ep, id, "Local field missing or too long");
    }
    if (!prv_apply_numbers(ep, id, local, kQxSimCtlLocal, sizeof(kQxSimCtlLocal) / sizeof(kQxSimCtlLocal[0]))) {
        return 0;
    }
    if (!prv_get(params, "adjusted", adjusted, sizeof(adjusted))) {
        return prv_invalid(ep, id, "Adjusted field missing or too long");
    }
    if (!prv_apply_numbers(ep, id, adjusted, kQxSimCtlAdjusted,
                           sizeof(kQxSimCtlAdjusted) / sizeof(kQxSimCtlAdjusted[0]))) {
        return 0;
    }
    if (!prv_get(params, "goals", goals, sizeof(goals))) {
        return prv_invalid(ep, id, "Goals field missing or too long");
    }
    struct {
        const char* name;
        uint32_t goal;
    } const kGoals[] = {{"distance", kqx_goal_distance},
                        {"calories", kqx_goal_calorie},
                        {"steps", kqx_goal_step},
                        {"elevationGain", kqx_goal_altitude},
                        {"activeZoneMinutes", kqx_goal_activeZoneMinDaily}};
    tQxGoalsRecord record = {};
    for (const auto& g : kGoals) {
        double scale = 1;
        if (g.goal == kqx_goal_distance) {
            scale = 1000;
        } else if (g.goal == kqx_goal_calorie) {
            // A BMR of 0 divides nothing: the goal is then taken as given.
            uint16_t bmr = Qxpub_UserProfile_GetBmr();
            scale = bmr != 0 ? 100000.0 / bmr : 1;
        } else if (g.goal == kqx_goal_altitude) {
            scale = 10;
        }
        double threshold = 0;
        if (!prv_scaled_number(ep, id, goals, g.name, -1, scale, 0, kU32, &threshold)) {
            return 0;
        }
        record.goals[g.goal].threshold = static_cast<uint32_t>(threshold);
        record.goals[g.goal].active = 1;
    }
    if (Qxpub_Goals_Set(&record, 0x2F) != kqx_ok) {
        return QX_JSONRPC_INTERNAL_ERROR;
    }
    return prv_null(ep, id);
}

static int32_t prv_primarygoal(tQxJsonRpcCtx* ep, const char* id, const char* params) {
    char name[32];
    if (!prv_get(params, "primaryGoal", name, sizeof(name))) {
        return prv_invalid(ep, id, "primaryGoal field missing");
    }
    struct {
        const char* name;
        uint32_t goal;
    } const kGoals[] = {{"steps", kqx_goal_step},
                        {"calories", kqx_goal_calorie},
                        {"distance", kqx_goal_distance},
                        {"elevationGain", kqx_goal_altitude},
                        {"activeZoneMinutes", kqx_goal_activeZoneMinDaily}};
    for (const auto& g : kGoals) {
        if (strcmp(name, g.name) == 0) {
            return Qxpub_Goals_Activate(g.goal) == kqx_ok ? prv_null(ep, id) : QX_JSONRPC_INTERNAL_ERROR;
        }
    }
    return prv_invalid(ep, id, "Primary Goal invalid value");
}

static int32_t prv_userprofile(tQxJsonRpcCtx* ep, const char* id, const char* params) {
    uint16_t old_bmr = Qxpub_UserProfile_GetBmr();
    static const tQxSimCtlNumberField kProfile[] = {
        {"age", 1, 0, kU8,
         [](double v) {
             Qxpub_UserProfile_SetAge(static_cast<uint8_t>(v));
             return kqx_ok;
         }},
        {"height", 1000, 0, kU16,
         [](double v) {
             Qxpub_UserProfile_SetHeight(static_cast<uint16_t>(v));
             return kqx_ok;
         }},
        {"weight", 10, 0, kU16,
         [](double v) {
             Qxpub_UserProfile_SetWeight(static_cast<uint16_t>(v));
             return kqx_ok;
         }},
        {"restingHeartRate", 1, 0, kU8,
         [](double v) {
             Qxpub_UserProfile_SetRestingHeartRate(static_cast<uint8_t>(v));
             return kqx_ok;
         }},
        {"bmr", 10000.0 / 24 / 60, 0, kU16,
         [](double v) {
             Qxpub_UserProfile_SetBmr(static_cast<uint16_t>(v));
             return kqx_ok;
         }},
        {"walk", 1000, 0, kU16,
         [](double v) {
             Qxpub_UserProfile_SetWalkStride(static_cast<uint16_t>(v));
             return kqx_ok;
         }},
        {"run", 1000, 0, kU16,
         [](double v) {
             Qxpub_UserProfile_SetRunStride(static_cast<uint16_t>(v));
             return kqx_ok;
         }},
    };
    if (!prv_apply_numbers(ep, id, params, kProfile, sizeof(kProfile) / sizeof(kProfile[0]))) {
        return 0;
    }
    uint32_t new_bmr = Qxpub_UserProfile_GetBmr();
    if (new_bmr == 0) {
        new_bmr = 1;
    }
    tQxGoalsRecord record = {};
    record.goals[kqx_goal_calorie].threshold = Qxpub_Goals_GetThreshold(kqx_goal_calorie) * old_bmr / new_bmr;
    record.goals[kqx_goal_calorie].active = 1;
    Qxpub_Goals_Set(&record, 1u << kqx_goal_calorie);
    char gender[8];
    if (!prv_get(params, "gender", gender, sizeof(gender))) {
        return prv_invalid(ep, id, "Gender field missing or too long");
    }
    if (strcmp(gender, "male") == 0) {
        Qxpub_UserProfile_SetGender(0);
    } else if (strcmp(gender, "female") == 0) {
        Qxpub_UserProfile_SetGender(1);
    } else {
        return prv_invalid(ep, id, "Gender field invalid");
    }
    char probe[QX_SIMCTL_NUMBER_SIZE];
    bool standard = prv_get(params, "fatBurn", probe, sizeof(probe));
    const char* const kStandard[] = {"fatBurn", "cardio", "peak"};
    const char* const kCustom[] = {"custom", "aboveCustom"};
    uint8_t zones[6] = {0, 0, 0, static_cast<uint8_t>(standard ? 0 : 1), 0, 0};
    size_t count = standard ? 3 : 2;
    for (size_t i = 0; i < count; ++i) {
        double limit = 0;
        if (!prv_scaled_number(ep, id, params, standard ? kStandard[i] : kCustom[i], -1, 1, 0, kU8, &limit)) {
            return 0;
        }
        zones[i] = static_cast<uint8_t>(limit);
    }
    if (Qxpub_UserProfile_SetHeartRateZones(zones) != kqx_ok) {
        return QX_JSONRPC_INTERNAL_ERROR;
    }
    return prv_null(ep, id);
}

struct tQxSimCtlSettingChoice {
    const char* text;
    uint32_t value;
    bool compatible;
    uint32_t compatible_value;
};

struct tQxSimCtlSettingValue {
    char name[32];
    uint32_t setting_id;
    uint64_t size;
    uint64_t value;
};

static constexpr size_t QX_SIMCTL_SETTINGS_MAX = 16;

static const tQxSimCtlSettingChoice kQxUsMetric[] = {
    {"us", 0, false, 0}, {"metric", 1, false, 0}, {nullptr, 0, false, 0}};
static const tQxSimCtlSettingChoice kQxFahrenheitCelsius[] = {
    {"F", 0, false, 0}, {"C", 1, false, 0}, {nullptr, 0, false, 0}};
static const tQxSimCtlSettingChoice kQxBodyWeight[] = {
    {"us", 0, true, 2}, {"metric", 1, false, 0}, {"stone", 2, true, 0}, {nullptr, 0, false, 0}};
static const tQxSimCtlSettingChoice kQxTrueFalse[] = {
    {"true", 1, false, 0}, {"false", 0, false, 0}, {nullptr, 0, false, 0}};
static const tQxSimCtlSettingChoice kQxFirstDay[] = {{"0", 0, false, 0}, {"1", 1, false, 0}, {nullptr, 0, false, 0}};
static const tQxSimCtlSettingChoice kQxClock[] = {{"12h", 0, false, 0}, {"24h", 1, false, 0}, {nullptr, 0, false, 0}};

static const struct {
    const char* member;
    uint32_t setting_id;
    const tQxSimCtlSettingChoice* choices;
} kQxSimCtlSettings[] = {
    {"distance", kqx_system_setting_measurementType, kQxUsMetric},
    {"temperature", kqx_system_setting_measurementType, kQxFahrenheitCelsius},
    {"speed", kqx_system_setting_measurementType, kQxUsMetric},
    {"height", kqx_system_setting_measurementType, kQxUsMetric},
    {"weight", kqx_system_setting_weightUnits, kQxUsMetric},
    {"bodyWeight", kqx_system_setting_weightUnits, kQxBodyWeight},
    {"volume", kqx_system_setting_volumeUnits, kQxUsMetric},
    {"airplaneModeEnabled", kqx_system_setting_airplane_mode, kQxTrueFalse},
    {"vibrationEnabled", kqx_system_setting_vibe, kQxTrueFalse},
    {"firstDayOfWeek", kqx_system_setting_firstDayOfWeek, kQxFirstDay},
    {"clockDisplay", kqx_system_setting_clockType, kQxClock},
};

static tQxSimCtlSettingValue* prv_find_setting(tQxSimCtlSettingValue* list, tQxSimCtlSettingValue* cursor,
                                               uint32_t setting_id) {
    for (tQxSimCtlSettingValue* e = list; e < cursor; ++e) {
        if (e->setting_id == setting_id) {
            return e;
        }
    }
    return nullptr;
}

static tQxSimCtlSettingValue* prv_append_setting(tQxSimCtlSettingValue* list_end, tQxSimCtlSettingValue** cursor,
                                                 const char* name, uint32_t setting_id, uint64_t value) {
    if (*cursor >= list_end) {
        return nullptr;
    }
    tQxSimCtlSettingValue* e = (*cursor)++;
    snprintf(e->name, sizeof(e->name), "%s", name);
    e->setting_id = setting_id;
    e->size = 4;
    e->value = value;
    return e;
}

bool Qx_SimControlProtocol_ParseUserSettings(tQxJsonRpcCtx* ep, const char* id, const char* params,
                                             tQxSimCtlSettingValue* list, tQxSimCtlSettingValue* list_end,
                                             tQxSimCtlSettingValue** cursor, const char* name, uint32_t setting_id,
                                             const tQxSimCtlSettingChoice* choices) {
    char text[32];
    char message[128];
    if (!prv_get(params, name, text, sizeof(text))) {
        snprintf(message, sizeof(message), "Setting %s value missing or too long", name);
        prv_invalid(ep, id, message);
        return false;
    }
    const tQxSimCtlSettingChoice* choice = choices;
    while (choice->text != nullptr && strcmp(choice->text, text) != 0) {
        ++choice;
    }
    if (choice->text == nullptr) {
        snprintf(message, sizeof(message), "Setting %s value invalid", name);
        prv_invalid(ep, id, message);
        return false;
    }
    tQxSimCtlSettingValue* entry = prv_find_setting(list, *cursor, setting_id);
    if (entry == nullptr) {
        return prv_append_setting(list_end, cursor, name, setting_id, choice->value) != nullptr;
    }
    if (entry->value != choice->value && !(choice->compatible && entry->value == choice->compatible_value)) {
        snprintf(message, sizeof(message), "Setting %s conflicts with %s", name, entry->name);
        prv_invalid(ep, id, message);
        return false;
    }
    entry->value = choice->value;
    return true;
}

static int32_t prv_usersettings(tQxJsonRpcCtx* ep, const char* id, const char* params) {
    tQxSimCtlSettingValue list[QX_SIMCTL_SETTINGS_MAX] = {};
    tQxSimCtlSettingValue* cursor = list;
    tQxSimCtlSettingValue* list_end = list + QX_SIMCTL_SETTINGS_MAX;
    for (const auto& s : kQxSimCtlSettings) {
        if (!Qx_SimControlProtocol_ParseUserSettings(ep, id, params, list, list_end, &cursor, s.member, s.setting_id,
                                                     s.choices)) {
            return 0;
        }
    }
    char language[6];
    if (!prv_get(params, "language", language, sizeof(language))) {
        return prv_invalid(ep, id, "Language missing or too long");
    }
    if (strlen(language) != 5 || language[2] != '-') {
        return prv_invalid(ep, id, "Language must be in form xx-yy");
    }
    uint32_t locale = 0;
    for (int i : {0, 1, 3, 4}) {
        locale = (locale << 8) | static_cast<uint8_t>(tolower(static_cast<unsigned char>(language[i])));
    }
    prv_append_setting(list_end, &cursor, "language", kqx_system_setting_locale, locale);
    char pool[16];
    if (!prv_get(params, "poolLength", pool, sizeof(pool))) {
        return prv_invalid(ep, id, "poolLength missing or too long");
    }
    char* end = nullptr;
    double length = strtod(pool, &end);
    if (end == pool || *end != '\0' || !(length >= 0 && length <= 255)) {
        return prv_invalid(ep, id, "poolLength field not a valid and in-range number");
    }
    if (Qxpub_UserSettings_SetPoolLength(static_cast<uint8_t>(length), 1) != kqx_ok) {
        return QX_JSONRPC_INTERNAL_ERROR;
    }
    for (tQxSimCtlSettingValue* e = list; e < cursor; ++e) {
        uint32_t value = static_cast<uint32_t>(e->value);
        if (QxSystemSettings_Put(e->setting_id, &value, 4) != kqx_ok) {
            return QX_JSONRPC_INTERNAL_ERROR;
        }
    }
    return prv_null(ep, id);
}

static int32_t prv_display_update(tQxJsonRpcCtx* ep, const char* id, const char* params) {
    char on[6];
    if (!prv_get(params, "on", on, sizeof(on))) {
        return prv_invalid(ep, id, "on field missing or too long");
    }
    if (strcmp(on, "true") != 0 && strcmp(on, "false") != 0) {
        return prv_invalid(ep, id, "on field must be true or false");
    }
    if (Qxsys_AppIdle_EnableDisplay(strcmp(on, "true") == 0) != kqx_ok) {
        return QX_JSONRPC_INTERNAL_ERROR;
    }
    return prv_null(ep, id);
}

static int32_t prv_power_update(tQxJsonRpcCtx* ep, const char* id, const char* params) {
    char level_text[16];
    char state_text[16];
    if (!prv_get(params, "chargeLevel", level_text, sizeof(level_text))) {
        return prv_invalid(ep, id, "chargeLevel field missing or too long");
    }
    if (!prv_get(params, "chargerState", state_text, sizeof(state_text))) {
        return prv_invalid(ep, id, "chargerState field missing or too long");
    }
    char* end = nullptr;
    double level = strtod(level_text, &end);
    // strtod also reads "NaN" and "inf", which are no level.
    if (end == level_text || *end != '\0' || !std::isfinite(level)) {
        return prv_invalid(ep, id, "chargeLevel field not a valid number");
    }
    const char* const kStates[] = {"disconnected", "connected", "charging"};
    uint32_t state = 3;
    for (uint32_t i = 0; i < 3; ++i) {
        if (strcmp(state_text, kStates[i]) == 0) {
            state = i;
        }
    }
    if (state == 3) {
        return prv_invalid(ep, id, "chargerState field not a valid state");
    }
    if (Qxpub_Charger_SetState(state, state != 0 ? 1 : 0) != kqx_ok) {
        return QX_JSONRPC_INTERNAL_ERROR;
    }
    // The battery refuses levels above 100; below 0 or above 255 is refused here
    // rather than wrapped into some other level.
    double percent = std::trunc(level * 100);
    if (!(percent >= 0 && percent <= 255) || Qxpub_Battery_SetLevel(static_cast<uint8_t>(percent)) != kqx_ok) {
        return QX_JSONRPC_INTERNAL_ERROR;
    }
    return prv_null(ep, id);
}

static int32_t prv_messaging_status(tQxJsonRpcCtx* ep, const char* id, const char* params) {
    char status[16];
    char error[16];
    if (!prv_get(params, "status", status, sizeof(status))) {
        return prv_invalid(ep, id, "Status field missing or too long");
    }
    uint64_t session = 0;
    if (strcmp(status, "open") == 0) {
        session = 2;
    } else if (strcmp(status, "closed") == 0) {
        if (!prv_get(params, "error", error, sizeof(error))) {
            return prv_invalid(ep, id, "Error field missing or too long");
        }
        uint64_t state = 0;
        if (strcmp(error, "connectionLost") == 0) {
            state = 3;
        } else if (strcmp(error, "peerInitiated") == 0) {
            state = 0;
        } else {
            return prv_invalid(ep, id, "Error field not valid");
        }
        session = state | (uint64_t{1} << 32);
    } else {
        return prv_invalid(ep, id, "Status field must be 'open' or 'closed'");
    }
    if (Qx_AppComm_SetSessionState(&session) != kqx_ok) {
        return QX_JSONRPC_INTERNAL_ERROR;
    }
    return prv_null(ep, id);
}

static int32_t prv_messaging_message(tQxJsonRpcCtx* ep, const char* id, const char* params, uint32_t length) {
    uint64_t session = 0;
    if (Qx_AppComm_GetSessionState(QX_APPCOMM_HANDLE, &session) != kqx_ok || (session & 0xFFFFFFFFu) != 2) {
        return prv_refuse(ep, id, "Request to send message when transport not open");
    }
    std::vector<char> payload(static_cast<size_t>(length) + 1);
    if (!prv_get(params, "payload", payload.data(), static_cast<int32_t>(payload.size()))) {
        return prv_invalid(ep, id, "Payload field missing");
    }
    const size_t text_length = strlen(payload.data());
    size_t bytes = Qxutil_Base64_DecodeInPlace(payload.data(), text_length);
    if (bytes == 0 && text_length != 0) {
        // Not base64: nothing is delivered, and the client hears so.
        return prv_invalid(ep, id, "Payload field not valid base64");
    }
    if (bytes > QX_SIMCTL_MAX_PHONE_MESSAGE) {
        char message[64];
        snprintf(message, sizeof(message), "Payload field longer than %u bytes once decoded",
                 static_cast<unsigned>(QX_SIMCTL_MAX_PHONE_MESSAGE));
        return prv_invalid(ep, id, message);
    }
    if (Qx_AppComm_Deliver(Qx_Gui_Launcher_GetForegroundAppId(), bytes, payload.data()) != kqx_ok) {
        return QX_JSONRPC_INTERNAL_ERROR;
    }
    return prv_null(ep, id);
}

static int32_t prv_sensor_update(tQxJsonRpcCtx* ep, const char* id, const char* params) {
    char sensor[32];
    if (!prv_get(params, "sensor", sensor, sizeof(sensor))) {
        return prv_invalid(ep, id, "Sensor type field missing");
    }
    tQxSimCtlSensorReader reader = Qx_SimControlProtocol_FindSensorReader(sensor);
    if (reader == nullptr) {
        return prv_invalid(ep, id, "Unrecognized sensor type");
    }
    const char* start = nullptr;
    int32_t span = 0;
    if (Qx_Json_GetValueSpan(params, "readings", -1, &start, &span) != kqx_ok) {
        return prv_invalid(ep, id, "Sensor readings field missing");
    }
    // The element reader yields a non-array value whole at every index: it is refused.
    if (span <= 0 || start[0] != '[') {
        return prv_invalid(ep, id, "Sensor readings field not an array");
    }
    char reading[256];
    for (int32_t index = 0;; ++index) {
        reading[0] = '\0';
        eQxStatus rc = Qx_Json_GetValue(params, "readings", index, reading, sizeof(reading));
        // A reading too long to copy leaves the buffer empty: it must fail
        // before the empty test, or it reads as the end of the readings.
        if (rc == kqx_json_index_past_end) {
            return prv_null(ep, id);
        }
        if (rc != kqx_ok) {
            return prv_invalid(ep, id, "Sensor readings element too long or malformed");
        }
        if (reading[0] == '\0') {
            return prv_null(ep, id);
        }
        if (!reader(ep, id, reading)) {
            return 0;
        }
    }
}

// Every method but "initialize" and "apps.status" needs its params.
static bool prv_needs_params(const char* method) {
    return strcmp(method, "initialize") != 0 && strcmp(method, "apps.status") != 0;
}

int32_t Qx_SimControlProtocol_HandleRequest(tQxJsonRpcCtx* ep, const char* id, const char* method, const char* params,
                                            uint32_t params_length, void* user) {
    (void)user;
    typedef int32_t (*tHandler)(tQxJsonRpcCtx*, const char*, const char*);
    static const struct {
        const char* method;
        tHandler handler;
        tQxSimCtlAppAction app_action;
    } kMethods[] = {
        {"initialize", prv_initialize, nullptr},
        {"devbridge.connect", prv_devbridge_connect, nullptr},
        {"input.touch", prv_input_touch, nullptr},
        {"input.button", prv_input_button, nullptr},
        {"app.start", nullptr, prv_app_start},
        {"app.stop", nullptr, prv_app_stop},
        {"app.uninstall", nullptr, prv_app_uninstall},
        {"apps.status", prv_apps_status, nullptr},
        {"useractivity.update", prv_useractivity, nullptr},
        {"primarygoal.update", prv_primarygoal, nullptr},
        {"userprofile.update", prv_userprofile, nullptr},
        {"usersettings.update", prv_usersettings, nullptr},
        {"display.update", prv_display_update, nullptr},
        {"power.update", prv_power_update, nullptr},
        {"appcomm.file", nullptr, prv_appcomm_file},
        {"appcomm.messaging.status", prv_messaging_status, nullptr},
        {"appcomm.messaging.message", nullptr, nullptr},
        {"sensor.update", prv_sensor_update, nullptr},
    };
    for (const auto& m : kMethods) {
        if (strcmp(method, m.method) != 0) {
            continue;
        }
        if (params == nullptr && prv_needs_params(method)) {
            return QX_JSONRPC_INVALID_PARAMS;
        }
        if (m.app_action != nullptr) {
            return Qx_SimControlProtocol_ParseAppParam(ep, id, params, m.app_action);
        }
        if (m.handler == nullptr) {
            return prv_messaging_message(ep, id, params, params_length);
        }
        return m.handler(ep, id, params);
    }
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Unknown request method: %s %s", method, params != nullptr ? params : "");
    return QX_JSONRPC_METHOD_NOT_FOUND;
}

int32_t Qx_SimControlProtocol_HandleNotification(tQxJsonRpcCtx* ep, const char* method, const char* params,
                                                 uint32_t params_length, void* user) {
    (void)ep;
    (void)params_length;
    (void)user;
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Unknown notification method: %s %s", method, params != nullptr ? params : "");
    return QX_JSONRPC_METHOD_NOT_FOUND;
}
