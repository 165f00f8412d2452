// The heart-rate widgets with their binding, the stat widgets and the data updater.
#include <cstring>
#include <string>
#include <vector>

#include "products/common/src/qx_apps/lib/qx_apps_lib_heart_rate.h"
#include "products/common/src/qx_apps/lib/qx_apps_lib_locale.h"
#include "products/common/src/qx_apps/widgets/qx_heart_beat_widget.h"
#include "products/common/src/qx_apps/widgets/qx_stat_widgets.h"
#include "products/common/src/qx_apps/widgets/qx_value_widget.h"
#include "products/common/src/vimo_stubs/qx_activity_sim.h"
#include "products/common/src/vimo_stubs/qx_service_alt_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_public_api/qxpub_sensors.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_goals.h"
#include "source/pelu/libpelu/event/event_timers.h"
#include "source/pelu/libpelu/svgml/parse_text.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "tests/support/fake_switcher_strings.h"
#include "tests/support/qx_test_app_context.h"
#include "tests/support/qx_widget_test_env.h"

namespace {

// Widened to 64 bits so that it can be passed for an event's numbers and compared with the
// recorded ones without a sign or width change.
constexpr int64_t U = PELU_WORD_UNDEFINED;
constexpr int64_t k_no_time = static_cast<int64_t>(0x8000000000000000ull);

// Goal progress as the tests set it, per goal.
uint8_t& progress_of(uint32_t goal) {
    // Function-local and static, so the values outlive a test; SetUp writes zero to the eight
    // slots again.
    static uint8_t p[8];
    // The mask keeps the index within 0 to 7, so an unexpected goal number cannot write outside
    // the array. Goal 9 would share the slot of goal 1.
    return p[goal & 7];
}
}  // namespace

// Replaces the goals API by the linker's --wrap naming: references to the mangled
// Qxpub_Goals_GetProgress(unsigned) land here once that symbol is wrapped. It needs C linkage, or
// the name would be mangled a second time, and it stands outside the unnamed namespace so that the
// linker can see it. A change of the parameter type changes the mangled name.
extern "C" uint8_t __wrap__Z23Qxpub_Goals_GetProgressj(uint32_t goal) { return progress_of(goal); }

namespace {

// The sink is a plain function pointer with no context argument, so the lines it collects have to
// live in static storage and not in the fixture.
std::vector<std::string>& asserts() {
    static std::vector<std::string> lines;
    return lines;
}
// Building a std::string copies the text, so the record does not depend on how long the caller
// keeps its buffer.
void record_assert(const char* line) { asserts().push_back(line); }

// Whole-window repaint requests without delay (what a redraw request asks for).
int& redraws() {
    static int n = 0;
    return n;
}
// A request with a rectangle or a delay is accepted too but not counted, so a partial repaint
// cannot satisfy a test that waits for a whole redraw.
eQxStatus count_redraw(int32_t, const tQxGuiGlueRect* rect, uint32_t delay) {
    if (rect == nullptr && delay == 0) ++redraws();
    return kqx_ok;
}

// A heart-rate sample word: bpm, confidence, status byte.
uint32_t Valid(uint8_t bpm) { return bpm | (2u << 8) | (0x11u << 16); }
// The same layout as Valid() with the rate byte at 255, confidence 0 and status byte 0x01, that is
// 0x0100FF. For comparison, Valid(72) is 0x110248.
constexpr uint32_t k_no_reading = 255u | (0x01u << 16);

// Tests reach a widget in two ways: Send() hands an event straight to the element, while Sample()
// goes through the heart-rate library and arrives by the callback that the widget registered. Both
// depend on the application context that SetUp attaches to ctx_.
class HrStatWidgets : public WidgetTestEnv {
protected:
    // The base environment comes first because ctx_ is used further down, and the app context has
    // to exist before the heart-rate library is initialised on it. A failed ASSERT here skips the
    // test body, but TearDown still runs.
    void SetUp() override {
        WidgetTestEnv::SetUp();
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        ASSERT_EQ(Qx_Vos_Init(nullptr), kqx_ok);
        ASSERT_TRUE(QxTestAppContext_Create(&app_, "hrw"));
        ASSERT_EQ(Qxapps_Lib_HeartRateInit(&app_.app), kqx_ok);
        // Has to happen before a test builds its view: widgets register with the library while the
        // view loads, and the tests then send samples to this same app.
        glueSetApplicationContext(ctx_, &app_.app);
        asserts().clear();
        Qx_DebugLog_SetAssertSink(record_assert);
        // Goal progress, step count and zones sit outside the fixture, so what an earlier test
        // left there would leak into the next one without these resets.
        for (uint32_t g = 0; g < 8; ++g) progress_of(g) = 0;
        Qxsys_ActivitySim_SetSteps(0);
        SetZones({80, 120, 150, 0, 0, 0});
    }
    // Taken down in dependency order: registrations, views, the pointer in ctx_, the app, and last
    // the environment that owns the loop. Destroying the app earlier would leave the unload
    // handlers working on a dead context.
    void TearDown() override {
        // the unload passes let go of the heart-rate registrations, as a view's end does
        for (PELUview* v = pelu_first_view(ctx_); v != nullptr; v = v->next) {
            InLoop([&] { send_load_event(v, static_cast<int32_t>(v->start), Now(), QX_EV_UNLOAD, U, U, U); });
        }
        // Asks for the first view again after each deletion, since v->next can't be read once v is
        // gone.
        for (PELUview* v = pelu_first_view(ctx_); v != nullptr; v = pelu_first_view(ctx_)) delete_svgml(v);
        glueSetApplicationContext(ctx_, nullptr);
        QxTestAppContext_Destroy(&app_);
        Qx_DebugLog_SetAssertSink(nullptr);
        // The altimeter test switches this off, and a failed ASSERT there would return before it
        // is switched on again.
        Qx_ServiceAlt_SetAvailable(true);
        WidgetTestEnv::TearDown();
    }
    PELUview* View(const std::string& inner) { return EventView("h", inner); }
    // Zones without the custom flag are the store's defaults.
    static eQxStatus SetZones(const tQxHrZoneConfig& zones) {
        // The same three thresholds go into the defaults and into the configuration, so a test
        // gets its numbers whether the custom flag is 0 or 1.
        tQxHrZoneDefaults defaults = {zones.zone1, zones.zone2, zones.zone3};
        Qx_HeartRateZones_SetDefaults(&defaults);
        // This status is the one handed back, so a caller's check covers the configuration and not
        // the defaults.
        return Qx_HeartRateZones_SetConfig(&zones);
    }
    // Passes through the library's message handler, so a widget sees the sample if its callback is
    // registered and not otherwise.
    void Sample(uint32_t word) {
        InLoop([&] { Qxapps_Lib_HeartRateHandleMessage(&app_.app, QX_APPS_HR_SUBTYPE_SAMPLE, &word); });
    }
    std::string TextOf(PELUview* v, int32_t e) {
        const uint8_t* r = pelu_elem(v, e);
        // A marker that differs from the empty string, so a missing element is not mistaken for a
        // blank text.
        if (r == nullptr) return "<none>";
        // The stored length is read as a signed 16-bit number. A negative one is treated as 0
        // below, because as a size_t it would become a huge count.
        int32_t n = static_cast<int16_t>(pelu_rd16(r + PELU_TEXT_LENGTH));
        // Where the characters start depends on the record kind, so the offset has to be looked up
        // for the element at hand. The length bounds the copy; no terminator is relied on.
        return std::string(reinterpret_cast<const char*>(r + get_text_buffer_offset(pelu_rec_kind(r))),
                           static_cast<size_t>(n > 0 ? n : 0));
    }
    // The id must name an animation in the view. The begin time is eight bytes at offset 24 of its
    // record, copied with memcpy because a byte record gives no promise of 64-bit alignment.
    int64_t AnimBegin(PELUview* v, const char* id) {
        int64_t t;
        std::memcpy(&t, pelu_elem(v, Elem(v, id)) + 24, 8);
        return t;
    }
    // Takes a byte offset into the record. The beat test reads 44 for the start offset, 48 for the
    // duration and 60 for the period.
    uint32_t Anim32(PELUview* v, const char* id, uint32_t at) { return pelu_rd32(pelu_elem(v, Elem(v, id)) + at); }
    // Counts events that reached the recorder with the id "root". The tests use code 22 for
    // highlight and 23 for unhighlight.
    size_t AtRoot(uint32_t code) {
        size_t n = 0;
        for (const tEventRecord& r : event_records()) n += r.id == "root" && r.code == code ? 1 : 0;
        return n;
    }
    // Returns the last number of the set-value events in order of arrival, which is the rate or
    // figure and not the packed word; that one is in the record's value member. An empty result
    // means that nothing was sent.
    std::vector<int64_t> ValuesSentTo(const char* id) {
        std::vector<int64_t> out;
        for (const tEventRecord& r : event_records()) {
            if (r.id == id && r.code == QX_EV_SETVALUE) out.push_back(r.second);
        }
        return out;
    }

    // The heart-rate library and ctx_ both hold on to this object, so it has to stay in place
    // until TearDown has unloaded and deleted the views.
    QxTestAppContext app_ = {};
};

// ---- the heart-rate event word ----

TEST(HeartRateValue, PackAndUnpackRoundTrip) {
    // Status 255 fills its eight bits, so a wrong shift or mask would spill into the zone below or
    // the level above. That row packs to 0x02FF04.
    const tQxHeartRateValue cases[] = {{1, 3, 2, 3}, {0, 0, 0, 0}, {1, 1, 2, 1}, {0, 2, 255, 2}};
    for (const tQxHeartRateValue& c : cases) {
        tQxHeartRateValue back = {};
        HeartRateValue_Unpack(HeartRateValue_Pack(&c), &back);
        EXPECT_EQ(back.custom, c.custom);
        EXPECT_EQ(back.zone, c.zone);
        EXPECT_EQ(back.status, c.status);
        EXPECT_EQ(back.level, c.level);
    }
    // Worked out: custom 1 plus zone 3 shifted by one is 7, status 2 gives 0x000200 and level 1
    // gives 0x010000.
    tQxHeartRateValue p = {1, 3, 2, 1};
    EXPECT_EQ(HeartRateValue_Pack(&p), 0x010207) << "bit 0 custom, bits 1-7 zone, 8-15 status, 16-23 level";
}

// ---- heart-beat ----

const char k_beat[] =
    "<svg id=\"hb\" type=\"heart-beat\"><text id=\"heart-rate-text\">......</text><rect width=\"10\" height=\"10\">"
    "<animate id=\"pulse-down-anim\" attributeName=\"opacity\" from=\"0\" to=\"1\" dur=\"1s\" begin=\"highlight\" "
    "end=\"unhighlight\"/>"
    "<animate id=\"pulse-up-anim\" attributeName=\"opacity\" from=\"1\" to=\"0\" dur=\"1s\" begin=\"highlight\" "
    "end=\"unhighlight\"/></rect></svg>";

TEST_F(HrStatWidgets, BeatFollowsTheRateAndStopsAtZero) {
    PELUview* v = View(k_beat);
    ASSERT_NE(v, nullptr);
    tQxHeartRateValue valid = {0, 1, QX_HR_STATUS_VALID, 0};
    int64_t packed = HeartRateValue_Pack(&valid);
    // Moves the clock away from the load time, so that a begin time equal to Now() can have come
    // from the event alone.
    Advance(100);
    ASSERT_EQ(Send(v, Elem(v, "hb"), QX_EV_SETVALUE, packed, 0, 75), 0);
    EXPECT_EQ(TextOf(v, Elem(v, "heart-rate-text")), "75");
    // period 60000 / 75 = 800 ms, down 800 x 433 / 1000 = 346 ms, up 454 ms from 346
    EXPECT_EQ(Anim32(v, "pulse-down-anim", 48), 346u);
    EXPECT_EQ(Anim32(v, "pulse-down-anim", 60), 800u);
    EXPECT_EQ(Anim32(v, "pulse-down-anim", 44), 0u);
    // The up part is the rest of the period, 800 - 346 = 454. Rounding its own share of 567
    // thousandths would give 453, and the two parts would no longer add up to the beat.
    EXPECT_EQ(Anim32(v, "pulse-up-anim", 48), 454u);
    EXPECT_EQ(Anim32(v, "pulse-up-anim", 60), 800u);
    // The up animation starts where the down animation ends, so its offset has to equal the
    // other's duration.
    EXPECT_EQ(Anim32(v, "pulse-up-anim", 44), 346u);
    EXPECT_EQ(AnimBegin(v, "pulse-down-anim"), Now()) << "highlight starts the beat at the event time";
    EXPECT_EQ(AnimBegin(v, "pulse-up-anim"), Now() + 346);
    int32_t shown = 0;
    // A get-value event carries the address of the result in its last number. The widget writes
    // through it during the call, so the target must be a live 32-bit integer.
    ASSERT_EQ(Send(v, Elem(v, "hb"), QX_EV_GETVALUE, 0, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(&shown))),
              0);
    EXPECT_EQ(shown, 75);
    // rate 0: "--" and unhighlight ends both pulses now
    Advance(50);
    // The packed word still says valid, which shows that the rate of 0 stops the beat and not the
    // status.
    ASSERT_EQ(Send(v, Elem(v, "hb"), QX_EV_SETVALUE, packed, 0, 0), 0);
    EXPECT_EQ(TextOf(v, Elem(v, "heart-rate-text")), "--");
    int64_t down_end, up_end;
    // The end time is another eight-byte field, at offset 32 of the animation record.
    std::memcpy(&down_end, pelu_elem(v, Elem(v, "pulse-down-anim")) + 32, 8);
    std::memcpy(&up_end, pelu_elem(v, Elem(v, "pulse-up-anim")) + 32, 8);
    EXPECT_EQ(down_end, Now());
    EXPECT_EQ(up_end, Now());
    // a rate above 0x1FFFF is refused
    EXPECT_EQ(Send(v, Elem(v, "hb"), QX_EV_SETVALUE, packed, 0, 0x20000), 22);
}

// Each EXPECT_DEATH runs its call in a child process and matches the pattern against what that
// prints to stderr, so the message has to contain the widget's source name. The three calls cover
// a null sample, a null binding and a zeroed binding that was never registered.
TEST(HeartRateBindingDeathTest, CallbackWithoutSampleOrLiveBindingIsFatal) {
    tQxHeartRateBinding unbound = {};
    tQxAppsHrSample sample = {};
    EXPECT_DEATH(HeartRateCallback(nullptr, &unbound), "heart_beat_widget");
    EXPECT_DEATH(HeartRateCallback(&sample, nullptr), "heart_beat_widget");
    EXPECT_DEATH(HeartRateCallback(&sample, &unbound), "heart_beat_widget");
}

// ---- heart-rate-text and the binding ----

TEST_F(HrStatWidgets, TextShowsDashesForAReadingThatIsNotValid) {
    PELUview* v = View("<svg id=\"t\" type=\"heart-rate-text\" data-size=\"24\"><text id=\"text\">......</text></svg>");
    ASSERT_NE(v, nullptr);
    int32_t t = Elem(v, "t");
    EXPECT_EQ(TextOf(v, QxValue_FindById(v, t, "text")), "--") << "the first call comes at registration";
    // Drops what loading the view recorded, so the counts below belong to the sample alone.
    event_records().clear();
    Sample(Valid(72));
    // The expected text goes through the same digit conversion that the widget's text is compared
    // in, so the test does not assume ASCII digits. The length of 3 includes the terminator.
    std::vector<char> digits = {'7', '2', '\0'};
    Qxapps_Lib_LocaleToAltDigits(digits.data(), 3, kqx_locale_digits_alternate_but_leading_one);
    EXPECT_EQ(TextOf(v, QxValue_FindById(v, t, "text")), std::string(digits.data()));
    EXPECT_EQ(AtRoot(22), 1u);
    event_records().clear();
    Sample(k_no_reading);
    EXPECT_EQ(TextOf(v, QxValue_FindById(v, t, "text")), "--");
    EXPECT_EQ(AtRoot(23), 1u);
    // Repeats the invalid reading without clearing the records. The count staying at 1 shows that
    // the widget compares with the previous validity and does not fire per sample.
    Sample(k_no_reading);
    EXPECT_EQ(AtRoot(23), 1u) << "unhighlight only when the valid flag changes";
}

TEST_F(HrStatWidgets, OneRegistrationPerViewAndNoneAfterUnload) {
    PELUview* v = View("<svg id=\"t\" type=\"heart-rate-text\" data-size=\"24\"><text id=\"text\">......</text></svg>");
    ASSERT_NE(v, nullptr);
    int32_t t = Elem(v, "t");
    // a second load pass 2 of the same view binds nothing more
    ASSERT_EQ(Send(v, t, QX_EV_LOAD, 0, 0, 2), 0);
    // The widget's data begins with its binding, and that address is the context given at
    // registration. Callback and address together name the entry to remove.
    void* binding = Qx_Widget_Data(v, t);
    EXPECT_EQ(Qxapps_Lib_HeartRateUnregisterCallback(&app_.app, HeartRateCallback, binding), kqx_ok);
    // The second removal finds nothing, which proves that the two load passes left one entry and
    // not two.
    EXPECT_EQ(Qxapps_Lib_HeartRateUnregisterCallback(&app_.app, HeartRateCallback, binding), kqx_not_found);
    // bound again, then unload pass 2 lets go
    tQxHeartRateBinding empty = {};
    // The entry was removed behind the widget's back, so its binding still looks live and the next
    // load pass would skip registration. Blanking the binding makes it bind again.
    std::memcpy(binding, &empty, sizeof empty);
    ASSERT_EQ(Send(v, t, QX_EV_LOAD, 0, 0, 2), 0);
    ASSERT_EQ(Send(v, t, QX_EV_UNLOAD, 0, 0, 2), 0);
    // Not found is the wanted answer here: the unload pass has already removed the entry.
    EXPECT_EQ(Qxapps_Lib_HeartRateUnregisterCallback(&app_.app, HeartRateCallback, binding), kqx_not_found);
}

TEST_F(HrStatWidgets, TextWithWrongDataSizeIsRefusedAndRecorded) {
    PELUview* v = View("<svg id=\"t\" type=\"heart-rate-text\" data-size=\"16\"><text id=\"text\">......</text></svg>");
    ASSERT_NE(v, nullptr);
    // Cleared after the view is built, because the load passes may already have recorded lines
    // about the size. What is found afterwards comes from the set-value event.
    asserts().clear();
    EXPECT_EQ(Send(v, Elem(v, "t"), QX_EV_SETVALUE, 0, 0, 70), 22);
    EXPECT_FALSE(asserts().empty());
}

// ---- heart-rate-zone ----

std::string Dot(int n) {
    std::string d = std::to_string(n);
    // Every dot carries two animations, one begun by select and one by unselect. Whichever has its
    // begin time at the current time tells which event the dot received.
    return "<g id=\"zone-dot-" + d + "\"><rect width=\"1\" height=\"1\"><animate id=\"s" + d +
           "\" attributeName=\"x\" to=\"1\" dur=\"1s\" begin=\"select\"/><animate id=\"u" + d +
           "\" attributeName=\"x\" to=\"0\" dur=\"1s\" begin=\"unselect\"/></rect></g>";
}

TEST_F(HrStatWidgets, ZoneSelectsItsDots) {
    std::string markup = "<svg id=\"z\" type=\"heart-rate-zone\" data-size=\"24\"><text id=\"text\">....</text>";
    for (int n = 1; n <= 4; ++n) markup += Dot(n);
    markup +=
        "<g id=\"zone-heart-beat\"><rect width=\"1\" height=\"1\"><animate id=\"bs\" attributeName=\"x\" "
        "to=\"1\" dur=\"1s\" begin=\"select\"/><animate id=\"bu\" attributeName=\"x\" to=\"0\" dur=\"1s\" "
        "begin=\"unselect\"/></rect></g></svg>";
    PELUview* v = View(markup);
    ASSERT_NE(v, nullptr);
    Advance(100);
    tQxHeartRateValue cardio = {0, 2, QX_HR_STATUS_VALID, 2};
    ASSERT_EQ(Send(v, Elem(v, "z"), QX_EV_SETVALUE, HeartRateValue_Pack(&cardio), 50, 130), 0);
    int64_t now = Now();
    // Zone 2 selects dots 1 and 4 and unselects 2 and 3, so a dot's number is not simply the
    // zone's number.
    EXPECT_EQ(AnimBegin(v, "s1"), now);
    EXPECT_EQ(AnimBegin(v, "s4"), now);
    EXPECT_EQ(AnimBegin(v, "u2"), now);
    EXPECT_EQ(AnimBegin(v, "u3"), now);
    // Checks the opposite animation as well, so a widget that sent both events to a dot would
    // fail.
    EXPECT_NE(AnimBegin(v, "s2"), now);
    EXPECT_NE(AnimBegin(v, "s3"), now);
    EXPECT_EQ(AnimBegin(v, "bs"), now);
    Advance(100);
    // Zone 0 with a valid status: the dots go out because the rate is outside the zones, not
    // because the reading is missing.
    tQxHeartRateValue out = {0, 0, QX_HR_STATUS_VALID, 0};
    ASSERT_EQ(Send(v, Elem(v, "z"), QX_EV_SETVALUE, HeartRateValue_Pack(&out), 0, 60), 0);
    now = Now();
    for (const char* id : {"u1", "u2", "u3", "u4", "bu"}) EXPECT_EQ(AnimBegin(v, id), now) << id;
    // a zone above 3 is refused
    tQxHeartRateValue bad = {0, 4, QX_HR_STATUS_VALID, 0};
    EXPECT_EQ(Send(v, Elem(v, "z"), QX_EV_SETVALUE, HeartRateValue_Pack(&bad), 0, 60), 22);
}

// ---- active-zone-minutes icon ----

TEST_F(HrStatWidgets, IconShowsTheActiveZoneLevel) {
    PELUview* v = View(
        "<svg id=\"i\" type=\"active-zone-minutes-icon\" data-size=\"16\">"
        "<rect id=\"top\"/><rect id=\"top-gray\"/><rect id=\"middle\"/>"
        "<rect id=\"middle-gray\"/></svg>");
    ASSERT_NE(v, nullptr);
    // Display value 224 is the one that counts as hidden; any other value counts as shown.
    auto shown = [&](const char* id) { return pelu_elem_attr(v, Elem(v, id), kpelu_attr_display, 0) != 224; };
    // One view takes the rows in turn, so the order matters: level 4 is expected to leave the
    // picture as level 3 set it. In each row one of the coloured and gray partners is shown, never
    // both.
    const struct {
        uint8_t level;
        bool top, top_gray, middle, middle_gray;
    } cases[] = {{0, false, true, false, true},
                 {1, false, true, true, false},
                 {2, true, false, true, false},
                 {3, true, false, true, false},
                 {4, true, false, true, false}};  // above 3: unchanged from level 3
    for (const auto& c : cases) {
        tQxHeartRateValue p = {0, 0, QX_HR_STATUS_VALID, c.level};
        ASSERT_EQ(Send(v, Elem(v, "i"), QX_EV_SETVALUE, HeartRateValue_Pack(&p), 0, 100), 0);
        EXPECT_EQ(shown("top"), c.top) << int(c.level);
        EXPECT_EQ(shown("top-gray"), c.top_gray) << int(c.level);
        EXPECT_EQ(shown("middle"), c.middle) << int(c.level);
        EXPECT_EQ(shown("middle-gray"), c.middle_gray) << int(c.level);
    }
}

// ---- active-zone-minutes value ----

TEST_F(HrStatWidgets, ZoneMinutesValueInModeTwoShowsTheRateAndTheLevelSubtitle) {
    // Three texts serve four levels, 0 to 3. They have to be set before the view loads and sends
    // its first values.
    FakeSwitcherStrings_Set(QX_STR_AZM_LEVEL[0], "out of zone");
    FakeSwitcherStrings_Set(QX_STR_AZM_LEVEL[1], "fat burn");
    FakeSwitcherStrings_Set(QX_STR_AZM_LEVEL[2], "cardio or peak");
    PELUview* v = View(
        "<svg id=\"a\" type=\"active-zone-minutes-value\" mode=\"2\" data-size=\"16\">"
        "<text id=\"subtitle-azm\">................</text><text id=\"text\">........</text>"
        "<text id=\"unit\">........</text></svg>");
    ASSERT_NE(v, nullptr);
    int32_t a = Elem(v, "a");
    tQxHeartRateValue peak = {0, 3, QX_HR_STATUS_VALID, 3};
    ASSERT_EQ(Send(v, a, QX_EV_SETVALUE, HeartRateValue_Pack(&peak), 90, 171), 0);
    EXPECT_EQ(TextOf(v, QxValue_FindById(v, a, "subtitle-azm")), "cardio or peak") << "levels 2 and 3 share a text";
    std::vector<char> digits = {'1', '7', '1', '\0'};
    Qxapps_Lib_LocaleToAltDigits(digits.data(), 4, kqx_locale_digits_alternate_but_leading_one);
    EXPECT_EQ(TextOf(v, QxValue_FindById(v, a, "text")), std::string(digits.data()));
    // Level 9 follows a level that showed another text, so the change back to the first text is
    // visible and can't be a leftover.
    tQxHeartRateValue beyond = {0, 1, QX_HR_STATUS_VALID, 9};
    ASSERT_EQ(Send(v, a, QX_EV_SETVALUE, HeartRateValue_Pack(&beyond), 10, 95), 0);
    EXPECT_EQ(TextOf(v, QxValue_FindById(v, a, "subtitle-azm")), "out of zone") << "a level above 3 counts as 0";
    // bound only in mode 2: there the data size must be 16
    PELUview* w = View(
        "<svg id=\"a\" type=\"active-zone-minutes-value\" mode=\"2\" data-size=\"8\"/>"
        "<svg id=\"b\" type=\"active-zone-minutes-value\" mode=\"0\">"
        "<text id=\"text\">....</text></svg>");
    ASSERT_NE(w, nullptr);
    // The wrong size is refused in mode 2, while the mode 0 widget below has no data size at all
    // and still accepts its value.
    EXPECT_EQ(Send(w, Elem(w, "a"), QX_EV_SETVALUE, 0, 0, 5), 22);
    EXPECT_EQ(Send(w, Elem(w, "b"), QX_EV_SETVALUE, 0, 0, 5), 0);
    char five[] = "5";
    Qxapps_Lib_LocaleToAltDigits(five, sizeof five, kqx_locale_digits_alternate_but_leading_one);
    EXPECT_EQ(TextOf(w, QxValue_FindById(w, Elem(w, "b"), "text")), five);
    // The strings are shared by the whole test program and would otherwise still be there for the
    // next test.
    FakeSwitcherStrings_Clear();
}

// ---- heart-rate progress ----

TEST_F(HrStatWidgets, HeartRateProgressAcrossTheZones) {
    // Standard zones take a third of the scale apiece, counted from low - 1. At 100 beats that is
    // 21 of 41, or 51 per cent of the first zone, and 51 / 3 = 17. With custom zones the first
    // span is the whole scale, so 100 beats would give 51.
    const struct {
        const char* name;
        tQxHrZoneConfig zones;
        uint32_t rate;
        uint8_t progress;
    } cases[] = {
        {"low - 1 gives 0", {80, 120, 150, 0, 0, 0}, 79, 0},
        {"fat burn", {80, 120, 150, 0, 0, 0}, 100, 17},  // (21 x 100 / 41) / 3
        {"cardio", {80, 120, 150, 0, 0, 0}, 130, 44},    // (10 x 100 / 30 + 100) / 3
        {"peak", {80, 120, 150, 0, 0, 0}, 160, 79},      // P = 176: (10 x 100 / 26 + 200) / 3
        {"80, 80, 150 acts as 80, 120, 150", {80, 80, 150, 0, 0, 0}, 130, 44},
        {"custom, low - 1 gives 0", {80, 120, 150, 1, 0, 0}, 79, 0},
        {"custom, one beat more", {80, 120, 150, 1, 0, 0}, 80, 2},                 // 100 / 41
        {"custom middle = low - 1 falls back", {100, 99, 150, 1, 0, 0}, 100, 51},  // 21 x 100 / 41
        {"a high whose peak is the high falls back", {1, 2, 3, 0, 0, 0}, 160, 79},
    };
    for (const auto& c : cases) {
        // The odd rows would make a span zero: custom 100 and 99 gives 99 - 99, and a high of 3
        // gives a peak of 3 / 0.85, also 3. The expected figures are those of 80, 120 and 150, so
        // the division by zero is avoided by falling back.
        ASSERT_EQ(SetZones(c.zones), kqx_ok) << c.name;
        tQxpubHrZoneThresholds t = {};
        ASSERT_EQ(Qxpub_HeartRate_GetZoneThresholds(&t), kqx_ok);
        // Makes sure that the odd thresholds really reached the calculation. If the store had
        // corrected them, the fallback would go untested.
        ASSERT_EQ(t.thresholds[1], c.zones.zone2) << c.name << ": the store kept other thresholds";
        EXPECT_EQ(QxStat_HeartRateProgress(c.rate), c.progress) << c.name;
    }
}

// ---- stat widgets ----

const char k_steps[] =
    "<svg id=\"s\" type=\"steps-stat-widget\" data-size=\"8\">"
    "<svg id=\"value\" type=\"test-recorder\"/><svg id=\"progress\" type=\"test-recorder\"/></svg>";

TEST_F(HrStatWidgets, StatWithWrongDataSizeFailsItsFirstLoadPass) {
    PELUview* v = View("<svg id=\"s\" type=\"steps-stat-widget\" data-size=\"6\"/>");
    ASSERT_NE(v, nullptr);
    asserts().clear();
    EXPECT_EQ(Send(v, Elem(v, "s"), QX_EV_LOAD, 0, 0, 1), 22);
    // ASSERT and not EXPECT, since front() on an empty vector is undefined.
    ASSERT_FALSE(asserts().empty());
    EXPECT_NE(asserts().front().find("Type: 1"), std::string::npos);
}

TEST_F(HrStatWidgets, FirstRefreshHighlightsOrUnhighlights) {
    // 100 itself counts as reached and 99 does not. A figure above 100 is handed to the progress
    // child as it is, not cut to 100.
    const struct {
        uint8_t progress;
        size_t highlights, unhighlights;
    } cases[] = {{100, 1, 0}, {140, 1, 0}, {99, 0, 1}, {0, 0, 1}};
    for (const auto& c : cases) {
        // Progress is set and the records are cleared before the view is built, because the first
        // refresh happens while it loads.
        progress_of(kqx_goal_step) = c.progress;
        event_records().clear();
        PELUview* v = View(k_steps);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(AtRoot(22), c.highlights) << int(c.progress);
        EXPECT_EQ(AtRoot(23), c.unhighlights) << int(c.progress);
        EXPECT_EQ(ValuesSentTo("progress"), std::vector<int64_t>{c.progress});
    }
}

TEST_F(HrStatWidgets, CrossingAHundredFiresOnce) {
    progress_of(kqx_goal_step) = 120;
    PELUview* v = View(k_steps);
    ASSERT_NE(v, nullptr);
    event_records().clear();
    progress_of(kqx_goal_step) = 130;
    ASSERT_EQ(Send(v, Elem(v, "s"), QX_EV_SETVALUE, 0, 0, 1), 0);
    EXPECT_EQ(AtRoot(22) + AtRoot(23), 0u) << "staying above 100";
    progress_of(kqx_goal_step) = 99;
    // Sent twice at 99: the first one crosses the line and fires, the second finds the state
    // unchanged, hence one unhighlight in all.
    ASSERT_EQ(Send(v, Elem(v, "s"), QX_EV_SETVALUE, 0, 0, 1), 0);
    ASSERT_EQ(Send(v, Elem(v, "s"), QX_EV_SETVALUE, 0, 0, 1), 0);
    EXPECT_EQ(AtRoot(23), 1u);
    EXPECT_EQ(AtRoot(22), 0u);
}

TEST_F(HrStatWidgets, AnySetValueRefreshesFromTheSources) {
    PELUview* v = View(k_steps);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(ValuesSentTo("value"), std::vector<int64_t>{0});
    event_records().clear();
    Qxsys_ActivitySim_SetSteps(4321);
    ASSERT_EQ(Send(v, Elem(v, "s"), QX_EV_SETVALUE, 0, 0, 7), 0);
    EXPECT_EQ(ValuesSentTo("value"), std::vector<int64_t>{4321}) << "the number given is not shown";
    event_records().clear();
    // An undefined number triggers a refresh as well; nothing goes out because the step count is
    // still 4321.
    ASSERT_EQ(Send(v, Elem(v, "s"), QX_EV_SETVALUE, 0, 0, U), 0);
    EXPECT_TRUE(ValuesSentTo("value").empty()) << "an unchanged figure is not sent again";
}

// ---- the data updater ----

TEST_F(HrStatWidgets, UpdaterRefreshesOnItsInterval) {
    PELUview* v = View(std::string("<svg id=\"u\" type=\"data-updater\" data-size=\"4\" value=\"2500\"/>") + k_steps);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(ValuesSentTo("value"), std::vector<int64_t>{0});
    Qxsys_ActivitySim_SetSteps(10);
    event_records().clear();
    // Redraw requests are caught through the window-manager hooks; the second hook is left null.
    const tQxGuiGlueWmHooks hooks = {count_redraw, nullptr};
    QxGuiGlue_SetWmHooks(&hooks);
    redraws() = 0;
    // Stops 10 ms short of the 2500 ms interval. The 20 ms that follow carry the clock past it, so
    // the two checks bracket the moment of the refresh.
    Run(2490);
    EXPECT_TRUE(ValuesSentTo("value").empty());
    EXPECT_EQ(redraws(), 0);
    Run(20);
    EXPECT_EQ(ValuesSentTo("value"), std::vector<int64_t>{10});
    EXPECT_GE(redraws(), 1) << "a timed refresh asks for a redraw";
    // The hooks are a local object, so they are detached before it goes out of scope.
    QxGuiGlue_SetWmHooks(nullptr);
    Qxsys_ActivitySim_SetSteps(20);
    // The records were not cleared, so the list shows one refresh per interval: 10 after the first
    // and 20 after the second.
    Run(2500);
    EXPECT_EQ(ValuesSentTo("value"), (std::vector<int64_t>{10, 20}));
}

TEST_F(HrStatWidgets, HeartRateStatHandsTheSampleStatusToItsValueChild) {
    PELUview* v = View(
        "<svg id=\"s\" type=\"heart-rate-stat-widget\" data-size=\"8\">"
        "<svg id=\"value\" type=\"test-recorder\"/><svg id=\"progress\" type=\"test-recorder\"/></svg>");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(ValuesSentTo("value"), std::vector<int64_t>{U}) << "no valid sample yet";
    // The sample goes to the library; the widget picks it up at the refresh that the set-value
    // event below asks for.
    Sample(Valid(130));
    event_records().clear();
    ASSERT_EQ(Send(v, Elem(v, "s"), QX_EV_SETVALUE, 0, 0, U), 0);
    ASSERT_EQ(ValuesSentTo("value"), std::vector<int64_t>{130});
    for (const tEventRecord& r : event_records()) {
        if (r.id == "value" && r.code == QX_EV_SETVALUE) {
            // The whole word is compared, so the custom, zone and level bits must be 0 although
            // 130 lies inside a zone.
            EXPECT_EQ(r.value, 2 << 8) << "status 2 in bits 8-15";
        }
    }
    // 130 with zones 80, 120 and 150 is a third of the way through the second zone: (33 + 100) / 3
    // = 44.
    EXPECT_EQ(ValuesSentTo("progress"), std::vector<int64_t>{44});
}

TEST_F(HrStatWidgets, UpdaterWithoutStatWidgetsArmsNoTimer) {
    // Other timers may be armed already, so the checks compare with this count and not with zero.
    int32_t before = ArmedTimers(event_timer_callback);
    PELUview* v = View(
        "<svg id=\"u\" type=\"data-updater\" data-size=\"4\" value=\"2500\"/>"
        "<svg id=\"other\" type=\"test-recorder\"/>");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(ArmedTimers(event_timer_callback), before);
    // This updater has no value attribute and still arms a timer, so the interval is optional;
    // what counts is a stat widget in the view.
    PELUview* w = View(std::string("<svg id=\"u\" type=\"data-updater\" data-size=\"4\"/>") + k_steps);
    ASSERT_NE(w, nullptr);
    EXPECT_GT(ArmedTimers(event_timer_callback), before);
}

TEST_F(HrStatWidgets, FloorsWithoutAltimeterAreHidden) {
    // Availability is read while the view loads, so it is set before the view is built, and the
    // second case needs a new view.
    Qx_ServiceAlt_SetAvailable(false);
    PELUview* v = View("<svg id=\"f\" type=\"floors-stat-widget\" data-size=\"8\"/>");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(pelu_elem_attr(v, Elem(v, "f"), kpelu_attr_display, 0), 224u);
    Qx_ServiceAlt_SetAvailable(true);
    PELUview* w = View("<svg id=\"f\" type=\"floors-stat-widget\" data-size=\"8\"/>");
    ASSERT_NE(w, nullptr);
    EXPECT_NE(pelu_elem_attr(w, Elem(w, "f"), kpelu_attr_display, 0), 224u);
}

}  // namespace
