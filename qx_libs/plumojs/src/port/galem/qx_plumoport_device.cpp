/*
 * Answers questions about the device by querying the public interface and copying the answer into
 * the caller's buffer. The text getters share one copy helper, which bounds and terminates the
 * result; a failed query returns false and leaves the buffer untouched.
 */
#include <cstdio>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_comms_indicator_sim.h"
#include "qx_libs/plumojs/src/api/qx_js_api_device.h"
#include "qx_private/qx_public_api/qxpub_user_config.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "source/pelu/libpelu/pelulib/pelu_time.h"

static constexpr uint16_t kDisplaySize = 336;

// The device counts colours from 1, so entry 0 here is colour 1.
static const char* const kBodyColors[12] = {
    "black",  "rose-gold", "silver",      "graphite",         "marina-blue", "mulberry",
    "carbon", "mist-grey", "copper-rose", "pale-yellow-gold", "platinum",    "onyx-black",
};

// Cuts to the smaller of the limit and size - 1 and still returns true: "WATCH" into a 4-byte
// buffer gives "WAT".
static bool prv_copy(char* buffer, uint32_t size, const char* text, uint32_t limit) {
    if (buffer == nullptr || size == 0) {
        return false;
    }
    size_t n = strlen(text);
    if (n > limit) {
        n = limit;
    }
    if (n > size - 1) {
        n = size - 1;
    }
    memcpy(buffer, text, n);
    buffer[n] = '\0';
    return true;
}

bool Qx_Plumoport_Device_GetLastSyncTime(struct tm* local_time) {
    uint32_t seconds = 0;
    if (local_time == nullptr || Qxpub_Device_GetLastSyncTime(&seconds) != kqx_ok) {
        return false;
    }
    // Adding the offset first makes the UTC conversion yield local fields: 3600 seconds with an
    // offset of 7200 gives 10800, or 03:00. The sum is 64-bit, so it cannot wrap.
    int64_t local = static_cast<int64_t>(seconds) + Qx_Vos_GetUtcOffsetSec();
    return pelu_gmtime_r(&local, local_time) != nullptr;
}

bool Qx_Plumoport_Device_GetFirmwareVersion(char* buffer, uint32_t size) {
    uint8_t product = 0;
    uint16_t major = 0;
    uint16_t minor = 0;
    uint16_t patch = 0;
    if (Qxpub_Version_GetFirmware(&product, &major, &minor, &patch) != kqx_ok) {
        return false;
    }
    // The longest version has 3 + 5 + 5 + 5 digits and three dots, 21 characters, so it fits.
    char text[24];
    snprintf(text, sizeof(text), "%hu.%hu.%hu.%hu", static_cast<unsigned short>(product), major, minor, patch);
    return prv_copy(buffer, size, text, 23);
}

bool Qx_Plumoport_Device_GetModelId(char* buffer, uint32_t size) {
    uint8_t product = 0;
    if (Qxpub_Version_GetFirmware(&product, nullptr, nullptr, nullptr) != kqx_ok) {
        return false;
    }
    char text[8];
    snprintf(text, sizeof(text), "%hu", static_cast<unsigned short>(product));
    return prv_copy(buffer, size, text, 2);
}

bool Qx_Plumoport_Device_GetType(char* buffer, uint32_t size) { return prv_copy(buffer, size, "WATCH", 5); }

bool Qx_Plumoport_Device_GetModelName(char* buffer, uint32_t size) {
    char name[12] = {};
    if (Qxpub_Device_GetName(name, sizeof(name)) != kqx_ok) {
        return false;
    }
    return prv_copy(buffer, size, name, 11);
}

bool Qx_Plumoport_Device_GetBodyColor(char* buffer, uint32_t size) {
    uint8_t index = 0;
    // The range check guards the table lookup: 1 gives "black", 12 "onyx-black", while 0 and 13
    // fail. The limit of 16 is the length of the longest name, "pale-yellow-gold".
    if (Qxpub_Device_GetBodyColor(&index) != kqx_ok || index < 1 || index > 12) {
        return false;
    }
    return prv_copy(buffer, size, kBodyColors[index - 1], 16);
}

uint16_t Qx_Plumoport_Device_GetDisplayWidth() { return kDisplaySize; }
uint16_t Qx_Plumoport_Device_GetDisplayHeight() { return kDisplaySize; }

// Accepts the call and ignores both arguments.
void Qx_Plumoport_Device_OnDictation(uint16_t, const void*) {}
