#include "products/common/src/vimo_stubs/qx_phone_link_sim.h"

#include <atomic>
#include <cstdio>

#include "qx_private/qx_system/qx_debug_log.h"

// The record is written and read on the system application's thread; the
// count may be read from any.
static std::atomic<uint32_t> s_sent{0};
static char s_last[160] = {};

int32_t Qx_PhoneLink_SendDeepLink(const char* link) {
    std::snprintf(s_last, sizeof(s_last), "%s", link != nullptr ? link : "");
    s_sent.fetch_add(1);
    Qx_DebugLog(kQxDebugLogLevel_Info, "%s: %s", "Qx_PhoneLink_SendDeepLink", s_last);
    return 0;
}

int32_t Qx_PhoneLink_OpenDeepLink(uint32_t index) {
    static const char* const kLinks[3] = {
        // The first two entries name no page the desktop knows of yet.
        "",
        "",
        "//gallery?path=/APP/000013fe-0000-4000-8000-0000005c0a93/permissions?directLink=true",
    };
    if (index > 2) {
        return 1;
    }
    return Qx_PhoneLink_SendDeepLink(kLinks[index]);
}

bool Qx_PhoneLink_HasActiveLeConnection(uint64_t* connection) {
    if (connection != nullptr) {
        *connection = 0;
    }
    return false;
}

uint32_t Qx_PhoneLink_SentCount() { return s_sent.load(); }
const char* Qx_PhoneLink_LastDeepLink() { return s_last; }
void Qx_PhoneLink_ResetRecord() {
    s_sent.store(0);
    s_last[0] = '\0';
}
