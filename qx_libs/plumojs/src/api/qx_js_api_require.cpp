/*
 * Implements the script function require() and the per-context store in which modules keep their
 * state. A name without a leading "./" or "../" is looked up in the module table, filtered by API
 * version and process type, then initialised once and cached. A relative path is resolved against
 * the file now running and executed with a fresh global "exports" object, which becomes the
 * result. The state store must exist before any module's init runs, and Deinit ends the loaded
 * modules before it frees the require state.
 */
#include "qx_libs/plumojs/src/api/qx_js_api_require.h"
#include "qx_libs/plumojs/src/api/vimo/qx_js_api_svg.h"

#include <cstring>
#include <mutex>

#include "qx_libs/plumojs/src/api/plumo_api_error.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/plumo_api_util_args.h"
#include "qx_libs/plumojs/src/api/qx_js_api_exec.h"
#include "qx_libs/plumojs/src/api/qx_js_api_app_cluster_storage.h"
#include "qx_libs/plumojs/src/api/qx_js_api_cbor.h"
#include "qx_libs/plumojs/src/api/qx_js_api_crypto.h"
#include "qx_libs/plumojs/src/api/qx_js_api_device.h"
#include "qx_libs/plumojs/src/api/qx_js_api_jpeg.h"
#include "qx_libs/plumojs/src/api/qx_js_api_resources.h"
#include "qx_libs/plumojs/src/api/qx_js_api_scientific.h"
#include "qx_libs/plumojs/src/api/qx_js_api_scientific_signal.h"
#include "qx_libs/plumojs/src/api/qx_js_api_display.h"
#include "qx_libs/plumojs/src/api/qx_js_api_exercise.h"
#include "qx_libs/plumojs/src/api/qx_js_api_file_transfer.h"
#include "qx_libs/plumojs/src/api/qx_js_api_fs.h"
#include "qx_libs/plumojs/src/api/qx_js_api_geolocation.h"
#include "qx_libs/plumojs/src/api/qx_js_api_haptics.h"
#include "qx_libs/plumojs/src/api/qx_js_api_icomm.h"
#include "qx_libs/plumojs/src/api/qx_js_api_power.h"
#include "qx_libs/plumojs/src/api/qx_js_api_sensor.h"
#include "qx_libs/plumojs/src/api/qx_js_api_sensors.h"
#include "qx_libs/plumojs/src/api/qx_js_api_sleep.h"
#include "qx_libs/plumojs/src/api/qx_js_api_system.h"
#include "qx_libs/plumojs/src/api/qx_js_api_user.h"
#include "qx_libs/plumojs/src/api/qx_js_api_timers.h"
#include "qx_libs/plumojs/src/api/qx_js_api_tovane.h"
#include "qx_libs/plumojs/src/api/qx_js_api_util.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_fs.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/api/qx_js_api_require.cpp";
// Passes the text of the condition along with its value, so a failed check can be recognised by
// its wording.
#define REQ_ASSERT(cond) Qx_Plumoport_Assert((cond), #cond, kQxSource, __LINE__)

static const tQxJsApiVersion kV1 = {1, 0, 0, ""};
static const tQxJsApiVersion kV3 = {3, 0, 0, ""};
static const tQxJsApiVersion kV4 = {4, 0, 0, ""};
static const tQxJsApiVersion kV6 = {6, 0, 0, ""};
static const tQxJsApiVersion kV71 = {7, 1, 0, ""};

// One entry per file being executed by require(), innermost first. It gives nested relative paths
// their starting directory.
struct tPathNode {
    tPathNode* next;
    char* path;
};

struct tRequireState {
    tPathNode* top;
    // One bit per table row, bit 0 for "fs". A set bit means that the row was initialised and its
    // cached value can be handed out.
    uint64_t loaded;
    // The class shared by the sensor modules, made when the first of them is required; undefined
    // until then.
    tQxJsValue sensor_base;
    tQxJsValue cached[kQxJsApiModuleCount];
    uint32_t init_count[kQxJsApiModuleCount];
};

// clang-format off
const tQxJsApiModule s_js_api_modules[kQxJsApiModuleCount] = {
    {"fs",                      Qx_JsAPI_Fs_Get,         Qx_JsAPI_Fs_Init,        nullptr, Qx_JsAPI_Fs_Deinit, &kV1, nullptr, 1},
    {"accelerometer",           Qx_JsAPI_Accelerometer_Get, nullptr, Qx_JsAPI_Accelerometer_Init, Qx_JsAPI_Accelerometer_Deinit, &kV1, nullptr, 1},
    {"haptics",                 Qx_JsAPI_Haptics_Get,    Qx_JsAPI_Haptics_Init,   nullptr, Qx_JsAPI_Haptics_Deinit, &kV1, nullptr, 1},
    {"heart-rate",              Qx_JsAPI_HeartRate_Get,  nullptr,                 Qx_JsAPI_HeartRate_Init, nullptr, &kV1,  nullptr, 1},
    {"barometer",               Qx_JsAPI_Barometer_Get,  nullptr,                 Qx_JsAPI_Barometer_Init, nullptr, &kV1,  nullptr, 1},
    {"gyroscope",               Qx_JsAPI_Gyroscope_Get,  nullptr,                 Qx_JsAPI_Gyroscope_Init, nullptr, &kV1,  nullptr, 1},
    {"orientation",             Qx_JsAPI_Orientation_Get, nullptr,                Qx_JsAPI_Orientation_Init, nullptr, &kV1, nullptr, 1},
    {"document",                Qx_JsAPI_Document_Get,                nullptr,                 nullptr, nullptr,          &kV1,  nullptr, 0},
    {"file-transfer",           Qx_JsAPI_FileTransfer_Get, Qx_JsAPI_FileTransfer_Init, nullptr, Qx_JsAPI_FileTransfer_Deinit, &kV1, nullptr, 1},
    {"messaging",               Qx_JsAPI_Messaging_Get,  Qx_JsAPI_Messaging_Init, nullptr, Qx_JsAPI_Messaging_Deinit, &kV1, nullptr, 0},
    {"geolocation",             Qx_JsAPI_Geolocation_Get, Qx_JsAPI_Geolocation_Init, nullptr, Qx_JsAPI_Geolocation_Deinit, &kV1, nullptr, 1},
    {"user-activity",           Qx_JsAPI_UserActivity_Get, Qx_JsAPI_UserActivity_Init, nullptr, Qx_JsAPI_UserActivity_Deinit, &kV1, nullptr, 1},
    {"user-profile",            Qx_JsAPI_UserProfile_Get, Qx_JsAPI_UserProfile_Init, nullptr, nullptr,     &kV1,  nullptr, 1},
    {"user-settings",           Qx_JsAPI_UserSettings_Get, Qx_JsAPI_UserSettings_Init, nullptr, nullptr,   &kV1,  nullptr, 1},
    {"tovane",                  Qx_JsAPI_Tovane_Get,     Qx_JsAPI_Tovane_Init,    nullptr, Qx_JsAPI_Tovane_Deinit, &kV1,  nullptr, 1},
    {"system",                  Qx_JsAPI_System_Get,     Qx_JsAPI_System_Init,    nullptr, Qx_JsAPI_System_Deinit, &kV1,  nullptr, 1},
    {"clock",                   Qx_JsAPI_Clock_Get,      Qx_JsAPI_Clock_Init,     nullptr, Qx_JsAPI_Clock_Deinit, &kV1,  nullptr, 1},
    {"display",                 Qx_JsAPI_Display_Get,    Qx_JsAPI_Display_Init,   nullptr, Qx_JsAPI_Display_Deinit, &kV1,  nullptr, 1},
    {"cbor",                    Qx_JsAPI_Cbor_Get,       Qx_JsAPI_Cbor_Init,      nullptr, Qx_JsAPI_Cbor_Deinit, &kV1,  nullptr, 1},
    {"power",                   Qx_JsAPI_Power_Get,      Qx_JsAPI_Power_Init,     nullptr, Qx_JsAPI_Power_Deinit, &kV1,  nullptr, 1},
    {"device",                  Qx_JsAPI_Device_Get,     Qx_JsAPI_Device_Init,    nullptr, nullptr,          &kV1,  nullptr, 1},
    {"resources",               Qx_JsAPI_Resources_Get,  Qx_JsAPI_Resources_Init, nullptr, nullptr,          &kV1,  &kV6,    0},
    {"jpeg",                    Qx_JsAPI_Jpeg_Get,       Qx_JsAPI_Jpeg_Init,      nullptr, Qx_JsAPI_Jpeg_Deinit, &kV1,  nullptr, 0},
    {"util",                    Qx_JsAPI_Util_Get,       Qx_JsAPI_Util_Init,      nullptr, nullptr,          &kV1,  nullptr, 0},
    {"body-presence",           Qx_JsAPI_BodyPresence_Get, nullptr,               Qx_JsAPI_BodyPresence_Init, nullptr, &kV3, nullptr, 1},
    {"exercise",                Qx_JsAPI_Exercise_Get,   Qx_JsAPI_Exercise_Init,  nullptr, Qx_JsAPI_Exercise_Deinit, &kV4, nullptr, 0},
    {"crypto",                  Qx_JsAPI_Crypto_Get,     Qx_JsAPI_Crypto_Init,    nullptr, nullptr,          &kV3,  nullptr, 1},
    {"scientific",              Qx_JsAPI_Scientific_Get, Qx_JsAPI_Scientific_Init, nullptr, nullptr,         &kV4,  nullptr, 1},
    {"scientific/signal",       Qx_JsAPI_ScientificSignal_Get, Qx_JsAPI_ScientificSignal_Init, nullptr, nullptr, &kV4, nullptr, 1},
    {"internal/heart-rate-ppg", Qx_JsAPI_HrPpg_Get,      nullptr,                 Qx_JsAPI_HrPpg_Init, nullptr,     &kV4,  &kV6,    1},
    {"heart-rate-ppg",          Qx_JsAPI_HrPpg_Get,      nullptr,                 Qx_JsAPI_HrPpg_Init, nullptr,     &kV6,  nullptr, 1},
    {"i18n",                    Qx_JsAPI_I18n_Get,       Qx_JsAPI_I18n_Init,      nullptr, nullptr,          &kV6,  nullptr, 0},
    {"sleep",                   Qx_JsAPI_Sleep_Get,      Qx_JsAPI_Sleep_Init,     nullptr, Qx_JsAPI_Sleep_Deinit, &kV6,  nullptr, 1},
    {"app-cluster-storage",     Qx_JsAPI_ClusterStorage_Get, Qx_JsAPI_ClusterStorage_Init, nullptr, Qx_JsAPI_ClusterStorage_Deinit, &kV71, nullptr, 1},
    {"electrode",               Qx_JsAPI_Electrode_Get,  nullptr,                 Qx_JsAPI_Electrode_Init, nullptr, &kV71, nullptr, 1},
};
// clang-format on

// The rows that take the sensor base class when they are initialised.
static constexpr uint64_t kInitWithArgMask = 0x46100007Aull;

// The slots belong to the current context record, so each context has its own module states.
// Without a record there are none, and the result is null.
static void** prv_slots() {
    tQxJContext* record = Qx_JContext_GetRecord();
    return record != nullptr ? record->slots : nullptr;
}

// A block already in the slot is overwritten without being freed, so each Alloc needs a Free
// before the next one for the same slot.
void* Qx_JsAPI_ModuleState_Alloc(uint32_t slot, uint32_t size) {
    void** slots = prv_slots();
    REQ_ASSERT(slots != nullptr && slot < kQxJsApiStateSlots);
    void* block = Qx_Plumoport_Alloc(size);
    REQ_ASSERT(block != nullptr);
    // Modules may count on zeroed state; tRequireState relies on it for its mask, counters and
    // path stack.
    memset(block, 0, size);
    slots[slot] = block;
    return block;
}

// Null covers three cases alike: no context, a slot out of range, and a module not initialised or
// already ended. Modules use it to notice that their state is gone.
void* Qx_JsAPI_ModuleState_Get(uint32_t slot) {
    void** slots = prv_slots();
    return slots != nullptr && slot < kQxJsApiStateSlots ? slots[slot] : nullptr;
}

void* Qx_JsAPI_ModuleState_Free(uint32_t slot) {
    void** slots = prv_slots();
    if (slots != nullptr && slot < kQxJsApiStateSlots) {
        Qx_Plumoport_Free(slots[slot]);
        // Clearing the slot is what makes later Get calls report null instead of a freed block.
        slots[slot] = nullptr;
    }
    return nullptr;
}

static tRequireState* prv_state() {
    return static_cast<tRequireState*>(Qx_JsAPI_ModuleState_Get(kqx_jsapi_slot_require));
}

bool Qx_JsAPI_Version_IsSupportedByApp(const tQxJsApiVersion* version) {
    tQxJsApiVersion app = plumo_util_get_api_version();
    return Qx_JsAPI_Version_IsSupportedBy(version, &app);
}

bool Qx_JsAPI_Version_InAppRange(const tQxJsApiVersion* since, const tQxJsApiVersion* until) {
    tQxJsApiVersion app = plumo_util_get_api_version();
    // The sign tells how the second version stands to the first: positive when the second is
    // newer, 0 when they are equal.
    int32_t order = 0;
    if (since != nullptr && !Qx_JsAPI_Version_IsZero(since)) {
        // The application must not be older than since.
        if (Qx_JsAPI_Version_Compare(since, &app, &order) != 0 || order < 0) {
            return false;
        }
    }
    if (until != nullptr && !Qx_JsAPI_Version_IsZero(until)) {
        // The application must be older than until.
        if (Qx_JsAPI_Version_Compare(&app, until, &order) != 0 || order <= 0) {
            return false;
        }
    }
    return true;
}

static bool prv_row_open(uint32_t row) {
    const tQxJsApiModule& m = s_js_api_modules[row];
    if (!Qx_JsAPI_Version_IsSupportedByApp(m.since)) {
        return false;
    }
    // The end is exclusive, so a row with until 6.0.0 is closed for an application at exactly
    // 6.0.0. That is how "internal/heart-rate-ppg" stops where "heart-rate-ppg" begins.
    if (m.until != nullptr) {
        tQxJsApiVersion app = plumo_util_get_api_version();
        int32_t order = 0;
        if (Qx_JsAPI_Version_Compare(&app, m.until, &order) != 0 || order <= 0) {
            return false;
        }
    }
    // Rows with 0 in the last column, such as "document" and "jpeg", are closed to service
    // processes; other process types are not restricted here.
    return Qx_Plumoport_GetProcessType() != kqx_plumoport_process_service || m.services != 0;
}

// A row that exists but is closed gives -1 just like an unknown name, so a script cannot tell the
// two apart. The index returned is also the row's bit in the loaded mask and in kInitWithArgMask,
// so inserting a row moves the bits of all rows after it.
int32_t Qx_JsAPI_Require_FindRow(const char* name) {
    for (uint32_t row = 0; row < kQxJsApiModuleCount; ++row) {
        if (strcmp(s_js_api_modules[row].name, name) == 0 && prv_row_open(row)) {
            return static_cast<int32_t>(row);
        }
    }
    return -1;
}

// A module's objects are the system's, as the API made with the context is:
// no part of the application's heap budget. What making each module (and,
// last, the sensors' base class) adds to the heap is measured the first time
// in the process for an API version, which takes two collections; later
// makings for that version count the same without measuring.
constexpr uint32_t kSensorBaseCost = kQxJsApiModuleCount;
// A slot remembers one version only. A making under another version measures again and replaces
// the entry.
struct tSystemCost {
    bool known;
    tQxJsApiVersion version;
    uint64_t bytes;
};
// The table is shared by all contexts of the process, so it is read and written under this lock.
static std::mutex s_cost_lock;
// One entry more than there are rows; the last, at index kSensorBaseCost, belongs to the sensor
// base class.
static tSystemCost s_costs[kQxJsApiModuleCount + 1];

static bool prv_same_version(const tQxJsApiVersion& a, const tQxJsApiVersion& b) {
    return a.major == b.major && a.minor == b.minor && a.patch == b.patch && strcmp(a.tag, b.tag) == 0;
}

// True when the making that follows is to be measured.
static bool prv_system_begin(uint32_t slot) {
    const tQxJsApiVersion version = plumo_util_get_api_version();
    {
        std::lock_guard<std::mutex> lock(s_cost_lock);
        const tSystemCost& c = s_costs[slot];
        if (c.known && prv_same_version(c.version, version)) {
            Qx_JsEngine_CountAsSystem(c.bytes);
            return false;
        }
    }
    // Measuring starts outside the lock, so a slow making does not block others. Two threads may
    // then measure the same slot, and the later result stays.
    Qx_JsEngine_BeginSystemWork();
    return true;
}

// Has to be called with the answer of the matching prv_system_begin, since only a started
// measurement may be ended.
static void prv_system_end(uint32_t slot, bool measuring) {
    if (!measuring) {
        return;
    }
    const uint64_t bytes = Qx_JsEngine_EndSystemWork();
    std::lock_guard<std::mutex> lock(s_cost_lock);
    s_costs[slot] = {true, plumo_util_get_api_version(), bytes};
}

// The first call for a row initialises it, asks it for its object and caches that; later calls
// only copy the cached value. An unknown, closed or empty row yields an error value, not a null.
tQxJsValue Qx_JsAPI_RequireModule(const char* name) {
    tRequireState* s = prv_state();
    REQ_ASSERT(s != nullptr);
    int32_t found = Qx_JsAPI_Require_FindRow(name);
    if (found < 0 || s_js_api_modules[found].get == nullptr) {
        return plumo_error_create(kqx_js_error_common, "Cannot find module '%s'", name);
    }
    uint32_t row = static_cast<uint32_t>(found);
    const tQxJsApiModule& m = s_js_api_modules[row];
    // The 64-bit constant is needed because rows go up to 34, beyond what a 32-bit shift can
    // reach.
    if ((s->loaded & (1ull << row)) == 0) {
        // Mask 0x46100007A has bits 1, 3 to 6, 24, 29, 30 and 34 set: "accelerometer", the four
        // sensor rows from "heart-rate" to "orientation", "body-presence", the two PPG rows and
        // "electrode". The missing initialiser is caught before anything is created or marked as
        // loaded.
        if ((kInitWithArgMask >> row) & 1) {
            if (m.init_with_arg == nullptr) {
                return plumo_error_create(kqx_js_error_common, "Cannot find module '%s'", name);
            }
        }
        if ((kInitWithArgMask >> row) & 1) {
            // The base is made and measured before the row's own measurement starts, so its cost
            // lands in its own slot and is not charged to whichever sensor came first.
            if (Qx_JsEngine_IsUndefined(s->sensor_base)) {
                const bool measuring = prv_system_begin(kSensorBaseCost);
                s->sensor_base = Qx_JsAPI_Sensor_Init();
                prv_system_end(kSensorBaseCost, measuring);
            }
        }
        const bool measuring = prv_system_begin(row);
        if ((kInitWithArgMask >> row) & 1) {
            m.init_with_arg(s->sensor_base);
        } else if (m.init != nullptr) {
            m.init();
        }
        ++s->init_count[row];
        s->loaded |= 1ull << row;
        Qx_JsEngine_Release(s->cached[row]);
        // Runs after init, because get may construct classes that init has just defined. Since the
        // result is cached, get is called once per load, which Qx_JsAPI_Power_Get asserts.
        s->cached[row] = m.get();
        prv_system_end(row, measuring);
    }
    // The cache keeps its reference; the caller must release the copy.
    return Qx_JsEngine_Copy(s->cached[row]);
}

uint64_t Qx_JsAPI_Require_LoadedMask() {
    tRequireState* s = prv_state();
    return s != nullptr ? s->loaded : 0;
}

uint32_t Qx_JsAPI_Require_InitCount(uint32_t row) {
    tRequireState* s = prv_state();
    return s != nullptr && row < kQxJsApiModuleCount ? s->init_count[row] : 0;
}

// Walks the path by segments and counts the depth, failing as soon as ".." would go above the
// start. "app/lib/../x.js" gives 1, 2, 1, 2 and passes; "app/../../x.js" gives 1, 0, -1 and fails.
// "../app/x.js" fails too, although it would end at depth 2. Empty and "." segments count for
// nothing.
bool Qx_JsAPI_PathStaysInside(const char* path) {
    int32_t depth = 0;
    const char* p = path;
    while (*p != '\0') {
        const char* end = strchr(p, '/');
        size_t n = end != nullptr ? static_cast<size_t>(end - p) : strlen(p);
        if (n == 2 && p[0] == '.' && p[1] == '.') {
            if (--depth < 0) {
                return false;
            }
        } else if (!(n == 0 || (n == 1 && p[0] == '.'))) {
            ++depth;
        }
        p += n;
        if (*p == '/') {
            ++p;
        }
    }
    return true;
}

static tQxJsValue prv_require_file(tRequireState* s, const char* given) {
    // The innermost file being required sets the directory; at the top level it is the main
    // script.
    const char* current = s->top != nullptr ? s->top->path : nullptr;
    if (current == nullptr) {
        tQxJContext* record = Qx_JContext_GetRecord();
        REQ_ASSERT(record != nullptr && record->main_script_path != nullptr);
        current = record->main_script_path;
    }
    const char* slash = strrchr(current, '/');
    // Keeps the directory with its slash. From "app/lib/a.js" and "./b.js", dir is 8, the path
    // becomes "app/lib/./b.js" and size is 8 + 6 + 1 = 15 with the terminator. Without a slash dir
    // is 0 and the given path stands alone.
    size_t dir = slash != nullptr ? static_cast<size_t>(slash - current) + 1 : 0;
    size_t size = dir + strlen(given) + 1;
    char* path = static_cast<char*>(Qx_Plumoport_Alloc(static_cast<uint32_t>(size)));
    REQ_ASSERT(path != nullptr);
    memcpy(path, current, dir);
    memcpy(path + dir, given, strlen(given) + 1);
    // The checks run on the joined path, so "../" is fine as long as it stays below the root of
    // the current path. All three failures give the same message, which shows the script's own
    // text and not the joined path.
    if (size > kQxPlumoportPathMax || !Qx_JsAPI_PathStaysInside(path) || !Qx_Plumoport_Fs_Exists(path)) {
        Qx_Plumoport_Free(path);
        return plumo_error_create(kqx_js_error_common, "Cannot find module '%s'", given);
    }
    plumo_value_t global = plumo_get_global();
    uint32_t exports_id = plumo_magic_id_of("exports");
    // The current "exports" is saved because requires nest: file a may require b while its own
    // exports are still being filled. Whether the property existed is kept separately, so that it
    // can be removed again if it did not.
    bool had = Qx_JsEngine_HasById(global, exports_id);
    tQxJsValue old = had ? plumo_get_property(global, exports_id) : kQxJsNoValue;
    tQxJsValue exports = Qx_JsEngine_Object();
    plumo_set_property(global, exports_id, exports);

    tPathNode* node = static_cast<tPathNode*>(Qx_Plumoport_Alloc(sizeof(tPathNode)));
    REQ_ASSERT(node != nullptr);
    node->path = path;
    node->next = s->top;
    // Pushed before the file runs, so that a require() inside it resolves against this file.
    s->top = node;
    // Files are not cached, unlike table modules: requiring the same file twice runs it twice and
    // gives two exports objects.
    tQxJsValue r = Qx_JsAPI_ExecFile(path);
    if (s->top == node) {
        s->top = node->next;
    }
    Qx_Plumoport_Free(node);
    Qx_Plumoport_Free(path);

    tQxJsValue result;
    // A failed file returns its error and its half-filled exports object is dropped. Otherwise the
    // object created above is the result, even if the file assigned a different value to the
    // global name.
    if (Qx_JsEngine_IsError(r)) {
        result = r;
        Qx_JsEngine_Release(exports);
    } else {
        Qx_JsEngine_Release(r);
        result = exports;
    }
    if (had) {
        plumo_set_property(global, exports_id, old);
        Qx_JsEngine_Release(old);
    } else {
        Qx_JsEngine_DeleteById(global, exports_id);
    }
    return result;
}

static tQxJsValue prv_require(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    tRequireState* s = prv_state();
    REQ_ASSERT(s != nullptr);
    // Filled by the argument parser with an allocated string that is freed below, after the result
    // has been made.
    char* path = nullptr;
    tPlumoArgDesc desc[1] = {{&path, kqx_plumo_arg_string_alloc, 0, 0}};
    tQxJsValue err = plumo_args_parse(argc, args, desc, 1, false);
    if (!Qx_JsEngine_IsUndefined(err)) {
        return err;
    }
    Qx_JsEngine_Release(err);
    tQxJsValue r;
    if (path[0] == '\0') {
        r = plumo_error_create(kqx_js_error_common, "Empty path for require()");
    } else if (strncmp(path, "./", 2) != 0 && strncmp(path, "../", 3) != 0) {
        r = Qx_JsAPI_RequireModule(path);
    } else {
        r = prv_require_file(s, path);
    }
    Qx_Plumoport_Free(path);
    return r;
}

void Qx_JsAPI_Require_Init() {
    tRequireState* s =
        static_cast<tRequireState*>(Qx_JsAPI_ModuleState_Alloc(kqx_jsapi_slot_require, sizeof(tRequireState)));
    s->sensor_base = Qx_JsEngine_Undefined();
    // The zeroed block is not enough here: unloaded rows must hold a real undefined value, since
    // the cache is released without checking, both on the first load and in Deinit.
    for (tQxJsValue& v : s->cached) {
        v = Qx_JsEngine_Undefined();
    }
    uint32_t id = plumo_magic_id_of("require");
    // A global "require" that already exists is left as it is.
    if (!Qx_JsEngine_HasById(plumo_get_global(), id)) {
        REQ_ASSERT(plumo_add_global_function(id, prv_require));
    }
}

void Qx_JsAPI_Require_Deinit() {
    tRequireState* s = prv_state();
    if (s == nullptr) {
        return;
    }
    tQxPlumoAnnotation a = {};
    a.type = 2;
    a.subtype = 1;
    a.header[0] = 14;
    // The annotation carries the low 32 bits of the mask, so it tells about rows 0 to 31. It is
    // taken here because the loop below clears the bits.
    uint32_t low = static_cast<uint32_t>(s->loaded);
    memcpy(a.data, &low, sizeof(low));
    a.length = sizeof(low);
    Qx_Plumoport_WriteAnnotation(&a);
    // Goes in table order. A module's deinit runs before its cached object is released, so free
    // callbacks of that object can run after the module's own state is gone.
    for (uint32_t row = 0; row < kQxJsApiModuleCount; ++row) {
        if (s->loaded & (1ull << row)) {
            if (s_js_api_modules[row].deinit != nullptr) {
                s_js_api_modules[row].deinit();
            }
            s->loaded &= ~(1ull << row);
        }
        Qx_JsEngine_Release(s->cached[row]);
    }
    // Comes after the loop, because the sensor modules were built on the base class. It is skipped
    // when no sensor module was ever required.
    if (!Qx_JsEngine_IsUndefined(s->sensor_base)) {
        Qx_JsAPI_Sensor_Deinit();
    }
    Qx_JsEngine_Release(s->sensor_base);
    s->sensor_base = Qx_JsEngine_Undefined();
    while (s->top != nullptr) {
        tPathNode* n = s->top;
        s->top = n->next;
        Qx_Plumoport_Free(n);
    }
    Qx_JsAPI_ModuleState_Free(kqx_jsapi_slot_require);
}
