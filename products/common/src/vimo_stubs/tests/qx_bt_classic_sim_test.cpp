/*
 * Exercises the simulated classic Bluetooth service: canned scan results, the paired list and the
 * active audio output it shares with the music simulator. A scan is started once and then moved on
 * by hand with Qx_BtClassicSim_AdvanceScan, each step posting one event to the registered queue.
 * Pairing adds a device to the paired list and makes it the active output; unpairing takes it out
 * of both. This state outlives a test, so the fixture resets both simulators before each one.
 */
#include "products/common/src/vimo_stubs/qx_bt_classic_sim.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "products/common/src/vimo_stubs/qx_music_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/qx_test_queue.h"

namespace {

// The outer braces are for the struct, the inner ones for its byte array; b0 is the byte printed
// first in the text form.
tQxBtAddress prv_addr(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4, uint8_t b5) {
    return tQxBtAddress{{b0, b1, b2, b3, b4, b5}};
}

std::vector<tQxBtClassicDevice> prv_paired() {
    // The list is read into a buffer of the largest size and then cut to the count reported, so
    // callers can compare size() directly.
    std::vector<tQxBtClassicDevice> devices(QX_BT_PAIRED_MAX);
    uint32_t count = 0;
    EXPECT_EQ(Qxpub_BtClassic_GetPairedDevices(devices.data(), &count, QX_BT_PAIRED_MAX), kqx_ok);
    devices.resize(count);
    return devices;
}

class BtClassic : public ::testing::Test {
protected:
    void SetUp() override {
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        ASSERT_EQ(Qx_Vos_MsgQueueInit(), kqx_ok);
        // The reset also returns the scan to set zero, which the tests on scan order and device
        // names count on.
        ASSERT_EQ(Qx_BtClassicSim_Reset(), kqx_ok);
        ASSERT_EQ(Qx_MusicSim_Reset(), kqx_ok);
        queue_ = Qx_Vos_MsgQueueCreate("btscan", 16, 8);
        ASSERT_GT(queue_, 0);
        ASSERT_EQ(Qxpub_BtClassic_RegisterScanQueue(queue_), kqx_ok);
    }
    void TearDown() override {
        // Unregister first, so that the service no longer holds the handle of a queue that is
        // about to be deleted.
        Qxpub_BtClassic_UnregisterScanQueue(queue_);
        Qx_Vos_MsgQueueDelete(queue_);
    }
    // Takes one message and checks that it is a Bluetooth event without payload: events only tell
    // that something changed, and the details are fetched with GetScanResult.
    uint16_t NextSubtype() {
        QxTestMsg msg = QxTest_Receive(queue_);
        EXPECT_EQ(msg.status, kqx_ok);
        EXPECT_EQ(msg.type, kqx_msg_bt);
        EXPECT_TRUE(msg.payload.empty());
        return msg.subtype;
    }
    tQxVosMsgQueueHandle queue_ = 0;
};

TEST_F(BtClassic, FirstScanPlaysSetZeroOneStepAtATime) {
    ASSERT_EQ(Qxpub_BtClassic_StartScan(1), kqx_ok);
    EXPECT_EQ(NextSubtype(), QX_BT_EVENT_SCAN_STARTED);
    // A round is four steps: three that report a device and a fourth that reports completion,
    // after which the next step reports a device again.
    for (int step = 0; step < 3; ++step) {
        ASSERT_EQ(Qx_BtClassicSim_AdvanceScan(), kqx_ok);
        EXPECT_EQ(NextSubtype(), QX_BT_EVENT_DEVICE_FOUND) << step;
    }
    ASSERT_EQ(Qx_BtClassicSim_AdvanceScan(), kqx_ok);
    EXPECT_EQ(NextSubtype(), QX_BT_EVENT_SCAN_COMPLETE);
    // The count starts again after the last result.
    ASSERT_EQ(Qx_BtClassicSim_AdvanceScan(), kqx_ok);
    EXPECT_EQ(NextSubtype(), QX_BT_EVENT_DEVICE_FOUND);

    tQxBtScanResult result{};
    ASSERT_EQ(Qxpub_BtClassic_GetScanResult(1, &result), kqx_ok);
    EXPECT_STREQ(result.name, "dev 22");
    tQxBtAddress dev22 = prv_addr(0x00, 0x01, 0x01, 0x03, 0x04, 0x02);
    EXPECT_TRUE(Qxpub_BtClassic_AddressEqual(&result.address, &dev22));
    // Valid indexes are 0 to 3, so the maximum of 4 is itself the first index refused.
    EXPECT_EQ(Qxpub_BtClassic_GetScanResult(4, &result), kqx_invalid_param);
    uint32_t max = 0;
    ASSERT_EQ(Qxpub_BtClassic_GetMaxScanResults(&max), kqx_ok);
    EXPECT_EQ(max, 4u);
}

TEST_F(BtClassic, EachScanMovesToTheNextSetAndWrapsAfterFive) {
    // Index 0 of each set identifies it. Five sets take five starts, so the sixth start shows the
    // unnamed first device of set zero again. Results can be read straight after StartScan, with
    // no step in between.
    const char* first_names[] = {"", "dev 1", "dev 777", "dev aaa", "Sim Headphones", ""};
    for (const char* expected : first_names) {
        ASSERT_EQ(Qxpub_BtClassic_StartScan(1), kqx_ok);
        tQxBtScanResult result{};
        ASSERT_EQ(Qxpub_BtClassic_GetScanResult(0, &result), kqx_ok);
        EXPECT_STREQ(result.name, expected);
    }
}

TEST_F(BtClassic, DeviceWithoutANameIsListedUnderItsAddressAndBecomesTheOutput) {
    tQxBtAddress nameless = prv_addr(0x00, 0x01, 0x01, 0x03, 0x04, 0x01);
    ASSERT_EQ(Qxpub_BtClassic_Pair(&nameless, 1), kqx_ok);
    auto paired = prv_paired();
    ASSERT_EQ(paired.size(), 1u);
    // With no name to show, the address text takes its place, both in the paired list and for the
    // active output.
    EXPECT_STREQ(paired[0].name, "00:01:01:03:04:01");

    tQxBtClassicDevice active{};
    ASSERT_EQ(Qxpub_AudioOutput_GetActiveDevice(&active), kqx_ok);
    EXPECT_STREQ(active.name, "00:01:01:03:04:01");
    EXPECT_TRUE(Qxpub_BtClassic_AddressEqual(&active.address, &nameless));
}

TEST_F(BtClassic, FailureDeviceAndUnknownAddressesPairNothing) {
    tQxBtAddress failure = prv_addr(0x00, 0x01, 0x01, 0x03, 0x04, 0x04);
    tQxBtAddress unknown = prv_addr(0x11, 0x22, 0x33, 0x44, 0x55, 0x66);
    // Pair returns kqx_ok here although nothing gets paired, so a caller has to look at the paired
    // list to learn the outcome.
    EXPECT_EQ(Qxpub_BtClassic_Pair(&failure, 1), kqx_ok);
    EXPECT_EQ(Qxpub_BtClassic_Pair(&unknown, 1), kqx_ok);
    EXPECT_TRUE(prv_paired().empty());
    tQxBtClassicDevice active{};
    EXPECT_EQ(Qxpub_AudioOutput_GetActiveDevice(&active), kqx_object_unavailable);
}

TEST_F(BtClassic, TenthPairedDeviceIsRefused) {
    // Ten distinct canned devices, none named "failure".
    const tQxBtAddress devices[] = {
        prv_addr(0x00, 0x01, 0x01, 0x03, 0x04, 0x01), prv_addr(0x00, 0x01, 0x01, 0x03, 0x04, 0x02),
        prv_addr(0x00, 0x01, 0x01, 0x03, 0x04, 0x03), prv_addr(0x00, 0x01, 0x02, 0x03, 0x04, 0x01),
        prv_addr(0x00, 0x01, 0x02, 0x03, 0x04, 0x05), prv_addr(0x00, 0x01, 0x02, 0x03, 0x04, 0x06),
        prv_addr(0x00, 0x01, 0x03, 0x03, 0x04, 0x07), prv_addr(0x00, 0x01, 0x03, 0x03, 0x04, 0x08),
        prv_addr(0x00, 0x01, 0x03, 0x03, 0x04, 0x09), prv_addr(0x00, 0x01, 0x04, 0x03, 0x04, 0x0A),
    };
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(Qxpub_BtClassic_Pair(&devices[i], 1), kqx_ok) << i;
    }
    // Nine devices fill the list. The tenth gets kqx_error and leaves it unchanged, while
    // devices[4] below needs no new entry and is accepted.
    EXPECT_EQ(Qxpub_BtClassic_Pair(&devices[9], 1), kqx_error);
    EXPECT_EQ(prv_paired().size(), 9u);
    EXPECT_EQ(Qxpub_BtClassic_Pair(&devices[4], 1), kqx_ok) << "an already paired device still connects";
}

TEST_F(BtClassic, LongNamesAreCutTo29Characters) {
    tQxBtAddress longer = prv_addr(0x00, 0x01, 0x04, 0x03, 0x04, 0x0C);
    ASSERT_EQ(Qxpub_BtClassic_Pair(&longer, 1), kqx_ok);
    auto paired = prv_paired();
    ASSERT_EQ(paired.size(), 1u);
    // The expected text has 4 + 21 + 1 + 3 = 29 characters, counting both spaces.
    EXPECT_STREQ(paired[0].name, "dev even-longer-named-one hid");
}

TEST_F(BtClassic, UnpairTakesTheDeviceOutOfBothLists) {
    tQxBtAddress a = prv_addr(0x00, 0x01, 0x02, 0x03, 0x04, 0x05);
    tQxBtAddress b = prv_addr(0x00, 0x01, 0x02, 0x03, 0x04, 0x06);
    // Nothing is paired yet, so there is nothing to remove and the answer is kqx_not_found.
    EXPECT_EQ(Qxpub_BtClassic_Unpair(&a), kqx_not_found);
    ASSERT_EQ(Qxpub_BtClassic_Pair(&a, 1), kqx_ok);
    ASSERT_EQ(Qxpub_BtClassic_Pair(&b, 1), kqx_ok);
    // b was paired last and is therefore the active output. Removing it leaves no active output:
    // the service does not fall back to a, which has to be chosen with SetActive.
    ASSERT_EQ(Qxpub_BtClassic_Unpair(&b), kqx_ok);

    auto paired = prv_paired();
    ASSERT_EQ(paired.size(), 1u);
    EXPECT_STREQ(paired[0].name, "dev 555");
    tQxBtClassicDevice active{};
    EXPECT_EQ(Qxpub_AudioOutput_GetActiveDevice(&active), kqx_object_unavailable) << "b was the active output";
    EXPECT_EQ(Qxpub_AudioOutput_SetActive(&b), kqx_error) << "b is no audio output any more";
    EXPECT_EQ(Qxpub_AudioOutput_SetActive(&a), kqx_ok);
}

TEST_F(BtClassic, PairedListCopiesAtMostTheCapacity) {
    tQxBtAddress a = prv_addr(0x00, 0x01, 0x02, 0x03, 0x04, 0x05);
    tQxBtAddress b = prv_addr(0x00, 0x01, 0x02, 0x03, 0x04, 0x06);
    Qxpub_BtClassic_Pair(&a, 1);
    Qxpub_BtClassic_Pair(&b, 1);
    tQxBtClassicDevice one[2] = {};
    // A marker in the second entry: with a capacity of 1 the call must not write there, although
    // two devices are paired.
    one[1].name[0] = 'Z';
    uint32_t count = 0;
    ASSERT_EQ(Qxpub_BtClassic_GetPairedDevices(one, &count, 1), kqx_ok);
    // The count is the number of entries copied, not the number paired.
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(one[1].name[0], 'Z');
    EXPECT_EQ(Qxpub_BtClassic_GetPairedDevices(nullptr, &count, 1), kqx_error);
}

// Pairing reaches into the music service and listing its outputs reaches back
// here; with listeners and outputs edited at the same time neither may deadlock
// or see a half-edited list.
TEST_F(BtClassic, PairingAndListingOutputsRunTogether) {
    tQxVosMsgQueueHandle listener = Qx_Vos_MsgQueueCreate("btmusic", 32, 16);
    ASSERT_GT(listener, 0);
    const tQxBtAddress a = prv_addr(0x00, 0x01, 0x02, 0x03, 0x04, 0x05);
    const tQxBtAddress b = prv_addr(0x00, 0x01, 0x02, 0x03, 0x04, 0x06);
    std::atomic<bool> stop{false};
    std::atomic<bool> walking{false};
    std::thread editor([&] {
        // Edits start once the listing runs, so the two overlap however the
        // threads are scheduled.
        while (!walking.load()) {
            std::this_thread::yield();
        }
        for (int i = 0; i < 2000; ++i) {
            Qxpub_Music_Register(listener, QX_MUSIC_MASK_TRACK);
            // Each round pairs one device and removes the other: round 0 pairs b and removes a,
            // round 1 pairs a and removes b. Both may be listed for a moment, but never more than
            // two.
            Qxpub_BtClassic_Pair(i % 2 ? &a : &b, 1);
            Qxpub_BtClassic_Unpair(i % 2 ? &b : &a);
            Qxpub_Music_Unregister(listener);
        }
        stop = true;
    });
    uint32_t walks = 0;
    bool torn = false;
    do {
        tQxBtClassicDevice devices[QX_AUDIO_OUTPUTS_MAX] = {};
        uint32_t count = 0;
        EXPECT_EQ(Qxpub_AudioOutput_GetDevices(devices, &count), kqx_ok);
        // Only "dev 555" and "dev 666" are ever paired, so a count above 2 or any other name means
        // the list was read in the middle of an edit.
        torn = count > 2;
        // The second bound keeps the loop inside the array even if the count is wrong.
        for (uint32_t i = 0; i < count && i < QX_AUDIO_OUTPUTS_MAX; ++i) {
            bool known = strcmp(devices[i].name, "dev 555") == 0 || strcmp(devices[i].name, "dev 666") == 0;
            EXPECT_TRUE(known) << devices[i].name;
            torn = torn || !known;
        }
        Qxpub_Music_SetLocalSource(2);
        // Emptying the queue on every walk makes room in its 32 slots for what the music service
        // posts while the listener is registered.
        QxTest_Drain(listener);
        ++walks;
        // Releases the editor after the first complete walk; later stores change nothing.
        walking.store(true);
    } while (!stop && !torn);
    walking.store(true);  // a torn first walk still lets the editor finish
    // The editor uses the listener queue and this function's locals by reference, so it has to end
    // before the queue is deleted and the locals go away. Destroying a thread that was not joined
    // would also end the process.
    editor.join();
    EXPECT_FALSE(torn);
    EXPECT_GT(walks, 0u);
    Qx_Vos_MsgQueueDelete(listener);
}

TEST(BtClassicAddress, VendorRangeAndTextForm) {
    struct Case {
        tQxBtAddress address;
        bool vendor;
        const char* text;
    };
    // The first three bytes decide: 18:00:DB counts as vendor whatever follows, from 00:00:01 to
    // FF:FF:FF, while 18:00:DC does not. The text is six pairs of upper-case hex digits with
    // leading zeros, 17 characters and a terminator.
    const Case cases[] = {
        {prv_addr(0x18, 0x00, 0xDB, 0x00, 0x00, 0x01), true, "18:00:DB:00:00:01"},
        {prv_addr(0x18, 0x00, 0xDB, 0xFF, 0xFF, 0xFF), true, "18:00:DB:FF:FF:FF"},
        {prv_addr(0x18, 0x00, 0xDC, 0x00, 0x00, 0x01), false, "18:00:DC:00:00:01"},
        {prv_addr(0x00, 0x01, 0x04, 0x03, 0x04, 0x0A), false, "00:01:04:03:04:0A"},
    };
    for (const Case& c : cases) {
        char text[QX_BT_ADDRESS_TEXT_SIZE];
        Qx_BtClassicSim_FormatAddress(&c.address, text);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(Qx_BtClassicSim_IsVendorAddress(&c.address), c.vendor) << c.text;
    }
}

}  // namespace
