#include "qx_private/qx_mfgtest/qxsys_mfgAppMgrCmdTable.h"

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_vos_i18n_sim.h"
#include "qx_private/qx_app_bundle/qx_app_bundle.h"
#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_mgr_install.h"
#include "qx_private/qx_system/qxsys_app_mgr_notify.h"
#include "qx_private/qx_system/qxsys_mftest_records.h"
#include "qx_private/qx_system/qxsys_pkg_mgr.h"
#include "qx_private/qx_system/qxsys_pkg_results.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "qx_private/qx_util/qxutil_bitset.h"

static constexpr uint32_t QX_MFG_APPS_LOCALE_TEXT_SIZE = 8;
static constexpr uint32_t QX_MFG_APPS_HEX_TEXT_SIZE = 17;
static constexpr uint32_t QX_MFG_APPS_VERSION_TEXT_SIZE = 20;
static constexpr uint32_t QX_MFG_APPS_MAX_LAUNCH_ARGS = QX_MFTEST_WORD_SLOTS;
static constexpr uint32_t QX_MFG_APPS_LAST_USER_ID = 111;
static constexpr uint32_t QX_MFG_APPS_INDEX_END = 127;
static constexpr uint32_t QX_MFG_APPS_TERMINATE_REASON = 5;
static constexpr uint32_t QX_MFG_APPS_LAUNCH_ANIMATION = 2;

// The languages of the localisation service, by offset.
static const char* const kLocaleNames[QX_MFG_APPS_LOCALE_COUNT] = {
    "fr_fr", "fi_fi", "it_it", "no_no", "nl_nl", "en_us", "ro_ro", "id_id", "ja_jp", "es_es", "ru_ru",
    "zh_tw", "pt_br", "da_dk", "ko_kr", "cs_cz", "de_de", "zh_cn", "sv_se", "pl_pl", "nb_no",
};

static constexpr uint32_t prv_pack(char a, char b, char c, char d) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(d));
}

static uint32_t prv_name_code(const char* name) { return prv_pack(name[0], name[1], name[3], name[4]); }

// Decimal and group separator setting values and the group size of each locale.
struct tQxMfgAppsNumberFormat {
    uint32_t locale;
    uint32_t decimal_separator;
    uint32_t group_separator;
    uint16_t group_size;
};
static constexpr uint32_t QX_MFG_APPS_FORMAT_COUNT = 21;
static constexpr tQxMfgAppsNumberFormat kNumberFormats[QX_MFG_APPS_FORMAT_COUNT] = {
    {prv_pack('e', 'n', 'u', 's'), 4, 3, 3}, {prv_pack('f', 'r', 'f', 'r'), 3, 1, 3},
    {prv_pack('i', 't', 'i', 't'), 3, 4, 3}, {prv_pack('d', 'e', 'd', 'e'), 3, 1, 3},
    {prv_pack('e', 's', 'e', 's'), 3, 4, 3}, {prv_pack('z', 'h', 'c', 'n'), 4, 3, 3},
    {prv_pack('j', 'a', 'j', 'p'), 4, 3, 3}, {prv_pack('k', 'o', 'k', 'r'), 4, 3, 3},
    {prv_pack('s', 'v', 's', 'e'), 3, 1, 3}, {prv_pack('n', 'l', 'n', 'l'), 3, 4, 3},
    {prv_pack('z', 'h', 't', 'w'), 4, 3, 3}, {prv_pack('f', 'i', 'f', 'i'), 3, 1, 3},
    {prv_pack('d', 'a', 'd', 'k'), 3, 4, 3}, {prv_pack('n', 'o', 'n', 'o'), 3, 1, 3},
    {prv_pack('r', 'u', 'r', 'u'), 3, 0, 3}, {prv_pack('r', 'o', 'r', 'o'), 3, 4, 3},
    {prv_pack('i', 'd', 'i', 'd'), 3, 4, 3}, {prv_pack('p', 't', 'b', 'r'), 3, 4, 3},
    {prv_pack('c', 's', 'c', 'z'), 3, 1, 3}, {prv_pack('p', 'l', 'p', 'l'), 3, 1, 3},
    {prv_pack('n', 'b', 'n', 'o'), 3, 1, 3},
};

static void prv_flush() { fflush(stdout); }

// A word that is wholly a decimal number.
static bool prv_parse_decimal(const char* text, uint32_t* value) {
    if (text == nullptr || text[0] == '\0') {
        return false;
    }
    // A sign or a number past 32 bits would wrap onto some small id.
    if (text[0] < '0' || text[0] > '9') {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    unsigned long v = strtoul(text, &end, 10);
    if (end == nullptr || *end != '\0' || errno == ERANGE || v > UINT32_MAX) {
        return false;
    }
    *value = static_cast<uint32_t>(v);
    return true;
}

void Qx_MfgApps_PrintLocales() {
    Qx_DebugLog(kQxDebugLogLevel_Info, "Please use an offset from the list below.");
    Qx_DebugLog(kQxDebugLogLevel_Info, "Use 'locale [locale_offset]' to set to new language:");
    for (uint32_t i = 0; i < QX_MFG_APPS_LOCALE_COUNT; ++i) {
        Qx_DebugLog(kQxDebugLogLevel_Info, "  %d: %s", static_cast<int>(i), kLocaleNames[i]);
    }
}

uint32_t Qx_MfgApps_ParseLocale(const char* text) {
    if (text == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Error parsing locale!");
        return 0;
    }
    uint32_t offset = QX_MFG_APPS_LOCALE_COUNT;
    char* end = nullptr;
    unsigned long number = text[0] != '\0' ? strtoul(text, &end, 0) : 0;
    if (text[0] != '\0' && end != nullptr && *end == '\0') {
        offset = number > QX_MFG_APPS_LOCALE_COUNT ? QX_MFG_APPS_LOCALE_COUNT : static_cast<uint32_t>(number);
    } else {
        if (strlen(text) != 5 || text[2] != '_') {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Error parsing locale!");
            return 0;
        }
        // The language as typed, the region in lower case.
        uint32_t code = prv_pack(text[0], text[1], static_cast<char>(tolower(static_cast<unsigned char>(text[3]))),
                                 static_cast<char>(tolower(static_cast<unsigned char>(text[4]))));
        for (uint32_t i = 0; i < QX_MFG_APPS_LOCALE_COUNT; ++i) {
            if (prv_name_code(kLocaleNames[i]) == code) {
                offset = i;
                break;
            }
        }
    }
    if (offset >= QX_MFG_APPS_LOCALE_COUNT) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "New locale out of range or not found!");
        return 0;
    }
    Qx_DebugLog(kQxDebugLogLevel_Info, "LOCALE: '%s'", kLocaleNames[offset]);
    return prv_name_code(kLocaleNames[offset]);
}

eQxStatus Qx_MfgCmd_apps_locale(int32_t count, char** words) {
    char previous[QX_MFG_APPS_LOCALE_TEXT_SIZE] = {};
    if (Qx_Vos_I18n_LocaleToString(Qx_Vos_I18n_GetLocale(), previous) == kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Info, "Previous apps LOCALE: '%s'", previous);
    } else {
        Qx_DebugLog(kQxDebugLogLevel_Info, "Unrecognized previous locale");
    }
    if (count < 2) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Parameter <locale id> or <locale name> missing!");
        Qx_MfgApps_PrintLocales();
        Qx_Mftest_Fail(1);
        return kqx_invalid_param;
    }
    uint32_t code = Qx_MfgApps_ParseLocale(words[1]);
    if (code == 0) {
        Qx_MfgApps_PrintLocales();
        Qx_Mftest_Fail(2);
        return kqx_invalid_param;
    }
    if (QxSystemSettings_Put(kqx_system_setting_locale, &code, sizeof(code)) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Unrecognized locale");
        Qx_Mftest_Fail(6);
        return kqx_error;
    }
    const tQxMfgAppsNumberFormat* format = nullptr;
    for (const tQxMfgAppsNumberFormat& row : kNumberFormats) {
        if (row.locale == code) {
            format = &row;
            break;
        }
    }
    if (format == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Error,
                    "Failed to set decimal and group separators and group size. Locale settings not found!");
        Qx_Mftest_Fail(5);
        return kqx_error;
    }
    bool all = true;
    if (QxSystemSettings_Put(kqx_system_setting_decimalSeparator, &format->decimal_separator, 4) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "QxSystemSettings_Put(kqx_system_setting_decimalSeparator, ...)");
        all = false;
    }
    if (QxSystemSettings_Put(kqx_system_setting_groupSeparator, &format->group_separator, 4) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "QxSystemSettings_Put(kqx_system_setting_groupSeparator, ...)");
        all = false;
    }
    if (QxSystemSettings_Put(kqx_system_setting_groupSize, &format->group_size, 2) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "QxSystemSettings_Put(kqx_system_setting_groupSize, ...)");
        all = false;
    }
    if (!all) {
        Qx_Mftest_Fail(4);
        return kqx_error;
    }
    Qx_DebugLog(kQxDebugLogLevel_Info, "Also changed decimal, group separators and group size.");
    Qx_Mftest_Pass();
    return kqx_ok;
}

eQxStatus Qx_MfgCmd_apps_get_locale(int32_t count, char** words) {
    (void)count;
    (void)words;
    char text[QX_MFG_APPS_LOCALE_TEXT_SIZE] = {};
    eQxStatus rc = Qx_Vos_I18n_LocaleToString(Qx_Vos_I18n_GetLocale(), text);
    if (rc != kqx_ok) {
        Qx_Mftest_Result(rc);
        return rc;
    }
    Qx_DebugLog(kQxDebugLogLevel_Info, "Current LOCALE: '%s'", text);
    Qx_Mftest_DataResult(0, 1, "locale", static_cast<uint32_t>(kqx_mftest_text), text);
    return kqx_ok;
}

eQxStatus Qx_MfgCmd_apps_clear(int32_t count, char** words) {
    (void)count;
    (void)words;
    if (Qxsys_PkgMgr_ClearInstallResults() != kqx_ok) {
        Qx_Mftest_Fail(3);
        return kqx_error;
    }
    Qx_Mftest_Pass();
    return kqx_ok;
}

// ---- listing ----

eQxStatus Qx_MfgApps_PrintApp(const tQxAppListEntry* entry, void* context) {
    bool perms = context != nullptr && *static_cast<const bool*>(context);
    char uuid[QX_UUID_STRING_SIZE] = {};
    Qx_Uuid_ToString(entry->uuid, uuid);
    Qx_Print_Format("App: %s Display Name: %s Local ID: %d Ver %d.%d.%d Build Id: %" PRIx64
                    " Size: %d Global ID: %s App Type: %d",
                    entry->name, entry->localized_name, static_cast<int>(entry->index), entry->api_version.major,
                    entry->api_version.minor, entry->api_version.patch, entry->build_id, 0, uuid,
                    static_cast<int>(entry->app_type));
    if (entry->sideloaded != 0) {
        Qx_Print_Format(" (Sideloaded)");
    } else if (entry->preinstalled != 0) {
        Qx_Print_Format(" (Builtin App)");
    } else {
        Qx_Print_Format(" (Module) ");
        // The interface list is the application's component list: id, then
        // major, minor and patch as 16-bit values.
        for (uint32_t slot = 0; slot < QX_MFG_APPS_API_ENTRIES; ++slot) {
            tQxAppComponent component = {};
            if (Qxsys_Appmgr_GetComponent(entry->index, slot, &component) != kqx_ok) {
                break;
            }
            uint16_t v[3] = {};
            memcpy(v, component.data, sizeof(v));
            Qx_Print_Format(" API: id[%d] %d.%d.%d", component.id, v[0], v[1], v[2]);
        }
    }
    if (perms && entry->granted.version != 0) {
        Qx_Print_Format(" Permissions: version[%d], mask: ", static_cast<int>(entry->granted.version));
        prv_flush();
        Qx_Print_HexBytes(entry->granted.bits, sizeof(entry->granted.bits));
    }
    prv_flush();
    Qx_Print_LineEnd();
    return kqx_ok;
}

static void prv_print_results(const char* title, const tQxInstallResult* rows, uint32_t count) {
    Qx_Print_String(title);
    Qx_Print_LineEnd();
    for (uint32_t i = 0; i < count; ++i) {
        char uuid[QX_UUID_STRING_SIZE] = {};
        Qx_Uuid_ToString(rows[i].uuid, uuid);
        Qx_Print_Format("  Global ID: %s BuildId: %llx\r\n", uuid, static_cast<unsigned long long>(rows[i].build_id));
        prv_flush();
        Qx_Print_LineEnd();
    }
}

eQxStatus Qx_MfgCmd_apps_list(int32_t count, char** words) {
    bool perms = false;
    if (count >= 2) {
        if (strcasecmp(words[1], "perms") != 0) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Usage: apps list [perms]");
            Qx_DebugLog(kQxDebugLogLevel_Error,
                        "If provided, first and only arg should be \"perms\" to also show permissions");
            Qx_Mftest_Fail(1);
            return kqx_invalid_param;
        }
        perms = true;
    }
    eQxStatus rc = Qxsys_Appmgr_ListApps(Qx_MfgApps_PrintApp, &perms, 0x3fff);
    if (rc != kqx_ok) {
        Qx_Mftest_Result(rc);
        return rc;
    }
    Qxsys_Appmgr_Lock();
    uint32_t index = 0;
    if (Qxsys_Appmgr_GetFirstIncomplete(&index) != kqx_ok) {
        Qx_Print_String("No partially installed apps found.");
        Qx_Print_LineEnd();
    } else {
        do {
            Qx_Print_Int("Incomplete install for app id: ", static_cast<int32_t>(index), true);
            Qx_Print_LineEnd();
        } while (Qxsys_Appmgr_GetNextIncomplete(index, &index) == kqx_ok);
    }
    // The install-result lists take "PkgMgr", which an install holds while it
    // takes "AppMgr": reading them under "AppMgr" could deadlock with it.
    Qxsys_Appmgr_Unlock();
    static tQxInstallResult rows[QXSYS_PKG_RESULTS_PER_LIST];
    uint32_t n = 0;
    if (Qxsys_PkgMgr_ListInstalling(QX_MFG_APPS_INSTALL_CLIENT, rows, &n) != kqx_ok) {
        n = 0;
    }
    prv_print_results("Staged/Installing apps:", rows, n);
    n = 0;
    if (Qxsys_PkgMgr_ListFailedInstalls(QX_MFG_APPS_INSTALL_CLIENT, rows, &n) != kqx_ok) {
        n = 0;
    }
    prv_print_results("Failed installs:", rows, n);
    if (!perms) {
        Qx_DebugLog(kQxDebugLogLevel_Always, "Type 'list perms' to show permissions");
    }
    Qx_Mftest_Pass();
    return kqx_ok;
}

eQxStatus Qx_MfgApps_PrintAppRecord(const tQxAppListEntry* entry, void* context) {
    (void)context;
    char version[QX_MFG_APPS_VERSION_TEXT_SIZE] = {};
    snprintf(version, sizeof(version), "%u.%u.%u", entry->api_version.major, entry->api_version.minor,
             entry->api_version.patch);
    char build[QX_MFG_APPS_HEX_TEXT_SIZE] = {};
    snprintf(build, sizeof(build), "%" PRIx64, entry->build_id);
    char uuid[QX_UUID_STRING_SIZE] = {};
    Qx_Uuid_ToString(entry->uuid, uuid);
    Qx_Mftest_Data(8, "name", static_cast<uint32_t>(kqx_mftest_text), entry->name, "d_name",
                   static_cast<uint32_t>(kqx_mftest_text), entry->localized_name, "L_id",
                   static_cast<uint32_t>(kqx_mftest_u32), static_cast<int>(entry->index), "v",
                   static_cast<uint32_t>(kqx_mftest_text), version, "build_id", static_cast<uint32_t>(kqx_mftest_text),
                   build, "size", static_cast<uint32_t>(kqx_mftest_u32), 0, "G_id",
                   static_cast<uint32_t>(kqx_mftest_text), uuid, "type", static_cast<uint32_t>(kqx_mftest_u8),
                   static_cast<int>(entry->app_type));
    return kqx_ok;
}

eQxStatus Qx_MfgCmd_apps_plist(int32_t count, char** words) {
    (void)count;
    (void)words;
    eQxStatus rc = Qxsys_Appmgr_ListApps(Qx_MfgApps_PrintAppRecord, nullptr, 0x3fff);
    Qx_Mftest_Result(rc);
    return rc;
}

// ---- launch ----

// A launch of app_id waits (pending) for the application that runs. Another
// application, in front or still on its way there, is asked to end (the
// launcher ends a starting one once it has started). The same application is
// already ending (a relaunch ends it first) and is not asked again: the
// request could reach the waiting launch's own start. Either way the launch
// follows; with no application to wait for it stays pending.
static eQxStatus prv_end_running_app(uint32_t app_id, eQxStatus pending) {
    uint8_t running = Qx_Gui_Launcher_GetForegroundAppId();
    if ((running < 1 || running > QXAPPID_LAST_SYSTEM) && Qx_Gui_Launcher_GetRunningAppId(0, &running) != kqx_ok) {
        running = QXAPPID_INVALID;
    }
    if (running < 1 || running > QXAPPID_LAST_SYSTEM) {
        return pending;
    }
    if (running == app_id) {
        return kqx_ok;
    }
    return Qx_Gui_Launcher_RequestTerminateApp(running, QX_MFG_APPS_TERMINATE_REASON);
}

eQxStatus Qx_MfgCmd_apps_launch(int32_t count, char** words) {
    uint8_t uuid[QX_UUID_SIZE] = {};
    uint32_t app_id = QXAPPID_INVALID;
    eQxStatus rc = kqx_ok;
    if (count >= 3 && words[2][0] == 'g') {
        uint8_t index = QXAPPID_INVALID;
        rc = Qx_Uuid_FromString(words[1], uuid) ? Qxsys_Appmgr_GetAppIndexByUuid(uuid, &index) : kqx_invalid_param;
        app_id = index;
    } else {
        uint32_t id = 0;
        rc = prv_parse_decimal(words[1], &id) ? Qxsys_Appmgr_GetAppUuidByIndex(id, uuid) : kqx_invalid_param;
        app_id = id;
    }
    if (rc != kqx_ok) {
        Qx_Print_Format("Failed to lookup local id, error=%d\r\n", static_cast<int>(rc));
        prv_flush();
        Qx_Mftest_Result(rc);
        return rc;
    }
    char uuid_text[QX_UUID_STRING_SIZE] = {};
    Qx_Uuid_ToString(uuid, uuid_text);
    Qx_Print_Format("Launching app with local id %d [%s]\r\n", static_cast<int>(app_id), uuid_text);
    prv_flush();
    char* params[QX_MFG_APPS_MAX_LAUNCH_ARGS + 1] = {};
    char** argv = nullptr;
    if (count >= 4) {
        for (int32_t i = 3; i < count && static_cast<uint32_t>(i - 3) < QX_MFG_APPS_MAX_LAUNCH_ARGS; ++i) {
            params[i - 3] = words[i];
        }
        argv = params;
    }
    rc = Qx_Gui_Launcher_Launch(app_id, 0, QX_MFG_APPS_LAUNCH_ANIMATION, 0, argv);
    if (rc == kqx_pending) {
        rc = prv_end_running_app(app_id, rc);
    }
    if (rc != kqx_ok) {
        Qx_Print_Format("Failed to launch app, error=%d\r\n", static_cast<int>(rc));
        prv_flush();
    }
    Qx_Mftest_Result(rc);
    return rc;
}

// ---- sideload policy ----

static eQxStatus prv_set_sideload(char** words, uint16_t bit, const char* expected) {
    uint16_t flags = 0;
    eQxStatus rc = Qxsys_Appmgr_GetSideloadFlags(&flags);
    if (rc != kqx_ok) {
        Qx_Print_String("Failed to read app manager config.\r");
        Qx_Print_LineEnd();
        Qx_Mftest_Result(rc);
        return rc;
    }
    if (strcasecmp(words[1], "enable") == 0) {
        flags = static_cast<uint16_t>(flags | bit);
    } else if (strcasecmp(words[1], "disable") == 0) {
        flags = static_cast<uint16_t>(flags & ~bit);
    } else {
        Qx_Print_Format("%s", expected);
        prv_flush();
        Qx_Mftest_Fail(1);
        return kqx_invalid_param;
    }
    rc = Qxsys_Appmgr_SetSideloadFlags(flags);
    if (rc != kqx_ok) {
        Qx_Print_String("Failed to write app manager config.\r");
        Qx_Print_LineEnd();
    }
    Qx_Mftest_Result(rc);
    return rc;
}

static eQxStatus prv_get_sideload(uint16_t bit, const char* enabled, const char* disabled) {
    uint16_t flags = 0;
    eQxStatus rc = Qxsys_Appmgr_GetSideloadFlags(&flags);
    if (rc != kqx_ok) {
        Qx_Print_String("Failed to read app manager config.\r");
        Qx_Print_LineEnd();
        Qx_Mftest_Result(rc);
        return rc;
    }
    Qx_Print_String((flags & bit) != 0 ? enabled : disabled);
    Qx_Print_LineEnd();
    Qx_Mftest_Pass();
    return kqx_ok;
}

eQxStatus Qx_MfgCmd_apps_set_sideload_qx_apps(int32_t count, char** words) {
    (void)count;
    return prv_set_sideload(words, QX_MFG_APPS_SIDELOAD_QX, "expected: sideload_qx_apps <enable|disable>\r\n");
}

eQxStatus Qx_MfgCmd_apps_get_sideload_qx_apps(int32_t count, char** words) {
    (void)count;
    (void)words;
    return prv_get_sideload(QX_MFG_APPS_SIDELOAD_QX, "Sideloading Quorix apps is enabled\r",
                            "Sideloading Quorix apps is disabled\r");
}

eQxStatus Qx_MfgCmd_apps_set_sideload_aod(int32_t count, char** words) {
    (void)count;
    return prv_set_sideload(words, QX_MFG_APPS_SIDELOAD_AOD, "expected: sideload_aod <enable|disable>\r\n");
}

eQxStatus Qx_MfgCmd_apps_get_sideload_aod(int32_t count, char** words) {
    (void)count;
    (void)words;
    return prv_get_sideload(QX_MFG_APPS_SIDELOAD_AOD, "Sideloading AOD apps/clocks is enabled\r",
                            "Sideloading AOD apps/clock is disabled\r");
}

// ---- removal ----

// Installed and not preinstalled, read under "AppMgr"; false when either cannot be read.
static bool prv_removable(uint32_t index, bool* read_ok) {
    Qxsys_Appmgr_Lock();
    tQxBitset128 installed = {};
    bool preinstalled = true;
    bool ok = Qxsys_Appmgr_GetInstalledSet(&installed) == kqx_ok &&
              Qxsys_Appmgr_IsPreinstalled(index, &preinstalled) == kqx_ok;
    Qxsys_Appmgr_Unlock();
    if (read_ok != nullptr) {
        *read_ok = ok;
    }
    return ok && Qxutil_Bitset128_Test(&installed, index) && !preinstalled;
}

eQxStatus Qx_MfgCmd_apps_delete(int32_t count, char** words) {
    (void)count;
    uint32_t value = 0;
    // The whole number, not its low byte: 257 must not act on application 1.
    uint32_t id = prv_parse_decimal(words[1], &value) ? value : 0;
    if (id < 1 || id > QX_MFG_APPS_LAST_USER_ID) {
        Qx_Print_String("App must be a valid local app id");
        Qx_Print_LineEnd();
        Qx_Mftest_Fail(1);
        return kqx_invalid_param;
    }
    if (!prv_removable(id, nullptr)) {
        Qx_Print_Int("Cannot remove app id ", static_cast<int32_t>(id), true);
        Qx_Print_LineEnd();
        Qx_Mftest_Fail(1);
        return kqx_invalid_param;
    }
    eQxStatus rc = Qxsys_Appmgr_RemoveApp(id);
    if (rc != kqx_ok) {
        // Saying it was deleted would send the engineer on with an application still there.
        Qx_Print_Int("Error while removing app: ", static_cast<int32_t>(rc), false);
        Qx_Print_LineEnd();
        Qx_Mftest_Fail(static_cast<int32_t>(rc));
    } else {
        Qx_Print_String("Application ");
        Qx_Print_String(words[1]);
        Qx_Print_String(" deleted.");
        Qx_Print_LineEnd();
    }
    Qxsys_Appmgr_BroadcastAppsChanged();
    return rc;
}

eQxStatus Qx_MfgCmd_apps_deleteall(int32_t count, char** words) {
    (void)count;
    (void)words;
    Qxsys_Appmgr_Lock();
    tQxBitset128 installed = {};
    eQxStatus rc = Qxsys_Appmgr_GetInstalledSet(&installed);
    if (rc == kqx_appmgr_not_installed) {
        Qx_Print_String("No apps are installed.");
        Qx_Print_LineEnd();
        Qxsys_Appmgr_Unlock();
        Qx_Mftest_Fail(static_cast<int32_t>(kqx_appmgr_not_installed));
        return rc;
    }
    uint32_t first = 0;
    rc = Qxsys_Appmgr_GetFirstInstalled(&first);
    if (rc != kqx_ok) {
        Qxsys_Appmgr_Unlock();
        Qx_Print_Int("App manager API failure: ", static_cast<int32_t>(rc), false);
        Qx_Print_LineEnd();
        Qx_Mftest_Result(rc);
        return rc;
    }
    Qxsys_Appmgr_Unlock();
    uint32_t removed = 0;
    eQxStatus last_failure = kqx_ok;
    for (uint32_t index = first; index < QX_MFG_APPS_INDEX_END; ++index) {
        bool read_ok = false;
        if (!prv_removable(index, &read_ok)) {
            continue;
        }
        Qx_Print_Int("Removing app_id: ", static_cast<int32_t>(index), true);
        Qx_Print_LineEnd();
        eQxStatus status = Qxsys_Appmgr_RemoveApp(index);
        if (status != kqx_ok) {
            Qx_Print_String("Error while removing app.");
            Qx_Print_LineEnd();
            last_failure = status;
        } else {
            ++removed;
        }
    }
    Qx_Print_Format("Done! Removed %u apps.\r\n", removed);
    prv_flush();
    Qxsys_Appmgr_BroadcastAppsChanged();
    Qx_Mftest_Result(last_failure);
    return last_failure;
}

eQxStatus Qx_MfgCmd_apps_perms(int32_t count, char** words) {
    (void)count;
    int app_id = atoi(words[1]);
    int permission = atoi(words[2]);
    bool granted = app_id >= 0 && permission >= 0 &&
                   Qxsys_Appmgr_AppHasPermission(static_cast<uint32_t>(app_id), static_cast<uint32_t>(permission));
    Qx_Print_Format("Appid %d use of permission_id %d is %s\r\n", app_id, permission,
                    granted ? "granted" : "not granted");
    prv_flush();
    Qx_Mftest_Pass();
    return kqx_ok;
}

eQxStatus Qx_MfgCmd_apps_install(int32_t count, char** words) {
    (void)count;
    tQxAppBundle bundle = {};
    eQxStatus rc = Qx_AppBundle_Open(words[1], &bundle);
    if (rc != kqx_ok) {
        Qx_Print_Format("Failed to read bundle <%s>.\r\n", words[1]);
        prv_flush();
        Qx_Mftest_Result(rc);
        return rc;
    }
    // The bridge installs on its own thread under "PkgMgr"; two installs at once
    // would share the install steps' state.
    Qxsys_PkgMgr_Lock();
    rc = Qxsys_PkgMgr_InstallBundle(&bundle, &qxsys_pkg_mgr_app_steps, QXSYS_PKG_CLIENT_NONE);
    Qxsys_PkgMgr_Unlock();
    Qx_AppBundle_Close(&bundle);
    if (rc != kqx_ok) {
        // The two outcomes a person can act on are named before the verdict.
        if (rc == kqx_pkg_already_installed) {
            Qx_Print_String("This build of the application is already installed.\r");
            Qx_Print_LineEnd();
        } else if (rc == kqx_file_copy_source_failed) {
            Qx_Print_String("Files of the installed application are missing or changed; install the whole package.\r");
            Qx_Print_LineEnd();
        }
        Qx_Print_String("Failed to install bundle.\r");
        Qx_Print_LineEnd();
        // The record lets a script (and its abort-on-error run) see the failure.
        Qx_Mftest_Fail(static_cast<int32_t>(rc));
        return rc;
    }
    Qx_Mftest_Pass();
    return kqx_ok;
}

const tQxMftestCmd qxsys_mfgAppMgrCmdTable[QX_MFG_APPS_ROW_COUNT + 1] = {
    {"clear", "removed failed installs from the log", Qx_MfgCmd_apps_clear, 0x00},
    {"locale", "select a language for apps", Qx_MfgCmd_apps_locale, 0x00},
    {"get_locale", "print language for apps", Qx_MfgCmd_apps_get_locale, 0x00},
    {"list", "[perms] Lists installed apps. Specify \"perms\" to also list permissions", Qx_MfgCmd_apps_list, 0x21},
    {"plist", "Pretty Print lists of installed apps", Qx_MfgCmd_apps_plist, 0x00},
    {"launch",
     "<id> [l/g] [param] Launch app by specified app ID (local or global, default: local) and optionally pass "
     "parameters",
     Qx_MfgCmd_apps_launch, 0xf2},
    {"set_sideload_qx_apps", "<enable/disable> Sets whether or not Quorix apps can be sideloaded",
     Qx_MfgCmd_apps_set_sideload_qx_apps, 0x22},
    {"get_sideload_qx_apps", "Prints whether or not Quorix apps can be sideloaded", Qx_MfgCmd_apps_get_sideload_qx_apps,
     0x00},
    {"set_sideload_aod", "<enable/disable> Sets whether or not AOD apps/clocks can be sideloaded",
     Qx_MfgCmd_apps_set_sideload_aod, 0x22},
    {"get_sideload_aod", "Prints whether or not AOD apps/clocks can be sideloaded", Qx_MfgCmd_apps_get_sideload_aod,
     0x11},
    {"delete", "<local_app_id> Delete an app from the database", Qx_MfgCmd_apps_delete, 0x22},
    {"deleteall", "Delete all apps from the database", Qx_MfgCmd_apps_deleteall, 0x00},
    {"perms", "<app_id> <perm_id> Query permissions for app", Qx_MfgCmd_apps_perms, 0x33},
    {"install", "<bundle_path> Install an app from a bundle", Qx_MfgCmd_apps_install, 0x22},
    {nullptr, nullptr, nullptr, 0},
};
