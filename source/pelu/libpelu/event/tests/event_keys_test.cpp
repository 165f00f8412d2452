// Key input: hardware keys and their long press, characters, focus and tab,
// keymaps, state classes.
#include "source/pelu/libpelu/event/tests/event_test_env.h"
#include "source/pelu/libpelu/event/event_live_records.h"

namespace {

using EventKeys = EventTestEnv;

// One delivered key cut down to its event code and its value, so that a whole press can be
// compared as a single vector.
struct tKey {
    uint32_t code;
    int64_t key;
};

// Keeps the records made by the view callback and drops those of the widgets, so a key seen by
// both counts once. The code test is a range: it works because keyup lies between keydown and
// keypress, and a key code numbered outside them would be missed. The order of arrival is kept,
// and the tests compare it.
std::vector<tKey> AppKeys() {
    std::vector<tKey> out;
    for (const tEventRecord& r : event_records()) {
        if (r.from_view_callback && r.code >= kpelu_ev_keydown && r.code <= kpelu_ev_keypress) {
            out.push_back({r.code, r.value});
        }
    }
    return out;
}

// The comparison of two vectors in EXPECT_EQ needs this for its elements. It stands in the same
// namespace as tKey so that argument-dependent lookup finds it from inside the library templates.
bool operator==(const tKey& a, const tKey& b) { return a.code == b.code && a.key == b.key; }
// With this a failed comparison prints as {code,key} pairs; gtest would otherwise dump the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& os, const tKey& k) { return os << "{" << k.code << "," << k.key << "}"; }

// The glue callbacks take a 32-bit time while the test clock counts in 64 bits. The cast keeps the
// low 32 bits, so a clock at 2^32 + 5 is passed as 5.
uint32_t Tick(int64_t t) { return static_cast<uint32_t>(t); }

// A hardware key sends its keydown at once but holds its keypress back until it is known whether
// the press is short or long. A release after 100 ms settles it as short, the timer as long.
TEST_F(EventKeys, HardwareKeyShortAndLongPress) {
    ASSERT_NE(Open("/mnt/assets/keys/a.view", one_button_markup()), nullptr);
    event_records().clear();
    glue_special(ctx_, Tick(Now()), PELU_KEY_F1, 0, 0);
    Advance(100);
    glue_special_up(ctx_, Tick(Now()), PELU_KEY_F1, 0, 0);
    EXPECT_EQ(AppKeys(),
              (std::vector<tKey>{{kpelu_ev_keydown, 4030}, {kpelu_ev_keypress, 4030}, {kpelu_ev_keyup, 4030}}));
    // Lets the first press's timer run out before F1 goes down again; still armed, it could fire
    // in the middle of the second press and be taken for that one's.
    RunTimersAfter(PELU_LONG_KEYPRESS_MS);  // the short press's timer finds no held key

    event_records().clear();
    glue_special(ctx_, Tick(Now()), PELU_KEY_F1, 0, 0);
    glue_special(ctx_, Tick(Now()), PELU_KEY_F1, 0, 0);  // the host's key repeat is ignored
    // This time the key is still held when the timer fires, so the keypress comes from the timer
    // and the release adds just the keyup.
    RunTimersAfter(PELU_LONG_KEYPRESS_MS);
    glue_special_up(ctx_, Tick(Now()), PELU_KEY_F1, 0, 0);
    // 4030 is 0xFBE, and the long press arrives as 0x4FBE, the same key with 0x4000 added. Keydown
    // and keyup keep the plain value, and the repeated press at the host left no second keydown.
    EXPECT_EQ(AppKeys(),
              (std::vector<tKey>{{kpelu_ev_keydown, 4030}, {kpelu_ev_keypress, 0x4FBE}, {kpelu_ev_keyup, 4030}}));
}

// Unlike a hardware key, a character sends its keypress right away, once for each repeated call,
// while keydown comes with the first call alone.
TEST_F(EventKeys, KeyRepeatOfACharacterRepeatsOnlyKeypress) {
    ASSERT_NE(Open("/mnt/assets/keys/r.view", one_button_markup()), nullptr);
    event_records().clear();
    for (int i = 0; i < 3; ++i) glue_keyboard(ctx_, Tick(Now()), 'a', 0, 0);
    // The release is called with key 0, yet the keyup carries 'a': the value comes from the key
    // remembered as held, not from the argument.
    glue_keyboard_up(ctx_, Tick(Now()), 0, 0, 0);
    EXPECT_EQ(AppKeys(), (std::vector<tKey>{{kpelu_ev_keydown, 'a'},
                                            {kpelu_ev_keypress, 'a'},
                                            {kpelu_ev_keypress, 'a'},
                                            {kpelu_ev_keypress, 'a'},
                                            {kpelu_ev_keyup, 'a'}}));
}

TEST_F(EventKeys, SecondHardwareKeyEndsTheFirstAsAShortPress) {
    ASSERT_NE(Open("/mnt/assets/keys/b.view", one_button_markup()), nullptr);
    event_records().clear();
    glue_special(ctx_, Tick(Now()), PELU_KEY_F1, 0, 0);
    glue_special(ctx_, Tick(Now()), PELU_KEY_F1 + 1, 0, 0);
    // Two records are all there is at this point: the first key's keydown and the keypress forced
    // out by the second key. The size is asserted first because keys[1] is read next.
    std::vector<tKey> keys = AppKeys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[1], (tKey{kpelu_ev_keypress, 4030}));
}

TEST_F(EventKeys, MultiByteCharactersArriveAsOneKey) {
    ASSERT_NE(Open("/mnt/assets/keys/c.view", one_button_markup()), nullptr);
    // The bytes are UTF-8 and the key is the code point cut to its low 12 bits. C3 A9 gives 0xE9
    // whole, 0x20AC is cut to 0x0AC and 0x1F600 to 0x600. The bits above carry flags such as the
    // 0x2000 of a modifier, so a larger code point cannot be kept entire.
    struct {
        std::vector<uint8_t> bytes;
        int64_t key;
    } cases[] = {{{0x61}, 0x61},
                 {{0xC3, 0xA9}, 0xE9},
                 {{0xE2, 0x82, 0xAC}, 0x20AC & 0xFFF},
                 {{0xF0, 0x9F, 0x98, 0x80}, 0x1F600 & 0xFFF}};
    for (const auto& c : cases) {
        event_records().clear();
        // Each byte is a call of its own. The bytes before the last must stay silent, or the exact
        // comparison below would find more than one keydown.
        for (uint8_t b : c.bytes) glue_keyboard(ctx_, Tick(Now()), b, 0, 0);
        glue_keyboard_up(ctx_, Tick(Now()), 0, 0, 0);
        EXPECT_EQ(AppKeys(),
                  (std::vector<tKey>{{kpelu_ev_keydown, c.key}, {kpelu_ev_keypress, c.key}, {kpelu_ev_keyup, c.key}}))
            << c.key;
    }
}

TEST_F(EventKeys, LoneShiftIsDroppedOtherModifiersAreKept) {
    ASSERT_NE(Open("/mnt/assets/keys/d.view", one_button_markup()), nullptr);
    // Modifier 1 alone leaves 'A' as 0x41, since the character already shows the shift. Modifier 2
    // adds 0x2000 to 'b', which is 0x62, and makes 0x2062.
    struct {
        uint32_t modifiers;
        uint8_t byte;
        int64_t key;
    } cases[] = {{1, 'A', 0x41}, {2, 'b', 0x2062}};
    for (const auto& c : cases) {
        event_records().clear();
        // The modifiers are host state that is asked for when the key arrives, so they have to be
        // set before the call.
        host_.glue.modifiers = c.modifiers;
        glue_keyboard(ctx_, Tick(Now()), c.byte, 0, 0);
        glue_keyboard_up(ctx_, Tick(Now()), 0, 0, 0);
        ASSERT_FALSE(AppKeys().empty());
        EXPECT_EQ(AppKeys()[0].key, c.key);
    }
    host_.glue.modifiers = 0;
}

// One focusable recorder whose keymap turns up into tab. With nothing else to move to, a working
// tab shows as a cleared focus.
const char* k_focus_markup =
    "<svg id=\"root\"><rect id=\"only\" type=\"test-recorder\" focusable=\"true\" x=\"0\" y=\"0\" width=\"50\" "
    "height=\"50\"><keymap key=\"up\" code=\"tab\"/></rect></svg>";

TEST_F(EventKeys, TabWithTheOnlyFocusableElementFocusedClearsTheFocus) {
    PELUview* v = Open("/mnt/assets/keys/tab.view", k_focus_markup);
    ASSERT_NE(v, nullptr);
    InLoop([&] { set_event_focus(v, Elem(v, "only"), 1, 0, 0, 0, 0); });
    // The focus must really be there first, otherwise finding it undefined after the tab would
    // prove nothing.
    ASSERT_EQ(static_cast<int32_t>(pelu_view_tracked(v, kpelu_tracked_focused)), Elem(v, "only"));
    event_records().clear();
    // Tab looks for the next focusable element, and from the only one there is none. The focus is
    // then dropped, not wrapped round to the same element; the second tab starts from nothing and
    // finds it.
    glue_keyboard(ctx_, Tick(Now()), PELU_KEY_TAB, 0, 0);
    glue_keyboard_up(ctx_, Tick(Now()), 0, 0, 0);
    EXPECT_EQ(pelu_view_tracked(v, kpelu_tracked_focused), PELUundefined);
    EXPECT_FALSE(Of(kpelu_ev_focusout).empty());
    // with nothing focused, tab finds it again
    glue_keyboard(ctx_, Tick(Now()), PELU_KEY_TAB, 0, 0);
    glue_keyboard_up(ctx_, Tick(Now()), 0, 0, 0);
    EXPECT_EQ(static_cast<int32_t>(pelu_view_tracked(v, kpelu_tracked_focused)), Elem(v, "only"));
}

TEST_F(EventKeys, KeymapOfTheFocusedElementRemapsUpToTab) {
    PELUview* v = Open("/mnt/assets/keys/map.view", k_focus_markup);
    ASSERT_NE(v, nullptr);
    InLoop([&] { set_event_focus(v, Elem(v, "only"), 1, 0, 0, 0, 0); });
    event_records().clear();
    glue_special(ctx_, Tick(Now()), PELU_KEY_UP, 0, 0);
    glue_special_up(ctx_, Tick(Now()), PELU_KEY_UP, 0, 0);
    // the widget saw tab, and tab moved (here: cleared) the focus
    bool saw_tab = false;
    // Any record of the widget with the tab value counts, whatever its code: the point is that the
    // remapping happens before delivery as well as before the focus moves.
    for (const tEventRecord& r : event_records()) saw_tab = saw_tab || (r.id == "only" && r.value == PELU_KEY_TAB);
    EXPECT_TRUE(saw_tab);
    EXPECT_EQ(pelu_view_tracked(v, kpelu_tracked_focused), PELUundefined);
}

TEST_F(EventKeys, DebugKeysActAndAreNotDelivered) {
    ASSERT_NE(Open("/mnt/assets/keys/dbg.view", one_button_markup()), nullptr);
    event_records().clear();
    host_.glue.modifiers = 4;  // alt
    // The first alt + t switches tracing on, so what is printed meanwhile is caught and dropped to
    // keep it out of the test log.
    std::string out = CapturedStdout([&] {
        glue_keyboard(ctx_, Tick(Now()), 't', 0, 0);
        glue_keyboard_up(ctx_, Tick(Now()), 0, 0, 0);
    });
    EXPECT_EQ(pelu_get_trace_hook(ctx_), trace_event);
    EXPECT_TRUE(AppKeys().empty());
    // The same key again takes the hook out, so it is a toggle and the trace is not left running
    // for the grid key below.
    glue_keyboard(ctx_, Tick(Now()), 't', 0, 0);
    glue_keyboard_up(ctx_, Tick(Now()), 0, 0, 0);
    EXPECT_EQ(pelu_get_trace_hook(ctx_), nullptr);
    glue_keyboard(ctx_, Tick(Now()), 'g', 0, 0);
    EXPECT_TRUE(glueGetFlag(ctx_, PELU_OPT_GRID));
    host_.glue.modifiers = 0;
    (void)out;
}

TEST_F(EventKeys, ShortcutGetsTheKeyAsSelectAndTakesTheFocus) {
    PELUview* v = Open("/mnt/assets/keys/sc.view",
                       "<svg id=\"root\"><rect id=\"ok\" type=\"test-recorder\" shortcut=\"enter\" "
                       "focusable=\"true\" x=\"0\" y=\"0\" width=\"9\" height=\"9\"/></svg>");
    ASSERT_NE(v, nullptr);
    event_records().clear();
    // Nothing has the focus here, so the key can reach the rect only through its shortcut
    // attribute.
    glue_keyboard(ctx_, Tick(Now()), PELU_KEY_ENTER, 0, 0);
    glue_keyboard_up(ctx_, Tick(Now()), 0, 0, 0);
    bool select = false;
    for (const tEventRecord& r : event_records()) {
        // Id, code and value have to match in one record; a select seen by another element would
        // not do.
        select = select || (r.id == "ok" && r.code == kpelu_ev_keypress && r.value == PELU_KEY_SELECT);
    }
    EXPECT_TRUE(select);
    EXPECT_EQ(static_cast<int32_t>(pelu_view_tracked(v, kpelu_tracked_focused)), Elem(v, "ok"));
}

TEST_F(EventKeys, BackUnloadsAnOpenedViewButNeverAnInitialOne) {
    PELUview* initial = Open("/mnt/assets/keys/i.view", one_button_markup());
    PELUview* opened = Open("/mnt/assets/keys/o.view", one_button_markup(), 0, initial);
    ASSERT_TRUE(initial && opened);
    // back is ctrl + delete
    host_.glue.modifiers = 2;
    // The first round removes the opened view, the second meets the initial one and must leave it
    // alone.
    for (int i = 0; i < 2; ++i) {
        // Just the low 12 bits of the key are passed; the ctrl part comes from the host's
        // modifiers, as 0x2000 does for a character.
        glue_special(ctx_, Tick(Now()), PELU_KEY_BACK & 0xFFF, 0, 0);
        glue_special_up(ctx_, Tick(Now()), PELU_KEY_BACK & 0xFFF, 0, 0);
    }
    host_.glue.modifiers = 0;
    EXPECT_EQ(pelu_first_view(ctx_), initial);
    EXPECT_EQ(initial->next, nullptr);
}

TEST_F(EventKeys, FocusRewritesTheClassAttributeOfTheElement) {
    PELUview* v = Open("/mnt/assets/keys/cls.view",
                       "<svg id=\"root\"><rect id=\"b\" class=\"button focusout\" focusable=\"true\" x=\"0\" "
                       "y=\"0\" width=\"9\" height=\"9\"/></svg>");
    ASSERT_NE(v, nullptr);
    InLoop([&] {
        EXPECT_EQ(apply_event_style(v, Elem(v, "b"), kpelu_ev_focusin), 0);
        // A click has no state class, so it is refused with 22 and the class written by the
        // focusin stays.
        EXPECT_EQ(apply_event_style(v, Elem(v, "b"), kpelu_ev_click), 22);
    });
    // The attribute holds the id of a name, not the text, and has to be looked up before it can be
    // compared.
    uint32_t id = pelu_elem_attr(v, Elem(v, "b"), kpelu_attr_class, 0);
    EXPECT_STREQ(get_svgml_name_string(v, id), "button focusin");
}

TEST(EventKeysClasses, StateClassesReplaceTheirOpposite) {
    // The opposite class is taken out and the new one appended once. Names are matched as whole
    // words: in the fourth row "selected" goes, "unselectedx" stays and "unselected" is added at
    // the end. A class already there is not doubled, and an empty text gets no leading space.
    struct {
        const char* text;
        uint32_t code;
        const char* expected;
    } rows[] = {{"button focusout", kpelu_ev_focusin, "button focusin"},
                {"button", kpelu_ev_focusin, "button focusin"},
                {"button focusin", kpelu_ev_focusin, "button focusin"},
                {"selected big unselectedx", kpelu_ev_unselect, "big unselectedx unselected"},
                {"", kpelu_ev_select, "selected"}};
    for (const auto& r : rows) {
        char out[512];
        EXPECT_EQ(pelu_state_class_text(r.text, r.code, out, sizeof(out)), 0) << r.text;
        EXPECT_STREQ(out, r.expected);
    }
    char out[8];
    EXPECT_EQ(pelu_state_class_text("a", kpelu_ev_click, out, sizeof(out)), 22);
}

TEST(EventKeysScreenshot, PathIsUnpaddedLocalTimeUnderTheDesktop) {
    char out[256];
    time_t t = 0;
    struct tm local = {};
    // Time 0 falls on a different hour, or even day, in each time zone, so the expected name is
    // built from the same local time and not written out.
    localtime_r(&t, &local);
    ASSERT_EQ(pelu_screenshot_path("/home/dev", 0, out, sizeof(out)), 0);
    char expected[256];
    // %d does not pad: in UTC the name ends in "1970-1-1 at 0.0.0.png".
    std::snprintf(expected, sizeof(expected), "/home/dev/Desktop/Screen Shot %d-%d-%d at %d.%d.%d.png",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    EXPECT_STREQ(out, expected);
    // The home alone would fit into 256 bytes, but with the nine characters of "/Desktop/" it is
    // already 259 long, so the path is refused with 7 and not cut.
    std::string long_home(250, 'h');
    EXPECT_EQ(pelu_screenshot_path(long_home.c_str(), 0, out, sizeof(out)), 7);
}

// File-level state, because the widget action is a plain function and cannot reach the test's
// locals.
int64_t s_key_word = 0;
bool s_key_live = false;
// Stands in as the widget's handler. For a keypress the second argument is the address of the key
// word carried in an integer; whether it is listed as live has to be asked here, during the call,
// as the listing ends with it.
int32_t note_key_word(PELUview*, int32_t, int32_t, int64_t, uint32_t code, int64_t, int64_t, int64_t second) {
    if (code == kpelu_ev_keypress) {
        s_key_word = second;
        s_key_live = pelu_live_record(second, sizeof(uint32_t)) != nullptr;
    }
    return 0;
}

TEST_F(EventKeys, TheKeyWordIsListedAsLiveOnlyWhileTheKeyIsDelivered) {
    PELUview* v = Open("/mnt/assets/keys/live.view", k_focus_markup);
    ASSERT_NE(v, nullptr);
    InLoop([&] { set_event_focus(v, Elem(v, "only"), 1, 0, 0, 0, 0); });
    widget_action() = note_key_word;
    s_key_word = 0;
    s_key_live = false;
    // The key is sent to the root, which has no recorder of its own, and reaches the handler of
    // the focused rect.
    InLoop([&] { send_key_event(v, Elem(v, "root"), Now(), kpelu_ev_keypress, PELU_KEY_SELECT); });
    // Unhooked before the assertion below, which leaves the test when it fails and would keep the
    // action set for later tests.
    widget_action() = nullptr;
    ASSERT_NE(s_key_word, 0);
    EXPECT_TRUE(s_key_live) << "a handler may write through the word it was handed";
    EXPECT_EQ(pelu_live_record(s_key_word, sizeof(uint32_t)), nullptr) << "and no longer once the call returned";
    // An address that was never listed is turned down the same way as one whose call is over.
    EXPECT_EQ(pelu_live_record(0x1234, sizeof(uint32_t)), nullptr);
}

}  // namespace
