// ModeHoldSelect and ExerciseShortcutSelect in the popup manager with their
// shipped views: the view chosen, the preselected shortcut, the application
// tiles, saving and the exercise chooser between the two.
#include <gtest/gtest.h>

#include <vector>

#include "products/common/src/qx_apps/popups/tests/qx_popups_shortcut_env.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"

namespace {

// Runs the mode-hold chooser and the exercise chooser against stored settings and a table of
// installed applications. A test stores a shortcut first, then shows the popup, because the view
// and the preselected radio are picked from what is stored at that moment. Radios change the state
// that Hold returns, and the save button writes it to the long-press setting, which GetKey reads
// back. Install records each table index it uses so that TearDown can take those applications out
// again.
class ModeHold : public ShortcutPopups {
protected:
    void TearDown() override {
        // The popups go before the application table is changed beneath them.
        Qxgui_PopupMgr_ClearQueue();
        Settle();
        if (!installed_.empty()) {
            tQxAppmanInfo info = {};
            EXPECT_EQ(kqx_ok, Qxsys_Appmgr_ReadInfo(&info));
            for (uint32_t index : installed_) {
                // Clears just the bits that Install set, so other installed applications stay.
                // Index 20 is word 0, bit 20.
                info.installed.words[index / 32] &= ~(1u << (index % 32));
            }
            EXPECT_EQ(kqx_ok, Qxsys_Appmgr_WriteInfo(&info));
        }
        ShortcutPopups::TearDown();
    }
    void StoreShortcut(uint32_t kind, const uint8_t* uuid = nullptr, uint32_t parameter = 0) {
        // The defaults store a kind with no application and parameter 0; a test passes a parameter
        // to store an exercise type beside another kind.
        PutKey(kqx_system_setting_long_press_shortcut, kind, uuid, parameter);
    }
    // The state belongs to the queued popup, so fetch it again after the popup closes and reopens.
    tQxModeHoldSelectState* Hold() { return State<tQxModeHoldSelectState>(kqx_popup_mode_hold_select); }
    // An application in the manager's table with its UUID, type, name and hidden flag.
    std::string Install(uint32_t index, const char* uuid_text, uint32_t type, bool hidden = false) {
        // Noted before the table is touched; a failing expectation below does not return, and
        // TearDown still clears the bit.
        installed_.push_back(index);
        tQxAppmanInfo info = {};
        EXPECT_EQ(kqx_ok, Qxsys_Appmgr_ReadInfo(&info));
        // The info block is read, changed by one bit and written back whole, so earlier installs
        // in the same test survive.
        info.installed.words[index / 32] |= 1u << (index % 32);
        EXPECT_EQ(kqx_ok, Qxsys_Appmgr_WriteInfo(&info));
        uint8_t uuid[16] = {};
        EXPECT_TRUE(Qx_Uuid_FromString(uuid_text, uuid));
        EXPECT_EQ(kqx_ok, Qxsys_Appmgr_SetUuid(index, uuid));
        EXPECT_EQ(kqx_ok, Qxsys_Appmgr_SetAppType(index, type));
        EXPECT_EQ(kqx_ok, Qxsys_Appmgr_SetAppName(index, "Appname"));
        EXPECT_EQ(kqx_ok, Qxsys_Appmgr_SetHidden(index, hidden));
        // Returned so that the caller can build the tile id, "radio-button-" followed by this
        // text.
        return uuid_text;
    }
    std::vector<uint32_t> installed_;
};

TEST_F(ModeHold, NoShortcutStoredPreselectsTheAssistantOrTheWallet) {
    // In these cases the assistant is preselected only when both the first status word and the
    // active assistant are nonzero. {1, 0} has no active assistant and {0, 2} has a zero status,
    // and both fall back to the wallet.
    const struct {
        uint32_t va_first;
        uint32_t active;
        uint32_t kind;
        const char* radio;
    } cases[] = {{1, 1, kqx_ck_voice_assistant, "radio-button-va"},
                 {1, 0, kqx_ck_payments, "radio-button-wallet"},
                 {0, 2, kqx_ck_payments, "radio-button-wallet"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radio);
        StoreShortcut(kqx_ck_none);
        PutWords(kqx_system_setting_va_status, c.va_first, 0);
        Put(kqx_system_setting_active_voice_asst, c.active);
        Show(kqx_popup_mode_hold_select);
        ASSERT_TRUE(Queued(kqx_popup_mode_hold_select));
        EXPECT_EQ("popup-mode-hold-select", ViewId(kqx_popup_mode_hold_select));
        EXPECT_EQ(c.kind, Hold()->edited.kind);
        EXPECT_EQ(1, Value(kqx_popup_mode_hold_select, c.radio));
        // Each round needs a newly opened popup, since the preselection under test is made from
        // the settings stored before Show.
        Qxgui_PopupMgr_ClearQueue();
        Settle();
    }
}

TEST_F(ModeHold, TheAssistantNameFollowsTheActiveAssistant) {
    Put(kqx_system_setting_active_voice_asst, 2);
    Show(kqx_popup_mode_hold_select);
    EXPECT_EQ("halvon", Text(kqx_popup_mode_hold_select, "text", "radio-button-va/value"));
}

TEST_F(ModeHold, AStoredAssistantThatCannotRunShowsTheChangeNoticeFirst) {
    StoreShortcut(kqx_ck_voice_assistant);
    // The stored kind is the assistant but the zero status keeps it from running, so the notice
    // comes up before the chooser.
    PutWords(kqx_system_setting_va_status, 0, 0);
    Show(kqx_popup_mode_hold_select);
    ASSERT_EQ("popup-mode-hold-change", ViewId(kqx_popup_mode_hold_select));
    Activate(kqx_popup_mode_hold_select, "got-it-button");
    EXPECT_EQ("popup-mode-hold-select", ViewId(kqx_popup_mode_hold_select));
}

TEST_F(ModeHold, APaymentEventOpensTheMainViewAtOnce) {
    StoreShortcut(kqx_ck_voice_assistant);
    PutWords(kqx_system_setting_va_status, 0, 0);
    // The settings match those of the change notice test, so the payment event alone accounts for
    // the main view opening directly.
    const uint32_t words[2] = {0, 0};
    Route(kqx_msg_payment, 10, words);
    ASSERT_TRUE(Queued(kqx_popup_mode_hold_select));
    EXPECT_EQ("popup-mode-hold-select", ViewId(kqx_popup_mode_hold_select));
    // The state remembers that a payment event raised the popup, not a plain Show.
    EXPECT_EQ(1, Hold()->by_payment);
}

TEST_F(ModeHold, APaymentEventIsIgnoredWhileTheWalletIsTheShortcut) {
    // With the wallet already stored there is nothing to offer, so the same event that opened the
    // popup above leaves the queue empty.
    StoreShortcut(kqx_ck_payments);
    const uint32_t words[2] = {0, 0};
    Route(kqx_msg_payment, 10, words);
    EXPECT_FALSE(Queued(kqx_popup_mode_hold_select));
}

TEST_F(ModeHold, SavingTheStoredChoiceWritesNothingAndCloses) {
    StoreShortcut(kqx_ck_payments);
    Show(kqx_popup_mode_hold_select);
    // Confirms that the edited choice equals the stored one before saving; the closing without
    // confirmation depends on it.
    ASSERT_EQ(kqx_ck_payments, Hold()->edited.kind);
    Activate(kqx_popup_mode_hold_select, "save-button");
    EXPECT_FALSE(Queued(kqx_popup_mode_hold_select)) << "no confirmation without a change";
    EXPECT_EQ(kqx_ck_payments, GetKey(kqx_system_setting_long_press_shortcut).kind);
}

TEST_F(ModeHold, SavingTheUntouchedDefaultOverNoShortcutConfirms) {
    StoreShortcut(kqx_ck_none);
    Show(kqx_popup_mode_hold_select);
    Activate(kqx_popup_mode_hold_select, "save-button");
    // Nothing was touched, yet the preselected wallet differs from the stored kind none, so saving
    // counts as a change and writes it.
    EXPECT_EQ(kqx_ck_payments, GetKey(kqx_system_setting_long_press_shortcut).kind);
    ASSERT_TRUE(Queued(kqx_popup_mode_hold_select));
    EXPECT_EQ("popup-mode-hold-select-confirmation", ViewId(kqx_popup_mode_hold_select));
    // The confirmation view has its own button with the same id; there it closes the popup.
    Activate(kqx_popup_mode_hold_select, "save-button");
    EXPECT_FALSE(Queued(kqx_popup_mode_hold_select));
}

TEST_F(ModeHold, OnlyOrdinaryApplicationsGetATile) {
    // Only this one passes every condition: type 16, not hidden, and a UUID outside the built-in
    // ones tried below. The next three each differ in one respect, with type 17, type 5 or the
    // hidden flag.
    std::string plain = Install(20, "1234abcd-0000-4000-8000-000000000020", 16);
    std::string face = Install(21, "1234abcd-0000-4000-8000-000000000021", 17);
    std::string low = Install(22, "1234abcd-0000-4000-8000-000000000022", 5);
    std::string hidden = Install(23, "1234abcd-0000-4000-8000-000000000023", 16, true);
    // These four have an accepted type and are visible, so it is their built-in UUID that keeps
    // them out of the tiles.
    std::string wallet = Install(24, BuiltinUuid(0x1404).c_str(), 16);
    std::string voice = Install(25, BuiltinUuid(0x1419).c_str(), 16);
    std::string assistant = Install(27, BuiltinUuid(0x1412).c_str(), 16);
    std::string other = Install(28, BuiltinUuid(0x1418).c_str(), 16);
    // This application brings the exercise row, which has a fixed id, so the returned text is not
    // needed.
    Install(26, BuiltinUuid(0x13F2).c_str(), 16);
    StoreShortcut(kqx_ck_payments);
    Show(kqx_popup_mode_hold_select);
    ASSERT_TRUE(Queued(kqx_popup_mode_hold_select));
    EXPECT_TRUE(Exists(kqx_popup_mode_hold_select, ("radio-button-" + plain).c_str()));
    EXPECT_EQ("Appname", Text(kqx_popup_mode_hold_select, "header", ("radio-button-" + plain).c_str()));
    for (const std::string& left : {face, low, hidden, wallet, voice, assistant, other}) {
        EXPECT_FALSE(Exists(kqx_popup_mode_hold_select, ("radio-button-" + left).c_str())) << left;
    }
    EXPECT_TRUE(Exists(kqx_popup_mode_hold_select, "link-button", "radio-button-exercise"));
    // No exercise type is stored, as the shortcut was saved with parameter 0.
    EXPECT_EQ("none", Text(kqx_popup_mode_hold_select, "text", "radio-button-exercise/value"));

    // Choosing the application saves kind 12 and its UUID, then confirms.
    std::string radio = "radio-button-" + plain;
    (void)Deliver(kqx_popup_mode_hold_select, radio.c_str(), kqx_pelu_ev_select);
    Activate(kqx_popup_mode_hold_select, "save-button");
    tQxCornerKey stored = GetKey(kqx_system_setting_long_press_shortcut);
    EXPECT_EQ(kqx_ck_application, stored.kind);
    char text[QX_UUID_STRING_SIZE] = {};
    // The stored bytes are turned back into text so that they compare directly with what Install
    // was given.
    Qx_Uuid_ToString(stored.uuid, text);
    EXPECT_EQ(plain, text);
    EXPECT_EQ("popup-mode-hold-select-confirmation", ViewId(kqx_popup_mode_hold_select));
}

TEST_F(ModeHold, TheExerciseRadioWithoutATypeOpensTheChooserWhoseSaveWritesIt) {
    Install(26, BuiltinUuid(0x13F2).c_str(), 16);
    StoreShortcut(kqx_ck_payments);
    Show(kqx_popup_mode_hold_select);
    (void)Deliver(kqx_popup_mode_hold_select, "radio-button-exercise", kqx_pelu_ev_select);
    Settle();
    // Selecting the radio alone opens the chooser here, because the stored parameter is 0 and
    // there is no type to use yet.
    ASSERT_TRUE(Queued(kqx_popup_exercise_shortcut_select));
    // The chooser opens at the priority of the popup it came from.
    EXPECT_EQ(Qxgui_PopupMgr_GetPriority(Context(kqx_popup_mode_hold_select)),
              Qxgui_PopupMgr_GetPriority(Context(kqx_popup_exercise_shortcut_select)));
    (void)Deliver(kqx_popup_exercise_shortcut_select, "exercise-type-24", kqx_pelu_ev_select);
    Activate(kqx_popup_exercise_shortcut_select, "save-button");
    EXPECT_FALSE(Queued(kqx_popup_exercise_shortcut_select));
    tQxCornerKey stored = GetKey(kqx_system_setting_long_press_shortcut);
    // The chooser writes only the parameter. The kind changes later, when the list itself is
    // saved.
    EXPECT_EQ(kqx_ck_payments, stored.kind) << "the chooser keeps the stored kind";
    EXPECT_EQ(24u, stored.parameter);
    ASSERT_TRUE(Queued(kqx_popup_mode_hold_select));
    // The open list has picked up the type written by the chooser, so its next save carries 24 and
    // not the old 0.
    EXPECT_EQ(24u, Hold()->edited.parameter);
    EXPECT_EQ("hike", Text(kqx_popup_mode_hold_select, "text", "radio-button-exercise/title"));
    EXPECT_EQ("chosen", Text(kqx_popup_mode_hold_select, "text", "radio-button-exercise/value"));

    // Saved from the list: kind 6 with the type, and no application left in it.
    Activate(kqx_popup_mode_hold_select, "save-button");
    // Read again, since the earlier copy dates from the chooser's save.
    stored = GetKey(kqx_system_setting_long_press_shortcut);
    EXPECT_EQ(kqx_ck_exercise, stored.kind);
    EXPECT_EQ(24u, stored.parameter);
}

TEST_F(ModeHold, TheExerciseRadioWithATypeStoredOpensNoChooserButTheLinkDoes) {
    Install(26, BuiltinUuid(0x13F2).c_str(), 16);
    // Type 5 is stored beside the payments kind. A type outlives the choice of another kind, so
    // the radio can use it without asking.
    StoreShortcut(kqx_ck_payments, nullptr, 5);
    Show(kqx_popup_mode_hold_select);
    (void)Deliver(kqx_popup_mode_hold_select, "radio-button-exercise", kqx_pelu_ev_select);
    Settle();
    EXPECT_FALSE(Queued(kqx_popup_exercise_shortcut_select));
    // The link is looked up beneath its row and opens the chooser whether or not a type is stored.
    EXPECT_EQ(0,
              DeliverUnder(kqx_popup_mode_hold_select, "radio-button-exercise", "link-button", kqx_pelu_ev_activate));
    Settle();
    ASSERT_TRUE(Queued(kqx_popup_exercise_shortcut_select));
    EXPECT_EQ(1, Value(kqx_popup_exercise_shortcut_select, "exercise-type-5")) << "the stored type is selected";
}

TEST_F(ModeHold, RadioKindsAndExerciseTitles) {
    // The part after "radio-button-" decides the kind. Text that matches no fixed name, such as
    // "1234", is taken as an application and gives 12. Without the full prefix the answer is 0,
    // even when the rest reads "music".
    const struct {
        const char* id;
        uint32_t kind;
    } kinds[] = {{"radio-button-music", 1},
                 {"radio-button-quick-settings", 2},
                 {"radio-button-va", 3},
                 {"radio-button-wallet", 4},
                 {"radio-button-exercise", 6},
                 {"radio-button-1234", 12},
                 {"music", 0},
                 {"radio-music", 0}};
    for (const auto& k : kinds) {
        EXPECT_EQ(k.kind, Qxgui_PopupModeHold_RadioKind(k.id)) << k.id;
    }
    EXPECT_EQ(0x02FACF42, Qxgui_PopupModeHold_ExerciseTitle(3));
    EXPECT_EQ(0x3B481C3C, Qxgui_PopupModeHold_ExerciseTitle(35));
    EXPECT_EQ(0x3CB4BC1D, Qxgui_PopupModeHold_ExerciseTitle(1));
}

}  // namespace
