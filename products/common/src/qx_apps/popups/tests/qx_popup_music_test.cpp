// The music remote, the volume popup and the audio-device popups in the popup
// manager with their shipped views, over the simulated music, audio output and
// classic Bluetooth services.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "products/common/src/qx_apps/popups/qx_popup_music.h"
#include "products/common/src/qx_apps/popups/tests/qx_popups_test_env.h"
#include "products/common/src/qx_apps/widgets/qx_tile_list.h"
#include "products/common/src/qx_apps/widgets/qx_tile_list_api.h"
#include "products/common/src/qx_apps/widgets/qx_tile_list_internal.h"
#include "products/common/src/qx_apps/widgets/qx_widgets.h"
#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

namespace {

// Tests the music remote and the popups opened from it, for volume, source, outputs and devices,
// against simulated services. Some tests work through the view, delivering events to elements and
// reading back classes, texts and widget states. Others call a popup's notice function directly
// and check the request it returns. The fakes below replace single services and read globals,
// which SetUp resets along with the simulators before each test. OpenMusic, OpenOutputs and
// OpenDevices build on one another, so a popup deep in the chain has its real openers queued
// beneath it.
constexpr uint32_t kXmlEnable = 26;
constexpr uint32_t kXmlDisable = 27;

// Transfer seam: the answer for kinds 2 and 4.
uint8_t g_transfer = 0;
// Gives the same answer for whichever kind is asked, so a test switches a transfer on by setting
// g_transfer between two notices.
eQxStatus FakeTransfer(uint32_t, uint8_t* out) {
    *out = g_transfer;
    return kqx_ok;
}

// Track seam: a loaded track when g_track is set.
bool g_track = false;
// Zeroed in SetUp; a test fills in the fields it needs before opening Music.
tQxMusicTrackInfo g_info{};
uint32_t g_playlists_loaded = 0;
// Answers with g_info at position 0 once g_track is set.
eQxStatus FakeTrack(uint32_t* kind, void*, tQxMusicTrackInfo* info, void*, uint32_t* position) {
    if (!g_track) {
        // Any answer but ok means no track, and the outputs are left unwritten.
        return kqx_msg_handled;
    }
    *kind = 0;
    *info = g_info;
    *position = 0;
    return kqx_ok;
}
// Each call yields playlist 7 with three tracks, which pairs with the arguments that FakeLoad
// counts.
int32_t FakeEnumNext(int32_t, uint32_t* tracks) {
    *tracks = 3;
    return 7;
}
tQxVosMsgQueueHandle g_app_queue = 0;
// Application 12 is the one running; FakeAppQueue knows a queue for that number only.
eQxStatus FakeRunning(uint8_t, uint8_t* app) {
    *app = 12;
    return kqx_ok;
}
eQxStatus FakeAppQueue(uint32_t app, tQxVosMsgQueueHandle* queue) {
    *queue = app == 12 ? g_app_queue : 0;
    // Other applications get queue 0 and an error, so a message reaches the test's queue only when
    // 12 was passed on.
    return app == 12 ? kqx_ok : kqx_object_unavailable;
}
eQxStatus FakeLoad(int32_t playlist, uint32_t track, uint32_t flag) {
    // Counts a load only when it asks for playlist 7, track 0 and flag 1. Any other arguments
    // still return ok but leave the count unchanged, and the test then sees it.
    g_playlists_loaded += playlist == 7 && track == 0 && flag == 1 ? 1 : 0;
    return kqx_ok;
}

class MusicPopups : public PopupsEnv {
protected:
    void SetUp() override {
        PopupsEnv::SetUp();
        // The widget types have to be known before the views that use them are loaded; TearDown
        // unregisters them after the popups are gone.
        ASSERT_EQ(0, Qx_Widgets_Install());
        // The simulators and the popup's shared state are global to the process, so they are reset
        // here as well as in TearDown.
        Qx_MusicSim_Reset();
        Qx_BtClassicSim_Reset();
        Qxpub_Bluetooth_HandsfreeReset();
        Qxgui_PopupMusic_ResetShared();
        g_transfer = 0;
        g_track = false;
        g_info = tQxMusicTrackInfo{};
        g_playlists_loaded = 0;
        Qxgui_PopupMusic_SetServices(nullptr);
        (void)Qx_Vfs_Remove(QX_MUSIC_FIRST_USE_FILE);
        Qx_Vfs_Mkdir("/private/data", 0755);
        // Elements named here have their events recorded, and LastState reads from those records.
        // A test that asks for the state of another element has to add its id.
        ShipRecorded("popup_music.view", {"splash", "empty-state"});
        ShipRecorded("popup_volume_control.view", {"volume-down", "volume-up", "volume-mute-button"});
        ShipView("popup_source_control.view");
        ShipView("popup_music_download_paused.view");
        ShipView("popup_output_control.view");
        ShipView("popup_manage_devices.view");
        Qxsys_Vibration_ResetRecord();
    }
    void TearDown() override {
        // Popups are closed and the loop settled while the services, simulators and widget types
        // they use are still there.
        Qxgui_PopupMgr_ClearQueue();
        Settle();
        Qxgui_PopupMusic_SetServices(nullptr);
        (void)Qx_Vfs_Remove(QX_MUSIC_FIRST_USE_FILE);
        pelu_set_application_types(nullptr, 0);
        Qx_MusicSim_Reset();
        Qx_BtClassicSim_Reset();
        PopupsEnv::TearDown();
    }
    void OpenMusic() {
        Qxgui_Popups_Show(nullptr, kqx_popup_music, 0, 255, nullptr);
        Settle();
        ASSERT_TRUE(Queued(kqx_popup_music));
    }
    tQxMusicPopupState* Music() {
        tQxPopupContext* c = Context(kqx_popup_music);
        // Null when Music is not queued. The pointer refers to the popup's own data, so do not
        // keep it across a close.
        return c != nullptr ? static_cast<tQxMusicPopupState*>(Qxgui_PopupMgr_GetPrivateData(c)) : nullptr;
    }
    template <typename T>
    T* StateOf(uint8_t id) {
        tQxPopupContext* c = Context(id);
        // The caller names the type that belongs to the popup id; the cast checks nothing.
        return c != nullptr ? static_cast<T*>(Qxgui_PopupMgr_GetPrivateData(c)) : nullptr;
    }
    // The last widget state an element got (0 none).
    static uint32_t LastState(const std::string& id) {
        uint32_t state = 0;
        // Walks all records and keeps the last match, since an element can be enabled and disabled
        // several times. An element that got no state yields 0, which differs from both constants
        // above.
        for (const tEventRecord& r : event_records()) {
            if (r.id == id && r.code == kpelu_ev_setstate) {
                state = static_cast<uint32_t>(r.second);
            }
        }
        return state;
    }
    std::string ClassOf(uint8_t popup, const char* id) {
        PELUview* v = ViewOf(popup);
        // The view, the element or the class may be missing, and all of these end up as an empty
        // string.
        const char* cls = v != nullptr ? peluGetElementClass(v, peluGetElementById(v, 0, id, "*")) : nullptr;
        return cls != nullptr ? cls : "";
    }
    static bool HasClass(const std::string& classes, const std::string& name) {
        std::istringstream in(classes);
        for (std::string word; in >> word;) {
            // Compares whole words. A substring search would also find "max" inside a longer class
            // name.
            if (word == name) return true;
        }
        return false;
    }
    std::string TextOf(uint8_t popup, const char* id, const char* under = nullptr) {
        PELUview* v = ViewOf(popup);
        if (v == nullptr) return "?";
        // Rows repeat child ids such as "header", so the search starts at the named row; root 0
        // searches the whole view.
        PELUelementHandle root = under != nullptr ? peluGetElementById(v, 0, under, "*") : 0;
        PELUelementHandle e = peluGetElementById(v, root, id, "*");
        char buffer[128] = {};
        // The question mark stands for a missing element or a failed read and so differs from a
        // text that is really empty, which one test below expects.
        if (e == 0 || peluGetWidgetText(v, e, nullptr, nullptr, buffer, sizeof(buffer)) < 0) return "?";
        return buffer;
    }
    void AddOutput(const char* name, uint8_t last) {
        // Outputs differ in the last byte only. Tests rebuild the same six bytes when they need to
        // name an output.
        tQxBtAddress a{{0x10, 0x20, 0x30, 0x40, 0x50, last}};
        // A failing assertion returns from this helper, not from the test that called it.
        ASSERT_EQ(kqx_ok, Qxpub_AudioOutput_Add(name, &a));
    }
    // Whether a tile-list row is shown (or growing in); false when absent.
    bool Shown(uint8_t popup, const char* id) {
        PELUview* v = ViewOf(popup);
        PELUelementHandle e = v != nullptr ? peluGetElementById(v, 0, id, "*") : 0;
        if (e == 0) return false;
        // The tile list keeps its row data by element offset, not by handle.
        int32_t offset = get_xml_elem_handle_offset(v, e);
        TileListItemData* d = TileList_ItemData(v, offset);
        // A row that is shrinking away already counts as hidden and one growing in counts as
        // shown, so tests need not wait for the animation to end.
        return d != nullptr && !TileListHidden(v, offset) && (d->flags & QX_TI_SHRINK) == 0;
    }
    void OpenOutputs() {
        OpenMusic();
        // Music's context is passed as the opener, which links the two popups as they are when a
        // user gets here.
        Qxgui_Popups_Show(Context(kqx_popup_music), kqx_popup_output_control, 0, 255, nullptr);
        Settle();
        ASSERT_TRUE(Queued(kqx_popup_output_control));
    }
    void OpenDevices() {
        OpenOutputs();
        // Goes through the view instead of showing the popup directly, so that OutputControl is
        // the opener.
        Deliver(kqx_popup_output_control, "activate", kqx_pelu_ev_activate);
        Settle();
        ASSERT_TRUE(Queued(kqx_popup_manage_devices));
    }
    // Activates the "activate" child of a row.
    void ActivateIn(uint8_t popup, const char* row) {
        PELUview* v = ViewOf(popup);
        tQxPopupContext* c = Context(popup);
        ASSERT_NE(nullptr, v);
        // The lookup and the event happen in one step on the loop. The child is searched beneath
        // its row because rows share the id "activate".
        InLoop([&] {
            PELUelementHandle r = peluGetElementById(v, 0, row, "*");
            PELUelementHandle e = r != 0 ? peluGetElementById(v, r, "activate", "*") : 0;
            EXPECT_NE(0u, e) << row;
            PopupCallback(v, e, c, Now(), kqx_pelu_ev_activate, 0, 0, 0);
        });
    }
    // A Bluetooth message as Music forwards it.
    uint32_t Forward(uint8_t popup, uint16_t subtype) {
        // The Bluetooth message is wrapped in a forward, and that in a show record naming Music as
        // the caller. The structures live on the stack, which is enough because the notice runs
        // before this returns.
        tQxMusicForward f{kqx_msg_bt, subtype, nullptr};
        tQxPopupShowRecord record{};
        record.caller_id = kqx_popup_music;
        record.data = &f;
        return Notice(popup, 17, 21, 3, &record);
    }
    uint32_t Notice(uint8_t popup, uint32_t op, uint32_t channel, uint16_t subtype, const void* data) {
        const tQxPopupDescriptor* d = Qxgui_Popups_GetDescriptor(popup);
        // Calls the popup's notice function without the manager, so a returned request such as
        // discard or signal is only reported and not carried out. A test that needs the effect of
        // a signal delivers the event itself.
        return d->notice(op, Context(popup), channel, subtype, data);
    }
};

// ---- VolumeControl ----

TEST_F(MusicPopups, VolumeControlWithoutARequestIsDiscardedAtOnce) {
    // Showing by id passes no request data, unlike the other tests, which go through
    // Qxgui_Popups_Show.
    Qxgui_PopupMgr_ShowById(kqx_popup_volume_control, 1);
    Settle();
    EXPECT_FALSE(Queued(kqx_popup_volume_control));
}

TEST_F(MusicPopups, VolumeBackClosesMusicTooAndASwipeBackLeavesIt) {
    OpenMusic();
    Deliver(kqx_popup_music, "volume-control", kqx_pelu_ev_activate);
    Settle();
    ASSERT_TRUE(Queued(kqx_popup_volume_control));
    // The opener is remembered in the state; it is what lets the back key below close Music as
    // well.
    EXPECT_EQ(static_cast<uint32_t>(kqx_popup_music), StateOf<tQxVolumeControlState>(kqx_popup_volume_control)->opener);
    Deliver(kqx_popup_volume_control, "swipe-back-handle", kqx_pelu_ev_activate);
    Settle();
    EXPECT_FALSE(Queued(kqx_popup_volume_control));
    EXPECT_TRUE(Queued(kqx_popup_music));

    // Opened a second time, because the swipe closed it; now the back key is tried from the same
    // starting point.
    Deliver(kqx_popup_music, "volume-control", kqx_pelu_ev_activate);
    Settle();
    ASSERT_TRUE(Queued(kqx_popup_volume_control));
    Deliver(kqx_popup_volume_control, nullptr, kqx_pelu_ev_keypress, kqx_pelu_back_key);
    Settle();
    EXPECT_FALSE(Queued(kqx_popup_volume_control));
    EXPECT_FALSE(Queued(kqx_popup_music));
}

TEST_F(MusicPopups, VolumeClassesFollowTheStream) {
    struct Case {
        int32_t stream;
        // Positive steps turn the call volume down and negative ones turn it up. From level 7,
        // seven steps reach 0 and show "muted", none stays at "medium", and -1 goes one up to
        // "max".
        int call_steps_down;  // from level 7
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const std::vector<Case> cases = {
        {3, 7, {"in-call", "muted"}, {"medium", "max"}},
        {3, 0, {"in-call", "medium"}, {"muted", "max"}},
        {3, -1, {"in-call", "max"}, {"medium", "muted"}},
        {1, 0, {"local", "harmon"}, {"remote", "in-call"}},
    };
    for (const Case& c : cases) {
        Qxpub_Bluetooth_HandsfreeReset();
        // At most one of the two loops runs: 7 gives seven steps down, -1 gives one step up, and 0
        // gives neither.
        for (int i = 0; i < c.call_steps_down; ++i) Qxpub_Bluetooth_HandsfreeVolumeDown();
        for (int i = 0; i > c.call_steps_down; --i) Qxpub_Bluetooth_HandsfreeVolumeUp();
        ASSERT_EQ(kqx_ok, Qxpub_Audio_SetActiveStream(c.stream));
        sQxMusicSource local2{1, 2};
        // Only stream 1 plays music, so only that case passes a music source; the other cases pass
        // null.
        Qxgui_Popups_Show(nullptr, kqx_popup_volume_control, 0, 255, c.stream == 1 ? &local2 : nullptr);
        Settle();
        ASSERT_TRUE(Queued(kqx_popup_volume_control));
        std::string cls = ClassOf(kqx_popup_volume_control, "main");
        for (const std::string& p : c.present) EXPECT_TRUE(HasClass(cls, p)) << c.stream << " " << cls << " " << p;
        for (const std::string& a : c.absent) EXPECT_FALSE(HasClass(cls, a)) << c.stream << " " << cls << " " << a;
        // Closed after each case, because the next one needs a popup opened with its own stream
        // and level.
        Qxgui_PopupMgr_ClearQueue();
        Settle();
    }
}

TEST_F(MusicPopups, VolumeInACallDisablesMuteAndPressingItLeavesTheAudioVolume) {
    ASSERT_EQ(kqx_ok, Qxpub_Audio_SetActiveStream(3));
    Qxgui_Popups_Show(nullptr, kqx_popup_volume_control, 0, 255, nullptr);
    Settle();
    ASSERT_TRUE(Queued(kqx_popup_volume_control));
    EXPECT_EQ(kXmlDisable, LastState("volume-mute-button"));
    Deliver(kqx_popup_volume_control, "volume-mute-button", kqx_pelu_ev_activate);
    uint8_t percent = 0;
    // Starts as 1, so the expected 0 has to come from the service.
    uint8_t muted = 1;
    ASSERT_EQ(kqx_ok, Qxpub_Audio_GetVolume(&percent, &muted));
    EXPECT_EQ(0, muted);  // the call's own mute, not the audio stream's
}

TEST_F(MusicPopups, VoiceAtFullVolumeOnTheWatchSpeakerDisablesVolumeUp) {
    ASSERT_EQ(kqx_ok, Qxpub_Audio_SetActiveStream(2));
    Qxgui_Popups_Show(nullptr, kqx_popup_volume_control, 0, 255, nullptr);
    Settle();
    ASSERT_TRUE(Queued(kqx_popup_volume_control));
    EXPECT_EQ(kXmlEnable, LastState("volume-mute-button"));
    // Twenty presses run the volume up to its top; presses beyond that must leave the button
    // disabled.
    for (int i = 0; i < 20; ++i) {
        Deliver(kqx_popup_volume_control, "volume-up", kqx_pelu_ev_activate);
    }
    EXPECT_EQ(kXmlDisable, LastState("volume-up"));
    // At the top only the way up is closed, so the button for turning down has to stay usable.
    EXPECT_EQ(kXmlEnable, LastState("volume-down"));
}

TEST_F(MusicPopups, VolumeChangesSignalTheViewOnlyForTheirStream) {
    Qxgui_Popups_Show(nullptr, kqx_popup_volume_control, 0, 255, nullptr);
    Settle();
    ASSERT_TRUE(Queued(kqx_popup_volume_control));
    ASSERT_EQ(kqx_ok, Qxpub_Audio_SetActiveStream(1));
    // The same Bluetooth message is sent twice. With stream 1 active it changes nothing, and once
    // stream 3 is active it asks for a signal, so the stream decides and not the message.
    EXPECT_EQ(kqx_popup_req_no_change, Notice(kqx_popup_volume_control, 17, kqx_msg_bt, 27, nullptr));
    EXPECT_EQ(kqx_popup_req_signal, Notice(kqx_popup_volume_control, 17, kqx_msg_music, 2048, nullptr));
    ASSERT_EQ(kqx_ok, Qxpub_Audio_SetActiveStream(3));
    EXPECT_EQ(kqx_popup_req_signal, Notice(kqx_popup_volume_control, 17, kqx_msg_bt, 27, nullptr));
}

// ---- Music ----

TEST_F(MusicPopups, MusicStaysAwayWhileTheAssistantIsQueued) {
    Markup("./Resources/popups/popup_voice_assistant_setup.view",
           "<svg id=\"main\" viewport-fill=\"black\"><g id=\"popup\"><rect/></g></svg>");
    // The assistant only has to be in the queue, so a minimal view under its path is enough.
    Qxgui_PopupMgr_ShowById(kqx_popup_voice_assistant, 1);
    Settle();
    ASSERT_TRUE(Queued(kqx_popup_voice_assistant));
    tQxMusicEvent ev{{1, 1}, 13};
    // Checked first on the notice function and then through the normal routing, where the popup
    // would really be queued.
    EXPECT_EQ(0u, Notice(kqx_popup_music, 1, kqx_msg_music, 128, &ev));
    Qxgui_Popups_RouteSystemMessage(kqx_msg_music, 128, &ev);
    Settle();
    EXPECT_FALSE(Queued(kqx_popup_music));
}

TEST_F(MusicPopups, AnOpenMusicIgnoresEventsWhileTheAssistantIsQueued) {
    OpenMusic();
    Markup("./Resources/popups/popup_voice_assistant_setup.view",
           "<svg id=\"main\" viewport-fill=\"black\"><g id=\"popup\"><rect/></g></svg>");
    Qxgui_PopupMgr_ShowById(kqx_popup_voice_assistant, 1);
    Settle();
    ASSERT_TRUE(Queued(kqx_popup_voice_assistant));
    ASSERT_TRUE(Queued(kqx_popup_music));
    EXPECT_EQ(0u, Notice(kqx_popup_music, 17, kqx_msg_bt, 4, nullptr));
    // Uses Music's own source, so the event cannot be passed over for belonging to another one.
    // The waiting assistant is the reason it is ignored.
    tQxMusicEvent ev{Music()->source, 13};
    EXPECT_EQ(0u, Notice(kqx_popup_music, 17, kqx_msg_music, 128, &ev));
    // The answer 0 alone would not show that the event left no trace in the state.
    EXPECT_EQ(0, Music()->status & kqx_music_st_code13);
}

TEST_F(MusicPopups, LocalSourceSixNeverRaisesMusic) {
    Qxgui_PopupMgr_SetDisplayOn(true);
    // Both events differ in the local source only. The second shows that code 13 does raise Music,
    // so the first is refused because of the 6.
    tQxMusicEvent six{{1, 6}, 13};
    EXPECT_EQ(0u, Notice(kqx_popup_music, 1, kqx_msg_music, 128, &six));
    tQxMusicEvent two{{1, 2}, 13};
    EXPECT_EQ(kqx_popup_req_refresh, Notice(kqx_popup_music, 1, kqx_msg_music, 128, &two));
}

TEST_F(MusicPopups, GotItWritesTheFirstUseByteAndTheSplashStaysHidden) {
    OpenMusic();
    // Before the first use nothing has disabled the splash.
    EXPECT_NE(kXmlDisable, LastState("splash"));
    Deliver(kqx_popup_music, "got-it", kqx_pelu_ev_activate);
    Settle();
    FILE* f = Qx_Vfs_Fopen(QX_MUSIC_FIRST_USE_FILE, "rb");
    ASSERT_NE(nullptr, f);
    // Room for four bytes, so a read of exactly one also proves that the file holds no more than
    // that byte.
    uint8_t bytes[4] = {};
    EXPECT_EQ(1u, std::fread(bytes, 1, sizeof(bytes), f));
    EXPECT_EQ(1, bytes[0]);
    Qx_Vfs_Fclose(f);
    Qxgui_PopupMgr_ClearQueue();
    Settle();
    // Without this, a state recorded during the first opening could satisfy the last expectation.
    event_records().clear();
    OpenMusic();
    // The value comes from the file, since the first popup and its state were removed from the
    // queue.
    EXPECT_EQ(1, Music()->first_use);
    EXPECT_EQ(kXmlDisable, LastState("splash"));
}

TEST_F(MusicPopups, InsertionWithoutATrackLoadsTheFirstPlaylist) {
    // Members left out are null. No track service is given here, so the popup finds no loaded
    // track and goes on to the playlists.
    tQxMusicPopupServices services{};
    services.playlist_enum_next = &FakeEnumNext;
    services.load_playlist = &FakeLoad;
    Qxgui_PopupMusic_SetServices(&services);
    OpenMusic();
    EXPECT_EQ(1u, g_playlists_loaded);
    // Loading a playlist also makes the music stream the active one.
    EXPECT_EQ(1, Qxpub_Audio_GetActiveStream());
    // Both enumerators are free again.
    uint32_t count = 0;
    int32_t a = Qxpub_Music_PlaylistEnumBegin(&count);
    int32_t b = Qxpub_Music_PlaylistEnumBegin(&count);
    // Both have to be obtained at the same time; an enumerator still held by the popup would leave
    // 0 for one of them.
    EXPECT_NE(0, a);
    EXPECT_NE(0, b);
    Qxpub_Music_PlaylistEnumEnd(a);
    Qxpub_Music_PlaylistEnumEnd(b);
}

TEST_F(MusicPopups, KeyOneStepsTheLocalSource) {
    ASSERT_EQ(kqx_ok, Qxpub_Music_SetSource(1));
    ASSERT_EQ(kqx_ok, Qxpub_Music_SetLocalSource(2));
    OpenMusic();
    // Starting at 2, the key gives 4, 5, 1 and then 2 again, so 3 is passed over and the cycle
    // closes.
    for (uint32_t expected : {4u, 5u, 1u, 2u}) {
        Deliver(kqx_popup_music, nullptr, kqx_pelu_ev_keypress, '1');
        sQxMusicSource s{};
        ASSERT_EQ(kqx_ok, Qxpub_Music_GetSource(&s));
        EXPECT_EQ(expected, s.local_source);
    }
}

TEST_F(MusicPopups, BackAsksTheRunningApplicationToEndAndCloses) {
    // The application's queue is this test's own.
    g_app_queue = queue_;
    // Application 12 is reported as running and its queue resolves to the test's own, where the
    // message can be read.
    tQxMusicPopupServices services{};
    services.get_running_app_id = &FakeRunning;
    services.get_app_queue = &FakeAppQueue;
    Qxgui_PopupMusic_SetServices(&services);
    OpenMusic();
    Deliver(kqx_popup_music, nullptr, kqx_pelu_ev_keypress, kqx_pelu_back_key);
    Settle();
    EXPECT_FALSE(Queued(kqx_popup_music));
    bool seen = false;
    uint16_t type = 0;
    uint16_t subtype = 0;
    uint32_t time = 0;
    uint32_t words[12] = {};
    uint32_t length = 0;
    // A timeout of 0 empties the queue without waiting. Other messages may lie before the wanted
    // one, so the loop filters instead of expecting it first.
    while (Qx_Vos_MsgQueueReceive(queue_, 0, &type, &subtype, &time, words, sizeof(words), &length) == kqx_ok) {
        if (type == kqx_msg_launcher && subtype == 106) {
            seen = true;
            // Two 32-bit words: the application's number and a 0.
            EXPECT_EQ(8u, length);
            EXPECT_EQ(12u, words[0]);
            EXPECT_EQ(0u, words[1]);
        }
    }
    EXPECT_TRUE(seen);
}

TEST_F(MusicPopups, AChildClosedWithBackClosesMusicOtherwiseItStays) {
    OpenMusic();
    tQxPopupShowRecord record{};
    // The record points at this variable, so changing it below changes what the child reports
    // without building a new record.
    uint32_t result = 6;
    record.caller_id = kqx_popup_source_control;
    record.data = &result;
    EXPECT_EQ(kqx_popup_req_no_change, Notice(kqx_popup_music, 17, 21, 4, &record));
    EXPECT_EQ(0u, record.result);
    result = 0;
    // A result of 0 is the child closed with the back key, and Music follows it. The 6 above left
    // Music open.
    EXPECT_EQ(kqx_popup_req_discard, Notice(kqx_popup_music, 17, 21, 4, &record));
}

TEST_F(MusicPopups, ATransferReportedWithCode14BlocksForTwoMinutes) {
    tQxMusicPopupServices services{};
    services.is_transfer_active = &FakeTransfer;
    Qxgui_PopupMusic_SetServices(&services);
    ASSERT_EQ(kqx_ok, Qxpub_Music_SetSource(1));
    ASSERT_EQ(kqx_ok, Qxpub_Music_SetLocalSource(3));
    AddOutput("Phones", 1);
    OpenMusic();
    // Switched on after opening, so that the event with code 14 is what brings the transfer to
    // Music's notice.
    g_transfer = 1;
    tQxMusicEvent ev{{1, 3}, 14};
    EXPECT_EQ(kqx_popup_req_refresh, Notice(kqx_popup_music, 17, kqx_msg_music, 128, &ev));
    EXPECT_NE(0, Music()->status & kqx_music_st_transfer);
    // Loads the element again so that its text is filled in from the new status.
    Deliver(kqx_popup_music, "empty-state", kqx_pelu_ev_load, 0, 2);
    PELUview* v = ViewOf(kqx_popup_music);
    const char* expected = appCommon_GetText(v, 0x2D854AB9);
    EXPECT_EQ(std::string(expected != nullptr ? expected : ""), TextOf(kqx_popup_music, "empty-state"));
    RunTimersAfter(119 * 1000);
    // An ordinary event with code 0. The status is looked at when a notice arrives, so time
    // passing is not enough and each check sends one first.
    tQxMusicEvent track{{1, 3}, 0};
    Notice(kqx_popup_music, 17, kqx_msg_music, 2, &track);
    EXPECT_NE(0, Music()->status & kqx_music_st_transfer);
    // 119 s is still inside the two minutes, while 119 + 2 = 121 s is past them. The fake still
    // reports a transfer, so it is the elapsed time that lifts the block.
    RunTimersAfter(2 * 1000);
    Notice(kqx_popup_music, 17, kqx_msg_music, 2, &track);
    EXPECT_EQ(0, Music()->status & kqx_music_st_transfer);
}

TEST_F(MusicPopups, ACutTitleEndsWithAnEllipsisAndNoBrokenSequence) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // 96 bytes of text fit before the ellipsis and the NUL.
    const std::string a95(95, 'a');
    // Only whole characters may stay within the 96 bytes. After 95 letters a two-byte character
    // would end at 97 and is dropped whole; after 94 a three-byte one also ends at 97 and goes.
    // After 93 it ends at exactly 96 and stays. A short text gets its ellipsis too, because the
    // flag says that it was cut.
    const std::vector<Case> cases = {
        {a95 + "b" + "cccc", a95 + "b\xE2\x80\xA6"},
        {a95 + "\xC3\xA9" + "dd", a95 + "\xE2\x80\xA6"},  // é cut after its lead byte
        {std::string(94, 'a') + "\xE2\x82\xAC" + "x", std::string(94, 'a') + "\xE2\x80\xA6"},  // € cut
        {std::string(93, 'a') + "\xE2\x82\xAC" + "x", std::string(93, 'a') + "\xE2\x82\xAC\xE2\x80\xA6"},
        {"short", "short\xE2\x80\xA6"},
    };
    for (const Case& c : cases) {
        char buffer[QX_MUSIC_TRACK_TEXT_SIZE] = {};
        // Cuts longer cases to the buffer size, possibly in the middle of a character, as a cut
        // title would arrive.
        std::snprintf(buffer, sizeof(buffer), "%s", c.text.c_str());
        Qxgui_PopupMusic_FitTrackText(buffer, 1);
        EXPECT_EQ(c.expected, std::string(buffer)) << c.text.size();
    }
    char untouched[QX_MUSIC_TRACK_TEXT_SIZE] = "whole title";
    // Flag 0 means the title is complete, so the text must come back unchanged.
    Qxgui_PopupMusic_FitTrackText(untouched, 0);
    EXPECT_STREQ("whole title", untouched);
}

TEST_F(MusicPopups, TheTitleSlotShowsTheFittedTitle) {
    tQxMusicPopupServices services{};
    services.get_current_track = &FakeTrack;
    Qxgui_PopupMusic_SetServices(&services);
    g_track = true;
    g_info.duration_s = 100;
    // Leaves the last byte alone; it is still 0 from SetUp and ends the string.
    std::memset(g_info.title, 'a', sizeof(g_info.title) - 1);
    g_info.title_cut = 1;
    std::snprintf(g_info.artist, sizeof(g_info.artist), "%s", "Band");
    AddOutput("Phones", 1);
    tQxBtAddress a{{0x10, 0x20, 0x30, 0x40, 0x50, 1}};
    // An active output and a local source are set before opening, so that Music shows the track
    // and not an empty state.
    ASSERT_EQ(kqx_ok, Qxpub_AudioOutput_SetActive(&a));
    ASSERT_EQ(kqx_ok, Qxpub_Music_SetSource(1));
    ASSERT_EQ(kqx_ok, Qxpub_Music_SetLocalSource(3));
    OpenMusic();
    // The view has two slots holding the same child ids, and the state tells which one shows the
    // current track.
    std::string title = TextOf(kqx_popup_music, "title", Music()->slot == 0 ? "slot-0" : "slot-1");
    EXPECT_EQ(std::string(96, 'a') + "\xE2\x80\xA6", title);
}

TEST_F(MusicPopups, MusicDownloadPausedNudgesAndLeavesWithTheCharger) {
    Qxgui_PopupMgr_ShowById(kqx_popup_music_download_paused, 1);
    Settle();
    ASSERT_TRUE(Queued(kqx_popup_music_download_paused));
    EXPECT_EQ(4u, Qxsys_Vibration_LastPattern());
    // For this operation the last argument carries a number in the pointer, not an address. A
    // change of 4 leaves the popup alone, while 16 and 2048 each dismiss it.
    EXPECT_EQ(kqx_popup_req_no_change,
              Notice(kqx_popup_music_download_paused, 22, 0, 0, reinterpret_cast<const void*>(uintptr_t{4})));
    for (uintptr_t change : {uintptr_t{16}, uintptr_t{2048}}) {
        EXPECT_EQ(kqx_popup_req_discard,
                  Notice(kqx_popup_music_download_paused, 22, 0, 0, reinterpret_cast<const void*>(change)));
    }
}

// ---- SourceControl ----

TEST_F(MusicPopups, SourceControlPicksLocalAndReportsItsSourceOnTheWayBack) {
    ASSERT_EQ(kqx_ok, Qxpub_Music_SetSource(2));
    OpenMusic();
    Deliver(kqx_popup_music, "source-control", kqx_pelu_ev_activate);
    Settle();
    ASSERT_TRUE(Queued(kqx_popup_source_control));
    EXPECT_EQ("Arvok", TextOf(kqx_popup_source_control, "header", "local-source"));
    // Unchanged, the backward gesture still tells Music, which keeps its source.
    Deliver(kqx_popup_source_control, "swipe-back-observer", 43);
    EXPECT_EQ(2u, Music()->source.source);
    // The selection reaches the music service at once, but Music's own copy changes only when the
    // gesture reports back.
    Deliver(kqx_popup_source_control, "local-source", kqx_pelu_ev_select);
    sQxMusicSource s{};
    ASSERT_EQ(kqx_ok, Qxpub_Music_GetSource(&s));
    EXPECT_EQ(1u, s.source);
    Deliver(kqx_popup_source_control, "swipe-back-observer", 43);
    EXPECT_EQ(1u, Music()->source.source);
}

TEST_F(MusicPopups, MusicAdoptsADifferentSourceFromSourceControlOnly) {
    OpenMusic();
    sQxMusicSource other{1, 4};
    tQxPopupShowRecord record{};
    record.caller_id = kqx_popup_source_control;
    record.data = &other;
    EXPECT_EQ(kqx_popup_req_resort_reload, Notice(kqx_popup_music, 17, 21, 3, &record));
    EXPECT_EQ(4u, Music()->source.local_source);
    // The same record again: Music now has this source, so there is nothing to reload.
    EXPECT_EQ(kqx_popup_req_no_change, Notice(kqx_popup_music, 17, 21, 3, &record));
}

// ---- OutputControl ----

TEST_F(MusicPopups, WithoutOutputsTheNineRowsHideAndTheEmptyRowShows) {
    OpenOutputs();
    // The view has nine fixed rows, 0 to 8, and hides those without an output.
    for (int i = 0; i < 9; ++i) {
        char id[24];
        std::snprintf(id, sizeof(id), "output-item[%d]", i);
        EXPECT_FALSE(Shown(kqx_popup_output_control, id)) << id;
    }
    // The empty row takes their place, so the list is not left blank.
    EXPECT_TRUE(Shown(kqx_popup_output_control, "no-devices-paired"));
}

TEST_F(MusicPopups, OneOutputShowsItsRowAndHidesTheEmptyRow) {
    AddOutput("Phones", 1);
    OpenOutputs();
    EXPECT_TRUE(Shown(kqx_popup_output_control, "output-item[0]"));
    // The count of shown rows follows the count of outputs; one output fills row 0 and nothing
    // after it.
    EXPECT_FALSE(Shown(kqx_popup_output_control, "output-item[1]"));
    EXPECT_FALSE(Shown(kqx_popup_output_control, "no-devices-paired"));
    EXPECT_EQ("Phones", TextOf(kqx_popup_output_control, "header", "output-item[0]"));
}

TEST_F(MusicPopups, ChoosingTheActiveOutputChangesNothingAndAnotherConnects) {
    AddOutput("Phones", 1);
    AddOutput("Speaker", 2);
    tQxBtAddress first{{0x10, 0x20, 0x30, 0x40, 0x50, 1}};
    ASSERT_EQ(kqx_ok, Qxpub_AudioOutput_SetActive(&first));
    OpenOutputs();
    auto* s = StateOf<tQxOutputControlState>(kqx_popup_output_control);
    EXPECT_TRUE(HasClass(ClassOf(kqx_popup_output_control, "output-item[0]"), "connected"));
    PELUview* v = ViewOf(kqx_popup_output_control);
    // Looks the row up first and then its "select" child, because the child id repeats in each
    // row.
    auto select_of = [&](const char* row) {
        return peluGetElementById(v, peluGetElementById(v, 0, row, "*"), "select", "*");
    };
    auto select = [&](const char* row) {
        InLoop([&] {
            PopupCallback(v, select_of(row), Context(kqx_popup_output_control), Now(), kqx_pelu_ev_select, 0, 0, 0);
        });
    };
    select("output-item[0]");
    // Row 0 is the output set active above, so no connection is started and the value stays 0.
    EXPECT_EQ(0u, s->connection);
    select("output-item[1]");
    // The value goes from 0 to 1 while connecting and to 2 once the connection is reported.
    EXPECT_EQ(1u, s->connection);
    EXPECT_TRUE(HasClass(ClassOf(kqx_popup_output_control, "output-item[1]"), "connecting"));
    const char* connecting = appCommon_GetText(v, 0x2F825574);
    // Compared with the catalogue's text and not a literal, so the test does not depend on the
    // wording.
    EXPECT_EQ(std::string(connecting != nullptr ? connecting : ""),
              TextOf(kqx_popup_output_control, "copy", "output-item[1]"));

    // Bluetooth 4: connected; a forwarded music message still signals and the mark stays.
    EXPECT_EQ(kqx_popup_req_signal, Forward(kqx_popup_output_control, 4));
    EXPECT_EQ(2u, s->connection);
    // The notice only returned the signal request, so the event is delivered here; the row's class
    // is updated while handling it.
    Deliver(kqx_popup_output_control, nullptr, kqx_pelu_ev_signal);
    EXPECT_TRUE(HasClass(ClassOf(kqx_popup_output_control, "output-item[1]"), "connected"));
    tQxMusicForward music{kqx_msg_music, 1, nullptr};
    tQxPopupShowRecord record{};
    record.caller_id = kqx_popup_music;
    record.data = &music;
    EXPECT_EQ(kqx_popup_req_signal, Notice(kqx_popup_output_control, 17, 21, 3, &record));
    Deliver(kqx_popup_output_control, nullptr, kqx_pelu_ev_signal);
    // The second signal repaints the rows, and the mark has to come through that.
    EXPECT_TRUE(HasClass(ClassOf(kqx_popup_output_control, "output-item[1]"), "connected"));
}

TEST_F(MusicPopups, ADroppedConnectionKeepsOrEmptiesTheRowText) {
    struct Case {
        uint16_t subtype;
        bool text_kept;
    };
    // Both subtypes end the attempt and remove both classes. They differ in the text: 5 leaves
    // what the row said while connecting, 6 clears it.
    for (const Case& c : {Case{5, true}, Case{6, false}}) {
        AddOutput("Phones", 1);
        AddOutput("Speaker", 2);
        OpenOutputs();
        auto* s = StateOf<tQxOutputControlState>(kqx_popup_output_control);
        PELUview* v = ViewOf(kqx_popup_output_control);
        InLoop([&] {
            PELUelementHandle sel =
                peluGetElementById(v, peluGetElementById(v, 0, "output-item[1]", "*"), "select", "*");
            PopupCallback(v, sel, Context(kqx_popup_output_control), Now(), kqx_pelu_ev_select, 0, 0, 0);
        });
        ASSERT_EQ(1u, s->connection);
        // Taken while connecting, so it is the text that subtype 5 has to preserve.
        std::string before = TextOf(kqx_popup_output_control, "copy", "output-item[1]");
        Forward(kqx_popup_output_control, c.subtype);
        Deliver(kqx_popup_output_control, nullptr, kqx_pelu_ev_signal);
        std::string cls = ClassOf(kqx_popup_output_control, "output-item[1]");
        EXPECT_FALSE(HasClass(cls, "connecting")) << c.subtype;
        EXPECT_FALSE(HasClass(cls, "connected")) << c.subtype;
        // The state no longer points at a row, so a later signal does not mark row 1 again.
        EXPECT_EQ(0u, s->item);
        EXPECT_EQ(c.text_kept ? before : std::string(""), TextOf(kqx_popup_output_control, "copy", "output-item[1]"))
            << c.subtype;
        Qxgui_PopupMgr_ClearQueue();
        Settle();
        // Removes the outputs and the active connection, so the second round can add the same two
        // and start over.
        Qx_MusicSim_Reset();
        Qx_BtClassicSim_Reset();
    }
}

// ---- ManageDevicers ----

TEST_F(MusicPopups, FoundDevicesTakeOneRowEachAndPairedOnesStayOut) {
    tQxBtAddress dev22{{0x00, 0x01, 0x01, 0x03, 0x04, 0x02}};
    // The device is paired and also an audio output, so it belongs in the paired rows, although
    // the second scan finds it too.
    ASSERT_EQ(kqx_ok, Qx_BtClassicSim_AddPaired("dev 22", &dev22));
    ASSERT_EQ(kqx_ok, Qxpub_AudioOutput_Add("dev 22", &dev22));
    OpenDevices();
    auto found_rows = [&] {
        // Twice: a device seen again keeps its row.
        for (int pass = 0; pass < 2; ++pass) {
            // The notice takes in the results and the signal puts them in the rows, so both are
            // needed in this order.
            Forward(kqx_popup_manage_devices, 13);
            Deliver(kqx_popup_manage_devices, nullptr, kqx_pelu_ev_signal);
        }
        std::vector<std::string> names;
        for (int i = 0; i < 5; ++i) {
            char id[24];
            std::snprintf(id, sizeof(id), "unpaired-item[%d]", i);
            // A hidden row gives "-", which keeps an unused row apart from one whose name is
            // empty.
            names.push_back(Shown(kqx_popup_manage_devices, id) ? TextOf(kqx_popup_manage_devices, "header", id) : "-");
        }
        return names;
    };
    // The preload's scan: the first canned set, one device without a name.
    Forward(kqx_popup_manage_devices, 12);
    Deliver(kqx_popup_manage_devices, nullptr, kqx_pelu_ev_signal);
    EXPECT_TRUE(Shown(kqx_popup_manage_devices, "searching"));
    // The device without a name shows its address, written last byte first.
    EXPECT_EQ((std::vector<std::string>{"01:04:03:01:01:00", "dev 333", "failure", "-", "-"}), found_rows());
    // Searching again: the second set, "dev 22" passed over.
    ActivateIn(kqx_popup_manage_devices, "search-again");
    // The new search replaces the rows. "dev 22" leaves no gap, so the three others fill rows 0 to
    // 2.
    EXPECT_EQ((std::vector<std::string>{"dev 1", "dev 555", "dev 666", "-", "-"}), found_rows());
    auto* s = StateOf<tQxManageDevicesState>(kqx_popup_manage_devices);
    // Each entry remembers its row. Entries 0 to 2 match their own index, and the unused ones hold
    // the empty marker.
    for (uint8_t k = 0; k < 3; ++k) EXPECT_EQ(k, s->unpaired[k].row);
    EXPECT_EQ(QX_DEVICES_EMPTY_ROW, s->unpaired[3].row);
    EXPECT_EQ(QX_DEVICES_EMPTY_ROW, s->unpaired[4].row);
    EXPECT_TRUE(Shown(kqx_popup_manage_devices, "paired-item[0]"));
    EXPECT_EQ("dev 22", TextOf(kqx_popup_manage_devices, "header", "paired-item[0]"));
}

TEST_F(MusicPopups, FoundDeviceAddressesReadLastByteFirst) {
    tQxBtAddress a{{0x00, 0x01, 0x01, 0x03, 0x04, 0x01}};
    // Six pairs of digits and five colons make 17 characters, plus the NUL.
    char text[18];
    // The bytes 00 01 01 03 04 01 come out reversed, as 01:04:03:01:01:00.
    Qxgui_PopupAudio_FormatAddress(&a, text);
    EXPECT_STREQ("01:04:03:01:01:00", text);
}

TEST_F(MusicPopups, ForgetAskedFirstThenUnpairs) {
    tQxBtAddress a{{0x10, 0x20, 0x30, 0x40, 0x50, 1}};
    ASSERT_EQ(kqx_ok, Qx_BtClassicSim_AddPaired("Phones", &a));
    AddOutput("Phones", 1);
    OpenDevices();
    auto* s = StateOf<tQxManageDevicesState>(kqx_popup_manage_devices);
    ASSERT_TRUE(Shown(kqx_popup_manage_devices, "paired-item[0]"));
    ActivateIn(kqx_popup_manage_devices, "paired-item[0]");
    Settle();
    // The first press only asks; the device is still paired until the question is answered.
    EXPECT_EQ(1u, s->confirm);
    Deliver(kqx_popup_manage_devices, "devices", kqx_pelu_ev_reload, 0, 2);
    Deliver(kqx_popup_manage_devices, "no-button", kqx_pelu_ev_activate);
    // Refusing ends the question, so the row has to be pressed again before yes can mean anything.
    EXPECT_EQ(0u, s->confirm);
    ActivateIn(kqx_popup_manage_devices, "paired-item[0]");
    Deliver(kqx_popup_manage_devices, "yes-button", kqx_pelu_ev_activate);
    EXPECT_EQ(0u, s->confirm);
    // Unpairing once more finds nothing, which proves that the popup had already removed the
    // pairing and not just hidden the row.
    EXPECT_EQ(kqx_not_found, Qxpub_BtClassic_Unpair(&a));
    EXPECT_FALSE(Shown(kqx_popup_manage_devices, "paired-item[0]"));
}

TEST_F(MusicPopups, BackInDevicesClosesTheChainASwipeBackOnlyDevices) {
    OpenDevices();
    // The swipe handle closes only the top popup, and the two openers stay queued.
    Deliver(kqx_popup_manage_devices, "swipe-back-handle", kqx_pelu_ev_activate);
    Settle();
    EXPECT_FALSE(Queued(kqx_popup_manage_devices));
    EXPECT_TRUE(Queued(kqx_popup_output_control));
    EXPECT_TRUE(Queued(kqx_popup_music));
    // Reopened from OutputControl, so the back key meets the full chain of three.
    Deliver(kqx_popup_output_control, "activate", kqx_pelu_ev_activate);
    Settle();
    ASSERT_TRUE(Queued(kqx_popup_manage_devices));
    // The back key travels down the openers: ManageDevices closes, then OutputControl and Music
    // with it.
    Deliver(kqx_popup_manage_devices, nullptr, kqx_pelu_ev_keypress, kqx_pelu_back_key);
    Settle();
    EXPECT_FALSE(Queued(kqx_popup_manage_devices));
    EXPECT_FALSE(Queued(kqx_popup_output_control));
    EXPECT_FALSE(Queued(kqx_popup_music));
}

}  // namespace
