/*
 * Calls the simulated music, volume, audio output and transfer functions and checks their return
 * codes, out parameters and posted messages. The Music fixture gives each test three new message
 * queues and reset simulators; a test registers some queues as listeners, makes a call, then
 * receives from them to see who was told. MusicPlayer, AudioVolume and AudioOutput are aliases of
 * that fixture, so their tests share its set-up under other suite names. MusicTransfer uses no
 * queue and installs a fake clock instead, so elapsed seconds are exact. The simulators keep state
 * between calls, which is why both fixtures reset the music simulator before a test starts.
 */
#include "products/common/src/vimo_stubs/qx_music_sim.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "products/common/src/vimo_stubs/qx_bt_classic_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qx_test_queue.h"

namespace {

// Addresses differ in the last byte alone, so an address comparison that stops early would take
// two test devices for the same one.
tQxBtAddress prv_addr(uint8_t last) { return tQxBtAddress{{0xC4, 0xA1, 0xA2, 0xA3, 0xA4, last}}; }

class Music : public ::testing::Test {
protected:
    // The queue system has to be up before queues are created. An ASSERT that fails here ends the
    // set-up and GoogleTest skips the test body, so the tests can rely on all three handles being
    // positive.
    void SetUp() override {
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        ASSERT_EQ(Qx_Vos_MsgQueueInit(), kqx_ok);
        ASSERT_EQ(Qx_MusicSim_Reset(), kqx_ok);
        ASSERT_EQ(Qx_BtClassicSim_Reset(), kqx_ok);
        for (int i = 0; i < 3; ++i) {
            std::string name = "music" + std::to_string(i);
            queues_[i] = Qx_Vos_MsgQueueCreate(name.c_str(), 8, 16);
            ASSERT_GT(queues_[i], 0);
        }
    }
    void TearDown() override {
        // Every queue is unregistered before it is deleted, whether or not the test registered it,
        // so no listener slot is left holding the handle of a deleted queue. The results are
        // ignored because many tests register fewer than three.
        for (tQxVosMsgQueueHandle q : queues_) {
            Qxpub_Music_Unregister(q);
            Qx_Vos_MsgQueueDelete(q);
        }
    }
    tQxVosMsgQueueHandle queues_[3] = {};
};

using MusicPlayer = Music;
using AudioVolume = Music;
using AudioOutput = Music;

// There are two listener slots. Registering a queue that already holds one succeeds even when both
// are taken, and must not free the other: queue 2 is still refused afterwards and gets in only
// once queue 0 has left.
TEST_F(Music, ThirdListenerIsRefusedAndARegisteredQueueKeepsItsSlot) {
    ASSERT_EQ(Qxpub_Music_Register(queues_[0], QX_MUSIC_MASK_TRACK), kqx_ok);
    ASSERT_EQ(Qxpub_Music_Register(queues_[1], QX_MUSIC_MASK_PLAY), kqx_ok);
    EXPECT_EQ(Qxpub_Music_Register(queues_[2], QX_MUSIC_MASK_TRACK), kqx_no_resources);
    EXPECT_EQ(Qxpub_Music_Register(queues_[0], QX_MUSIC_MASK_PLAY), kqx_ok) << "slot 0 is re-used";
    EXPECT_EQ(Qxpub_Music_Register(queues_[2], QX_MUSIC_MASK_TRACK), kqx_no_resources);

    ASSERT_EQ(Qxpub_Music_Unregister(queues_[0]), kqx_ok);
    EXPECT_EQ(Qxpub_Music_Register(queues_[2], QX_MUSIC_MASK_TRACK), kqx_ok);
}

TEST_F(Music, QueueInTheSecondSlotIsNotRegisteredTwice) {
    ASSERT_EQ(Qxpub_Music_Register(queues_[0], QX_MUSIC_MASK_TRACK), kqx_ok);
    ASSERT_EQ(Qxpub_Music_Register(queues_[1], QX_MUSIC_MASK_TRACK), kqx_ok);
    // Leaves slot 0 empty while queue 1 sits in slot 1. Registering queue 1 again must find its
    // existing entry before taking the first empty slot; otherwise it would hold both, receive the
    // next event twice and shut queue 2 out.
    ASSERT_EQ(Qxpub_Music_Unregister(queues_[0]), kqx_ok);
    ASSERT_EQ(Qxpub_Music_Register(queues_[1], QX_MUSIC_MASK_TRACK), kqx_ok);
    ASSERT_EQ(Qxpub_Music_SetLocalSource(2), kqx_ok);
    EXPECT_EQ(QxTest_Drain(queues_[1]).size(), 1u);
    EXPECT_EQ(Qxpub_Music_Register(queues_[2], QX_MUSIC_MASK_TRACK), kqx_ok) << "slot 0 is still free";
}

// One listener asks for track events and the other for play events, yet both get the same track
// message. Queue 2 is never registered and must stay empty.
TEST_F(Music, SetLocalSourceTellsBothListenersWhateverTheirMasks) {
    ASSERT_EQ(Qxpub_Music_Register(queues_[0], QX_MUSIC_MASK_TRACK), kqx_ok);
    ASSERT_EQ(Qxpub_Music_Register(queues_[1], QX_MUSIC_MASK_PLAY), kqx_ok);
    ASSERT_EQ(Qxpub_Music_SetLocalSource(3), kqx_ok);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        QxTestMsg msg = QxTest_Receive(queues_[i]);
        ASSERT_EQ(msg.status, kqx_ok);
        EXPECT_EQ(msg.type, kqx_msg_music);
        EXPECT_EQ(msg.subtype, QX_MUSIC_EVENT_TRACK);
        // The payload is three 32-bit words at offsets 0, 4 and 8. After SetLocalSource(3) they
        // read 1, 3 and 0, and the first two match the source and local_source that GetSource
        // returns below.
        ASSERT_EQ(msg.payload.size(), 12u);
        EXPECT_EQ(msg.As<uint32_t>(0), 1u);
        EXPECT_EQ(msg.As<uint32_t>(4), 3u);
        EXPECT_EQ(msg.As<uint32_t>(8), 0u);
    }
    EXPECT_EQ(QxTest_Receive(queues_[2]).status, kqx_queue_empty);

    sQxMusicSource source{};
    ASSERT_EQ(Qxpub_Music_GetSource(&source), kqx_ok);
    EXPECT_EQ(source.source, 1u);
    EXPECT_EQ(source.local_source, 3u);
    EXPECT_EQ(Qxpub_Music_GetSource(nullptr), kqx_invalid_param);
}

// The same negative handle is refused or accepted depending on the mask alone: an error with the
// play mask, success with the track mask.
TEST_F(Music, NegativeQueueWithoutTrackEventsIsRefused) {
    EXPECT_EQ(Qxpub_Music_Register(-5, QX_MUSIC_MASK_PLAY), kqx_error);
    EXPECT_EQ(Qxpub_Music_Register(-5, QX_MUSIC_MASK_TRACK), kqx_ok);
    // TearDown unregisters only the fixture's own queues, so this handle has to be removed here.
    Qxpub_Music_Unregister(-5);
}

TEST_F(MusicPlayer, TwoEnumeratorsThenAWarningUntilOneEnds) {
    // Starts at 99 so that the 0 expected below must have been written by the call.
    uint32_t count = 99;
    EXPECT_EQ(Qxpub_Music_PlaylistEnumBegin(&count), 1);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(Qxpub_Music_PlaylistEnumBegin(&count), 2);
    testing::internal::CaptureStdout();
    // Handles run from 1, which leaves 0 free to mean that none was available. The warning goes to
    // standard output, so capture has to start before this call.
    EXPECT_EQ(Qxpub_Music_PlaylistEnumBegin(&count), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Simulator WARN: Ran out of playlist enumerator resource\r\n");
    EXPECT_EQ(Qxpub_Music_PlaylistEnumNext(1, &count), 0);

    // Handle 0 is an invalid parameter, while 3 and an already ended 1 are plain errors. Ending 1
    // makes that same number available again, although 2 is still open.
    EXPECT_EQ(Qxpub_Music_PlaylistEnumEnd(0), kqx_invalid_param);
    EXPECT_EQ(Qxpub_Music_PlaylistEnumEnd(3), kqx_error);
    ASSERT_EQ(Qxpub_Music_PlaylistEnumEnd(1), kqx_ok);
    EXPECT_EQ(Qxpub_Music_PlaylistEnumEnd(1), kqx_error) << "already ended";
    EXPECT_EQ(Qxpub_Music_PlaylistEnumBegin(&count), 1);
    Qxpub_Music_PlaylistEnumEnd(1);
    Qxpub_Music_PlaylistEnumEnd(2);
}

TEST_F(MusicPlayer, WithoutATrackTransportCommandsAnswerNoTrack) {
    struct Case {
        const char* name;
        eQxStatus status;
        eQxStatus expected;
    };
    // The calls run here, in the order listed, while the array is being initialised; the loop
    // below only compares stored results. A new row therefore acts on whatever state the rows
    // above it left behind.
    const Case cases[] = {
        {"play", Qxpub_Music_Play(), kqx_error},
        {"stop", Qxpub_Music_Stop(), kqx_error},
        {"next", Qxpub_Music_NextSong(), kqx_error},
        {"previous", Qxpub_Music_PreviousSong(), kqx_error},
        {"pause", Qxpub_Music_Pause(), kqx_ok},
        {"current track", Qxpub_Music_GetCurrentTrack(nullptr, nullptr, nullptr, nullptr, nullptr), kqx_msg_handled},
        {"play track 0", Qxpub_Music_PlayTrack(0, 0), kqx_invalid_param},
        {"play track 1", Qxpub_Music_PlayTrack(1, 0), kqx_error},
        {"release 0", Qxpub_Music_PlaylistRelease(0), kqx_invalid_param},
        {"release 4", Qxpub_Music_PlaylistRelease(4), kqx_error},
        {"load 0", Qxpub_Music_LoadPlaylist(0, 0, 0), kqx_invalid_param},
        {"load 2", Qxpub_Music_LoadPlaylist(2, 0, 0), kqx_error},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.status, c.expected) << c.name;
    }
    // Read after all the commands above, so it also shows that none of them, refused or accepted,
    // moved the play state away from 2.
    uint32_t state = 0;
    ASSERT_EQ(Qxpub_Music_GetPlayState(&state), kqx_ok);
    EXPECT_EQ(state, 2u);
}

TEST_F(Music, PlayPostsNothing) {
    // Registers for both kinds of event, so an empty queue cannot be put down to the mask.
    ASSERT_EQ(Qxpub_Music_Register(queues_[0], QX_MUSIC_MASK_PLAY | QX_MUSIC_MASK_TRACK), kqx_ok);
    EXPECT_EQ(Qxpub_Music_Play(), kqx_error);
    EXPECT_EQ(QxTest_Receive(queues_[0]).status, kqx_queue_empty);
}

// The expected figures fit level * 100 / 15, rounded down and capped at 100: level 14 gives 93,
// level 1 gives 6, and level 16 would give 106 without the cap. The initial 46 fits level 7, so
// ten steps up run into the top level and the twenty steps down later run into 0.
TEST_F(AudioVolume, StaysWithinItsLevelsAndNeverReportsAbove100Percent) {
    uint8_t percent = 0, muted = 9;
    ASSERT_EQ(Qxpub_Audio_GetVolume(&percent, &muted), kqx_ok);
    EXPECT_EQ(percent, 46);
    EXPECT_EQ(muted, 0);
    for (int i = 0; i < 10; ++i) {
        Qxpub_Audio_VolumeUp();
    }
    // Either out parameter may be null when the caller wants only the other value.
    Qxpub_Audio_GetVolume(&percent, nullptr);
    EXPECT_EQ(percent, 100) << "the top level (16) is reported as all of it, not 106";
    Qxpub_Audio_VolumeDown();
    Qxpub_Audio_GetVolume(&percent, nullptr);
    EXPECT_EQ(percent, 100) << "level 15";
    Qxpub_Audio_VolumeDown();
    Qxpub_Audio_GetVolume(&percent, nullptr);
    EXPECT_EQ(percent, 93) << "level 14";
    for (int i = 0; i < 20; ++i) {
        Qxpub_Audio_VolumeDown();
    }
    Qxpub_Audio_GetVolume(&percent, nullptr);
    EXPECT_EQ(percent, 0);
    Qxpub_Audio_VolumeUp();
    Qxpub_Audio_GetVolume(&percent, nullptr);
    EXPECT_EQ(percent, 6) << "down stopped at 0 rather than wrapping";

    Qxpub_Audio_Mute(1);
    Qxpub_Audio_GetVolume(nullptr, &muted);
    EXPECT_EQ(muted, 1);
    Qxpub_Audio_Unmute(1);
    Qxpub_Audio_GetVolume(nullptr, &muted);
    EXPECT_EQ(muted, 0);
}

TEST_F(AudioOutput, KeepsItsOwnCopyOfTheName) {
    char name[32] = "Kitchen speaker";
    tQxBtAddress a = prv_addr(1);
    ASSERT_EQ(Qxpub_AudioOutput_Add(name, &a), kqx_ok);
    // Overwrites the caller's buffer after the add. If the list had kept the pointer, the active
    // device would now be called "overwritten".
    strcpy(name, "overwritten");
    ASSERT_EQ(Qxpub_AudioOutput_SetActive(&a), kqx_ok);
    tQxBtClassicDevice device{};
    ASSERT_EQ(Qxpub_AudioOutput_GetActiveDevice(&device), kqx_ok);
    EXPECT_STREQ(device.name, "Kitchen speaker");
    EXPECT_TRUE(Qxpub_BtClassic_AddressEqual(&device.address, &a));
}

// Fills the list with addresses 0 to 8, then shows that a removal makes room for exactly one
// device and that adding a known address again succeeds without using a place.
TEST_F(AudioOutput, HoldsNineDevicesAndListsEachAddressOnce) {
    for (uint8_t i = 0; i < 9; ++i) {
        tQxBtAddress a = prv_addr(i);
        ASSERT_EQ(Qxpub_AudioOutput_Add("out", &a), kqx_ok) << int(i);
    }
    tQxBtAddress tenth = prv_addr(9);
    EXPECT_EQ(Qxpub_AudioOutput_Add("out", &tenth), kqx_object_unavailable);
    tQxBtAddress again = prv_addr(3);
    ASSERT_EQ(Qxpub_AudioOutput_Remove(&tenth), kqx_not_found);
    ASSERT_EQ(Qxpub_AudioOutput_Remove(&again), kqx_ok);
    EXPECT_EQ(Qxpub_AudioOutput_Add("out", &again), kqx_ok);
    tQxBtAddress last = prv_addr(8);
    // Frees one place on purpose. The duplicate is added while that place is open, so if it were
    // stored as a new entry, the add of the last address after it would be refused.
    ASSERT_EQ(Qxpub_AudioOutput_Remove(&last), kqx_ok);
    EXPECT_EQ(Qxpub_AudioOutput_Add("dup", &again), kqx_ok);
    EXPECT_EQ(Qxpub_AudioOutput_Add("out", &last), kqx_ok) << "the duplicate took no room";

    tQxBtClassicDevice devices[QX_AUDIO_OUTPUTS_MAX] = {};
    uint32_t count = 0;
    ASSERT_EQ(Qxpub_AudioOutput_GetDevices(devices, &count), kqx_ok);
    EXPECT_EQ(count, 9u);
    // The total of nine alone would not show a duplicate that had pushed another device out, so
    // the entries with the repeated address are counted too.
    int seen = 0;
    for (uint32_t i = 0; i < count; ++i) {
        seen += Qxpub_BtClassic_AddressEqual(&devices[i].address, &again) ? 1 : 0;
    }
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(Qxpub_AudioOutput_GetDevices(nullptr, &count), kqx_invalid_param);
}

TEST_F(Music, SetActiveTellsTheListenersAndUnknownDevicesChangeNothing) {
    ASSERT_EQ(Qxpub_Music_Register(queues_[0], QX_MUSIC_MASK_TRACK), kqx_ok);
    tQxBtAddress a = prv_addr(1), b = prv_addr(2), unknown = prv_addr(7);
    ASSERT_EQ(Qxpub_AudioOutput_Add("a", &a), kqx_ok);
    ASSERT_EQ(Qxpub_AudioOutput_Add("b", &b), kqx_ok);
    tQxBtClassicDevice device{};
    // Adding devices does not choose one: until SetActive succeeds, there is no active device to
    // return.
    EXPECT_EQ(Qxpub_AudioOutput_GetActiveDevice(&device), kqx_object_unavailable);

    ASSERT_EQ(Qxpub_AudioOutput_SetActive(&b), kqx_ok);
    QxTestMsg msg = QxTest_Receive(queues_[0]);
    ASSERT_EQ(msg.status, kqx_ok);
    // The change of output arrives as a Bluetooth message, although the queue was registered
    // through the music call with the track mask.
    EXPECT_EQ(msg.type, kqx_msg_bt);
    EXPECT_EQ(msg.subtype, QX_BT_EVENT_OUTPUT_ACTIVE);
    ASSERT_EQ(msg.payload.size(), 1u);
    EXPECT_EQ(msg.payload[0], 1);

    // A device that is not in the list gives an error, posts no message and leaves "b" active.
    EXPECT_EQ(Qxpub_AudioOutput_SetActive(&unknown), kqx_error);
    EXPECT_EQ(QxTest_Receive(queues_[0]).status, kqx_queue_empty);
    ASSERT_EQ(Qxpub_AudioOutput_GetActiveDevice(&device), kqx_ok);
    EXPECT_STREQ(device.name, "b");
}

TEST_F(AudioOutput, RemovingAnEarlierDeviceKeepsTheActiveOne) {
    tQxBtAddress a = prv_addr(1), b = prv_addr(2), c = prv_addr(3);
    Qxpub_AudioOutput_Add("a", &a);
    Qxpub_AudioOutput_Add("b", &b);
    Qxpub_AudioOutput_Add("c", &c);
    ASSERT_EQ(Qxpub_AudioOutput_SetActive(&c), kqx_ok);
    // Removes an entry ahead of the active one. If the active device is held as a position in the
    // list, that position has to move with it; otherwise it would point past "c" or at another
    // device.
    ASSERT_EQ(Qxpub_AudioOutput_Remove(&a), kqx_ok);
    tQxBtClassicDevice device{};
    ASSERT_EQ(Qxpub_AudioOutput_GetActiveDevice(&device), kqx_ok);
    EXPECT_STREQ(device.name, "c");

    // Removing the active device itself leaves none active; the remaining "b" does not take over.
    ASSERT_EQ(Qxpub_AudioOutput_Remove(&c), kqx_ok);
    EXPECT_EQ(Qxpub_AudioOutput_GetActiveDevice(&device), kqx_object_unavailable);
}

TEST_F(AudioOutput, ListingRegistersTheOutputsAsPairedDevices) {
    // Empties the paired list first, so the single entry found below must come from this test's
    // output.
    ASSERT_EQ(Qx_BtClassicSim_ClearPaired(), kqx_ok);
    tQxBtAddress a = prv_addr(5);
    ASSERT_EQ(Qxpub_AudioOutput_Add("desk", &a), kqx_ok);
    tQxBtClassicDevice devices[QX_AUDIO_OUTPUTS_MAX] = {};
    uint32_t count = 0;
    ASSERT_EQ(Qxpub_AudioOutput_GetDevices(devices, &count), kqx_ok);
    ASSERT_EQ(count, 1u);

    tQxBtClassicDevice paired[QX_BT_PAIRED_MAX] = {};
    uint32_t paired_count = 0;
    ASSERT_EQ(Qxpub_BtClassic_GetPairedDevices(paired, &paired_count, QX_BT_PAIRED_MAX), kqx_ok);
    ASSERT_EQ(paired_count, 1u);
    EXPECT_STREQ(paired[0].name, "desk");
}

// The state is both input and output. The two refused values, 0x00 and 0xE0, have none of the low
// five bits set, and 0xE0 is cleared to 0x00; the accepted 0x01 and 0xF0 have one of those bits
// set and come back unchanged.
TEST_F(AudioOutput, PairedDeviceCheckClearsAnEmptyState) {
    struct Case {
        uint8_t in;
        eQxStatus status;
        uint8_t out;
    };
    const Case cases[] = {
        {0x00, kqx_invalid_param, 0x00}, {0xE0, kqx_invalid_param, 0x00}, {0x01, kqx_ok, 0x01}, {0xF0, kqx_ok, 0xF0}};
    for (const Case& c : cases) {
        uint8_t state = c.in;
        EXPECT_EQ(Qxpub_AudioOutput_HasPairedDevice(&state), c.status) << int(c.in);
        EXPECT_EQ(state, c.out) << int(c.in);
    }
    EXPECT_EQ(Qxpub_AudioOutput_HasPairedDevice(nullptr), kqx_invalid_param);
}

// Transfer progress depends on elapsed time, so the tests advance a fake clock rather than wait.
// TearDown puts the clock back, or later tests in the same process would run on frozen time.
class MusicTransfer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Qx_MusicSim_Reset(), kqx_ok);
        FakeClock_Install(1700000000, 0);
    }
    void TearDown() override { FakeClock_Uninstall(); }
    // Uses EXPECT because GoogleTest's ASSERT macros return without a value and do not compile in
    // a function that returns one.
    static std::pair<uint32_t, uint32_t> Progress(uint32_t source) {
        uint32_t done = 0, total = 0;
        EXPECT_EQ(Qxsys_MusicTransfer_GetProgress(source, &done, &total), kqx_ok);
        return {done, total};
    }
    static tQxMusicTransferState State(uint32_t source) {
        // Both fields start at 77, so a field the call leaves untouched can be told from one it
        // sets to 0.
        tQxMusicTransferState state{77, 77};
        EXPECT_EQ(Qxsys_MusicTransfer_GetState(source, &state), kqx_ok);
        return state;
    }
};

TEST_F(MusicTransfer, RunsForItsDurationThenFinishes) {
    ASSERT_EQ(Qxsys_MusicTransfer_Start(2, 60), kqx_ok);
    FakeClock_AdvanceMs(30000);
    EXPECT_EQ(Progress(2), std::make_pair(30u, 60u));
    EXPECT_EQ(State(2).state, 1u);
    EXPECT_EQ(State(2).flags, 0u);

    // Takes the total to 61 seconds, one past the duration: progress stays at 60 and the state
    // goes from 1 to 5.
    FakeClock_AdvanceMs(31000);
    EXPECT_EQ(Progress(2), std::make_pair(60u, 60u)) << "capped at the duration";
    EXPECT_EQ(State(2).state, 5u);

    Qxsys_MusicTransfer_SetProgress(40);
    EXPECT_EQ(Progress(4), std::make_pair(40u, 100u)) << "another source reports the stored progress";
    EXPECT_EQ(State(4).state, 77u) << "another source's state is left alone";
}

// Starting again with the same source and duration resumes the transfer rather than beginning
// anew. Ten seconds before the loss and five after the restart give 15; counting the gap would
// give 35.
TEST_F(MusicTransfer, MissingWifiStopsTheClockUntilTheTransferRestarts) {
    ASSERT_EQ(Qxsys_MusicTransfer_Start(2, 60), kqx_ok);
    FakeClock_AdvanceMs(10000);
    ASSERT_EQ(Qxsys_MusicTransfer_SetWifiMissing(1), kqx_ok);
    EXPECT_EQ(State(2).flags, 1u);
    FakeClock_AdvanceMs(20000);
    // The twenty seconds without Wi-Fi do not count.
    ASSERT_EQ(Qxsys_MusicTransfer_Start(2, 60), kqx_ok);
    EXPECT_EQ(State(2).flags, 0u);
    FakeClock_AdvanceMs(5000);
    EXPECT_EQ(Progress(2), std::make_pair(15u, 60u));
}

// No transfer is started here, so state 1 comes from the busy flag alone. Once Wi-Fi is reported
// missing, the state falls to 5 and the flags show 1.
TEST_F(MusicTransfer, BusyFlagHoldsTheStateRunning) {
    ASSERT_EQ(Qxsys_MusicTransfer_SetBusy(1), kqx_ok);
    EXPECT_EQ(State(3).state, 1u);
    ASSERT_EQ(Qxsys_MusicTransfer_SetWifiMissing(1), kqx_ok);
    tQxMusicTransferState state = State(3);
    EXPECT_EQ(state.state, 5u) << "Wi-Fi missing clears busy";
    EXPECT_EQ(state.flags, 1u);
}

}  // namespace
