/*
 * Test fixture that sits on PopupsEnv and adds the settings, texts, views and recorders its popups
 * depend on. SetUp saves the settings, installs the string table and application context, ships
 * the views, then empties the captures and hooks in the recorders; TearDown closes the popups
 * before undoing this. A test stores settings with the Put helpers, raises a popup through Show or
 * Route, and presses elements through Activate or DeliverUnder. It then checks the view through
 * the readers, which run their lookups inside InLoop, and checks launches in a list shared by the
 * whole test program.
 */
#pragma once
// The corner keys, shortcut choice and activity popups over the popup
// manager: their views shipped, the settings they read put back after each
// test, launches and event-log records captured, and a string table so that
// the texts a popup picks can be told apart.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "products/common/src/qx_apps/popups/qx_popups_device.h"
#include "products/common/src/qx_apps/popups/qx_popups_shortcut.h"
#include "products/common/src/qx_apps/popups/tests/qx_popups_test_env.h"
#include "products/common/src/qx_apps/widgets/qx_widgets.h"
#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_music_sim.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_app_mgr_notify.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "qx_private/qx_util/qxutil_app_info.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"
#include "tests/support/qx_test_string_table.h"

// One captured launch. The uuid is kept as text in the form BuiltinUuid returns, so the two
// compare directly.
struct tShortcutLaunch {
    std::string uuid;
    std::string first;
    uint32_t flag;
};
// The static inside an inline function gives every source file that includes this header the same
// list, so the recorder and the test see one set of launches.
inline std::vector<tShortcutLaunch>& shortcut_launches() {
    static std::vector<tShortcutLaunch> launches;
    return launches;
}
// What the recorder returns to the popup code. Being a reference, it can be assigned by a test to
// play a failed launch; SetUp puts it back to kqx_ok.
inline eQxStatus& shortcut_launch_answer() {
    static eQxStatus answer = kqx_ok;
    return answer;
}
// Copies its arguments, so a record outlives the caller's buffers. A null first text is stored as
// "", which makes it indistinguishable from an empty one, and the third argument is not recorded.
// The launch is recorded even when the answer is a failure.
inline eQxStatus record_shortcut_launch(const uint8_t* uuid, const char* first, const char*, uint32_t flag) {
    char text[QX_UUID_STRING_SIZE] = {};
    Qx_Uuid_ToString(uuid, text);
    shortcut_launches().push_back({text, first != nullptr ? first : "", flag});
    return shortcut_launch_answer();
}

// The texts the popups look up, each naming its own id.
inline const std::vector<QxTestString>& shortcut_strings() {
    static const std::vector<QxTestString> strings = {
        {"", 0x017F6C66, "step1:", 0}, {"", 0x015B6C63, "steps:", 0},    {"", 0x091B62EF, ":one", 0},
        {"", 0x251B5FEF, ":many", 0},  {"", 0x3574BFC2, "assistant", 0}, {"", 0x26A916B2, "orla", 0},
        {"", 0x3D5D78DE, "halvon", 0}, {"", 0x2ECD0710, "choose", 0},    {"", 0x194D3CA3, "none", 0},
        {"", 0x05DD0488, "chosen", 0}, {"", 0x3B60677B, "hike", 0},      {"", 0x37140389, "first", 0},
        {"", 0x27D14446, "again", 0},
    };
    return strings;
}

class ShortcutPopups : public PopupsEnv {
protected:
    // The order matters: saved_[i] holds the value of kSettings[i]. A setting that a test changes
    // but that is not listed here keeps its changed value for the next test.
    static constexpr uint32_t kSettings[] = {
        kqx_system_setting_double_press,      kqx_system_setting_long_press_shortcut,
        kqx_system_setting_ck_top_left,       kqx_system_setting_ck_top_right,
        kqx_system_setting_ck_bottom_left,    kqx_system_setting_ck_bottom_right,
        kqx_system_setting_va_status,         kqx_system_setting_halvon_asst_status,
        kqx_system_setting_active_voice_asst, kqx_system_setting_runDetectFirstUse};

    void SetUp() override {
        PopupsEnv::SetUp();
        ASSERT_EQ(0, Qx_Widgets_Install());
        // The keys and the shortcut list look the applications up (the
        // manager is started once, as the system starts it).
        static bool appmgr_started = false;
        // The flag is set after both calls succeed, so a failed start is tried again by the next
        // test instead of being taken as done.
        if (!appmgr_started) {
            ASSERT_EQ(kqx_ok, Qxsys_Appmgr_InitNotifications());
            ASSERT_EQ(kqx_ok, Qxsys_Appmgr_Init());
            appmgr_started = true;
        }
        for (uint32_t id : kSettings) {
            // Each setting is asked for its own size, because the values differ in length: Put
            // writes 4 bytes, PutWords 8 and PutKey a whole tQxCornerKey.
            std::vector<uint8_t> value(QxSystemSettings_GetSize(id));
            ASSERT_EQ(kqx_ok, QxSystemSettings_Get(id, value.data(), static_cast<uint32_t>(value.size()))) << id;
            saved_.push_back(value);
        }
        strings_ = QxTest_BuildStringTable(shortcut_strings());
        // The host receives a bare pointer into strings_, so the vector must not be resized or
        // replaced while this is set. TearDown clears the pointer before the fixture is destroyed.
        app_.host.language_block = strings_.data();
        previous_app_ = glueGetApplicationContext(ctx_);
        (void)glueSetApplicationContext(ctx_, &app_);
        for (const char* v :
             {"popup_corner_keys.view", "popup_mode_hold_select_main.view", "popup_mode_hold_change.view",
              "popup_mode_hold_select_confirmation.view", "popup_exercise_shortcut_select.view", "popup_azm_nudge.view",
              "popup_celebrate_azm.view", "popup_rtm_alert.view", "popup_rtm_goal_met.view",
              "popup_rtm_perfect_day.view", "popup_run_detect.view", "popup_music.view", "popup_volume_control.view",
              "popup_payment.view"}) {
            ShipView(v);
        }
        Qx_MusicSim_Reset();
        Qxsys_Vibration_ResetRecord();
        shortcut_launches().clear();
        shortcut_launch_answer() = kqx_ok;
        logged_events().clear();
        Qxgui_PopupsShortcut_SetLauncher(&record_shortcut_launch);
        Qxgui_PopupsDevice_SetEventLog(&record_event_log);
    }
    void TearDown() override {
        // The popups go first, while the launcher, event log, strings and context they may still
        // use while closing are in place.
        Qxgui_PopupMgr_ClearQueue();
        Settle();
        // Bounded by saved_ and not by kSettings: if SetUp stopped after saving three values, just
        // those three are written back.
        for (size_t i = 0; i < saved_.size(); ++i) {
            EXPECT_EQ(kqx_ok,
                      QxSystemSettings_Put(kSettings[i], saved_[i].data(), static_cast<uint32_t>(saved_[i].size())));
        }
        Qxgui_PopupsShortcut_SetLauncher(nullptr);
        Qxgui_PopupsShortcut_SetAutotestReader(nullptr);
        Qxgui_PopupsDevice_SetEventLog(nullptr);
        Qx_MusicSim_Reset();
        app_.host.language_block = nullptr;
        (void)glueSetApplicationContext(ctx_, previous_app_);
        PopupsEnv::TearDown();
    }

    // For settings of one 32-bit word. A failed assertion here leaves this helper but does not
    // stop the calling test.
    static void Put(uint32_t id, uint32_t value) { ASSERT_EQ(kqx_ok, QxSystemSettings_Put(id, &value, 4)); }
    static void PutWords(uint32_t id, uint32_t first, uint32_t second) {
        const uint32_t words[2] = {first, second};
        ASSERT_EQ(kqx_ok, QxSystemSettings_Put(id, words, sizeof(words)));
    }
    // The key starts zeroed, so without a uuid its uuid bytes are all zero rather than left over
    // from an earlier value.
    static void PutKey(uint32_t id, uint32_t kind, const uint8_t* uuid = nullptr, uint32_t parameter = 0) {
        tQxCornerKey key{};
        key.kind = kind;
        if (uuid != nullptr) {
            std::memcpy(key.uuid, uuid, sizeof(key.uuid));
        }
        key.parameter = parameter;
        ASSERT_EQ(kqx_ok, QxSystemSettings_Put(id, &key, sizeof(key)));
    }
    static tQxCornerKey GetKey(uint32_t id) {
        tQxCornerKey key{};
        EXPECT_EQ(kqx_ok, QxSystemSettings_Get(id, &key, sizeof(key)));
        return key;
    }
    static std::string BuiltinUuid(uint32_t app_id) {
        uint8_t uuid[16] = {};
        (void)Qxutil_AppInfo_AppIdToUuid(app_id, uuid);
        char text[QX_UUID_STRING_SIZE] = {};
        Qx_Uuid_ToString(uuid, text);
        return text;
    }

    void Show(uint8_t id) {
        (void)Qxgui_Popups_Show(nullptr, id, 0, 255, nullptr);
        Settle();
    }
    void Route(uint32_t type, uint16_t subtype, const void* payload) {
        (void)Qxgui_Popups_RouteSystemMessage(type, subtype, payload);
        Settle();
    }
    // The cast is unchecked: T must be the type that this popup stores as its private data. Null
    // when the popup has no context.
    template <typename T>
    T* State(uint8_t id) {
        tQxPopupContext* c = Context(id);
        return c != nullptr ? static_cast<T*>(Qxgui_PopupMgr_GetPrivateData(c)) : nullptr;
    }
    std::string ViewId(uint8_t id) {
        PELUview* v = ViewOf(id);
        const char* text = v != nullptr ? peluGetViewId(v) : nullptr;
        return text != nullptr ? text : "<none>";
    }
    // An element of a popup's view, searched under another one when given
    // ("a/b": b under a).
    PELUelementHandle Element(uint8_t id, const char* element, const char* under = nullptr) {
        // Does not enter the loop itself; the callers in this class wrap it in InLoop. A missing
        // step of the path gives 0 at once, so the search never falls back to the whole view and
        // finds a same-named element elsewhere.
        PELUview* v = ViewOf(id);
        if (v == nullptr) {
            return 0;
        }
        PELUelementHandle root = 0;
        std::string path = under != nullptr ? under : "";
        while (!path.empty()) {
            // With "a/b" the first pass finds cut 1, looks up "a" and leaves "b"; the second finds
            // no slash, looks up "b" under "a" and leaves the path empty, which ends the loop.
            size_t cut = path.find('/');
            std::string part = path.substr(0, cut);
            path = cut == std::string::npos ? "" : path.substr(cut + 1);
            root = peluGetElementById(v, root, part.c_str(), "*");
            if (root == 0) {
                return 0;
            }
        }
        return peluGetElementById(v, root, element, "*");
    }
    std::string Attribute(uint8_t id, const char* element, const char* name, const char* under = nullptr) {
        std::string out = "<none>";
        InLoop([&] {
            PELUelementHandle e = Element(id, element, under);
            char buffer[256] = "";
            if (e != 0 && peluGetElementAttributeValue(ViewOf(id), e, name, buffer, sizeof(buffer)) >= 0) {
                out = buffer;
            }
        });
        return out;
    }
    int32_t Colour(uint8_t id, const char* element, const char* under = nullptr) {
        int32_t colour = -1;
        InLoop([&] {
            PELUelementHandle e = Element(id, element, under);
            PELUview* v = ViewOf(id);
            PELUattributeHandle fill = e != 0 ? peluGetAttribute(v, e, "fill") : 0;
            if (fill == 0 || peluGetColorAttributeValue(v, e, fill, &colour) != 0) {
                colour = -1;
            }
        });
        // Drops the bits above the low 24, so 0x01FF8000 compares as 0xFF8000; the -1 for a failed
        // read passes through unmasked.
        return colour < 0 ? colour : colour & 0xFFFFFF;
    }
    std::string Text(uint8_t id, const char* element, const char* under = nullptr) {
        std::string out = "<none>";
        InLoop([&] {
            PELUelementHandle e = Element(id, element, under);
            char buffer[256] = "";
            if (e != 0 && peluGetWidgetText(ViewOf(id), e, nullptr, nullptr, buffer, sizeof(buffer)) >= 0) {
                out = buffer;
            }
        });
        return out;
    }
    // A result of -1 also stands for a missing element or a failed read, so it cannot prove that a
    // widget holds -1.
    int32_t Value(uint8_t id, const char* element, const char* under = nullptr) {
        int32_t value = -1;
        InLoop([&] {
            PELUelementHandle e = Element(id, element, under);
            if (e == 0 || peluGetWidgetValue(ViewOf(id), e, &value) != 0) {
                value = -1;
            }
        });
        return value;
    }
    bool Exists(uint8_t id, const char* element, const char* under = nullptr) {
        bool found = false;
        InLoop([&] { found = Element(id, element, under) != 0; });
        return found;
    }
    // Whether an animation of a popup's view was started (its begin time set).
    bool Started(uint8_t id, const char* animation) {
        PELUview* v = ViewOf(id);
        int32_t e = v != nullptr ? Elem(v, animation) : -1;
        // A name missing from the view fails the test here; a plain false would look like an
        // animation that has not started.
        if (e < 0) {
            ADD_FAILURE() << animation;
            return false;
        }
        int64_t begin = 0;
        // Reads the begin time straight from the element's record, 24 bytes in, so this offset
        // must follow any change to that layout. Copying the bytes avoids relying on their
        // alignment.
        std::memcpy(&begin, get_svgml_elem(v, e, 0) + 24, sizeof(begin));
        // The smallest 64-bit value marks a begin time that is not set; anything else, zero
        // included, counts as started.
        return begin != static_cast<int64_t>(0x8000000000000000ull);
    }
    // A library event to an element found under another (the icon buttons repeat their ids).
    int32_t DeliverUnder(uint8_t popup_id, const char* under, const char* element_id, uint32_t code, int64_t value = 0,
                         int64_t second = 0) {
        // Calls PopupCallback with the handle found, since an id alone would not tell repeated
        // elements apart. Returns the callback's result, or -1 if it was not called. Unlike
        // Activate, it does not settle afterwards, so a test that needs the effects must do so
        // itself.
        tQxPopupContext* c = Context(popup_id);
        PELUview* v = ViewOf(popup_id);
        int32_t rc = -1;
        InLoop([&] {
            PELUelementHandle e = Element(popup_id, element_id, under);
            EXPECT_NE(0u, e) << element_id;
            if (c != nullptr && v != nullptr && e != 0) {
                rc = PopupCallback(v, e, c, Now(), code, value, 0, second);
            }
        });
        return rc;
    }
    void Activate(uint8_t id, const char* element) {
        (void)Deliver(id, element, kqx_pelu_ev_activate);
        Settle();
    }

    std::vector<std::vector<uint8_t>> saved_;
    std::vector<uint8_t> strings_;
    void* previous_app_ = nullptr;
};
