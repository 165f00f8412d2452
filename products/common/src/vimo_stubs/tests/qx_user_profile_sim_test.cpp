/*
 * Checks the simulated user profile through its public getters and setters: the starting values,
 * the scaling by BMR and the packed resting heart rate record.
 */
#include "products/common/src/vimo_stubs/qx_user_profile_sim.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The profile is the process's: each test starts from the initial one.
class UserProfile : public ::testing::Test {
protected:
    void SetUp() override { Qx_UserProfileSim_ResetForTest(); }
};

TEST_F(UserProfile, InitialProfile) {
    EXPECT_EQ(Qxpub_UserProfile_GetBmr(), 1800);
    EXPECT_EQ(Qxpub_UserProfile_GetAge(), 30);
    EXPECT_EQ(Qxpub_UserProfile_GetHeight(), 1800);
    EXPECT_EQ(Qxpub_UserProfile_GetWeight(), 14464);
    EXPECT_EQ(Qxpub_UserProfile_GetGender(), 0u);
    EXPECT_EQ(Qxpub_UserProfile_GetRestingHeartRate(), 56);
    EXPECT_EQ(Qxpub_UserProfile_GetWalkStride(), 762);
    EXPECT_EQ(Qxpub_UserProfile_GetRunStride(), 1350);
}

TEST_F(UserProfile, ScaleByBmrCountsZeroAsOne) {
    // The scale divides by 100000: 100000 x 1800 / 100000 = 1800.
    EXPECT_EQ(Qxpub_UserProfile_ScaleByBmr(100000), 1800u);
    // In 64 bits: value x bmr passes 2^32 for large values.
    EXPECT_EQ(Qxpub_UserProfile_ScaleByBmr(4000000000u), 72000000u);
    // Zero counts as one in the scaling only, giving 100000 x 1 / 100000 = 1, while the getter
    // still returns the stored 0.
    Qxpub_UserProfile_SetBmr(0);
    EXPECT_EQ(Qxpub_UserProfile_ScaleByBmr(100000), 1u);
    EXPECT_EQ(Qxpub_UserProfile_GetBmr(), 0);
}

TEST_F(UserProfile, RestingRecordCarriesMarker) {
    // Differs from the initial 56, so the record must carry the value just set.
    Qxpub_UserProfile_SetRestingHeartRate(61);
    uint8_t record[QX_USER_PROFILE_HR_RECORD_SIZE] = {};
    ASSERT_EQ(Qxpub_UserProfile_GetRestingHrRecord(record), kqx_ok);
    EXPECT_EQ(record[0], 61);
    uint32_t magic = 0;
    // The marker follows the one-byte rate at offset 1, which is unaligned for a uint32_t, so it
    // is copied out.
    memcpy(&magic, record + 1, sizeof(magic));
    EXPECT_EQ(magic, QX_USER_PROFILE_HR_RECORD_MAGIC);
    EXPECT_EQ(Qxpub_UserProfile_GetRestingHrRecord(nullptr), kqx_invalid_param);
}

}  // namespace
