// The weather widget: the primary location's current conditions and day, more
// locations or the hourly forecast, how old the data is, and the requests to
// sync or to grant the phone's weather app its permissions.
#include "products/common/src/qx_apps/widget_tray/wgt_weather.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "external_libs/vimo/glue/glue_strftime.h"
#include "products/common/src/qx_apps/switcher/switcher_strings.h"
#include "products/common/src/qx_apps/widget_tray/wgt_common.h"
#include "products/common/src/qx_apps/widget_tray/wgt_events.h"
#include "products/common/src/qx_apps/widget_tray/wgt_today_tile.h"
#include "products/common/src/qx_apps/widget_tray/widget_tray.h"
#include "products/common/src/qx_apps/widgets/qx_app_view.h"
#include "products/common/src/qx_apps/widgets/qx_tile_list_api.h"
#include "products/common/src/vimo_stubs/qx_phone_link_sim.h"
#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_public_api/qxpub_user_config.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_weather_model.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

namespace {

// One id serves three uses: the tile's element on the tray page, the key of the widget's settings
// and the key of its on/off state.
constexpr const char* kId = "weather";
// Lookups inside the widget go by this class, so elements of other widgets with the same id are
// not matched.
constexpr const char* kClass = "weather-widget-ns";
constexpr const char* kSettingsView = "./Resources/widget_tray/weather/weather_settings.view";
constexpr const char* kSource = "products/common/src/qx_apps/widget_tray/wgt_weather";
const uint8_t kWeatherUuid[16] = {0x00, 0x00, 0x13, 0xFE, 0x00, 0x00, 0x40, 0x00,
                                  0x80, 0x00, 0x00, 0x00, 0x00, 0x5c, 0x0a, 0x93};

constexpr int32_t kStrTimeAgo = 266386483, kStrUnitSuffix = 916446295;
constexpr uint32_t kStrMinutes = 500332030, kStrHours = 161092492, kStrDays = 214568720;
constexpr uint32_t kStrHour24 = 9488683, kStrHour12 = 998623273;
constexpr uint32_t kStrSun24 = 145471023, kStrSun12 = 60929325;
constexpr uint32_t kStrSunriseLabel = 174521621, kStrSunsetLabel = 1015327233;
// Indexed by condition code, 0 to 44; a reader must check the range first, as codes such as 97 to
// 99 lie outside it. Codes 0, 9, 10, 27 and 28 share one text.
const uint32_t kConditionText[45] = {
    972795571, 626169085,  693278205, 760387325, 827496445, 894605565, 961714685, 1028823805, 22191101,
    972795571, 972795571,  626496766, 693605886, 760715006, 827824126, 894933246, 962042366,  1029151486,
    22518782,  89627902,   559715327, 626824447, 693933567, 761042687, 828151807, 895260927,  962370047,
    972795571, 972795571,  89955583,  560043008, 627152128, 694261248, 761370368, 828479488,  895588608,
    962697728, 1029806848, 23174144,  90283264,  560370689, 627479809, 694588929, 761698049,  828807169};

// Null until the first successful fetch, then kept and edited in place. The first four bytes are
// the display mode: 1 hourly forecast, 2 more locations, 3 neither.
uint8_t* s_settings = nullptr;
// Value 1 picks the 24-hour formats and anything else the 12-hour ones. It is read during a full
// Wgt_InitWeather, not on each redraw.
uint32_t s_clock_type = 0;

// The tiles' words come through the tray's text lookups, which log a missing one.
const char* prv_text(PELUview* view, int32_t id) { return Qxapp_Switcher_AppText(view, id); }
const char* prv_sys(uint32_t id) { return Qxapp_Switcher_SysText(id); }

// Fetches once and then reuses the pointer. After a failure the pointer is set back to null, so
// the next call tries again and the null tests elsewhere hold.
bool prv_fetch_settings() {
    if (s_settings != nullptr) {
        return true;
    }
    if (Wgt_GetWidgetSettings(kId, &s_settings) <= 0) {
        s_settings = nullptr;
        (void)ASSERT_Log(0, 0, kSource, __LINE__, "Failed to read the weather's settings!",
                         "Wgt_GetWidgetSettings(WEATHER_WIDGET_TILE_ID, (uint8_t**)&weather_settings) > 0");
        return false;
    }
    return true;
}

void prv_set_mode(uint32_t mode) {
    if (s_settings != nullptr) {
        // Copied as bytes because the buffer is a plain byte array with no promise of alignment
        // for a 32-bit write. Without settings the call does nothing.
        std::memcpy(s_settings, &mode, sizeof(mode));
    }
}

// A root of 0 gives 0, so the result of one lookup can be the root of the next.
PELUelementHandle prv_below(PELUview* view, PELUelementHandle root, const char* id) {
    return root != 0 ? peluGetElementById(view, root, id, kClass) : 0;
}

// A child that the view lacks is skipped silently, which lets one fill function serve tiles with
// different children.
void prv_text_of(PELUview* view, PELUelementHandle root, const char* id, const char* text) {
    const PELUelementHandle e = prv_below(view, root, id);
    if (e != 0) {
        (void)peluSetElementAttributeValue(view, e, "text-buffer", text);
    }
}

// The value is converted from the unit it was delivered in to the unit in use now, so a changed
// unit setting takes effect at the next redraw.
void prv_temperature(PELUview* view, int16_t eighths, uint32_t from, char* out, size_t size) {
    const int16_t degrees = Qxapp_Weather_ConvertTemperature(eighths, from, Qxapp_Weather_GetTemperatureUnit());
    std::snprintf(out, size, "%d%s", degrees, prv_text(view, kStrUnitSuffix));
}

// The day index is looked up for day_loc, the high and low for loc; both callers pass 0 as
// day_loc.
void prv_day_values(PELUview* view, uint32_t loc, uint32_t day_loc, char* out, size_t size) {
    uint32_t day = 0, uh = 0, ul = 0;
    int16_t high = 0, low = 0;
    // One failed read turns the whole text into "--", so a high is not shown beside a missing low.
    if (Qxapp_Weather_GetCurrentForecastIndex(day_loc, &day) != kqx_ok ||
        Qxapp_Weather_GetDayHigh(loc, day, &uh, &high) != kqx_ok ||
        Qxapp_Weather_GetDayLow(loc, day, &ul, &low) != kqx_ok) {
        std::snprintf(out, size, "--");
        return;
    }
    char h[16], l[16];
    // High and low come with a unit each and are converted separately. A day of 18 and 9 prints as
    // "18 | 9", with the unit suffix after each number.
    prv_temperature(view, high, uh, h, sizeof(h));
    prv_temperature(view, low, ul, l, sizeof(l));
    std::snprintf(out, size, "%s | %s", h, l);
}

// Shows the current temperature for age classes 0 to 2. From class 3 on the text is "--" and a
// request for this location goes to the phone instead, so redrawing old data has an effect beyond
// the screen.
void prv_location_temp(PELUview* view, PELUelementHandle tile, uint32_t loc, uint8_t age_class) {
    char text[24] = "--";
    uint32_t unit = 0;
    int16_t value = 0;
    if (age_class < 3 && Qxapp_Weather_GetCurrentTemperature(loc, &unit, &value) == kqx_ok) {
        prv_temperature(view, value, unit, text, sizeof(text));
    } else if (age_class >= 3) {
        (void)Qxapp_Weather_OpenOnPhone(loc, 4);
    }
    prv_text_of(view, tile, "location-temp", text);
}

// Sets the icon and hands the code back if wanted. A condition that cannot be read becomes 99,
// which stands for unknown throughout this widget.
void prv_icon(PELUview* view, PELUelementHandle tile, uint32_t loc, uint8_t* code_out) {
    uint8_t code = 99;
    if (Qxapp_Weather_GetCurrentCondition(loc, &code) != kqx_ok) {
        code = 99;
    }
    const PELUelementHandle icon = prv_below(view, tile, "weather-icon");
    if (icon != 0) {
        (void)peluSetWidgetValue(view, icon, code, 0);
    }
    if (code_out != nullptr) *code_out = code;
}

void prv_fill_primary(PELUview* view, PELUelementHandle tile, uint8_t age_class) {
    // Guards the case of no location at all: the phone is asked and the tile keeps the texts it
    // had.
    if (Qxapp_Weather_GetLocationCount() == 0) {
        (void)Qxapp_Weather_OpenOnPhone(0, 3);
        return;
    }
    int32_t age = 0;
    // The minutes are not used further; the call is a test that location 0 has a readable age. If
    // not, the tile is left as it is.
    if (Qxapp_Weather_GetAgeMinutes(0, &age) != kqx_ok) {
        return;
    }
    prv_location_temp(view, tile, 0, age_class);
    char name[QX_WEATHER_NAME_SIZE] = {};
    if (Qxapp_Weather_GetLocationName(0, name, sizeof(name)) == kqx_ok) {
        prv_text_of(view, tile, "location", name);
    }
    char vals[48];
    prv_day_values(view, 0, 0, vals, sizeof(vals));
    prv_text_of(view, tile, "weather-vals", vals);
    char rain[16];
    uint32_t day = 0;
    uint8_t chance = 0;
    if (Qxapp_Weather_GetCurrentForecastIndex(0, &day) == kqx_ok &&
        Qxapp_Weather_GetDayPrecipitation(0, day, &chance) == kqx_ok) {
        // A chance of 40 prints as "40%"; without a forecast day or a reading the text is "--%".
        std::snprintf(rain, sizeof(rain), "%u%%", chance);
    } else {
        std::snprintf(rain, sizeof(rain), "%s%%", "--");
    }
    prv_text_of(view, tile, "rain-chance", rain);
    uint8_t code = 99;
    prv_icon(view, tile, 0, &code);
    // The range check protects the 45-entry table. Unknown codes, missing texts and empty texts
    // all end as "--" on the tile.
    const char* text = code <= 44 ? Switcher_Strings_Get(kConditionText[code]) : nullptr;
    prv_text_of(view, tile, "weather-text", (code != 99 && text != nullptr && text[0] != '\0') ? text : "--");
}

void prv_fill_location(PELUview* view, PELUelementHandle tile, uint32_t loc) {
    prv_icon(view, tile, loc, nullptr);
    char name[QX_WEATHER_NAME_SIZE] = {};
    // An empty name counts as missing, so the tile shows "--" rather than a blank line.
    if (Qxapp_Weather_GetLocationName(loc, name, sizeof(name)) != kqx_ok || name[0] == '\0') {
        std::snprintf(name, sizeof(name), "--");
    }
    prv_text_of(view, tile, "location-text", name);
    char vals[48];
    prv_day_values(view, loc, 0, vals, sizeof(vals));
    prv_text_of(view, tile, "temp-min-max", vals);
    int32_t age = 0;
    const eQxStatus st = Qxapp_Weather_GetAgeMinutes(loc, &age);
    // A failed age read is passed on as 4, not as the 0 that Wgt_Weather_AgeClass would give.
    // Class 0 would still try to show a temperature, whereas 4 shows "--" and asks the phone.
    prv_location_temp(view, tile, loc, st == kqx_ok ? Wgt_Weather_AgeClass(st, age) : 4);
}

// Fills one column of the hourly tile. Codes 97 and 98 mark sunrise and sunset, and their word
// takes the place of the temperature. Otherwise degrees is a pointer so that a real 0 can be told
// from no reading, which is null and prints "--" with the suffix.
void prv_fill_forecast(PELUview* view, PELUelementHandle tile, uint8_t code, const int16_t* degrees,
                       const char* label) {
    char t[24];
    if (code == 97) {
        std::snprintf(t, sizeof(t), "%s", prv_sys(kStrSunriseLabel));
    } else if (code == 98) {
        std::snprintf(t, sizeof(t), "%s", prv_sys(kStrSunsetLabel));
    } else if (degrees != nullptr) {
        std::snprintf(t, sizeof(t), "%d%s", *degrees, prv_text(view, kStrUnitSuffix));
    } else {
        std::snprintf(t, sizeof(t), "--%s", prv_text(view, kStrUnitSuffix));
    }
    prv_text_of(view, tile, "location-temp", t);
    const PELUelementHandle icon = prv_below(view, tile, "weather-icon");
    if (icon != 0) {
        (void)peluSetWidgetValue(view, icon, code, 0);
    }
    prv_text_of(view, tile, "location-time", label);
}

void prv_fill_hourly(PELUview* view, PELUelementHandle tile) {
    uint32_t current = 0, day = 0, hour = 0;
    (void)Qxapp_Weather_GetCurrentForecastIndex(0, &current);
    const bool have = Qxapp_Weather_GetNextHourForecastIndex(0, &day, &hour) == kqx_ok;
    // The difference is cut to 8 bits, so a day before the current one is caught as well: 1 - 2
    // becomes 255. This only logs; the columns are still filled.
    if (have && static_cast<uint8_t>(day - current) > 1) {
        (void)ASSERT_Log(0, 0, kSource, __LINE__, "prv_fill_hourly", "forecast_day_offset <= 1");
    }
    uint32_t days[5], hours[5], after = day;
    // Works out day and hour of the five columns up front and leaves in after the day on which the
    // sixth step would fall, which the sunrise column uses.
    Wgt_Weather_HourlySteps(day, hour, days, hours, &after);
    const char* hour_format = prv_sys(s_clock_type == 1 ? kStrHour24 : kStrHour12);
    for (uint32_t i = 0; i < 5; ++i) {
        char id[16];
        std::snprintf(id, sizeof(id), "forecast[%u]", i);
        const PELUelementHandle f = prv_below(view, tile, id);
        uint32_t unit = 0;
        int16_t value = 0;
        int16_t degrees = 0;
        // With no next hour the weather calls are skipped, and the columns get no temperature and
        // code 99.
        const bool has_t = have && Qxapp_Weather_GetHourlyTemperature(0, days[i], hours[i], &unit, &value) == kqx_ok;
        if (has_t) degrees = Qxapp_Weather_ConvertTemperature(value, unit, Qxapp_Weather_GetTemperatureUnit());
        uint8_t code = 99;
        // Set back to 99 on failure, in case the call wrote to code before it failed.
        if (!have || Qxapp_Weather_GetHourlyCondition(0, days[i], hours[i], &code) != kqx_ok) code = 99;
        struct tm tm = {};
        // The hour is the one field filled in, so the hour format must not ask for minutes that
        // matter or for a date.
        tm.tm_hour = static_cast<int>(hours[i]);
        char label[32] = {};
        (void)glue_strftime(nullptr, label, sizeof(label), hour_format, &tm);
        if (f != 0) prv_fill_forecast(view, f, code, has_t ? &degrees : nullptr, label);
    }
    // The last column shows the next sunrise or sunset instead of an hour. A view without it is
    // complete after five columns.
    const PELUelementHandle last = prv_below(view, tile, "forecast[5]");
    if (last == 0) {
        return;
    }
    int16_t rise = 0, set = 0;
    bool passed = false;
    // Sun times are asked for day indexes 0 and 1 only. A later day is reported as an error, and
    // both cases show the sunrise word with "--" as its time.
    if (!have || after >= 2) {
        if (have) (void)glueReportError(22, "GetSunriseSunsetTime", __LINE__);
        prv_fill_forecast(view, last, 97, nullptr, "--");
        return;
    }
    if (Qxapp_Weather_GetSunrise(0, after, &rise, &passed) != kqx_ok) {
        prv_fill_forecast(view, last, 97, nullptr, "--");
        return;
    }
    int16_t minutes = rise;
    uint8_t form = 97;
    // Sunset replaces sunrise when the sunrise has passed and the sunset of that day can be read.
    // If it cannot, the sunrise time stays.
    if (passed && Qxapp_Weather_GetSunset(0, after, &set) == kqx_ok) {
        minutes = set;
        form = 98;
    }
    struct tm tm = {};
    // The time is in minutes of the day: 395 gives hour 6 and minute 35.
    tm.tm_hour = minutes / 60;
    tm.tm_min = minutes % 60;
    char label[32] = {};
    (void)glue_strftime(nullptr, label, sizeof(label), prv_sys(s_clock_type == 1 ? kStrSun24 : kStrSun12), &tm);
    // Just fills the parameter: with form 97 or 98 the degrees are not read.
    const int16_t zero = 0;
    prv_fill_forecast(view, last, form, &zero, label);
}

void prv_time_ago(PELUview* view, int32_t minutes, char* out, size_t size) {
    int32_t n = 0;
    uint32_t unit = 0;
    Wgt_Weather_TimeAgoParts(minutes, &n, &unit);
    // The order must match the unit numbers of Wgt_Weather_TimeAgoParts: 0 minutes, 1 hours, 2
    // days.
    const uint32_t unit_ids[3] = {kStrMinutes, kStrHours, kStrDays};
    // The translated text is itself the printf format, so each language must keep a %d for the
    // number followed by a %s for the unit. An empty text is replaced by "%d %s": 90 minutes then
    // prints 1 and the word for hours.
    const char* format = prv_text(view, kStrTimeAgo);
    if (format[0] == '\0') {
        format = "%d %s";
    }
    std::snprintf(out, size, format, n, prv_sys(unit_ids[unit]));
}

// Redraws the whole widget: reads the age of location 0, derives which of the eight tiles are
// shown, then switches and fills them one by one. The three unnamed arguments have no influence.
int32_t prv_update_tiles(PELUview* view, uint32_t, uint32_t, uint8_t) {
    const PELUelementHandle page = peluSearchElementById(view, "widget-tray-page", "*");
    const PELUelementHandle weather = page != 0 ? peluGetElementById(view, page, kId, "*") : 0;
    // A widget that is not on the tray page is no error; there is just nothing to draw.
    if (weather == 0) {
        return 0;
    }
    int32_t age = 0;
    const eQxStatus status = Qxapp_Weather_GetAgeMinutes(0, &age);
    // An unexpected status is logged but does not stop the redraw, since Wgt_Weather_Derive turns
    // any status other than ok into age class 0.
    if (status != kqx_ok && status != kqx_not_found && static_cast<uint32_t>(status) != 11) {
        (void)ASSERT_Log(0, 0, kSource, __LINE__, "Failed to read the status",
                         "status == kqx_ok || status == kqx_pending");
    }
    const tWgtWeatherTiles t = Wgt_Weather_Derive(Qxapp_Weather_GetLocationCount(), Qxapp_Weather_GetFlags(), status,
                                                  age, Wgt_Weather_GetMode());
    struct Row {
        const char* id;
        bool shown;
    };
    // The position of a row is its case number in the switch below, so the two must be changed
    // together. Rows 0 and 1 have fixed content and need no case.
    const Row rows[8] = {{"permissions", t.permissions}, {"empty-tile", t.empty},     {"primary-tile", t.primary},
                         {"2nd-location", t.second},     {"3rd-location", t.third},   {"hourly-forecast", t.hourly},
                         {"last-sync", t.last_sync},     {"needs-sync", t.needs_sync}};
    for (uint32_t i = 0; i < 8; ++i) {
        const PELUelementHandle tile = prv_below(view, weather, rows[i].id);
        if (tile == 0) continue;
        (void)peluSetWidgetState(view, tile, rows[i].shown ? kWgtStateEnable : kWgtStateDisable, 0);
        // A tile that is no widget takes no state: its display says whether it is drawn.
        (void)Wgt_SetDisplay(view, tile, rows[i].shown);
        // Hidden tiles are not filled, which also keeps them from sending requests to the phone.
        if (!rows[i].shown) continue;
        char text[64];
        switch (i) {
            case 2: prv_fill_primary(view, tile, t.age_class); break;
            case 3: prv_fill_location(view, tile, 1); break;
            case 4: prv_fill_location(view, tile, 2); break;
            case 5: prv_fill_hourly(view, tile); break;
            // The last-sync tile is a text element itself, so the text goes on the tile; the
            // needs-sync tile below carries it in a child.
            case 6:
                prv_time_ago(view, age, text, sizeof(text));
                (void)peluSetElementAttributeValue(view, tile, "text-buffer", text);
                break;
            case 7: {
                const PELUelementHandle child = prv_below(view, tile, "last-sync-text");
                if (child != 0) {
                    // Without a readable age there is no time to tell, so the line is disabled
                    // instead of showing 0 minutes.
                    if (status != kqx_ok) {
                        (void)peluSetWidgetState(view, child, kWgtStateDisable, 0);
                    } else {
                        (void)peluSetWidgetState(view, child, kWgtStateEnable, 0);
                        prv_time_ago(view, age, text, sizeof(text));
                        (void)peluSetElementAttributeValue(view, child, "text-buffer", text);
                    }
                }
                break;
            }
            default: break;
        }
    }
    (void)peluAnimateWidget(view, weather, kWgtEvReload, 1);
    return 0;
}

int32_t prv_spare(PELUview*) { return 0; }
int32_t prv_tap(PELUview*, PELUelementHandle, tQxGuiAppContext*, uint8_t*) {
    Wgt_Out(kWgtOutDeepLink, 2, nullptr, 0);
    return Qx_PhoneLink_OpenDeepLink(2);
}

int32_t prv_open_settings(PELUview* view, uint32_t) {
    return AppView_FadeOut(view, Wgt_GetContext(), Wgt_WeatherSettingsCallback, kSettingsView, 0, 1);
}
int32_t prv_add(PELUview*, uint32_t) { return Wgt_SetState(kId, 1); }
// Acts on load and reload alone, and only ever hides: when the state is off or cannot be read.
// Turning the display on is left to prv_update_tiles.
int32_t prv_on_event(PELUview* view, PELUelementHandle element, tQxGuiAppContext*, int64_t, uint32_t code, int64_t,
                     int64_t, int64_t) {
    if (view == nullptr || element == 0) {
        return 1;
    }
    if (code != kWgtEvLoad && code != kWgtEvReload) {
        return 0;
    }
    uint8_t on = 0;
    if (Wgt_GetState(kId, &on) != kqx_ok || on == 0) {
        (void)Wgt_SetDisplay(view, element, false);
    }
    return 0;
}
bool prv_match(PELUview*, const char* id, uint32_t) { return id != nullptr && std::strcmp(id, "deeplink") == 0; }
bool prv_shown(PELUview*, const char*) { return false; }

// The entries are matched by position to the members of tWgtWidgetOps, so a new or moved member
// there needs the same change here.
const tWgtWidgetOps kOps = {prv_update_tiles, prv_spare, prv_tap,   prv_open_settings, prv_add,
                            prv_on_event,     600000,    prv_match, prv_shown};

// ---- the settings view ----
uint32_t prv_locations_with_data() {
    uint32_t n = 0;
    for (uint32_t loc = 0; loc < Qxapp_Weather_GetLocationCount(); ++loc) {
        uint32_t t = 0;
        n += Qxapp_Weather_GetCurrentTime(loc, &t) == kqx_ok ? 1 : 0;
    }
    return n;
}

// Shared by the three radio buttons, each passing its own mode. Selecting one stores the mode;
// loading one marks it if its mode is the stored one. Without settings neither happens.
int32_t prv_radio(PELUview* view, PELUelementHandle element, uint32_t code, uint32_t mode) {
    if (s_settings == nullptr) {
        return 0;
    }
    const uint32_t current = Wgt_Weather_GetMode();
    if (code == kWgtEvSelect) {
        prv_set_mode(mode);
    } else if (code == kWgtEvLoad) {
        // More locations need at least two with data, so with 0 or 1 the button is disabled. Its
        // label is handled the same way in prv_h_multi_text.
        if (mode == 2) {
            (void)peluSetWidgetState(view, element, prv_locations_with_data() < 2 ? kWgtStateDisable : kWgtStateEnable,
                                     0);
        }
        (void)peluSetWidgetValue(view, element, current == mode ? 1 : 0, 0);
    }
    return 0;
}

// Gives the handlers the one signature that the dispatch table expects. Bodies can use view,
// element and code; the other arguments are unnamed.
#define WGT_HANDLER(name)                                                                                       \
    int32_t name(PELUview* view, PELUelementHandle element, PELUelementHandle, int64_t, uint32_t code, int64_t, \
                 int64_t, int64_t)
WGT_HANDLER(prv_h_done) {
    (void)element;
    return Wgt_SettingsDone(view, code);
}
WGT_HANDLER(prv_h_swipe) {
    (void)element;
    return Wgt_SettingsSwipeBack(view, code);
}
WGT_HANDLER(prv_h_switch) { return Wgt_HandleMainSwitch(view, element, code, kId); }
// Shows the name of location 0. When there is none, the text from the view stays.
WGT_HANDLER(prv_h_location) {
    char name[QX_WEATHER_NAME_SIZE] = {};
    if (code == kWgtEvLoad && Qxapp_Weather_GetLocationName(0, name, sizeof(name)) == kqx_ok && name[0] != '\0') {
        (void)peluSetElementAttributeValue(view, element, "text-buffer", name);
    }
    return 0;
}
WGT_HANDLER(prv_h_dont) { return prv_radio(view, element, code, 3); }
WGT_HANDLER(prv_h_hourly) { return prv_radio(view, element, code, 1); }
WGT_HANDLER(prv_h_multi) { return prv_radio(view, element, code, 2); }
WGT_HANDLER(prv_h_multi_text) {
    if (code == kWgtEvLoad) {
        (void)peluSetWidgetState(view, element, prv_locations_with_data() < 2 ? kWgtStateDisable : kWgtStateEnable, 0);
    }
    return 0;
}

// Maps element names of the settings view to handlers, in alphabetical order. A control added to
// the view needs an entry here to be handled.
const PELUdispatchEntry kSettingsDispatch[] = {
    {"button-done", prv_h_done},
    {"location-text", prv_h_location},
    {"main-switch", prv_h_switch},
    {"radio-dont-display", prv_h_dont},
    {"radio-hourly-forecast", prv_h_hourly},
    {"radio-multi-location", prv_h_multi},
    {"swipe-back-handle", prv_h_swipe},
    {"text-multi-location", prv_h_multi_text},
};

}  // namespace

int32_t Wgt_WeatherSettingsCallback(PELUview* view, uint32_t element, void*, int64_t time, uint32_t code, int64_t value,
                                    int64_t data1, int64_t data2) {
    // The cancel key leaves for the clock, provided there is a context. The event is still
    // dispatched afterwards, so handlers see this key as well.
    if (code == kWgtEvKeypress && value == static_cast<int64_t>(peluGetKeyCode("cancel")) &&
        Wgt_GetContext() != nullptr) {
        Wgt_ReturnToClock(Wgt_GetContext());
    }
    return peluDispatchEvent(view, element, element, time, code, value, data1, data2, kSettingsDispatch,
                             sizeof(kSettingsDispatch) / sizeof(kSettingsDispatch[0]), 0);
}

namespace {}  // namespace

// Sorts the age into classes whose upper limits are exclusive: 29 minutes is 1, 30 is 2, 240 is 3
// and 720 is 4. Class 0 means that the age is unknown, through a failed status or a negative
// number.
uint8_t Wgt_Weather_AgeClass(eQxStatus status, int32_t minutes) {
    if (status != kqx_ok || minutes < 0) return 0;
    if (minutes < 30) return 1;
    if (minutes < 240) return 2;
    if (minutes < 720) return 3;
    return 4;
}

// Decides the tiles from its arguments alone, with no view or global state. Two locations, bits 7,
// an age of 45 minutes and mode 2 give class 2: primary, second and last_sync are shown, while
// third, empty and needs_sync are not.
tWgtWeatherTiles Wgt_Weather_Derive(uint32_t locations, int32_t bits, eQxStatus age_status, int32_t age,
                                    uint32_t mode) {
    tWgtWeatherTiles t = {};
    // All three low bits must be set: 7 passes and 5 shows the permissions tile. The value -1
    // never shows it.
    t.permissions = bits != -1 && (bits & 7) != 7;
    // Every other tile depends on this, so the permissions tile stands alone when it is shown.
    const bool fine = !t.permissions;
    t.age_class = Wgt_Weather_AgeClass(age_status, age);
    t.primary = fine && locations >= 1 && t.age_class >= 1 && t.age_class <= 3;
    t.hourly = t.primary && mode == 1;
    t.second = t.primary && mode == 2 && locations >= 2;
    t.third = t.second && locations >= 3;
    // Exactly one of permissions, empty and primary is true for any input.
    t.empty = fine && !t.primary;
    t.last_sync = fine && t.age_class >= 2;
    // Class 3 sets this together with primary and last_sync: the old data stays visible beside the
    // call to sync. In class 4 the primary tile gives way to the empty one.
    t.needs_sync = fine && (t.age_class == 0 || t.age_class == 3 || t.age_class == 4);
    return t;
}

// The limits belong to the smaller unit: 60 stays 60 minutes and 61 becomes 1 hour, 1440 is 24
// hours and 1441 is 1 day. Division rounds down, so 119 minutes is still 1 hour.
void Wgt_Weather_TimeAgoParts(int32_t minutes, int32_t* number, uint32_t* unit) {
    if (minutes <= 60) {
        *number = minutes;
        *unit = 0;
    } else if (minutes <= 1440) {
        *number = minutes / 60;
        *unit = 1;
    } else {
        *number = minutes / 1440;
        *unit = 2;
    }
}

// Day 0 and hour 21 give hours 21, 22, 23, 0, 1 on days 0, 0, 0, 1, 1. The hour also moves on
// after the last step, so a start at 19 fills day 0 up to 23 and still leaves 1 in after.
void Wgt_Weather_HourlySteps(uint32_t day, uint32_t hour, uint32_t days[5], uint32_t hours[5], uint32_t* after) {
    for (uint32_t i = 0; i < 5; ++i) {
        days[i] = day;
        hours[i] = hour;
        if (++hour > 23) {
            hour = 0;
            ++day;
        }
    }
    *after = day;
}

// Returns 0 when no settings were fetched, which matches no radio button and no extra tile. A
// stored 0 is read as 3, so settings without a choice mark the button that shows nothing more.
uint32_t Wgt_Weather_GetMode() {
    if (s_settings == nullptr) {
        return 0;
    }
    uint32_t mode = 0;
    std::memcpy(&mode, s_settings, sizeof(mode));
    return mode == 0 ? 3 : mode;
}

// Returns the operations table, or null when an argument is null or the tile cannot be placed. The
// request for fresh data comes first, so it also happens on a call that wants the operations
// alone.
const tWgtWidgetOps* Wgt_InitWeather(PELUview* view, tQxGuiAppContext* context, uint8_t ops_only) {
    if (view == nullptr || context == nullptr) {
        return nullptr;
    }
    uint32_t when = 0;
    // Data counts as fresh for 299 seconds: a time of 1000 is accepted at 1299 and refreshed at
    // 1300. The sum is done in 64 bits so that it cannot wrap. No readable time asks for data too.
    if (Qxapp_Weather_GetCurrentTime(0, &when) != kqx_ok ||
        static_cast<int64_t>(when) + 299 < static_cast<int64_t>(Qx_Vos_GetRtcSeconds(nullptr))) {
        Wgt_InitCompanionAppData(kWeatherUuid);
    }
    // Leaves before the page is touched; settings and clock type keep what an earlier full call
    // gave them.
    if (ops_only != 0) {
        return &kOps;
    }
    const PELUelementHandle page = peluSearchElementById(view, "widget-tray-page", "*");
    if (page == 0) {
        return nullptr;
    }
    const PELUelementHandle tile = peluSearchElementById(view, kId, "*");
    // A missing tile is accepted: placing is skipped and the operations are still returned.
    if (tile != 0) {
        char probe[2] = {};
        // An answer of 0 or less puts the tile in front of the today header, which must then
        // exist. Otherwise it goes to the end of the page, so the order in which widgets are
        // initialised decides their places.
        if (TileList_GetOrderFromCsv(view, page, probe, 1) <= 0) {
            const PELUelementHandle core = peluGetElementById(view, page, "today-core-header", "*");
            if (core == 0 || peluInsertBeforeElement(view, page, core, tile) == 0) {
                return nullptr;
            }
        } else if (peluAppendChildElement(view, page, tile) == 0) {
            return nullptr;
        }
    }
    (void)prv_fetch_settings();
    uint32_t length = 0;
    // Stays 0 if the read fails, which means 12-hour formats; the failure is logged and the widget
    // still starts.
    uint32_t clock = 0;
    if (Qxpub_UserConfig_ClockTypeGet(&clock, sizeof(clock), &length) != kqx_ok) {
        (void)ASSERT_Log(0, 0, kSource, __LINE__, "Failed to read the weather's settings!",
                         "Qxpub_UserConfig_ClockTypeGet(&clock_type, sizeof(clock_type), &setting_length) == kqx_ok");
    }
    s_clock_type = clock;
    return &kOps;
}

// Puts the mode back to 3, fetching the settings first if that has not been done. It answers ok
// even when they cannot be read, and does not redraw.
eQxStatus Wgt_ResetWeather() {
    if (prv_fetch_settings()) {
        prv_set_mode(3);
    }
    return kqx_ok;
}
