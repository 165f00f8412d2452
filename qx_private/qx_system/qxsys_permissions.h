#pragma once
// Application permissions: the sixteen named permissions a manifest may request,
// the numbered system permissions services test, the grant computation that maps
// one onto the other, the checks a package must pass and the versioned migration
// of granted sets.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

constexpr uint32_t QX_PERMISSIONS_VERSION = 1;
constexpr uint32_t QX_PERMISSIONS_BITS = 256;
constexpr uint32_t QX_PERMISSIONS_MAX_REQUESTED = 16;  // ids 1..16; also the longest list granted
constexpr uint32_t QX_PERMISSIONS_NAME_ROWS = 17;

// The system permissions an application is granted (36 bytes).
struct tQxPermissionSet {
    uint32_t version;
    uint8_t bits[QX_PERMISSIONS_BITS / 8];  // bit n in byte n / 8, bit n % 8
};
static_assert(sizeof(tQxPermissionSet) == 36, "stored as 36 bytes");

// The application permission ids an application requested (40 bytes).
struct tQxPermissionRequest {
    uint8_t reserved[8];  // written as zero
    uint8_t bits[QX_PERMISSIONS_BITS / 8];
};
static_assert(sizeof(tQxPermissionRequest) == 40, "stored as 40 bytes");

// Bits 0-1 of a rule's operation byte, and bits 2-3.
enum eQxPermissionRuleKind : uint8_t {
    kqx_permission_rule_change = 0,     // sub-operation 0 adds, 1 removes
    kqx_permission_rule_condition = 1,  // sub-operation 0 skips the next rule unless all are held, 1 if any is
};

// One migration rule (6 bytes): operation, then up to five system permission ids (0 = none).
struct tQxPermissionRule {
    uint8_t operation;
    uint8_t ids[5];
};
static_assert(sizeof(tQxPermissionRule) == 6, "rules are 6 bytes");

// Row v of a rule table migrates a set of version v to v + 1.
struct tQxPermissionRuleRow {
    uint32_t version;
    uint32_t rule_count;
    const tQxPermissionRule* rules;
};

struct tQxPermissionRuleTable {
    uint32_t row_count;
    const tQxPermissionRuleRow* rows;
};

void Qxsys_Permissions_Init(tQxPermissionSet* set);
void Qxsys_Permissions_InitFromList(tQxPermissionSet* set, const uint8_t* ids, uint32_t count);
void Qxsys_Permissions_InitRequest(tQxPermissionRequest* request);
// The application permission id named exactly so; 0 when none.
uint8_t Qxsys_Permissions_FindByName(const char* name);
// Defaults plus what each id maps to, and the ids as the request. More than 16
// ids are ignored whole (logged): defaults and an empty request.
void Qxsys_Permissions_GrantFromList(uint8_t count, const uint8_t* ids, tQxPermissionSet* granted,
                                     tQxPermissionRequest* request);
bool Qxsys_Permissions_Has(const tQxPermissionSet* set, uint32_t n);
bool Qxsys_Permissions_RequestedHas(const tQxPermissionRequest* request, uint32_t n);
// Every member allowed by the allow mask (true without the check).
bool Qxsys_Permissions_AllAllowed(bool check, const tQxPermissionSet* set);
bool Qxsys_Permissions_IsAllowed(uint32_t n);
// Every requested id in 1..16 (true without the check).
bool Qxsys_Permissions_ValidForThirdParty(bool check, const tQxPermissionRequest* request);
bool Qxsys_Permissions_IsApplicationId(uint32_t n);
bool Qxsys_Permissions_IsCurrent(const tQxPermissionSet* set);
bool Qxsys_Permissions_IsAtMostCurrent(const tQxPermissionSet* set);
// Copies source to destination and migrates the copy to target with the system's
// rule table; false when the source already had that version (copied anyway).
bool Qxsys_Permissions_CopyMigrated(tQxPermissionSet* destination, uint32_t target_version,
                                    const tQxPermissionSet* source);
// Runs the rules from the set's version up to target; a broken table is fatal.
// Always reports success.
bool Qxsys_Permissions_Migrate(const tQxPermissionRuleTable* rules, uint32_t target_version, tQxPermissionSet* set);
