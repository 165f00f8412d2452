// The canned device and service stubs and the OS-layer text forwarders: the few
// that keep state or compute, as one table of cases.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_drivers_button_sim.h"
#include "products/common/src/vimo_stubs/qx_flash_ring_sim.h"
#include "products/common/src/vimo_stubs/qx_switchboard_local_id_generator_sim.h"
#include "products/common/src/vimo_stubs/qx_vos_i18n_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "tests/support/fake_switcher_strings.h"
#include "tests/support/qx_test_dirs.h"
#include "tests/support/qx_test_fatal.h"

namespace {

// One row of the table below. The checks capture nothing and run in one process, so a row that
// depends on stub state has to set that state up itself.
struct tStubCase {
    const char* what;
    std::function<void()> check;
};

// The passkey is read once, at the first ask: a child process of its own asks
// first, so the environment decides, and tells what it got and whether it printed it.
void prv_ask_passkey_and_exit() {
    // The leading zero matters: read as decimal this is 417, while a parser that honours the octal
    // prefix would give 271.
    setenv("QX_SIM_PAIRING_PASSKEY", "0417", 1);
    testing::internal::CaptureStdout();
    const uint32_t passkey = Qxpub_Bluetooth_GetPairingPasskey();
    // Text still in the stdio buffer has not reached the capture, so without the flush a printed
    // passkey could be missed.
    fflush(stdout);
    const bool printed = testing::internal::GetCapturedStdout().find("0417") != std::string::npos;
    // The death test matches its pattern against the child's stderr, so the result goes there
    // rather than to the captured stdout.
    std::fprintf(stderr, "passkey %u printed %d\n", static_cast<unsigned>(passkey), printed ? 1 : 0);
    std::exit(0);
}

// Stays ahead of the table test, whose passkey row asks in the parent process: a child forked
// after that would inherit a passkey that is already settled. The environment change made here
// ends with the child.
TEST(PlatformStubs, PairingPasskeyComesFromTheSetting) {
    EXPECT_EXIT(prv_ask_passkey_and_exit(), testing::ExitedWithCode(0), "passkey 417 printed 0\n");
}

TEST(PlatformStubs, AnswerAsTheSimulatedPlatformDoes) {
    const tStubCase cases[] = {
        {"local ids come in blocks with bit 30 set",
         [] {
             Qx_Swb_LocalIdGen_Init();
             EXPECT_EQ(Qx_Swb_LocalIdGen_Next(8), 0x40000000u);
             EXPECT_EQ(Qx_Swb_LocalIdGen_Next(8), 0x40000008u);
             EXPECT_EQ(Qx_Swb_LocalIdGen_Next(8), 0x40000010u);
             // Each call returns the first id of its block and moves the counter by the block's
             // size, so three blocks of 8 leave it at 24, which is 0x18.
             EXPECT_EQ(Qx_Swb_LocalIdGen_NextOne(), 0x40000018u);
         }},
        {"block sizes outside 1..0x40000000 reserve nothing",
         [] {
             Qx_Swb_LocalIdGen_Init();
             EXPECT_EQ(Qx_Swb_LocalIdGen_Next(0), 0u);
             EXPECT_EQ(Qx_Swb_LocalIdGen_Next(0x40000001u), 0u);
             // Real ids have bit 30 set, so 0 can only mean a refusal. Getting the very first id
             // here shows that neither refused call moved the counter.
             EXPECT_EQ(Qx_Swb_LocalIdGen_Next(1), 0x40000000u);
         }},
        {"the counter restarts instead of running into bit 30",
         [] {
             Qx_Swb_LocalIdGen_Init();
             EXPECT_EQ(Qx_Swb_LocalIdGen_Next(0x3FFFFFFCu), 0x40000000u);
             // The counter stands at 0x3FFFFFFC, 4 short of the limit, and 8 more would reach
             // 0x40000004. The block is not split; it starts over at the base, so ids handed out
             // earlier come round again.
             EXPECT_EQ(Qx_Swb_LocalIdGen_Next(8), 0x40000000u);
             EXPECT_EQ(Qx_Swb_LocalIdGen_Next(8), 0x40000008u);
         }},
        {"a whole span fits exactly once",
         [] {
             Qx_Swb_LocalIdGen_Init();
             // This block covers 0x40000000 to 0x7FFFFFFF, the largest size accepted, and leaves
             // no room, so the next single id restarts at the base.
             EXPECT_EQ(Qx_Swb_LocalIdGen_Next(0x40000000u), 0x40000000u);
             EXPECT_EQ(Qx_Swb_LocalIdGen_NextOne(), 0x40000000u);
         }},
        {"hands-free volume starts at 46 percent and never reads above 100",
         [] {
             Qxpub_Bluetooth_HandsfreeReset();
             uint16_t percent = 0;
             Qxpub_Bluetooth_HandsfreeGetVolume(&percent);
             // With level 15 as full scale, 46 is what level 7 gives in whole numbers: 7 * 100 /
             // 15.
             EXPECT_EQ(percent, 46);
             for (int i = 0; i < 16; ++i) {
                 Qxpub_Bluetooth_HandsfreeVolumeUp();
             }
             Qxpub_Bluetooth_HandsfreeGetVolume(&percent);
             EXPECT_EQ(percent, 100);
             Qxpub_Bluetooth_HandsfreeVolumeDown();
             Qxpub_Bluetooth_HandsfreeGetVolume(&percent);
             // One step down from the top still reads 100, so the level can stand above 15 while
             // the percentage is capped. A top of 15 would read 93 here, from level 14.
             EXPECT_EQ(percent, 100) << "level 15 is full scale";
             // More steps than there are levels, so this also shows that the level stops at the
             // bottom instead of wrapping.
             for (int i = 0; i < 20; ++i) {
                 Qxpub_Bluetooth_HandsfreeVolumeDown();
             }
             Qxpub_Bluetooth_HandsfreeGetVolume(&percent);
             EXPECT_EQ(percent, 0);
             Qxpub_Bluetooth_HandsfreeReset();
         }},
        {"call actions and numbers are unavailable and leave the buffer",
         [] {
             // Filled beforehand so that a call which fails but still writes to its output is
             // noticed.
             tQxCallNumber number = {"keep", 0};
             EXPECT_EQ(Qxpub_Bluetooth_HandsfreeAnswer(), kqx_not_available);
             EXPECT_EQ(Qxpub_Bluetooth_HandsfreeGetIncomingNumber(&number), kqx_not_available);
             EXPECT_STREQ(number.text, "keep");
             EXPECT_EQ(Qxpub_Bluetooth_HandsfreeIsConnected(), kqx_ok);
         }},
        {"the pairing passkey is a four-digit setting",
         [] {
             // The value itself depends on the environment, so only its range and its stability
             // are checked.
             const uint32_t drawn = Qxpub_Bluetooth_GetPairingPasskey();
             EXPECT_LE(drawn, 9999u);
             EXPECT_EQ(Qxpub_Bluetooth_GetPairingPasskey(), drawn) << "stable within a run";
             // 10000 is the first value with five digits. The refusal must leave the earlier
             // passkey in force.
             EXPECT_EQ(Qxpub_Bluetooth_SetPairingPasskey(10000), kqx_invalid_param);
             EXPECT_EQ(Qxpub_Bluetooth_GetPairingPasskey(), drawn);
             EXPECT_EQ(Qxpub_Bluetooth_SetPairingPasskey(2468), kqx_ok);
             EXPECT_EQ(Qxpub_Bluetooth_GetPairingPasskey(), 2468u);
         }},
        {"an injected press without a callback is stored",
         [] {
             Qx_ButtonDriver_Init();
             EXPECT_EQ(Qx_ButtonDriver_Inject(1, 1), kqx_ok);
             EXPECT_EQ(Qx_ButtonDriver_IsReleased(1), 0);
             // Pressing button 1 must not show up on button 0: the state is kept per button.
             EXPECT_EQ(Qx_ButtonDriver_IsReleased(0), 1);
             EXPECT_EQ(Qx_ButtonDriver_Inject(1, 0), kqx_ok);
             EXPECT_EQ(Qx_ButtonDriver_IsReleased(1), 1);
         }},
        {"a button number from outside is range-checked",
         [] {
             Qx_ButtonDriver_Init();
             // The checked entry reports a bad number as an error, where the plain inject ends the
             // process, as the death test below expects. Button 2 is the highest valid one.
             EXPECT_EQ(Qx_ButtonDriver_InjectChecked(3, 1), kqx_invalid_param);
             EXPECT_EQ(Qx_ButtonDriver_InjectChecked(2, 1), kqx_ok);
             EXPECT_EQ(Qx_ButtonDriver_IsReleased(2), 0);
         }},
        {"only ring 1 exists",
         [] {
             const uint8_t bytes[2] = {1, 2};
             EXPECT_EQ(Qx_FlashRing_Write(2, bytes, 2), kqx_invalid_param);
             EXPECT_EQ(Qx_FlashRing_Close(2), kqx_invalid_param);
             // Ring 1 is a valid number, so the error differs from the one for ring 2. This relies
             // on no earlier test leaving the ring open.
             EXPECT_EQ(Qx_FlashRing_Write(1, bytes, 2), kqx_error) << "no ring is open";
         }},
        {"locale codes print as xx_yy",
         [] {
             // Five characters and the terminator fill this exactly.
             char text[6] = {};
             EXPECT_EQ(Qx_Vos_I18n_LocaleToString(UIFWK_I18N_LOCALE_ENUS, text), kqx_ok);
             EXPECT_STREQ(text, "en_us");
             EXPECT_EQ(Qx_Vos_I18n_LocaleToString(UIFWK_I18N_LOCALE_ENUS, nullptr), kqx_invalid_param);
         }},
        {"a system string is cut to a short buffer",
         [] {
             FakeSwitcherStrings_Set(3, "hello");
             // No byte starts as zero, so the terminator that the comparison needs must come from
             // the call.
             char buffer[4] = {'x', 'x', 'x', 'x'};
             EXPECT_EQ(Qx_Vos_I18n_SysCopyText(3, sizeof(buffer), buffer), kqx_no_resources);
             EXPECT_STREQ(buffer, "hel");
             // Five characters and a terminator fit exactly, and an exact fit must not be reported
             // as cut.
             char roomy[6] = {};
             EXPECT_EQ(Qx_Vos_I18n_SysCopyText(3, sizeof(roomy), roomy), kqx_ok);
             EXPECT_STREQ(roomy, "hello");
             FakeSwitcherStrings_Clear();
         }},
        {"an unknown system string leaves the buffer",
         [] {
             char buffer[4] = {'a', 'b', 'c', '\0'};
             // Index 99 is below the count of 155 checked next, so a valid index does not promise
             // a text: the buffer must survive a lookup that finds none.
             EXPECT_EQ(Qx_Vos_I18n_SysCopyText(99, sizeof(buffer), buffer), kqx_object_unavailable);
             EXPECT_STREQ(buffer, "abc");
             EXPECT_EQ(Qx_Vos_I18n_SysTextCount(), 155u);
         }},
        {"the work buffer defaults to 1 MiB",
         [] {
             void* block = nullptr;
             uint32_t size = 0;
             // The all-ones size asks for the default, and the size actually allocated comes back
             // through the last argument.
             EXPECT_EQ(Qx_Gui_AllocWorkBuffer(0xFFFFFFFFu, &block, &size), kqx_ok);
             EXPECT_EQ(size, 0x100000u);
             EXPECT_NE(block, nullptr);
             // The caller owns the block and releases it with free.
             free(block);
         }},
    };
    for (const tStubCase& c : cases) {
        // Names the row in each failure reported until the end of this loop pass.
        SCOPED_TRACE(c.what);
        c.check();
    }
}

// Returns -1 when the file cannot be opened, so a missing file is told apart from an empty one.
long FileSize(const std::string& path) {
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return -1;
    }
    fseek(file, 0, SEEK_END);
    const long size = ftell(file);
    fclose(file);
    return size;
}

TEST(PlatformStubs, VibrationKeepsTheLastPatternForTests) {
    // The record outlives a single test, so it is cleared before counting and again at the end.
    Qxsys_Vibration_ResetRecord();
    EXPECT_EQ(Qxsys_Vibration_LastPattern(), 0u);
    EXPECT_EQ(Qxsys_Vibration_Play(33), kqx_ok);
    EXPECT_EQ(Qxsys_Vibration_Play(7), kqx_ok);
    EXPECT_EQ(Qxsys_Vibration_LastPattern(), 7u);
    EXPECT_EQ(Qxsys_Vibration_PlayCount(), 2u);
    Qxsys_Vibration_ResetRecord();
    EXPECT_EQ(Qxsys_Vibration_PlayCount(), 0u);
}

TEST(FlashRing, KeepsItsHeaderAndAppendsRecordsAcrossOpens) {
    Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
    const std::string ring = QxTest_WorkDir() + "/ring.bin";
    ASSERT_EQ(Qx_FlashRing_Open(), 1u);
    const uint8_t record[3] = {7, 8, 9};
    ASSERT_EQ(Qx_FlashRing_Write(1, record, 3), kqx_ok);
    ASSERT_EQ(Qx_FlashRing_Close(1), kqx_ok);
    // A 26-byte header, then 4 bytes of framing and 3 of payload for the one record: 33 in all.
    EXPECT_EQ(FileSize(ring), 26 + 4 + 3);
    // Opening again appends instead of starting a new ring.
    ASSERT_EQ(Qx_FlashRing_Open(), 1u);
    ASSERT_EQ(Qx_FlashRing_Write(1, record, 1), kqx_ok);
    EXPECT_EQ(Qx_FlashRing_Write(1, record, 252), kqx_error) << "records are at most 251 bytes";
    ASSERT_EQ(Qx_FlashRing_Close(1), kqx_ok);
    // The second record adds 4 + 1 to the 33, giving 38. A second header or any trace of the
    // refused 252-byte record would make the file longer.
    EXPECT_EQ(FileSize(ring), 26 + 4 + 3 + 4 + 1);
}

// Even the validity query ends the process for button 3, so it cannot be used to probe a number
// from outside; the checked inject is the entry for that. Each call dies in a child process, so
// the test itself goes on.
TEST(ButtonDriverDeath, ButtonAboveTwoIsFatal) {
    EXPECT_DEATH(Qx_ButtonDriver_Inject(3, 1),
                 QX_TEST_FATAL_AT("products/common/src/vimo_stubs/qx_drivers_button_sim", 42));
    EXPECT_DEATH(Qx_ButtonDriver_IsReleased(3),
                 QX_TEST_FATAL_AT("products/common/src/vimo_stubs/qx_drivers_button_sim", 37));
    EXPECT_DEATH(Qx_ButtonDriver_IsValidButton(3),
                 QX_TEST_FATAL_AT("products/common/src/vimo_stubs/qx_drivers_button_sim", 20));
}

}  // namespace
