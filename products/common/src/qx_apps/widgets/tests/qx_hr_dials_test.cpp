// The heart-rate dials and the zone background.
#include "products/common/src/qx_apps/widgets/qx_hr_dials.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "products/common/src/qx_apps/lib/qx_apps_lib_heart_rate.h"
#include "products/common/src/qx_apps/widgets/qx_heart_beat_widget.h"
#include "products/common/src/qx_apps/widgets/qx_shape_parts.h"
#include "products/common/src/qx_apps/widgets/qx_value_widget.h"
#include "products/common/src/qx_apps/widgets/qx_widget_parts.h"
#include "products/common/src/vimo_stubs/qx_activity_sim.h"
#include "products/common/src/vimo_stubs/qx_user_profile_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_public_api/qxpub_sensors.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"
#include "tests/support/qx_test_app_context.h"
#include "tests/support/qx_widget_test_env.h"

namespace {

constexpr int64_t U = PELU_WORD_UNDEFINED;

// The fire observer is a plain function, so its list is static. SetUp empties it before the
// observer is installed.
std::vector<std::pair<std::string, uint32_t>>& fired() {
    static std::vector<std::pair<std::string, uint32_t>> f;
    return f;
}
void record_fire(PELUview* view, int32_t element, uint32_t code, uint32_t) {
    // Stores the id as text and not the element number, so a test can compare by name, and the
    // pairs keep the order of firing.
    fired().emplace_back(pelu_elem_id_text(view, element), code);
}

// Resolving a length against 100 turns a percentage into the same whole number, so -266 per cent
// reads as -266.
int32_t Percent(uint32_t length) { return Qx_Widget_Resolve(length, 100); }

// Two records serve these tests: event_records() holds what the recorder elements received, and
// fired() what widgets sent out through the fire observer. The second one also covers plain
// elements such as images and animations.
class HrDials : public WidgetTestEnv {
protected:
    void SetUp() override {
        WidgetTestEnv::SetUp();
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        ASSERT_EQ(Qx_Vos_Init(nullptr), kqx_ok);
        ASSERT_TRUE(QxTestAppContext_Create(&app_, "hrd"));
        ASSERT_EQ(Qxapps_Lib_HeartRateInit(&app_.app), kqx_ok);
        glueSetApplicationContext(ctx_, &app_.app);
        SetZones({80, 120, 150, 0, 0, 0});
        // The zone background starts its scale at the resting rate less 10, so the expected hues
        // below count from 46.
        Qxpub_UserProfile_SetRestingHeartRate(56);
        fired().clear();
        // Installed before a view exists, so events fired while loading are recorded too. Tests
        // that count therefore clear the list after building their view.
        Qx_Widget_SetFireObserver(record_fire);
    }
    void TearDown() override {
        // Switched off first, so the unload events below are no longer recorded.
        Qx_Widget_SetFireObserver(nullptr);
        for (PELUview* v = pelu_first_view(ctx_); v != nullptr; v = v->next) {
            // Unloading comes before deletion and before the app goes away, because the widgets
            // give up their heart-rate registrations here and need the app for it.
            InLoop([&] { send_load_event(v, static_cast<int32_t>(v->start), Now(), QX_EV_UNLOAD, U, U, U); });
        }
        for (PELUview* v = pelu_first_view(ctx_); v != nullptr; v = pelu_first_view(ctx_)) delete_svgml(v);
        glueSetApplicationContext(ctx_, nullptr);
        QxTestAppContext_Destroy(&app_);
        WidgetTestEnv::TearDown();
    }
    PELUview* View(const std::string& inner) { return EventView("hd", inner); }
    static eQxStatus SetZones(const tQxHrZoneConfig& zones) {
        tQxHrZoneDefaults defaults = {zones.zone1, zones.zone2, zones.zone3};
        Qx_HeartRateZones_SetDefaults(&defaults);
        return Qx_HeartRateZones_SetConfig(&zones);
    }
    // Builds the event word with level 0. Passing status 0 gives a reading that is not valid,
    // which the tests pair with an undefined percent and rate.
    static int64_t Word(uint8_t custom, uint8_t zone, uint8_t status = QX_HR_STATUS_VALID) {
        tQxHeartRateValue p = {custom, zone, status, 0};
        return HeartRateValue_Pack(&p);
    }
    int32_t Sweep(PELUview* v, const char* id) { return QxShape_Short(v, Elem(v, id), kpelu_attr_sweep_angle); }
    bool Shown(PELUview* v, const char* id) { return Qx_Widget_Display(v, Elem(v, id)) != QX_WIDGET_HIDDEN; }
    // Counts exact matches of id and code since the last clear, so a result of 1 also proves that
    // the event was not repeated.
    size_t Fired(const std::string& id, uint32_t code) {
        size_t n = 0;
        for (const auto& f : fired()) n += f.first == id && f.second == code ? 1 : 0;
        return n;
    }
    QxTestAppContext app_ = {};
};

// ---- hr-dial ----

const char k_hr_dial[] =
    "<svg id=\"w\" type=\"hr-dial\" data-size=\"24\"><text id=\"heart-rate-text\">....</text>"
    "<gradientArc id=\"hr-dial-arc\" arc-width=\"4\"/><gradientArc id=\"hr-dial-arc-2\" arc-width=\"4\"/>"
    "<gradientArc id=\"hr-dial-arc-3\" arc-width=\"4\"/><image id=\"hr-dial-bg-zone\" width=\"1\" height=\"1\"/>"
    "<image id=\"hr-dial-bg-custom\" width=\"1\" height=\"1\"/><rect id=\"heart-icon-in-zone\" width=\"1\" "
    "height=\"1\"/><rect id=\"heart-icon-out-of-zone\" width=\"1\" height=\"1\"/></svg>";

TEST_F(HrDials, HrDialFillsItsArcsByThePositionAcrossTheZones) {
    PELUview* v = View(k_hr_dial);
    ASSERT_NE(v, nullptr);
    // Standard zones are laid end to end: position = (zone - 1) x 100 + percent, and each arc
    // takes its own hundred at 80 degrees. Position 240 fills two arcs and leaves 40 for the
    // third, 40 x 80 / 100 = 32. A custom zone has the first arc alone, 270 degrees when full, so
    // 50 per cent is 135.
    const struct {
        const char* name;
        uint8_t custom, zone;
        int64_t percent;
        int32_t arcs[3];
        bool in_zone;
    } cases[] = {
        {"standard zone 2 at 50: position 150", 0, 2, 50, {80, 40, 0}, true},
        {"standard zone 3 at 40: position 240", 0, 3, 40, {80, 80, 32}, true},
        {"standard zone 1 at 50", 0, 1, 50, {40, 0, 0}, true},
        {"below the zones", 0, 0, 70, {0, 0, 0}, false},
        {"custom zone 1 at 50", 1, 1, 50, {135, 0, 0}, true},
        {"custom, above the zone", 1, 2, 10, {270, 0, 0}, false},
    };
    for (const auto& c : cases) {
        // The rows share one view, so arcs that an earlier row filled have to be brought back to 0
        // as well.
        ASSERT_EQ(Send(v, Elem(v, "w"), QX_EV_SETVALUE, Word(c.custom, c.zone), c.percent, 100), 0) << c.name;
        EXPECT_EQ(Sweep(v, "hr-dial-arc"), c.arcs[0]) << c.name;
        EXPECT_EQ(Sweep(v, "hr-dial-arc-2"), c.arcs[1]) << c.name;
        EXPECT_EQ(Sweep(v, "hr-dial-arc-3"), c.arcs[2]) << c.name;
        // The icon follows the zone and not the fill: above a custom zone the arc stays full while
        // the out-of-zone icon shows.
        EXPECT_EQ(Shown(v, "heart-icon-in-zone"), c.in_zone) << c.name;
        EXPECT_EQ(Shown(v, "heart-icon-out-of-zone"), !c.in_zone) << c.name;
    }
    // the backgrounds follow the custom flag
    fired().clear();
    ASSERT_EQ(Send(v, Elem(v, "w"), QX_EV_SETVALUE, Word(1, 1), 10, 100), 0);
    // The last row of the table was custom already and the events still fire, so the backgrounds
    // are set on every value and not just on a change. Code 26 goes to the one in use, 27 to the
    // other.
    EXPECT_EQ(Fired("hr-dial-bg-zone", 27), 1u);
    EXPECT_EQ(Fired("hr-dial-bg-custom", 26), 1u);
}

TEST_F(HrDials, HrDialHighlightsOnlyWhenValidityChanges) {
    PELUview* v = View(k_hr_dial);
    ASSERT_NE(v, nullptr);
    // The binding's first call has already passed through the widget during loading; its events
    // must not be counted.
    fired().clear();
    ASSERT_EQ(Send(v, Elem(v, "w"), QX_EV_SETVALUE, Word(0, 1), 10, 90), 0);
    ASSERT_EQ(Send(v, Elem(v, "w"), QX_EV_SETVALUE, Word(0, 1), 20, 95), 0);
    EXPECT_EQ(Fired("w", 22), 1u);
    // Status 0 makes the reading invalid, and the undefined percent and rate must be accepted and
    // not refused.
    ASSERT_EQ(Send(v, Elem(v, "w"), QX_EV_SETVALUE, Word(0, 0, 0), U, U), 0);
    EXPECT_EQ(Fired("w", 23), 1u);
}

// ---- hr-triad ----

TEST_F(HrDials, HrTriadAnimatesItsZoneArcs) {
    // The animations start with targets of 0 in the markup, so the non-zero targets found later
    // were written by the widget.
    std::string markup =
        "<svg id=\"t\" type=\"hr-triad\" data-size=\"56\"><text id=\"heart-rate-text\">....</text>"
        "<arc id=\"a\"><animate id=\"anim-background\" attributeName=\"sweep-angle\" to=\"0\" "
        "dur=\"1s\"/></arc>";
    for (int i = 1; i <= 3; ++i) {
        std::string n = std::to_string(i);
        markup += "<arc id=\"z" + n + "\"><animate id=\"anim-zone-" + n +
                  "\" attributeName=\"sweep-angle\" to=\"0\" dur=\"1s\"/></arc>";
        markup += "<g id=\"r" + n + "\"><animateTransform id=\"anim-rotate-fill-zone-" + n +
                  "\" attributeName=\"transform\" attributeType=\"rotate\" from=\"0\" to=\"0\" dur=\"1s\"/>"
                  "<animateTransform id=\"anim-rotate-start-zone-" +
                  n + "\" attributeName=\"transform\" attributeType=\"rotate\" from=\"0\" to=\"0\" dur=\"1s\"/></g>";
    }
    markup += "</svg>";
    PELUview* v = View(markup);
    ASSERT_NE(v, nullptr);
    // The target is cut to 16 bits and read as signed, the form in which the table gives its
    // angles.
    auto to = [&](const std::string& id) {
        return static_cast<int16_t>(QxShape_AnimToWord(v, Elem(v, id.c_str()), 0));
    };
    auto dur = [&](const std::string& id) { return QxShape_AnimDuration(v, Elem(v, id.c_str())); };
    // A zone arc spans 110 degrees, so zone 1 at 50 per cent stops at 55, and 120 per cent is held
    // at 110. Arcs that are full or empty get duration 0; the partly filled one gets 200.
    const struct {
        const char* name;
        uint8_t zone;
        int64_t percent;
        int16_t arcs[3];
        uint32_t durations[3];
    } cases[] = {
        {"zone 3 at 100", 3, 100, {110, 110, 110}, {0, 0, 0}},
        {"zone 1 at 50", 1, 50, {55, 0, 0}, {200, 0, 0}},
        {"zone 2 at 120 stops at 110", 2, 120, {110, 110, 0}, {0, 0, 0}},
        {"below the zones", 0, 30, {0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        fired().clear();
        ASSERT_EQ(Send(v, Elem(v, "t"), QX_EV_SETVALUE, Word(0, c.zone), c.percent, 120), 0) << c.name;
        for (int i = 0; i < 3; ++i) {
            std::string id = "anim-zone-" + std::to_string(i + 1);
            EXPECT_EQ(to(id), c.arcs[i]) << c.name << " " << id;
            EXPECT_EQ(dur(id), c.durations[i]) << c.name << " " << id;
            // The empty arcs are highlighted too. Without that, an arc filled by an earlier value
            // would keep its old sweep.
            EXPECT_EQ(Fired(id, 22), 1u) << c.name << " " << id;
        }
        EXPECT_EQ(to("anim-background"), 110) << c.name;
    }
    // custom zones: one arc round the circle and the rotations set up
    ASSERT_EQ(SetZones({80, 120, 150, 1, 0, 0}), kqx_ok);
    // The custom flag is set both in the store and in the event word. One arc now covers the full
    // circle: 360 x 25 / 100 = 90.
    ASSERT_EQ(Send(v, Elem(v, "t"), QX_EV_SETVALUE, Word(1, 1), 25, 120), 0);
    EXPECT_EQ(to("anim-zone-1"), 90);
    EXPECT_EQ(to("anim-background"), 360);
    // The start angles are a third of a circle apart, 300 + 120 x (i - 1).
    const int32_t starts[] = {300, 420, 540};
    for (int i = 1; i <= 3; ++i) {
        std::string n = std::to_string(i);
        EXPECT_EQ(static_cast<int32_t>(QxShape_AnimToWord(v, Elem(v, ("anim-rotate-fill-zone-" + n).c_str()), 0)), 120);
        EXPECT_EQ(static_cast<int32_t>(QxShape_AnimToWord(v, Elem(v, ("anim-rotate-start-zone-" + n).c_str()), 0)),
                  starts[i - 1]);
    }
}

// ---- hr-quad ----

TEST_F(HrDials, HrQuadDrivesItsPulseAndDial) {
    // Recorders stand in for the child widgets, so the test sees what hr-quad sends them without
    // their own behaviour. The heart icons sit inside the pulse and are still found by id.
    PELUview* v = View(
        "<svg id=\"q\" type=\"hr-quad\" data-size=\"32\"><svg id=\"pulse\" type=\"test-recorder\">"
        "<rect id=\"heart-icon-in-zone\" width=\"1\" height=\"1\"/><rect id=\"heart-icon-out-of-zone\" "
        "width=\"1\" height=\"1\"/></svg><svg id=\"dial\" type=\"test-recorder\"><svg id=\"zone3\" "
        "type=\"test-recorder\"/></svg></svg>");
    ASSERT_NE(v, nullptr);
    // Later matches overwrite earlier ones, so the newest event wins. With no match the record
    // stays zeroed, and the checks for code 0 below read that as nothing received.
    auto last = [&](const char* id, uint32_t code) {
        tEventRecord found = {};
        for (const tEventRecord& r : event_records()) {
            if (r.id == id && r.code == code) found = r;
        }
        return found;
    };
    // the binding's first call (no reading yet) set up zone 3 for standard zones
    EXPECT_EQ(last("zone3", QX_EV_SETSTATE).second, 26);
    event_records().clear();
    fired().clear();
    ASSERT_EQ(Send(v, Elem(v, "q"), QX_EV_SETVALUE, Word(0, 2), 40, 130), 0);
    // Standard zones give the dial quarters, the first one for rates below the zones. Zone 2
    // therefore starts at 50, and 40 per cent of a quarter adds 10.
    EXPECT_EQ(last("dial", QX_EV_SETVALUE).second, 60) << "40 / 4 + 25 x 2";
    EXPECT_EQ(last("pulse", QX_EV_SETVALUE).second, 130) << "the pulse gets the same event";
    EXPECT_EQ(last("zone3", QX_EV_SETSTATE).code, 0u) << "the custom flag is unchanged";
    EXPECT_TRUE(Shown(v, "heart-icon-in-zone"));
    EXPECT_EQ(Fired("dial", 22), 1u);
    EXPECT_EQ(Fired("q", 22), 1u);
    event_records().clear();
    ASSERT_EQ(Send(v, Elem(v, "q"), QX_EV_SETVALUE, Word(1, 1), 50, 100), 0);
    // With custom zones the dial is in thirds, and 151 / 3 is cut to 50, the middle of the scale.
    EXPECT_EQ(last("dial", QX_EV_SETVALUE).second, 50) << "(50 + 100 + 1) / 3";
    EXPECT_EQ(last("zone3", QX_EV_SETSTATE).second, 27) << "custom zones disable zone 3";
    event_records().clear();
    ASSERT_EQ(Send(v, Elem(v, "q"), QX_EV_SETVALUE, Word(1, 1), 70, 110), 0);
    EXPECT_EQ(last("zone3", QX_EV_SETSTATE).code, 0u) << "only a change of the flag";
    ASSERT_EQ(Send(v, Elem(v, "q"), QX_EV_SETVALUE, Word(0, 1), 70, 110), 0);
    EXPECT_EQ(last("zone3", QX_EV_SETSTATE).second, 26) << "back to standard zones";
    ASSERT_EQ(Send(v, Elem(v, "q"), QX_EV_SETVALUE, Word(0, 0, 0), U, U), 0);
    EXPECT_EQ(last("dial", QX_EV_SETVALUE).second, 0) << "no valid reading";
    // The fired list was last cleared before the first valid value, so exactly one unhighlight
    // came from the whole run of events.
    EXPECT_EQ(Fired("dial", 23), 1u);
    EXPECT_EQ(Fired("q", 23), 1u);
}

TEST_F(HrDials, WrongDataSizeRefusesEveryEvent) {
    // The tests above and below use 24, 32, 56 and 24 for these types; here each has another size.
    const char* const markups[] = {
        "<svg id=\"x\" type=\"hr-dial\" data-size=\"16\"/>",
        "<svg id=\"x\" type=\"hr-quad\" data-size=\"24\"/>",
        "<svg id=\"x\" type=\"hr-triad\" data-size=\"48\"/>",
        "<svg id=\"x\" type=\"zone-background-widget\" data-size=\"16\"/>",
    };
    for (const char* m : markups) {
        PELUview* v = View(m);
        // The view itself must still build: a wrong size makes the widget refuse its events, not
        // the markup fail.
        ASSERT_NE(v, nullptr) << m;
        EXPECT_EQ(Send(v, Elem(v, "x"), QX_EV_SETVALUE, Word(0, 1), 10, 90), 22) << m;
        EXPECT_EQ(Send(v, Elem(v, "x"), QX_EV_LOAD, U, U, 2), 22) << m;
        EXPECT_EQ(Send(v, Elem(v, "x"), kpelu_ev_select, U, U, U), 22) << m;
    }
}

// ---- zone background ----

TEST_F(HrDials, HueForRateAcrossTheZones) {
    // The hue falls in straight pieces between fixed points: 0 at 46 beats, -266 at low, -367 at
    // middle, -528 at high and -600 at the peak, 150 / 0.85 = 176, beyond which it stays. For 163
    // beats, 13 of the last 26 give -528 - 36 = -564. Custom zones run from 0 at low to -600 at
    // middle.
    const struct {
        const char* name;
        tQxHrZoneConfig zones;
        int32_t rate;
        int32_t percent;
    } cases[] = {
        {"resting - 10 gives 0", {80, 120, 150, 0, 0, 0}, 46, 0},
        {"towards the low threshold", {80, 120, 150, 0, 0, 0}, 63, -133},  // -266 x 17 / 34
        {"at low", {80, 120, 150, 0, 0, 0}, 80, -266},
        {"in fat burn", {80, 120, 150, 0, 0, 0}, 100, -316},  // -266 - 101 x 20 / 40
        {"at middle", {80, 120, 150, 0, 0, 0}, 120, -367},
        {"at high", {80, 120, 150, 0, 0, 0}, 150, -528},
        {"towards the peak", {80, 120, 150, 0, 0, 0}, 163, -564},  // -528 - 72 x 13 / 26
        {"past high / 0.85", {80, 120, 150, 0, 0, 0}, 200, -600},
        {"broken thresholds act as 80, 120, 150", {120, 100, 90, 0, 0, 0}, 120, -367},
        {"custom, at low", {80, 120, 150, 1, 0, 0}, 80, 0},
        {"custom, half way", {80, 120, 150, 1, 0, 0}, 100, -300},
        {"custom, from middle", {80, 120, 150, 1, 0, 0}, 130, -600},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(SetZones(c.zones), kqx_ok) << c.name;
        uint32_t length = ZoneBackground_HueForRate(c.rate);
        EXPECT_EQ(length & 0xFFFFu, 0u) << c.name;
        EXPECT_EQ(Percent(length), c.percent) << c.name;
    }
    // The smallest 32-bit integer is a case of its own: it gives plus 100, a value that no row
    // above reaches.
    EXPECT_EQ(Percent(ZoneBackground_HueForRate(static_cast<int32_t>(0x80000000u))), 100);
    Qxpub_UserProfile_SetRestingHeartRate(5);
    // The table ended with custom zones, so the standard ones have to be restored first. With the
    // scale starting at 0, 40 of 80 beats give half of -266.
    ASSERT_EQ(SetZones({80, 120, 150, 0, 0, 0}), kqx_ok);
    EXPECT_EQ(Percent(ZoneBackground_HueForRate(40)), -133) << "a resting rate below 10: E = 0";
}

TEST_F(HrDials, ZoneBackgroundMovesAtOnceThenAnimates) {
    PELUview* v = View(
        "<svg id=\"z\" type=\"zone-background-widget\" data-size=\"24\"><g id=\"zone-background-group\" "
        "transform=\"translate(0,50%)\"><rect width=\"10\" height=\"10\"/><animateTransform "
        "id=\"zone-background-animation\" attributeName=\"transform\" attributeType=\"translate\" "
        "from=\"0,0\" to=\"0,0\" dur=\"1s\" begin=\"select\" end=\"unselect\"/></g></svg>");
    ASSERT_NE(v, nullptr);
    int32_t group = Elem(v, "zone-background-group");
    int32_t anim = Elem(v, "zone-background-animation");
    // the binding's first call (no reading: rate 0) moves the group at once
    EXPECT_EQ(Percent(QxShape_Translate(v, group, 1)), 0);
    fired().clear();
    ASSERT_EQ(Send(v, Elem(v, "z"), QX_EV_SETVALUE, Word(0, 1), 10, 80), 0);
    EXPECT_EQ(Percent(QxShape_AnimFromWord(v, anim, 1)), 0) << "the next one animates from the group's place";
    EXPECT_EQ(Percent(QxShape_AnimToWord(v, anim, 1)), -266);
    EXPECT_EQ(QxShape_AnimDuration(v, anim), 1064u) << "266 per cent of change, 4 ms each";
    // Checked with ASSERT because the two entries are indexed next. Their order matters: the
    // animation ends on unselect and begins on select, so the old run has to be stopped before the
    // new one starts.
    ASSERT_EQ(fired().size(), 2u);
    EXPECT_EQ(fired()[0], std::make_pair(std::string("zone-background-group"), 21u));
    EXPECT_EQ(fired()[1], std::make_pair(std::string("zone-background-group"), 20u));
    // Longer than the 1064 ms of the animation, so the group has reached its target before its
    // place is read.
    Run(1100);
    InLoop([] {});
    EXPECT_EQ(Percent(QxShape_Translate(v, group, 1)), -266) << "the animation moved the group";
    // a change of 10 per cent takes 40 ms: 84 beats are -266 - 101 x 4 / 40
    ASSERT_EQ(Send(v, Elem(v, "z"), QX_EV_SETVALUE, Word(0, 1), 10, 84), 0);
    EXPECT_EQ(Percent(QxShape_AnimFromWord(v, anim, 1)), -266);
    // 101 x 4 / 40 is 10.1 and is cut to 10, which gives -276 and, at 4 ms per step, a duration of
    // 40.
    EXPECT_EQ(Percent(QxShape_AnimToWord(v, anim, 1)), -276);
    EXPECT_EQ(QxShape_AnimDuration(v, anim), 40u);
    // a missing animation is reported and nothing moves
    PELUview* w = View(
        "<svg id=\"z\" type=\"zone-background-widget\" data-size=\"24\">"
        "<g id=\"zone-background-group\"/></svg>");
    ASSERT_NE(w, nullptr);
    // The event is accepted with 0 although a part is missing, unlike a wrong data size, which
    // answers 22. The group's place is therefore checked separately.
    EXPECT_EQ(Send(w, Elem(w, "z"), QX_EV_SETVALUE, Word(0, 1), 10, 120), 0);
    EXPECT_EQ(Percent(QxShape_Translate(w, Elem(w, "zone-background-group"), 1)), 0);
}

}  // namespace
