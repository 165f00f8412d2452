#include "qx_private/qx_public_api/qxpub_user_config.h"

#include <cstring>

#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_util/qxutil_version.h"
#include "qx_private/qx_util/qxutil_wireid.h"

static eQxStatus prv_read(uint32_t id, void* buffer, uint32_t size, uint32_t* length) {
    const eQxStatus rc = QxSystemSettings_Get(id, buffer, size);
    if (length != nullptr) {
        *length = rc == kqx_ok ? size : 0;
    }
    return rc;
}

eQxStatus Qxpub_UserConfig_DistanceUnitGet(void* buffer, uint32_t size, uint32_t* length) {
    return prv_read(kqx_system_setting_measurementType, buffer, size, length);
}
eQxStatus Qxpub_UserConfig_ClockTypeGet(void* buffer, uint32_t size, uint32_t* length) {
    return prv_read(kqx_system_setting_clockType, buffer, size, length);
}
eQxStatus Qxpub_UserConfig_GroupSizeGet(void* buffer, uint32_t size, uint32_t* length) {
    return prv_read(kqx_system_setting_groupSize, buffer, size, length);
}
eQxStatus Qxpub_UserConfig_DateTimeFormatGet(void* buffer, uint32_t size, uint32_t* length) {
    return prv_read(kqx_system_setting_dateTimeFormat, buffer, size, length);
}
eQxStatus Qxpub_UserConfig_FirstDayOfWeekGet(void* buffer, uint32_t size, uint32_t* length) {
    return prv_read(kqx_system_setting_firstDayOfWeek, buffer, size, length);
}

// Separator setting values 0 to 4 as characters; anything larger is a space.
static char prv_separator(uint32_t value) {
    static const char kChars[] = {'\0', ' ', '\'', ',', '.'};
    return value < sizeof(kChars) ? kChars[value] : ' ';
}

static eQxStatus prv_separator_get(uint32_t id, char* out, uint32_t* length) {
    if (out == nullptr || length == nullptr) {
        return kqx_invalid_param;
    }
    uint32_t value = 0;
    const eQxStatus rc = QxSystemSettings_Get(id, &value, sizeof(value));
    if (rc != kqx_ok) {
        *length = 0;
        return rc;
    }
    *out = prv_separator(value);
    *length = 1;
    return kqx_ok;
}

eQxStatus Qxpub_UserConfig_DecimalSeparatorGet(char* out, uint32_t ignored, uint32_t* length) {
    return prv_separator_get(kqx_system_setting_decimalSeparator, out, length);
}

eQxStatus Qxpub_UserConfig_GroupSeparatorGet(char* out, uint32_t ignored, uint32_t* length) {
    return prv_separator_get(kqx_system_setting_groupSeparator, out, length);
}

eQxStatus Qxpub_UserConfig_Get(uint32_t id, void* buffer, uint32_t size, uint32_t* length) {
    static constexpr uint32_t kReadable[] = {
        kqx_system_setting_locale,      kqx_system_setting_measurementType, kqx_system_setting_weightUnits,
        kqx_system_setting_volumeUnits, kqx_system_setting_clockType,       kqx_system_setting_firstDayOfWeek,
        kqx_system_setting_vibe,        kqx_system_setting_airplane_mode,   kqx_system_setting_isDeveloper};
    for (uint32_t readable : kReadable) {
        if (readable == id) {
            return prv_read(id, buffer, size, length);
        }
    }
    return kqx_cluster_no_cluster;
}

eQxStatus Qxpub_UserConfig_NotImplemented() { return kqx_not_implemented; }
eQxStatus Qxpub_Device_NotImplemented() { return kqx_not_implemented; }

eQxStatus Qxpub_Version_GetFirmware(uint8_t* product, uint16_t* major, uint16_t* minor, uint16_t* patch) {
    if (product == nullptr && major == nullptr && minor == nullptr && patch == nullptr) {
        return kqx_invalid_param;
    }
    tQxutilVersion version = {};
    Qxutil_Version_Get(&version);
    if (product != nullptr) {
        *product = QXUTIL_VERSION_PRODUCT_CODE;
    }
    if (major != nullptr) {
        *major = version.major;
    }
    if (minor != nullptr) {
        *minor = version.minor;
    }
    if (patch != nullptr) {
        *patch = version.patch;
    }
    return kqx_ok;
}

eQxStatus Qxpub_Device_GetWireId(uint8_t* buffer, uint32_t length) {
    if (buffer == nullptr || length < QXUTIL_WIREID_SIZE) {
        return kqx_invalid_param;
    }
    return Qxutil_WireId_Get(buffer, length);
}
