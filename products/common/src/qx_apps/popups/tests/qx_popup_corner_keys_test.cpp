// The Corner Keys popup in the popup manager with its shipped view: entry, the
// grid chosen by the music state, the keys' icons, colours and repairs, and
// what each key opens.
#include <gtest/gtest.h>

#include "products/common/src/qx_apps/popups/tests/qx_popups_shortcut_env.h"
#include "qx_libs/fw-voice/src/qx_voice_sim.h"
#include "qx_private/qx_public_api/qxpub_dictation.h"

namespace {

constexpr char kKeyDir[] = "./Resources/popups/images/corner_keys/";

// Opens the popup on settings prepared by each test, then looks at both sides of it: the key
// records in its private state, and the icons, colours and started animations in its view.
// Settings must be written before Open, because the popup builds its keys and picks its grid on
// entry.
class CornerKeys : public ShortcutPopups {
protected:
    void SetUp() override {
        ShortcutPopups::SetUp();
        // The setup popup's own view comes with its popup; any view lets it stay queued here.
        Markup(
            "./Resources/popups/popup_voice_service_setup.view",
            "<svg id=\"setup\" viewport-fill=\"black\"><g id=\"popup\"><rect width=\"336\" height=\"336\"/></g></svg>");
    }
    void Open() {
        Show(kqx_popup_corner_keys);
        ASSERT_TRUE(Queued(kqx_popup_corner_keys));
    }
    // Points into the live popup state, so tests can also write through it to reach a branch that
    // entry would not produce. Valid while the popup exists.
    tQxCornerKeysState* Keys() { return State<tQxCornerKeysState>(kqx_popup_corner_keys); }
    // Reports which grids have started their "-on" animation. Two at once would give "a,b" and
    // none an empty string, so comparing with one name also proves that the others stayed hidden.
    std::string Grid() {
        std::string shown;
        for (const char* g :
             {"corner-keys-grid-default", "corner-keys-grid-with-music", "corner-keys-grid-without-music"}) {
            if (Started(kqx_popup_corner_keys, (std::string(g) + "-on").c_str())) {
                shown += shown.empty() ? g : std::string(",") + g;
            }
        }
        return shown;
    }
    // The same icon id occurs under several keys, so the key's own id narrows the search.
    std::string Icon(const char* key) { return Attribute(kqx_popup_corner_keys, "ck-icn", "href", key); }
    int32_t IconColour(const char* key) { return Colour(kqx_popup_corner_keys, "ck-icn", key); }
    // Playing needs two things: an active audio output and play state 0. The address is an
    // arbitrary one that ties Add to SetActive.
    void MusicPlaying() {
        tQxBtAddress a{{1, 2, 3, 4, 5, 6}};
        ASSERT_EQ(kqx_ok, Qxpub_AudioOutput_Add("buds", &a));
        ASSERT_EQ(kqx_ok, Qxpub_AudioOutput_SetActive(&a));
        Qx_MusicSim_SetPlayState(0);
    }
};

TEST_F(CornerKeys, DoublePressOffDiscardsOnEntry) {
    Put(kqx_system_setting_double_press, 0);
    // Uses Show instead of Open, since Open asserts that the popup was queued.
    Show(kqx_popup_corner_keys);
    EXPECT_FALSE(Queued(kqx_popup_corner_keys));
}

TEST_F(CornerKeys, DefaultsShowTheDefaultGridAndTheGenericAssistantKey) {
    Open();
    EXPECT_EQ("corner-keys-grid-default", Grid());
    EXPECT_EQ(std::string(kKeyDir) + "icn_app_music.png", Icon("key-top-left"));
    EXPECT_EQ(std::string(kKeyDir) + "icn_app_quick_settings.png", Icon("key-top-right"));
    EXPECT_EQ(0xaca8a0, IconColour("key-top-right"));
    EXPECT_EQ(std::string(kKeyDir) + "icn_app_payments.png", Icon("key-bottom-right"));
    EXPECT_EQ(0x74b52c, IconColour("key-bottom-right"));
    // A status with first word 1 and none with second word 1: the generic assistant.
    EXPECT_EQ(std::string(kKeyDir) + "icn_app_voice_assistant.png", Icon("key-bottom-left"));
    // The colour goes with the icon chosen for the bottom left key, and activating that key leads
    // to the setup popup instead of an assistant.
    EXPECT_EQ(0xb9b000, IconColour("key-bottom-left"));
    (void)Deliver(kqx_popup_corner_keys, "key-bottom-left", kqx_pelu_ev_activate);
    Settle();
    EXPECT_TRUE(Queued(kqx_popup_voice_service_setup));
}

TEST_F(CornerKeys, TheIconButtonActsForItsKey) {
    Open();
    // The event goes to the button inside the key, not to the key itself, and must still open what
    // the key stands for. The return value 0 means it was handled.
    EXPECT_EQ(0, DeliverUnder(kqx_popup_corner_keys, "key-bottom-right", "ck-icn-btn", kqx_pelu_ev_activate));
    Settle();
    EXPECT_TRUE(Queued(kqx_popup_payment));
    EXPECT_FALSE(Queued(kqx_popup_corner_keys));
}

TEST_F(CornerKeys, NoUsableAssistantMakesTheKeyTheInertAlternative) {
    // With both words of both status settings at 0, neither assistant can be used, so entry has to
    // replace the key.
    PutWords(kqx_system_setting_va_status, 0, 0);
    PutWords(kqx_system_setting_halvon_asst_status, 0, 0);
    Open();
    // The keys are stored in the order top left, top right, bottom left, bottom right, so index 2
    // is the one tested here.
    const tQxCornerKey& key = Keys()->keys[2];
    EXPECT_EQ(kqx_ck_assistant_alternative, key.kind);
    char text[QX_UUID_STRING_SIZE] = {};
    Qx_Uuid_ToString(key.uuid, text);
    EXPECT_STREQ("00001416-0000-4000-8000-0000005c0a93", text);
    EXPECT_EQ(0, Deliver(kqx_popup_corner_keys, "key-bottom-left", kqx_pelu_ev_activate));
    Settle();
    EXPECT_TRUE(Queued(kqx_popup_corner_keys));
    EXPECT_FALSE(Queued(kqx_popup_voice_service_setup));
    EXPECT_FALSE(Queued(kqx_popup_voice_assistant));
    // The replacement lives in the popup's state alone; the stored setting keeps the assistant, so
    // the key can come back once one is usable.
    EXPECT_EQ(kqx_ck_voice_assistant, GetKey(kqx_system_setting_ck_bottom_left).kind) << "the setting stays";
}

TEST_F(CornerKeys, ARemovedApplicationKeyActsAsItsCornerDefault) {
    uint8_t gone[16] = {};
    // An identifier that belongs to no installed application here, which makes the stored key
    // count as removed.
    ASSERT_TRUE(Qx_Uuid_FromString("12345678-0000-4000-8000-00000000abcd", gone));
    PutKey(kqx_system_setting_ck_top_right, kqx_ck_application, gone);
    Open();
    EXPECT_EQ(kqx_ck_quick_settings, Keys()->keys[1].kind);
    EXPECT_EQ(std::string(kKeyDir) + "icn_app_quick_settings.png", Icon("key-top-right"));
    // As with the assistant, the repair is not written back to the setting.
    EXPECT_EQ(kqx_ck_application, GetKey(kqx_system_setting_ck_top_right).kind);
    Activate(kqx_popup_corner_keys, "key-top-right");
    EXPECT_FALSE(Queued(kqx_popup_corner_keys)) << "quick settings close the popup";
}

TEST_F(CornerKeys, AnExerciseKeyShowsItsNumberAndDoesNothing) {
    // Several parameters can share an image: 0 and 3 both give 2.png, 34 and 35 both give 23.png,
    // while 24 and 36 have images of their own number.
    const struct {
        uint32_t parameter;
        const char* image;
    } cases[] = {{3, "2.png"}, {0, "2.png"}, {34, "23.png"}, {35, "23.png"}, {36, "36.png"}, {24, "24.png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameter);
        PutKey(kqx_system_setting_ck_top_left, kqx_ck_exercise, nullptr, c.parameter);
        Open();
        EXPECT_EQ(std::string(kKeyDir) + c.image, Icon("key-top-left"));
        EXPECT_EQ(0x2d75ff, IconColour("key-top-left"));
        EXPECT_EQ(0, Deliver(kqx_popup_corner_keys, "key-top-left", kqx_pelu_ev_activate));
        Settle();
        EXPECT_TRUE(Queued(kqx_popup_corner_keys));
        // Checks that activation launched nothing, since a still queued popup alone would not
        // prove it.
        EXPECT_TRUE(shortcut_launches().empty());
        // The popup must leave before the next case, so that Open enters it afresh and reads the
        // newly stored parameter.
        Qxgui_PopupMgr_ClearQueue();
        Settle();
    }
}

TEST_F(CornerKeys, MusicPlayingOnAnOutputShowsTheMusicGrid) {
    MusicPlaying();
    Open();
    EXPECT_EQ("corner-keys-grid-with-music", Grid());
    // While music plays the button offers pause, so pause starts its "-on" animation and play its
    // "-off" one.
    EXPECT_TRUE(Started(kqx_popup_corner_keys, "music-pause-on"));
    EXPECT_FALSE(Started(kqx_popup_corner_keys, "music-play-on"));
    EXPECT_TRUE(Started(kqx_popup_corner_keys, "music-play-off"));
    EXPECT_EQ(0xfb58c6, Colour(kqx_popup_corner_keys, "music-controls"));
    Qxgui_PopupMgr_ClearQueue();
    Settle();
    // With quick settings in place of the top left music key, the same playing music selects the
    // grid without music.
    PutKey(kqx_system_setting_ck_top_left, kqx_ck_quick_settings);
    Open();
    EXPECT_EQ("corner-keys-grid-without-music", Grid());
}

TEST_F(CornerKeys, NoTrackOrNoOutputKeepsTheDefaultGrid) {
    // Playing state alone is not enough: no output has been made active yet.
    Qx_MusicSim_SetPlayState(0);
    Open();
    EXPECT_EQ("corner-keys-grid-default", Grid()) << "no active output";
    Qxgui_PopupMgr_ClearQueue();
    Settle();
    MusicPlaying();
    // Must follow MusicPlaying, which sets state 0; state 2 then stands for no track while the
    // output stays active.
    Qx_MusicSim_SetPlayState(2);
    Open();
    EXPECT_EQ("corner-keys-grid-default", Grid()) << "no track";
}

TEST_F(CornerKeys, MusicNextShortensTheAutoDismiss) {
    Open();
    // The remaining time falls from above 9000 ms to at most 3000 ms. The lower bound checks that
    // the popup still waits and has not lost its deadline.
    EXPECT_GT(Qxgui_PopupMgr_GetTimeoutRemaining(Context(kqx_popup_corner_keys)), 9000u);
    Activate(kqx_popup_corner_keys, "music-next");
    uint32_t left = Qxgui_PopupMgr_GetTimeoutRemaining(Context(kqx_popup_corner_keys));
    EXPECT_GT(left, 0u);
    EXPECT_LE(left, 3000u);
}

TEST_F(CornerKeys, TheMusicShortcutOpensMusicAndCloses) {
    Open();
    Activate(kqx_popup_corner_keys, "music-shortcut");
    EXPECT_TRUE(Queued(kqx_popup_music));
    EXPECT_FALSE(Queued(kqx_popup_corner_keys));
}

TEST_F(CornerKeys, TheAssistantKeyOverADictationClosesBoth) {
    // The simulation has to report a listening service (state 2) before the request, or no
    // dictation popup would open for the key to close.
    Qx_VoiceSim_DictSetOverride(1);
    Qx_VoiceSim_DictSetState(2);
    Put(kqx_system_setting_microphone_enabled, 1);
    Put(kqx_system_setting_active_voice_asst, 1);
    // The variable serves as an identity: its address names the requester.
    int requester = 0;
    ASSERT_EQ(kqx_ok, Qxgui_PopupDictation_Request(
                          &requester, [](void*, const tQxDictationResult*) -> int32_t { return 0; },
                          Qxpub_Dictation_Locale("dede"), 1));
    Settle();
    ASSERT_TRUE(Queued(kqx_popup_dictation));
    Open();
    EXPECT_EQ(std::string(kKeyDir) + "icn_app_orla.png", Icon("key-bottom-left"));
    EXPECT_EQ(0xefae3b, IconColour("key-bottom-left"));
    Activate(kqx_popup_corner_keys, "key-bottom-left");
    // The key ends the running dictation and opens no assistant over it, so all three popups must
    // be absent.
    EXPECT_FALSE(Queued(kqx_popup_dictation));
    EXPECT_FALSE(Queued(kqx_popup_corner_keys));
    EXPECT_FALSE(Queued(kqx_popup_voice_assistant));
    // The simulation's override and state are not part of the popup and outlive it, so they go
    // back to 0.
    Qx_VoiceSim_DictSetOverride(0);
    Qx_VoiceSim_DictSetState(0);
}

TEST_F(CornerKeys, AnApplicationKeyOfTheWalletOpensPayment) {
    uint8_t wallet[16] = {};
    ASSERT_EQ(kqx_ok, Qxutil_AppInfo_AppIdToUuid(0x1418, wallet));
    // The key is checked against the installed applications first; an
    // uninstalled one turns into the corner's default (music here).
    PutKey(kqx_system_setting_ck_top_left, kqx_ck_application, wallet);
    Open();
    // The wallet is not installed in this environment, so entry has already turned the key into
    // music.
    EXPECT_EQ(kqx_ck_music, Keys()->keys[0].kind);
    // Writing the kind and identifier into the live state goes past the entry check, which is how
    // the test reaches the application branch.
    Keys()->keys[0].kind = kqx_ck_application;
    std::memcpy(Keys()->keys[0].uuid, wallet, sizeof(wallet));
    Activate(kqx_popup_corner_keys, "key-top-left");
    EXPECT_TRUE(Queued(kqx_popup_payment));
    EXPECT_FALSE(Queued(kqx_popup_corner_keys));
}

TEST_F(CornerKeys, AKeyOfKindNoneIsAnError) {
    Open();
    // Entry repairs or fills the keys, so kind none is planted afterwards. Delivery then returns
    // 22 instead of 0 and the popup stays open.
    Keys()->keys[3].kind = kqx_ck_none;
    EXPECT_EQ(22, Deliver(kqx_popup_corner_keys, "key-bottom-right", kqx_pelu_ev_activate));
    Settle();
    EXPECT_TRUE(Queued(kqx_popup_corner_keys));
}

}  // namespace
