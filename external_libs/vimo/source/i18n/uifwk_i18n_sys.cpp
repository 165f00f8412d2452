// The system string table as the libraries read it: the table the system
// application installs, reached through the OS layer's text hooks.
#include <cstring>

#include "external_libs/vimo/source/i18n/uifwk_i18n.h"
#include "products/common/src/vimo_stubs/qx_vos_i18n_sim.h"
#include "qx_private/qx_system/qx_debug_log.h"

static constexpr char kQxSource[] = "external_libs/vimo/source/i18n/uifwk_i18n_sys";

eQxStatus Uifwk_I18n_SysLocaleGetText(uint32_t key, char* buffer, uint64_t size, uint32_t* length) {
    const char* text = Qx_Vos_I18n_SysGetTextPtr(key);
    if (text == nullptr) {
        return kqx_invalid_param;
    }
    const uint32_t n = static_cast<uint16_t>(strlen(text));
    if (length != nullptr) {
        *length = n;
    }
    if (buffer == nullptr || n >= size) {
        ASSERT_Log(2, reinterpret_cast<uintptr_t>(&Uifwk_I18n_SysLocaleGetText), kQxSource, __LINE__,
                   "Uifwk_I18n_SysLocaleGetText", "false");
        return kqx_no_resources;
    }
    memcpy(buffer, text, n);
    buffer[n] = '\0';
    return kqx_ok;
}

uint32_t Uifwk_I18n_SysLocaleGetTextCount() { return UIFWK_I18N_SYS_TEXT_COUNT; }
