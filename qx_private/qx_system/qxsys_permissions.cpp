/*
 * Turns the permission ids an application requests into a bit set of system permissions, and
 * answers membership questions about both. A grant starts from a fixed default list, adds what the
 * name table maps each id to, and records the raw ids separately, so a later check can judge the
 * request itself. Two checks then test every set bit: one holds the granted set against the allow
 * mask, the other holds the request against the application id range. A stored set carries a
 * version, and migration replays one table row per version step until the target is reached.
 */
#include "qx_private/qx_system/qxsys_permissions.h"

#include <array>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_platform_stubs_sim.h"
#include "qx_private/qx_system/qx_debug_log.h"

namespace {

static constexpr char kQxSource[] = "qxsys_permissions.cpp";

// One row serves both directions of use: FindByName returns its index as the application id, and
// GrantFromList uses that id to reach the system permissions. Reordering rows would therefore
// change the meaning of ids already in use.
struct tPrvNameRow {
    const char* name;
    uint8_t system;  // 0: none
    uint8_t second;
};

// Indexed by application permission id.
constexpr std::array<tPrvNameRow, QX_PERMISSIONS_NAME_ROWS> s_name_rows = {{
    {"", 0, 0},
    {"access_user_profile", 9, 0},
    {"access_activity", 10, 24},
    {"access_heart_rate", 11, 0},
    {"access_location", 15, 0},
    {"access_internet", 0, 0},
    {"run_background", 0, 0},
    {"", 0, 0},
    {"access_exercise", 3, 30},
    {"access_raw_ppg", 45, 0},
    {"access_mic", 46, 0},
    {"access_aod", 49, 0},
    {"access_hrv", 52, 0},
    {"access_sleep", 56, 0},
    {"access_app_cluster_storage", 62, 0},
    {"access_ecg", 50, 0},
    {"diagnostic_info", 64, 0},
}};

// System permissions put into every set GrantFromList builds, whatever was requested.
constexpr std::array<uint8_t, 16> s_default_grants = {7, 8, 12, 16, 17, 18, 19, 29, 35, 36, 37, 38, 40, 41, 44, 63};

// Bit n - 3 allows system permission n, for n in 3..66.
constexpr uint64_t kAllowMask = 0x3822CE6F0C23FBF1ull;
constexpr uint32_t kAllowFirst = 3;
constexpr uint32_t kAllowLast = 66;

constexpr uint32_t kMigrationEventId = 83;

// The system ships without migration rules; an introduced table goes here.
constexpr const tQxPermissionRuleTable* s_system_rules = nullptr;

// Numbers of 256 and up are ignored, so a write can't leave the 32-byte array. For example, 30
// lands in byte 3 with mask 0x40.
void prv_set_bit(uint8_t* bits, uint32_t n) {
    if (n < QX_PERMISSIONS_BITS) {
        bits[n / 8] = static_cast<uint8_t>(bits[n / 8] | (1u << (n % 8)));
    }
}

void prv_clear_bit(uint8_t* bits, uint32_t n) {
    if (n < QX_PERMISSIONS_BITS) {
        bits[n / 8] = static_cast<uint8_t>(bits[n / 8] & ~(1u << (n % 8)));
    }
}

bool prv_test_bit(const uint8_t* bits, uint32_t n) {
    return n < QX_PERMISSIONS_BITS && (bits[n / 8] & (1u << (n % 8))) != 0;
}

// An empty wanted set counts as held, while prv_holds_any reports false for it; a condition rule
// without ids therefore never skips its successor.
bool prv_holds_all(const tQxPermissionSet* set, const tQxPermissionSet* wanted) {
    for (uint32_t i = 0; i < sizeof(set->bits); ++i) {
        if ((set->bits[i] & wanted->bits[i]) != wanted->bits[i]) {
            return false;
        }
    }
    return true;
}

bool prv_holds_any(const tQxPermissionSet* set, const tQxPermissionSet* wanted) {
    for (uint32_t i = 0; i < sizeof(set->bits); ++i) {
        if ((set->bits[i] & wanted->bits[i]) != 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

void Qxsys_Permissions_Init(tQxPermissionSet* set) {
    std::memset(set, 0, sizeof(*set));
    set->version = QX_PERMISSIONS_VERSION;
}

// Duplicate ids are harmless, and a null list leaves the set empty. An id of 0 does set bit 0,
// which Migrate has to clear again.
void Qxsys_Permissions_InitFromList(tQxPermissionSet* set, const uint8_t* ids, uint32_t count) {
    Qxsys_Permissions_Init(set);
    for (uint32_t i = 0; ids != nullptr && i < count; ++i) {
        prv_set_bit(set->bits, ids[i]);
    }
}

void Qxsys_Permissions_InitRequest(tQxPermissionRequest* request) { std::memset(request, 0, sizeof(*request)); }

uint8_t Qxsys_Permissions_FindByName(const char* name) {
    if (name == nullptr) {
        return 0;
    }
    for (uint32_t id = 0; id < s_name_rows.size(); ++id) {
        if (std::strcmp(s_name_rows[id].name, name) == 0) {
            return static_cast<uint8_t>(id);
        }
    }
    return 0;
}

void Qxsys_Permissions_GrantFromList(uint8_t count, const uint8_t* ids, tQxPermissionSet* granted,
                                     tQxPermissionRequest* request) {
    // Both outputs are filled before the count is checked, so the early return below still leaves
    // them initialised.
    Qxsys_Permissions_InitFromList(granted, s_default_grants.data(), s_default_grants.size());
    Qxsys_Permissions_InitRequest(request);
    if (count > QX_PERMISSIONS_MAX_REQUESTED) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "num_perms: %u exceeds max: %d , ignoring grant list", count,
                    static_cast<int>(QX_PERMISSIONS_MAX_REQUESTED));
        return;
    }
    for (uint32_t i = 0; ids != nullptr && i < count; ++i) {
        const uint8_t id = ids[i];
        // Ids past the table have no system permission but are still recorded,
        // so the third-party check sees and refuses them.
        if (id < s_name_rows.size() && id != 0 && id != 5 && id != 6 && id != 7) {
            // Id 8, for instance, grants system permissions 3 and 30. The second column is read
            // just for ids 2 and 8, so filling it in on another row has no effect until this
            // condition is extended.
            prv_set_bit(granted->bits, s_name_rows[id].system);
            if (id == 2 || id == 8) {
                prv_set_bit(granted->bits, s_name_rows[id].second);
            }
        }
        prv_set_bit(request->bits, id);
    }
}

// Bit 0 stands for no permission, so it is reported as not held even when set.
bool Qxsys_Permissions_Has(const tQxPermissionSet* set, uint32_t n) {
    return set != nullptr && n != 0 && prv_test_bit(set->bits, n);
}

bool Qxsys_Permissions_RequestedHas(const tQxPermissionRequest* request, uint32_t n) {
    return request != nullptr && n != 0 && prv_test_bit(request->bits, n);
}

bool Qxsys_Permissions_IsAllowed(uint32_t n) {
    // The range test must come first: below 3 the unsigned subtraction would wrap and shift by far
    // more than 63. For 4 the shift is 1, and that mask bit is clear, so 4 is refused.
    return n >= kAllowFirst && n <= kAllowLast && ((kAllowMask >> (n - kAllowFirst)) & 1u) != 0;
}

bool Qxsys_Permissions_AllAllowed(bool check, const tQxPermissionSet* set) {
    if (!check) {
        return true;
    }
    for (uint32_t n = 0; n < QX_PERMISSIONS_BITS; ++n) {
        if (prv_test_bit(set->bits, n) && !Qxsys_Permissions_IsAllowed(n)) {
            return false;
        }
    }
    return true;
}

bool Qxsys_Permissions_IsApplicationId(uint32_t n) { return n >= 1 && n <= QX_PERMISSIONS_MAX_REQUESTED; }

// Id 0 in a request also fails here, since GrantFromList records it and the valid range starts at
// 1.
bool Qxsys_Permissions_ValidForThirdParty(bool check, const tQxPermissionRequest* request) {
    if (!check) {
        return true;
    }
    for (uint32_t n = 0; n < QX_PERMISSIONS_BITS; ++n) {
        if (prv_test_bit(request->bits, n) && !Qxsys_Permissions_IsApplicationId(n)) {
            return false;
        }
    }
    return true;
}

bool Qxsys_Permissions_IsCurrent(const tQxPermissionSet* set) { return set->version == QX_PERMISSIONS_VERSION; }

bool Qxsys_Permissions_IsAtMostCurrent(const tQxPermissionSet* set) {
    return set->version < QX_PERMISSIONS_VERSION + 1;
}

bool Qxsys_Permissions_CopyMigrated(tQxPermissionSet* destination, uint32_t target_version,
                                    const tQxPermissionSet* source) {
    std::memcpy(destination, source, sizeof(*destination));
    if (source->version == target_version) {
        return false;
    }
    // With a null rule table this returns at once, and the copy keeps the source's version as well
    // as its bits.
    Qxsys_Permissions_Migrate(s_system_rules, target_version, destination);
    return true;
}

bool Qxsys_Permissions_Migrate(const tQxPermissionRuleTable* rules, uint32_t target_version, tQxPermissionSet* set) {
    if (rules == nullptr || set->version >= target_version) {
        return true;
    }
    const uint32_t old_version = set->version;
    // Rows are indexed by the version they start from: going from 0 to 2 runs rows 0 and 1.
    for (uint32_t v = old_version; v < target_version; ++v) {
        QX_CHECK_AT(v < rules->row_count && rules->rows != nullptr, kQxSource, 1);
        const tQxPermissionRuleRow& row = rules->rows[v];
        QX_CHECK_AT(row.version == v && row.rules != nullptr, kQxSource, 2);
        // Declared per row, so a condition ending one row can't skip the first rule of the next.
        bool skip = false;
        for (uint32_t r = 0; r < row.rule_count; ++r) {
            if (skip) {
                // A skipped rule isn't evaluated, even if it is itself a condition, so a failed
                // condition suppresses exactly one rule.
                skip = false;
                continue;
            }
            const tQxPermissionRule& rule = row.rules[r];
            tQxPermissionSet operand;
            Qxsys_Permissions_InitFromList(&operand, rule.ids, sizeof(rule.ids));
            prv_clear_bit(operand.bits, 0);  // 0 marks an unused id, never a permission
            // An operation byte of 5 gives kind 1 and sub-operation 1: skip the next rule if any
            // listed permission is held. Rules act on the live set, so conditions see changes made
            // by earlier rules.
            const uint8_t kind = rule.operation & 0x3;
            const uint8_t sub = (rule.operation >> 2) & 0x3;
            if (kind == kqx_permission_rule_change && sub == 0) {
                for (uint32_t i = 0; i < sizeof(set->bits); ++i) {
                    set->bits[i] = static_cast<uint8_t>(set->bits[i] | operand.bits[i]);
                }
            } else if (kind == kqx_permission_rule_change && sub == 1) {
                for (uint32_t i = 0; i < sizeof(set->bits); ++i) {
                    set->bits[i] = static_cast<uint8_t>(set->bits[i] & ~operand.bits[i]);
                }
            } else if (kind == kqx_permission_rule_condition && sub == 0) {
                skip = !prv_holds_all(set, &operand);
            } else if (kind == kqx_permission_rule_condition && sub == 1) {
                skip = prv_holds_any(set, &operand);
            } else {
                QX_FATAL_AT(kQxSource, 3);
            }
        }
    }
    const uint32_t versions[2] = {old_version, target_version};
    Qxsys_EventLog_Record(nullptr, kMigrationEventId, 0, versions, sizeof(versions));
    // Written after all rows have run; the event above takes the starting version from
    // old_version.
    set->version = target_version;
    return true;
}
