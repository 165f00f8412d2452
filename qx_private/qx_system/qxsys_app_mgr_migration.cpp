#include "qx_private/qx_system/qxsys_app_mgr_migration.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "external_libs/vimo/source/i18n/uifwk_i18n.h"
#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"

static constexpr char kQxSource[] = "qxsys_app_mgr_migration.cpp";
static constexpr uint32_t kPrvLocaleSetting = 1;  // the system setting "locale", four bytes
static constexpr uint32_t kPrvCopyBuffer = 2930;
static constexpr uint16_t kPrvFirstKey = kqx_app_prop_locales;           // 14
static constexpr uint16_t kPrvLastKey = kqx_app_prop_old_display_names;  // 17

static constexpr uint32_t prv_code(const char* text) {
    return (static_cast<uint32_t>(text[0]) << 24) | (static_cast<uint32_t>(text[1]) << 16) |
           (static_cast<uint32_t>(text[3]) << 8) | static_cast<uint32_t>(text[4]);
}

static const std::array<tQxAppmgrLocaleSlot, QXSYS_APPMGR_V0_SLOT_COUNT> s_slots = {{
    {"en_us", prv_code("en_us")},
    {"fr_fr", prv_code("fr_fr")},
    {"it_it", prv_code("it_it")},
    {"de_de", prv_code("de_de")},
    {"es_es", prv_code("es_es")},
    {"zh_cn", prv_code("zh_cn")},
    {"ja_jp", prv_code("ja_jp")},
    {"ko_kr", prv_code("ko_kr")},
    {"sv_se", prv_code("sv_se")},
    {"nl_nl", prv_code("nl_nl")},
    {"zh_tw", prv_code("zh_tw")},
}};

const tQxAppmgrLocaleSlot* Qxsys_Appmgr_LocaleSlots(uint32_t* count) {
    if (count != nullptr) {
        *count = static_cast<uint32_t>(s_slots.size());
    }
    return s_slots.data();
}

uint32_t Qxsys_Appmgr_LocaleSlot(uint32_t locale) {
    const char c0 = static_cast<char>(locale >> 24);
    const char c1 = static_cast<char>(locale >> 16);
    const char c2 = static_cast<char>(tolower(static_cast<unsigned char>(locale >> 8)));
    const char c3 = static_cast<char>(tolower(static_cast<unsigned char>(locale)));
    bool language_found = false;
    uint32_t language_slot = 0;
    for (uint32_t slot = 0; slot < s_slots.size(); ++slot) {
        const char* text = s_slots[slot].text;
        QX_CHECK_AT(strlen(text) == 5, kQxSource, __LINE__);
        if (text[0] != c0 || text[1] != c1) {
            continue;
        }
        if (text[3] == c2 && text[4] == c3) {
            return slot;
        }
        language_found = true;
        language_slot = slot;
    }
    return language_found ? language_slot : 0;
}

// ---------------------------------------------------------------------------
// Keys

static void prv_record(uint32_t line, const char* function, const char* expression) {
    ASSERT_Log(0, 0, kQxSource, line, function, expression);
}

static void prv_copy_key(uint32_t index, uint16_t property, tQxHandle source, tQxHandle destination) {
    static uint8_t buffer[kPrvCopyBuffer];  // one migration at a time runs under the caller
    uint16_t length = 0;
    const uint16_t key = kqx_kv_key_app_property(index, property);
    const eQxStatus read = Qx_Kv_Read(source, key, sizeof(buffer), &length, buffer);
    if (read != kqx_ok && read != kqx_kv_more_data_than_allocated) {
        prv_record(__LINE__, "_copyKey", "status == kqx_ok || status == kqx_kv_more_data_than_allocated");
    }
    const uint16_t got = length < sizeof(buffer) ? length : static_cast<uint16_t>(sizeof(buffer));
    if (got == 0) {
        return;  // nothing to carry over: a missing key stays missing
    }
    if (Qx_Kv_Write(destination, key, got, buffer) != kqx_ok) {
        prv_record(__LINE__, "_copyKey", "kqx_ok == Qx_Kv_Write(...)");
    }
}

static eQxStatus prv_delete_key(uint32_t index, tQxHandle store, uint16_t property) {
    const eQxStatus status = Qx_Kv_Delete(store, kqx_kv_key_app_property(index, property));
    if (status != kqx_ok && status != kqx_kv_key_not_found) {
        prv_record(__LINE__, "_deleteKey", "status == kqx_ok");
    }
    return status;
}

static eQxStatus prv_copy_name_keys(uint32_t from_store, uint32_t to_store, uint32_t index) {
    if (index < QXAPPID_FIRST_APP || index >= QXAPPID_INVALID) {
        return kqx_invalid_param;
    }
    tQxHandle from = 0;
    tQxHandle to = 0;
    if (Qx_Kv_Open(from_store, &from) != kqx_ok) {
        return kqx_error;
    }
    if (Qx_Kv_Open(to_store, &to) != kqx_ok) {
        Qx_Kv_Close(from);
        return kqx_error;
    }
    for (uint16_t property = kPrvFirstKey; property <= kPrvLastKey; ++property) {
        prv_copy_key(index, property, from, to);
    }
    Qx_Kv_Close(to);
    Qx_Kv_Close(from);
    return kqx_ok;
}

eQxStatus Qxsys_Appmgr_BackupNameKeys(uint32_t store, uint32_t index) {
    return prv_copy_name_keys(kqx_kv_store_appmgr, store, index);
}

eQxStatus Qxsys_Appmgr_RestoreNameKeys(uint32_t store, uint32_t index) {
    return prv_copy_name_keys(store, kqx_kv_store_appmgr, index);
}

// ---------------------------------------------------------------------------
// The conversion

static uint32_t prv_current_locale() {
    uint32_t code = 0;
    if (QxSystemSettings_Get(kPrvLocaleSetting, &code, sizeof(code)) != kqx_ok) {
        return prv_code("en_us");
    }
    return code;
}

// The version-0 slot mask of the index, or false when it cannot be told.
static bool prv_slot_mask(uint32_t index, tQxHandle table, uint32_t* mask) {
    bool single = Qx_AppId_IsSystem(index);
    if (!single) {
        bool preinstalled = false;
        const eQxStatus status = Qxsys_Appmgr_IsPreinstalled(index, &preinstalled);
        // A missing flag is an application that was not preinstalled.
        if (status != kqx_ok && status != kqx_kv_key_not_found) {
            return false;
        }
        single = status == kqx_ok && preinstalled;
    }
    if (single) {
        *mask = 1u << Qxsys_Appmgr_LocaleSlot(prv_current_locale());
        return true;
    }
    uint32_t stored = 0;
    uint16_t length = 0;
    const eQxStatus status =
        Qx_Kv_Read(table, kqx_kv_key_app_property(index, kqx_app_prop_locales), sizeof(stored), &length, &stored);
    *mask = (status == kqx_ok || status == kqx_kv_more_data_than_allocated) && length > 0 ? stored : 1u;
    return true;
}

namespace {
struct tPrvSlotName {
    uint32_t code;
    char name[QXSYS_APPMGR_V0_NAME_SLOT];
};
}  // namespace

static eQxStatus prv_migrate_to_version1(uint32_t index) {
    tQxHandle backup = 0;
    QX_CHECK_AT(Qx_Kv_Open(kqx_kv_store_appmgr_v0, &backup) == kqx_ok, kQxSource, __LINE__);
    tQxHandle table = 0;
    if (Qx_Kv_Open(kqx_kv_store_appmgr, &table) != kqx_ok) {
        Qx_Kv_Close(backup);
        return kqx_error;
    }

    // Step 1: an unfinished earlier run left its backup: start again from it.
    uint8_t probe[2];
    uint16_t probe_length = 0;
    const eQxStatus marked =
        Qx_Kv_Read(backup, kqx_kv_key_app_property(index, kPrvLastKey), sizeof(probe), &probe_length, probe);
    if (marked == kqx_ok || marked == kqx_kv_more_data_than_allocated) {
        Qxsys_Appmgr_RestoreNameKeys(kqx_kv_store_appmgr_v0, index);
    }
    Qxsys_Appmgr_BackupNameKeys(kqx_kv_store_appmgr_v0, index);

    // Step 2: the names of the supported slots, in slot order.
    std::array<tPrvSlotName, QXSYS_APPMGR_V0_SLOT_COUNT> present{};
    uint32_t present_count = 0;
    for (uint32_t slot = 0; slot < QXSYS_APPMGR_V0_SLOT_COUNT && index >= 1 && index < QXAPPID_INVALID; ++slot) {
        uint32_t mask = 0;
        if (!prv_slot_mask(index, table, &mask) || ((mask >> slot) & 1u) == 0) {
            continue;
        }
        const uint32_t k = static_cast<uint32_t>(__builtin_popcount(mask & ((1u << slot) - 1u)));
        uint8_t names[QXSYS_APPMGR_V0_NAME_KEY_SIZE] = {};
        uint16_t length = 0;
        const uint16_t property =
            static_cast<uint16_t>(QXSYS_APPMGR_V0_FIRST_NAME_PROPERTY + k / QXSYS_APPMGR_V0_NAMES_PER_KEY);
        if (property <= kPrvLastKey) {
            Qx_Kv_Read(table, kqx_kv_key_app_property(index, property), sizeof(names), &length, names);
        }
        tPrvSlotName& entry = present[present_count++];
        entry.code = s_slots[slot].code;
        memcpy(entry.name, names + (k % QXSYS_APPMGR_V0_NAMES_PER_KEY) * QXSYS_APPMGR_V0_NAME_SLOT,
               QXSYS_APPMGR_V0_NAME_SLOT - 1);
        entry.name[QXSYS_APPMGR_V0_NAME_SLOT - 1] = '\0';
    }

    eQxStatus result = kqx_ok;
    // Step 3: the locale list.
    auto* codes = static_cast<uint32_t*>(malloc(sizeof(uint32_t) * (present_count > 0 ? present_count : 1)));
    if (codes == nullptr) {
        prv_record(__LINE__, "_migrateToVersion1", "codes != NULL");
        result = kqx_no_resources;
    } else {
        for (uint32_t i = 0; i < present_count; ++i) {
            codes[i] = present[i].code;
        }
        const tUifwkI18nList list{present_count, codes};
        if (Qxsys_Appmgr_SetLocales(index, &list) != kqx_ok) {
            prv_record(__LINE__, "_migrateToVersion1", "kqx_ok == Qxsys_Appmgr_SetLocales(...)");
        }
        free(codes);

        // Step 4: the old slots go, then whatever version-1 names there were.
        for (uint16_t property = QXSYS_APPMGR_V0_FIRST_NAME_PROPERTY; property <= kPrvLastKey; ++property) {
            prv_delete_key(index, table, property);
        }
        Qxsys_Appmgr_DeleteDisplayNames(index);

        // Step 5: one entry per present slot.
        for (uint32_t i = 0; i < present_count; ++i) {
            result = Qxsys_Appmgr_AppendDisplayNameByLocale(index, present[i].code, present[i].name);
            if (result != kqx_ok) {
                prv_record(__LINE__, "_migrateToVersion1", "kqx_ok == Qxsys_Appmgr_AppendDisplayNameByLocale(...)");
            }
        }

        // Step 6: done, so the backup goes.
        for (uint16_t property = kPrvFirstKey; property <= kPrvLastKey; ++property) {
            prv_delete_key(index, backup, property);
        }
    }
    Qx_Kv_Close(table);
    Qx_Kv_Close(backup);
    return result;
}

eQxStatus Qxsys_Appmgr_MigrateDisplayNames(uint32_t index) {
    if (index < QXAPPID_FIRST_APP || index >= QXAPPID_INVALID) {
        return kqx_invalid_param;
    }
    tQxHandle table = 0;
    if (Qx_Kv_Open(kqx_kv_store_appmgr, &table) != kqx_ok) {
        return kqx_error;
    }
    tQxDisplayNameHeader header{};
    uint16_t length = 0;
    const eQxStatus status = Qx_Kv_Read(table, kqx_kv_key_app_property(index, kqx_app_prop_display_name_header),
                                        sizeof(header), &length, &header);
    Qx_Kv_Close(table);
    if (status != kqx_ok && status != kqx_kv_more_data_than_allocated) {
        prv_record(__LINE__, "Qxsys_Appmgr_MigrateDisplayNames", "status == kqx_ok");
        header = tQxDisplayNameHeader{};
    }
    if (header.signature != QXSYS_APPMGR_DISPLAY_SIGNATURE) {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Metadata for app %u has a bad signature, attempting migration.",
                    static_cast<unsigned>(index));
    } else if (header.version != 0) {
        return kqx_ok;
    }
    const eQxStatus migrated = prv_migrate_to_version1(index);
    if (migrated != kqx_ok && migrated != kqx_kv_key_not_found) {
        prv_record(__LINE__, "Qxsys_Appmgr_MigrateDisplayNames", "status == kqx_ok");
    }
    return migrated;
}
