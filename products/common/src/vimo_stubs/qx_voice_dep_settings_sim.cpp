#include "products/common/src/vimo_stubs/qx_voice_dep_settings_sim.h"

#include <cstring>

#include "qx_private/qx_settings/qx_settings_system.h"

// The C library's assertion failure, reached directly so that it fires whether
// or not the build keeps assert().
extern "C" void __assert_fail(const char* assertion, const char* file, unsigned int line, const char* function) noexcept
    __attribute__((noreturn));

constexpr uint32_t kSettingSpeechOutput = 49;

bool Qx_VoiceDepSettings_GetTimeZone(char* buffer, uint32_t buf_size) {
    // The voice layer checks its buffers with the C library's assertion, so the
    // failure reads the same as the voice layer's own.
    if (buf_size == 0) {
        __assert_fail("buf_size > 0", "products/common/src/vimo_stubs/qx_voice_dep_settings_sim", 28,
                      "Qx_VoiceDepSettings_GetTimeZone");
    }
    static const char kZone[] = "America/New_York";
    size_t n = strlen(kZone);
    if (n > buf_size - 1) {
        n = buf_size - 1;
    }
    memcpy(buffer, kZone, n);
    buffer[n] = '\0';
    return true;
}

bool Qx_Voice_IsTtsDisabled() {
    uint32_t value = 1;
    QxSystemSettings_Get(kSettingSpeechOutput, &value, sizeof(value));
    return value != 1;
}

void Qx_VoiceDepSettings_GetDefaults(uint32_t out[4]) {
    out[0] = 2;
    out[1] = 1;
    out[2] = 2;
    out[3] = 1;
}

const char* Qx_VoiceDepSettings_PhoneOsName(uint32_t id) {
    switch (id) {
        case 0: return "iOS";
        case 1: return "Android";
        default: return "Unknown";
    }
}
