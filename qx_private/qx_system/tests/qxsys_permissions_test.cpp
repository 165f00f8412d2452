// Permissions: the grant computation from requested ids, the checks a package
// must pass, and the migration rule engine.
#include "qx_private/qx_system/qxsys_permissions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>
#include "tests/support/qx_test_fatal.h"

namespace {

// These sixteen permission numbers are expected in a grant whatever was asked for: the case whose
// list is ignored whole still ends with exactly this set, and the other cases add their extras to
// it.
const std::set<uint32_t> kDefaults = {7, 8, 12, 16, 17, 18, 19, 29, 35, 36, 37, 38, 40, 41, 44, 63};

// Turns the bitmap into a set so that a failed comparison prints numbers. Permission n sits in
// byte n / 8 at bit n % 8, so 10 is byte 1, mask 0x04. Reading 256 numbers needs 32 bytes of bits,
// and a stray bit anywhere in them fails the comparison.
std::set<uint32_t> Members(const tQxPermissionSet& set) {
    std::set<uint32_t> out;
    for (uint32_t n = 0; n < 256; ++n) {
        if (set.bits[n / 8] & (1u << (n % 8))) {
            out.insert(n);
        }
    }
    return out;
}

// Same bit layout as Members, but the numbers are another space: request id 4 is a name's id,
// while the permission it grants is 15.
std::set<uint32_t> Requested(const tQxPermissionRequest& request) {
    std::set<uint32_t> out;
    for (uint32_t n = 0; n < 256; ++n) {
        if (request.bits[n / 8] & (1u << (n % 8))) {
            out.insert(n);
        }
    }
    return out;
}

}  // namespace

TEST(Permissions, GrantFromRequestedNames) {
    // extra_granted is added to kDefaults before comparing, whereas requested is the whole
    // expected request.
    struct Case {
        const char* what;
        std::vector<const char*> names;
        std::set<uint32_t> extra_granted;
        std::set<uint32_t> requested;
    };
    // The last two rows pin the length limit. Sixteen copies of one name collapse into a single
    // bit, id 4 granting 15; a seventeenth entry drops the list entirely, leaving the defaults and
    // an empty request.
    const std::vector<Case> cases = {
        {"activity adds its two system permissions", {"access_activity"}, {10, 24}, {2}},
        {"exercise adds its two system permissions", {"access_exercise"}, {3, 30}, {8}},
        {"internet and background add only to the request", {"access_internet", "run_background"}, {}, {5, 6}},
        {"every name of the table",
         {"access_user_profile", "access_heart_rate", "access_location", "access_raw_ppg", "access_mic", "access_aod",
          "access_hrv", "access_sleep", "access_app_cluster_storage", "access_ecg", "diagnostic_info"},
         {9, 11, 15, 45, 46, 49, 52, 56, 62, 50, 64},
         {1, 3, 4, 9, 10, 11, 12, 13, 14, 15, 16}},
        {"seventeen ids are ignored whole", std::vector<const char*>(17, "access_location"), {}, {}},
        {"sixteen are not", std::vector<const char*>(16, "access_location"), {15}, {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> ids;
        for (const char* name : c.names) {
            ids.push_back(Qxsys_Permissions_FindByName(name));
        }
        tQxPermissionSet granted;
        tQxPermissionRequest request;
        // Filled with ones so that a byte the grant fails to write, reserved ones included, shows
        // up as set bits below.
        std::memset(&request, 0xFF, sizeof(request));
        Qxsys_Permissions_GrantFromList(static_cast<uint8_t>(ids.size()), ids.data(), &granted, &request);
        EXPECT_EQ(granted.version, 1u);
        std::set<uint32_t> want = kDefaults;
        want.insert(c.extra_granted.begin(), c.extra_granted.end());
        EXPECT_EQ(Members(granted), want);
        EXPECT_EQ(Requested(request), c.requested);
        for (uint8_t b : request.reserved) {
            EXPECT_EQ(b, 0);
        }
        EXPECT_TRUE(Qxsys_Permissions_AllAllowed(true, &granted)) << "every grant is allowed";
        EXPECT_TRUE(Qxsys_Permissions_ValidForThirdParty(true, &request));
    }
}

TEST(Permissions, NamesMatchExactly) {
    // Ids of known names start above 0, because 0 is the answer for no match: a name one letter
    // short, one in another case, or a null pointer.
    EXPECT_EQ(Qxsys_Permissions_FindByName("access_location"), 4);
    EXPECT_EQ(Qxsys_Permissions_FindByName("diagnostic_info"), 16);
    EXPECT_EQ(Qxsys_Permissions_FindByName("access_locatio"), 0);
    EXPECT_EQ(Qxsys_Permissions_FindByName("ACCESS_LOCATION"), 0);
    EXPECT_EQ(Qxsys_Permissions_FindByName(nullptr), 0);
}

TEST(Permissions, ChecksOfIndependentPackages) {
    tQxPermissionRequest request;
    Qxsys_Permissions_InitRequest(&request);
    request.bits[0] = 0x01;  // id 0
    EXPECT_FALSE(Qxsys_Permissions_ValidForThirdParty(true, &request));
    // With the first argument false the same request passes, so the flag decides whether the ids
    // are checked at all.
    EXPECT_TRUE(Qxsys_Permissions_ValidForThirdParty(false, &request));
    EXPECT_FALSE(Qxsys_Permissions_RequestedHas(&request, 0));
    Qxsys_Permissions_InitRequest(&request);
    // 17 / 8 is byte 2 and 17 % 8 is bit 1, hence 0x02. The highest id looked up by name in these
    // tests is 16.
    request.bits[2] = 0x02;  // id 17
    EXPECT_FALSE(Qxsys_Permissions_ValidForThirdParty(true, &request));

    tQxPermissionSet set;
    Qxsys_Permissions_Init(&set);
    set.bits[0] = 0x01;
    EXPECT_FALSE(Qxsys_Permissions_Has(&set, 0)) << "0 is never a permission";
    // These are permission numbers, not request ids: 2 and 4 are refused here although both are
    // valid ids in a request.
    const std::vector<std::pair<uint32_t, bool>> allowed = {{2, false},  {3, true},  {4, false},  {7, true},
                                                            {13, false}, {64, true}, {65, false}, {66, false},
                                                            {67, false}, {0, false}};
    for (const auto& [n, expected] : allowed) {
        EXPECT_EQ(Qxsys_Permissions_IsAllowed(n), expected) << n;
    }
    const uint8_t forbidden[] = {13};
    Qxsys_Permissions_InitFromList(&set, forbidden, 1);
    EXPECT_FALSE(Qxsys_Permissions_AllAllowed(true, &set));
    EXPECT_TRUE(Qxsys_Permissions_AllAllowed(false, &set));
}

TEST(Permissions, MigrationRules) {
    // Version 0 -> 1: add 20 and 21; skip the removal of 20 unless 99 is also
    // held (it is not); remove 7 only if none of 21 is held (skipped, it is).
    const tQxPermissionRule row0[] = {
        {0x00, {20, 21, 0, 0, 0}},  // add
        {0x01, {20, 99, 0, 0, 0}},  // condition: all held
        {0x04, {20, 0, 0, 0, 0}},   // remove (skipped)
        {0x05, {21, 0, 0, 0, 0}},   // condition: any held
        {0x04, {7, 0, 0, 0, 0}},    // remove (skipped)
        {0x04, {8, 0, 0, 0, 0}},    // remove
    };
    // Version 1 -> 2: conditions that do not skip: 7 and 21 are all held, so
    // 21 is removed; none of 99 is held, so 30 is added.
    const tQxPermissionRule row1[] = {
        {0x01, {7, 21, 0, 0, 0}},  // condition: all held
        {0x04, {21, 0, 0, 0, 0}},  // remove
        {0x05, {99, 0, 0, 0, 0}},  // condition: any held
        {0x00, {30, 0, 0, 0, 0}},  // add
    };
    // Each row holds the version it starts from, its rule count and its rules; the counts must
    // match the array lengths.
    const tQxPermissionRuleRow rows[] = {{0, 6, row0}, {1, 4, row1}};
    const tQxPermissionRuleTable table = {2, rows};

    tQxPermissionSet set;
    const uint8_t start[] = {7, 8};
    Qxsys_Permissions_InitFromList(&set, start, 2);
    // A set built from a list starts at version 1, so it is put back to 0 to make both rows run.
    set.version = 0;
    EXPECT_TRUE(Qxsys_Permissions_Migrate(&table, 2, &set));
    EXPECT_EQ(set.version, 2u);
    // {7, 8} gains 20 and 21, then loses 8; the second row removes 21 and adds 30. A condition
    // governs just the rule after it, and zeros in a rule's list are padding: {7, 21, 0, 0, 0}
    // counts as all held.
    EXPECT_EQ(Members(set), (std::set<uint32_t>{7, 20, 30}));

    tQxPermissionSet current;
    Qxsys_Permissions_InitFromList(&current, start, 2);
    const tQxPermissionSet before = current;
    EXPECT_TRUE(Qxsys_Permissions_Migrate(&table, 1, &current)) << "already at the target";
    EXPECT_EQ(std::memcmp(&current, &before, sizeof(current)), 0);

    const tQxPermissionRule bad[] = {{0x03, {1, 0, 0, 0, 0}}};
    const tQxPermissionRuleRow bad_rows[] = {{0, 1, bad}};
    const tQxPermissionRuleTable bad_table = {1, bad_rows};
    set.version = 0;
    // EXPECT_DEATH runs its statement in a child process, so set is still at version 0 for the
    // next check.
    EXPECT_DEATH(Qxsys_Permissions_Migrate(&bad_table, 1, &set), QX_TEST_FATAL_AT("qxsys_permissions.cpp", 3));
    // The rules are valid, but the row starts from version 5 while the set is at 0; that mismatch
    // alone must be fatal.
    const tQxPermissionRuleRow wrong_version[] = {{5, 1, row1}};
    const tQxPermissionRuleTable wrong_table = {1, wrong_version};
    EXPECT_DEATH(Qxsys_Permissions_Migrate(&wrong_table, 1, &set), QX_TEST_FATAL_AT("qxsys_permissions.cpp", 2));
}

TEST(Permissions, CopyMigratedWithoutRuleTableKeepsTheSet) {
    tQxPermissionSet source;
    const uint8_t ids[] = {10, 24};
    Qxsys_Permissions_InitFromList(&source, ids, 2);
    tQxPermissionSet copy;
    // False means the source was already at the target version, not that the copy failed: the
    // bytes are compared next.
    EXPECT_FALSE(Qxsys_Permissions_CopyMigrated(&copy, 1, &source));
    EXPECT_EQ(std::memcmp(&copy, &source, sizeof(copy)), 0);
    source.version = 0;
    // An older source gives true even though no rule ran, so callers can't take true to mean that
    // the copy reached the target.
    EXPECT_TRUE(Qxsys_Permissions_CopyMigrated(&copy, 1, &source));
    EXPECT_EQ(copy.version, 0u) << "no rules: the version stays";
    EXPECT_FALSE(Qxsys_Permissions_IsCurrent(&copy));
    EXPECT_TRUE(Qxsys_Permissions_IsAtMostCurrent(&copy));
    // Version 1 is the current one here: 0 is older yet accepted as at most current, and 2 is past
    // it.
    copy.version = 2;
    EXPECT_FALSE(Qxsys_Permissions_IsAtMostCurrent(&copy));
}
