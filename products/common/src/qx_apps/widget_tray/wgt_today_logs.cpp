// The tiles of what the phone's today app sent: food, sleep and readiness
// (advanced widget), water and weight (logging widget). Only data stamped
// with today's date is shown; the food, water and weight tiles redraw once
// after each full refresh through their gates and end with the sync time.
#include <cstdio>
#include <cstring>

#include "products/common/src/qx_apps/widget_tray/wgt_today.h"
#include "products/common/src/qx_apps/widget_tray/wgt_today_data.h"
#include "products/common/src/qx_apps/widget_tray/wgt_today_tile.h"
#include "products/common/src/vimo_stubs/qxpub_file_stub.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "qx_private/qx_system/qx_debug_log.h"

namespace {

// These three ids are looked up with Qxapp_Switcher_AppText, while kStrWeightNone goes through
// Qxapp_Switcher_SysText; keep each id with its own lookup.
constexpr int32_t kStrNoRecord = 651563748, kStrNoEntry = 681635376, kStrNoWeightGoal = 1001539286;
constexpr uint32_t kStrWeightNone = 950099159;
// The values are those of the user's weight-unit setting and also the first index into the
// footer's text table, so they can't be renumbered alone.
constexpr uint32_t kWeightPounds = 0, kWeightKilograms = 1, kWeightStones = 2;

// One gate for each tile that ends with the sync time. They outlive a single draw and change only
// in prv_pass_gate and Wgt_Today_ResetGates. A render function reads its gate again after passing
// it, and by then it holds that call's animate flag.
uint8_t s_food_gate = 0;
uint8_t s_water_gate = 0;
uint8_t s_weight_gate = 0;

const tWgtTodaySource* prv_src() { return Wgt_Today_Source(); }

// A timer call while the gate is set draws nothing; any other call sets the
// gate to its flag and draws.
bool prv_pass_gate(uint8_t* gate, uint8_t animate) {
    // With calls of 0, 1, 1, 0 the first draws and leaves the gate at 0, the second draws and sets
    // it, the third is refused, and the fourth draws and opens it again.
    if (animate != 0 && *gate != 0) {
        return false;
    }
    *gate = animate;
    return true;
}

// The text goes in as an argument, not as the format, so a percent sign in a translated text is
// harmless. The target must hold QX_TILE_TEXT_SIZE bytes, because that size is passed whatever the
// caller's buffer is.
void prv_put(char* out, const char* text) { Qxapp_Switcher_Format(out, QX_TILE_TEXT_SIZE, "%s", text); }

void prv_no_data(PELUview* view, tQxTileText* rec) {
    prv_put(rec->value, Qxapp_Switcher_AppText(view, QX_TILE_NO_DATA_TEXT));
    prv_put(rec->footer, Qxapp_Switcher_AppText(view, QX_TILE_NO_DATA_TEXT));
}

// Whole percent, rounded down and not capped: 1500 of 2000 gives 75, 2500 of 2000 gives 125. A
// missing figure stored as -1 gives 0 on either side, so callers needn't test for it, and the
// 64-bit arguments keep the multiplication by 100 from overflowing.
uint32_t prv_percent(int64_t part, int64_t whole) {
    if (whole < 1 || part <= 0) {
        return 0;
    }
    return static_cast<uint32_t>(part * 100 / whole);
}

// Points the tile's "image" child at a picture and gives the child handle back afterwards. A tile
// without that child is left alone; the failure text is logged only when the caller passes one.
void prv_image(PELUview* view, PELUelementHandle tile, const char* href, const char* failure) {
    const PELUelementHandle image = Qxapp_Switcher_Child(view, tile, "image");
    if (image == 0) {
        if (failure != nullptr) Qxapp_Switcher_Log(failure);
        return;
    }
    (void)peluSetElementAttributeValue(view, image, "href", href);
    (void)peluDeleteElementHandle(view, image);
}

// The size limits the time text and must not exceed QX_TILE_TEXT_SIZE, the length of the local
// buffer. If the time can't be turned into text, its status is returned and nothing is animated.
int32_t prv_sync_footer(PELUview* view, PELUelementHandle tile, uint32_t time, uint32_t size, uint8_t gate) {
    char text[QX_TILE_TEXT_SIZE] = {};
    const int32_t status = Qxapp_Switcher_GetSavedTimeText(view, time, text, size);
    if (status != 0) {
        return status;
    }
    return Qxapp_Switcher_AnimateSyncTimeTileUi(view, tile, text, gate);
}

// ---- water ----
struct tWaterUnit {
    uint32_t divisor;  // microlitres per unit
    int32_t label;     // app text
};
// Indexed directly by the summary's water_unit, so the order is fixed and the index has to be
// checked against 0 to 2 first. A further unit needs a row here and a wider check in
// Wgt_Today_RenderWater.
constexpr tWaterUnit kWaterUnits[3] = {{29574, 915301586}, {1000, 33617406}, {236588, 447241686}};

void prv_water_text(char* out, int32_t microlitres, uint32_t divisor) {
    const uint32_t tenths = Wgt_Today_WaterTenths(microlitres, divisor);
    Qxapp_Switcher_FormatTenths(out, QX_TILE_TEXT_SIZE, tenths / 10, tenths % 10);
}

// ---- weight ----
void prv_weight_text(char* out, int32_t thousandths) {
    uint32_t whole = 0, tenth = 0;
    Wgt_Today_WeightTenths(thousandths, &whole, &tenth);
    Qxapp_Switcher_FormatTenths(out, QX_TILE_TEXT_SIZE, whole, tenth);
}

const int32_t kPoundLabels[3] = {1041167753, 1037497730, 1035924863};
const int32_t kKiloLabels[3] = {893121678, 889451655, 887878788};
const int32_t kStoneLabels[3] = {1035009179, 1031339156, 1029766289};

// Writes a weight in thousandths of the unit into the record. Stones are the exception: their
// value is in thousandths of a pound, at 14 pounds to the stone. 150000 gives 10 stones with 10000
// left over, shown as 10.0 pounds in the second value. The second value and its label are left as
// they were for the other units.
void prv_format_weight(PELUview* view, tQxTileText* rec, int32_t value, uint32_t unit) {
    if (unit == kWeightStones) {
        const int32_t stones = value / 14000;
        Qxapp_Switcher_FormatInt(rec->value, sizeof(rec->value), stones);
        prv_put(rec->value_label, Qxapp_Switcher_AppText(view, Qxapp_Switcher_PickPluralStrId(kStoneLabels, stones)));
        const int32_t pounds = value % 14000;
        prv_weight_text(rec->second_value, pounds);
        prv_put(rec->second_value_label,
                Qxapp_Switcher_AppText(view, Qxapp_Switcher_PickPluralStrId(kPoundLabels, pounds / 1000)));
        return;
    }
    prv_weight_text(rec->value, value);
    const int32_t* labels = unit == kWeightKilograms ? kKiloLabels : kPoundLabels;
    // The plural form follows the whole units before rounding, and any unit code other than
    // kilograms or stones gets the pound labels.
    prv_put(rec->value_label, Qxapp_Switcher_AppText(view, Qxapp_Switcher_PickPluralStrId(labels, value / 1000)));
}

enum eWeightDirection : uint32_t { kWeightGain = 0, kWeightLose = 1 };

void prv_weight_footer(PELUview* view, char* out, int32_t amount, uint32_t direction, bool today, uint32_t unit) {
    if (amount < 50) {
        prv_put(out, today ? Qxapp_Switcher_SysText(388626287) : Qxapp_Switcher_AppText(view, 423079774));
        return;
    }
    // {pre, post} by unit (pounds, kilograms, stones), direction and plural index.
    static const int32_t kTexts[3][2][2][2] = {
        {{{260839299, 289046426}, {579605635, 285900695}}, {{466101896, 215319721}, {784802696, 212173990}}},
        {{{528161922, 9404063}, {846928258, 6258332}}, {{733424519, 1009419182}, {1052190855, 1006273451}}},
        {{{579605635, 285900695}, {579605635, 285900695}}, {{784802696, 212173990}, {784802696, 212173990}}},
    };
    uint32_t whole = 0, tenth = 0;
    Wgt_Today_WeightTenths(amount, &whole, &tenth);
    // Singular is decided on the rounded figure, so 960 thousandths, which rounds to 1.0, takes
    // the singular texts too. The stones row carries the pounds row's plural pair in both slots,
    // so this choice makes no difference there.
    const uint32_t plural = whole == 1 && tenth == 0 ? 0 : 1;
    // An unknown unit falls back to pounds, in line with the record Wgt_Today_RenderWeight reads
    // and the labels prv_format_weight picks. It also keeps the table index in range.
    const uint32_t u = unit <= kWeightStones ? unit : kWeightPounds;
    const int32_t* texts = kTexts[u][direction][plural];
    char number[QX_TILE_TEXT_SIZE];
    char middle[QX_TILE_TEXT_SIZE] = {};
    char pounds[QX_TILE_TEXT_SIZE] = {};
    if (u == kWeightStones) {
        Qxapp_Switcher_FormatInt(number, sizeof(number), amount / 14000);
        prv_put(middle, Qxapp_Switcher_AppText(view, 1031339156));
        prv_weight_text(pounds, amount % 14000);
    } else {
        prv_weight_text(number, amount);
    }
    char line[96];
    const int n = std::snprintf(line, sizeof(line), "%s%s %s %s%s", Qxapp_Switcher_AppText(view, texts[0]), number,
                                middle, pounds, Qxapp_Switcher_AppText(view, texts[1]));
    // snprintf returns the length the full text needs, even when it had to cut it. The line is
    // built in a larger buffer so that a footer too long for the tile can be noticed and logged
    // before it is put into the tile's smaller one.
    if (n > static_cast<int>(QX_TILE_TEXT_SIZE) - 1) {
        ASSERT_Log_Brief(2, reinterpret_cast<uintptr_t>(&prv_weight_footer));
    }
    prv_put(out, line);
}

// Removing the file once the weight is away from its goal lets the next arrival be stamped with a
// new day by Wgt_Today_WeightGoalDay. Without this the old day would stay, and a goal met again
// would look like one met earlier.
void prv_forget_goal_day(tQxGuiAppContext* context) {
    if (context != nullptr) {
        (void)Qxpub_File_remove(WGT_WEIGHT_GOAL_FILE);
    }
}

// Progress as the tile's signed byte, 0 for a goal met on an earlier day.
uint32_t prv_goal_progress(int64_t part, int64_t whole, bool today) {
    if (whole <= 0) {
        return 0;
    }
    // The division rounds down, so 100 needs the part to have really reached the whole: 69960 of
    // 70000 gives 99 and is kept whatever the day, while 70000 of 70000 gives 100 today and 0 on a
    // later day.
    const int8_t p = static_cast<int8_t>(part * 100 / whole);
    if (p == 100 && !today) {
        return 0;
    }
    return static_cast<uint32_t>(static_cast<int32_t>(p));
}

// A printf format with one "%d" (or "%i") and nothing else but "%%".
bool prv_one_number_format(const char* format) {
    uint32_t numbers = 0;
    for (const char* p = std::strchr(format, '%'); p != nullptr; p = std::strchr(p, '%')) {
        if (p[1] == '%') {
            p += 2;
            continue;
        }
        if (p[1] != 'd' && p[1] != 'i') return false;
        ++numbers;
        p += 2;
    }
    return numbers == 1;
}

}  // namespace

// Converts microlitres to tenths of a unit, rounded to the nearest tenth. 250000 with the divisor
// 29574 gives 845 hundredths, then 850 / 10 = 85, which prv_water_text splits into 8 and 5. Zero,
// negative amounts and a zero divisor give 0.
uint32_t Wgt_Today_WaterTenths(int32_t microlitres, uint32_t divisor) {
    if (microlitres <= 0 || divisor == 0) {
        return 0;
    }
    // 64 bits keep amount x 100 in range for any amount.
    const uint64_t hundredths = static_cast<uint64_t>(microlitres) * 100u / divisor;
    return static_cast<uint32_t>((hundredths + 5) / 10);
}

// Splits thousandths into whole units and a rounded tenth, with negative input taken as 0. 1049
// gives 1.0 and 1050 gives 1.1.
void Wgt_Today_WeightTenths(int32_t thousandths, uint32_t* whole, uint32_t* tenth) {
    const uint32_t v = thousandths > 0 ? static_cast<uint32_t>(thousandths) : 0;
    uint32_t w = v / 1000;
    uint32_t t = v % 1000 / 100;
    if (v % 100 / 10 >= 5) {
        ++t;
    }
    // Rounding can push the tenth to 10, which has to carry: 1960 starts as 1 and 9, the 6 rounds
    // the 9 up to 10, and the result is 2.0.
    if (t == 10) {
        ++w;
        t = 0;
    }
    *whole = w;
    *tenth = t;
}

// Tells whether the weight goal was first met today, using a small file that remembers the day.
// The first call near the goal finds no file and writes the record's time; later calls read that
// time back and compare it with today. A null context or a record not from today returns false
// before the file is touched.
bool Wgt_Today_WeightGoalDay(tQxGuiAppContext* context, uint32_t record_time) {
    if (context == nullptr || !Qxapp_Switcher_IsToday(record_time)) {
        return false;
    }
    // Starting from the record's own time, already known to be today, makes a short read or a file
    // that can't be created count as met today.
    uint32_t day = record_time;
    FILE* f = glueFileOpen(context->glue, WGT_WEIGHT_GOAL_FILE, "rb");
    if (f != nullptr) {
        uint8_t bytes[4] = {};
        if (glueFileRead(context->glue, bytes, 1, sizeof(bytes), f) == sizeof(bytes)) {
            // The time is stored as four bytes, lowest first, so the file doesn't depend on the
            // machine's byte order: 0x12345678 is kept as 78 56 34 12. The write below must use
            // the same order.
            day = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                  static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
        }
    } else {
        f = glueFileOpen(context->glue, WGT_WEIGHT_GOAL_FILE, "wb");
        if (f != nullptr) {
            const uint8_t bytes[4] = {static_cast<uint8_t>(day), static_cast<uint8_t>(day >> 8),
                                      static_cast<uint8_t>(day >> 16), static_cast<uint8_t>(day >> 24)};
            (void)glueFileWrite(context->glue, bytes, 1, sizeof(bytes), f);
        }
    }
    if (f != nullptr) {
        (void)glueFileClose(context->glue, f);
    }
    return Qxapp_Switcher_IsToday(day);
}

// With the gates at 0, the next call for each of the three tiles draws whatever its animate flag
// is.
void Wgt_Today_ResetGates() {
    s_food_gate = 0;
    s_water_gate = 0;
    s_weight_gate = 0;
}

// Returns 22 for a missing view or tile, and 0 without drawing when the gate refuses the call. A
// read that fails and data not sent today end in the same no-data tile. Otherwise -1 marks a
// missing figure: both missing gives the no-record message, while a missing count still shows the
// goal in the footer.
int32_t Wgt_Today_RenderFood(PELUview* view, PELUelementHandle tile, uint8_t animate) {
    if (view == nullptr || tile == 0) return 22;
    if (!prv_pass_gate(&s_food_gate, animate)) return 0;
    tQxTodayFoodBasic food = {};
    tQxTileText rec;
    Qxapp_Switcher_InitTileText(&rec);
    if (prv_src()->food(&food) != kqx_ok || !Qxapp_Switcher_IsToday(food.sent_time)) {
        prv_no_data(view, &rec);
        if (Qxapp_Switcher_SetGoalTileUi(view, tile, 0, &rec) != 0) {
            Qxapp_Switcher_Log("Failed to set food tile UI");
            return 1;
        }
        return 0;
    }
    if (food.calories_in == -1 && food.goal == -1) {
        const int32_t status = Qxapp_Switcher_SetGoalTileUi(view, tile, 0, &rec);
        if (status != 0) {
            Qxapp_Switcher_Log("Failed to set food tile UI");
            return status;
        }
        return Qxapp_Switcher_SetGoalTileMessage(view, tile, Qxapp_Switcher_AppText(view, kStrNoRecord));
    }
    if (food.calories_in != -1) {
        Qxapp_Switcher_FormatInt(rec.value, sizeof(rec.value), food.calories_in);
        prv_put(rec.value_label, Qxapp_Switcher_SysText(447976966));
    }
    // A missing count reads as -1, so the remaining amount is one more than the goal.
    const int64_t difference = static_cast<int64_t>(food.goal) - food.calories_in;
    char amount[QX_TILE_TEXT_SIZE];
    // The sign is dropped here because the surrounding texts tell under from over. Meeting the
    // goal exactly counts as over, with an amount of 0.
    Qxapp_Switcher_FormatInt(amount, sizeof(amount), static_cast<int32_t>(difference < 0 ? -difference : difference));
    const bool over = difference < 1;
    std::snprintf(rec.footer, sizeof(rec.footer), "%s%s%s", Qxapp_Switcher_AppText(view, over ? 259869499 : 615908737),
                  amount, Qxapp_Switcher_AppText(view, over ? 126498766 : 671055240));
    if (Qxapp_Switcher_SetGoalTileUi(view, tile, prv_percent(food.calories_in, food.goal), &rec) != 0) {
        Qxapp_Switcher_Log("Failed to set food tile UI");
    }
    if (food.calories_in >= food.goal) {
        prv_image(view, tile, "./Resources/widget_tray/today/food_limit.png", nullptr);
    }
    // A failed tile update above is only logged, and drawing goes on. The sync status is held back
    // so that the message for a missing count can still be set; in that case the message's status
    // is returned in its place.
    const int32_t saved = prv_sync_footer(view, tile, food.sent_time, 16, s_food_gate);
    if (food.calories_in == -1) {
        return Qxapp_Switcher_SetGoalTileMessage(view, tile, Qxapp_Switcher_AppText(view, kStrNoEntry));
    }
    return saved;
}

int32_t Wgt_Today_RenderWater(PELUview* view, PELUelementHandle tile, tQxGuiAppContext* context, uint8_t animate) {
    (void)context;
    if (view == nullptr || tile == 0) return 22;
    if (!prv_pass_gate(&s_water_gate, animate)) return 0;
    tQxTodayWaterBasic water = {};
    tQxTodaySummary info = {};
    tQxTileText rec;
    Qxapp_Switcher_InitTileText(&rec);
    // The summary supplies only the display unit and is not read if the water record fails. Both
    // have to succeed before any figure is used.
    const bool read = prv_src()->water(&water) == kqx_ok && prv_src()->summary(&info) == kqx_ok;
    // A unit the tile has no divisor or label for shows as no data.
    const bool known_unit = info.water_unit >= 0 && info.water_unit <= 2;
    // The unit check belongs to this early exit because water_unit indexes kWaterUnits further
    // down.
    if (!read || !Qxapp_Switcher_IsToday(water.sent_time) || !known_unit) {
        prv_no_data(view, &rec);
        const int32_t status = Qxapp_Switcher_SetGoalTileUi(view, tile, 0, &rec);
        if (status != 0) Qxapp_Switcher_Log("Failed to set water tile UI");
        return status;
    }
    if (water.today_amount == -1 && water.goal == -1) {
        const int32_t status = Qxapp_Switcher_SetGoalTileUi(view, tile, 0, &rec);
        if (status != 0) {
            Qxapp_Switcher_Log("Failed to set water tile UI");
            return status;
        }
        return Qxapp_Switcher_SetGoalTileMessage(view, tile, Qxapp_Switcher_AppText(view, kStrNoRecord));
    }
    const tWaterUnit& unit = kWaterUnits[info.water_unit];
    const char* label = Qxapp_Switcher_AppText(view, unit.label);
    if (water.today_amount != -1) {
        prv_water_text(rec.value, water.today_amount, unit.divisor);
        prv_put(rec.value_label, label);
    }
    if (water.goal == -1) {
        prv_put(rec.footer, Qxapp_Switcher_AppText(view, kStrNoRecord));
    } else {
        // With no amount logged, the -1 adds one microlitre to the goal, which vanishes in
        // rounding: a goal of 2000000 in the 1000 unit still gives 2000.0. The subtraction is done
        // in 64 bits before narrowing. A goal met exactly takes the second branch, with an amount
        // of 0.
        const int64_t difference = static_cast<int64_t>(water.goal) - water.today_amount;
        char amount[QX_TILE_TEXT_SIZE];
        if (difference > 0) {
            prv_water_text(amount, static_cast<int32_t>(difference), unit.divisor);
            Qxapp_Switcher_Format(rec.footer, sizeof(rec.footer), "%s%s %s%s", Qxapp_Switcher_SysText(231850023),
                                  amount, label, Qxapp_Switcher_SysText(44311619));
        } else {
            prv_water_text(amount, static_cast<int32_t>(-difference), unit.divisor);
            Qxapp_Switcher_Format(rec.footer, sizeof(rec.footer), "%s%s %s%s", Qxapp_Switcher_AppText(view, 8666309),
                                  amount, label, Qxapp_Switcher_AppText(view, 101958079));
        }
    }
    // A missing amount or goal is -1, and prv_percent turns either into 0.
    int32_t status = Qxapp_Switcher_SetGoalTileUi(view, tile, prv_percent(water.today_amount, water.goal), &rec);
    if (status != 0) {
        Qxapp_Switcher_Log("Failed to set water tile UI");
    }
    // The status of the tile update is replaced here, so the caller gets that of the sync time, or
    // of the message when no amount was logged.
    status = prv_sync_footer(view, tile, water.sent_time, QX_TILE_TEXT_SIZE, s_water_gate);
    if (water.today_amount == -1) {
        return Qxapp_Switcher_SetGoalTileMessage(view, tile, Qxapp_Switcher_AppText(view, 550296321));
    }
    return status;
}

int32_t Wgt_Today_RenderWeight(PELUview* view, PELUelementHandle tile, tQxGuiAppContext* context, uint8_t animate) {
    if (view == nullptr || tile == 0) return 22;
    if (!prv_pass_gate(&s_weight_gate, animate)) return 0;
    uint32_t unit = 1;
    uint32_t length = 0;
    // The unit is set again on failure, so the kilogram default holds even if the call wrote to
    // the variable before failing.
    if (prv_src()->user_config(kWgtSettingWeightUnit, &unit, sizeof(unit), &length) != kqx_ok) {
        unit = kWeightKilograms;
    }
    // Stones read the pounds record.
    tQxTodayWeightBasic weight = {};
    const eQxStatus read = prv_src()->weight(&weight, unit == kWeightKilograms ? 1 : 0);
    // A failed read returns its status and leaves the tile as it was, although the gate has
    // already taken this call's flag.
    if (read != kqx_ok) {
        return read;
    }
    tQxTileText rec;
    Qxapp_Switcher_InitTileText(&rec);
    // Zero means there is no weight data, whereas -1 means that one figure is missing; the two
    // lead to different tiles.
    if (weight.latest_weight == 0) {
        prv_no_data(view, &rec);
        if (Qxapp_Switcher_SetGoalExtendedTileUi(view, tile, 0, &rec) != 0) {
            Qxapp_Switcher_Log("Failed to set weight tile UI");
        }
        return 0;
    }
    if (weight.latest_weight == -1 && weight.goal_weight == -1) {
        if (Qxapp_Switcher_SetGoalTileUi(view, tile, 0, &rec) != 0) {
            Qxapp_Switcher_Log("Failed to set weight tile UI");
            return 1;
        }
        return Qxapp_Switcher_SetGoalTileMessage(view, tile, Qxapp_Switcher_SysText(kStrWeightNone));
    }
    if (weight.latest_weight == -1) {
        // The goal is formatted into a scratch record so that its value and labels can be joined
        // into the footer of the real one, whose value label says that no weight is logged.
        tQxTileText goal;
        Qxapp_Switcher_InitTileText(&goal);
        prv_format_weight(view, &goal, weight.goal_weight, unit);
        prv_put(rec.value_label, Qxapp_Switcher_SysText(kStrWeightNone));
        if (unit == kWeightStones) {
            Qxapp_Switcher_Format(rec.footer, sizeof(rec.footer), "%s%s%s%s%s%s", Qxapp_Switcher_SysText(1034755942),
                                  goal.value, goal.value_label, goal.second_value, goal.second_value_label,
                                  Qxapp_Switcher_SysText(506749602));
        } else {
            Qxapp_Switcher_Format(rec.footer, sizeof(rec.footer), "%s%s%s%s", Qxapp_Switcher_SysText(1034755942),
                                  goal.value, goal.value_label, Qxapp_Switcher_SysText(506749602));
        }
        if (Qxapp_Switcher_SetGoalExtendedTileUi(view, tile, 0, &rec) != 0) {
            Qxapp_Switcher_Log("Failed to set weight tile UI");
        }
        return Qxapp_Switcher_SetGoalTileMessage(view, tile, Qxapp_Switcher_SysText(kStrWeightNone));
    }
    prv_format_weight(view, &rec, weight.latest_weight, unit);
    uint32_t progress = 0;
    if (weight.goal_weight == -1) {
        // A weight without a goal: the footer says there is no goal (the
        // weight itself is there to see).
        prv_put(rec.footer, Qxapp_Switcher_AppText(view, kStrNoWeightGoal));
    } else {
        const int64_t latest = weight.latest_weight;
        const int64_t goal = weight.goal_weight;
        // 64 bits keep the difference from overflowing. The gap is positive while the weight is
        // below the goal; all limits below are in thousandths of the unit.
        const int64_t gap = goal - latest;
        bool today = false;
        switch (weight.goal_type) {
            case 2:  // gain
                // With a goal of 70000, a weight of 69960 leaves a gap of 40: the day is stamped,
                // the plain picture is used and the footer says the goal is met. A gap of exactly
                // 50 also stamps the day, but still shows the gain picture and 0.1 to go.
                if (gap < 51) {
                    today = Wgt_Today_WeightGoalDay(context, weight.sent_time);
                } else {
                    prv_forget_goal_day(context);
                }
                prv_image(view, tile,
                          gap > 49 ? "./Resources/widget_tray/today/weight_gain.png"
                                   : "./Resources/widget_tray/today/weight.png",
                          "Failed to set gain weight icon UI");
                prv_weight_footer(view, rec.footer, static_cast<int32_t>(gap), kWeightGain, today, unit);
                progress = prv_goal_progress(latest, goal, today);
                break;
            case 1:  // maintain
                // The day is stamped here as for the other goal types, but its answer isn't used:
                // within the band a maintained weight always shows full progress.
                if (gap < 51 && -gap < 51) {
                    (void)Wgt_Today_WeightGoalDay(context, weight.sent_time);
                } else {
                    prv_forget_goal_day(context);
                }
                if (gap >= 50) {
                    prv_weight_footer(view, rec.footer, static_cast<int32_t>(gap), kWeightGain, false, unit);
                } else if (gap < -49) {
                    prv_weight_footer(view, rec.footer, static_cast<int32_t>(-gap), kWeightLose, false, unit);
                } else {
                    prv_put(rec.footer, Qxapp_Switcher_AppText(view, 402563796));
                }
                prv_image(view, tile,
                          gap >= 50   ? "./Resources/widget_tray/today/weight_gain.png"
                          : gap < -49 ? "./Resources/widget_tray/today/weight_lose.png"
                                      : "./Resources/widget_tray/today/weight.png",
                          "Failed to set maintain weight icon UI");
                progress = 100;
                // Outside the band the smaller weight is divided by the larger, so progress falls
                // on both sides of the goal. With a goal of 70000, both 66000 and 74000 give 94.
                if (gap >= 51) {
                    progress = prv_percent(latest, goal);
                } else if (-gap >= 51) {
                    progress = prv_percent(goal, latest);
                }
                break;
            case 0: {  // lose
                // The gap turned round, so that it is positive while there is weight to lose.
                // Progress is then goal over weight: 70000 against 80000 gives 87, rising to 100
                // as the weight comes down.
                const int64_t excess = latest - goal;
                if (excess < 51) {
                    today = Wgt_Today_WeightGoalDay(context, weight.sent_time);
                } else {
                    prv_forget_goal_day(context);
                }
                prv_image(view, tile,
                          excess > 49 ? "./Resources/widget_tray/today/weight_lose.png"
                                      : "./Resources/widget_tray/today/weight.png",
                          "Failed to set lose weight icon UI");
                prv_weight_footer(view, rec.footer, static_cast<int32_t>(excess), kWeightLose, today, unit);
                progress = prv_goal_progress(goal, latest, today);
                break;
            }
            // An unknown goal type is shown like a weight without a goal, and its progress stays
            // 0.
            default: prv_put(rec.footer, Qxapp_Switcher_AppText(view, kStrNoWeightGoal)); break;
        }
        (void)prv_sync_footer(view, tile, weight.sent_time, QX_TILE_TEXT_SIZE, s_weight_gate);
    }
    const int32_t status = Qxapp_Switcher_SetGoalExtendedTileUi(view, tile, progress, &rec);
    if (status != 0) {
        Qxapp_Switcher_Log("Failed to set weight tile UI");
    }
    return status;
}

// Has no gate, so each call with a valid view and tile draws. The order of the checks matters: no
// data from today, then both figures missing, then only the sleep time missing, so the hour and
// minute split below never sees a -1 time.
int32_t Wgt_Today_RenderSleep(PELUview* view, PELUelementHandle tile) {
    if (view == nullptr || tile == 0) return 22;
    tQxTodaySleepBasic sleep = {};
    tQxTileText rec;
    Qxapp_Switcher_InitTileText(&rec);
    if (prv_src()->sleep(&sleep) != kqx_ok || !Qxapp_Switcher_IsToday(sleep.sent_time)) {
        prv_no_data(view, &rec);
        const int32_t status = Qxapp_Switcher_SetGoalExtendedTileUi(view, tile, 0, &rec);
        if (status != 0) Qxapp_Switcher_Log("Failed to set sleep tile UI to no data");
        return status;
    }
    // The record keeps "none" as all ones in each field.
    const int16_t minutes = static_cast<int16_t>(sleep.total_asleep);
    const int16_t goal = sleep.goal;
    const int8_t score = static_cast<int8_t>(sleep.main_score);
    if (minutes == -1 && goal == -1) {
        if (Qxapp_Switcher_SetGoalTileUi(view, tile, 0, &rec) != 0) {
            Qxapp_Switcher_Log("Unable to set sleep tile UI");
            return 1;
        }
        return Qxapp_Switcher_SetGoalTileMessage(view, tile, Qxapp_Switcher_AppText(view, kStrNoRecord));
    }
    // Without a sleep time the footer gives the goal instead, split into hours and minutes: 480
    // becomes 8 and 0.
    if (minutes == -1) {
        std::snprintf(rec.footer, sizeof(rec.footer), "%s %d %s %d %s", Qxapp_Switcher_AppText(view, 194425655),
                      goal / 60, Qxapp_Switcher_AppText(view, 584803305), goal % 60,
                      Qxapp_Switcher_AppText(view, 595445339));
        if (Qxapp_Switcher_SetGoalExtendedTileUi(view, tile, 0, &rec) != 0) {
            Qxapp_Switcher_Log("Failed to set sleep tile UI to no data");
        }
        return Qxapp_Switcher_SetGoalTileMessage(view, tile, Qxapp_Switcher_AppText(view, 289438169));
    }
    // 435 minutes show as 7 and 15. Against a goal of 480 the progress below is 90; a missing goal
    // gives 0.
    std::snprintf(rec.value, sizeof(rec.value), "%d", minutes / 60);
    prv_put(rec.value_label, Qxapp_Switcher_AppText(view, 584803305));
    std::snprintf(rec.second_value, sizeof(rec.second_value), "%d", minutes % 60);
    prv_put(rec.second_value_label, Qxapp_Switcher_AppText(view, 595445339));
    if (score == -1) {
        prv_put(rec.footer, Qxapp_Switcher_AppText(view, 425633530));
    } else {
        // The word changes at 60, 80 and 90, with each limit belonging to the higher band: 79
        // takes the second word and 80 the third.
        const int32_t word = score < 60 ? 765193878 : score < 80 ? 422699142 : score < 90 ? 660398221 : 744244805;
        std::snprintf(rec.footer, sizeof(rec.footer), "%s %hhd %s", Qxapp_Switcher_AppText(view, 193607469), score,
                      Qxapp_Switcher_AppText(view, word));
    }
    const int32_t status = Qxapp_Switcher_SetGoalExtendedTileUi(view, tile, prv_percent(minutes, goal), &rec);
    if (status != 0) {
        Qxapp_Switcher_Log("Failed to set sleep tile UI");
    }
    return status;
}

// Shows or hides the whole tile and, when shown, switches between two layouts: a score, or a
// message with a spacer. It returns 22 if a child or the display attribute can't be had, otherwise
// 0, also when the record can't be read and the tile is hidden. Failures while setting single
// elements are not reported.
int32_t Wgt_Today_RenderReadiness(PELUview* view, PELUelementHandle tile) {
    if (view == nullptr || tile == 0) return 22;
    const PELUelementHandle dial = Qxapp_Switcher_Child(view, tile, "readiness-dial");
    const PELUelementHandle value = Qxapp_Switcher_Child(view, tile, "tile-value");
    const PELUelementHandle message = Qxapp_Switcher_Child(view, tile, "tile-message");
    const PELUelementHandle spacer = Qxapp_Switcher_Child(view, tile, "tile-spacer");
    const PELUelementHandle footer = Qxapp_Switcher_Child(view, tile, "tile-footer");
    char display[16] = {};
    int32_t status = 22;
    if (dial != 0 && value != 0 && message != 0 && spacer != 0 && footer != 0 &&
        peluGetElementAttributeValue(view, tile, "display", display, sizeof(display)) == 0) {
        status = 0;
        tQxTodayReadiness r = {};
        const bool read = prv_src()->readiness(&r) == kqx_ok;
        const bool enabled = read && r.feature_enabled != 0;
        const char* wanted = enabled ? "inline" : "none";
        // The attribute is written only when it differs from what the tile already has, so an
        // unchanged tile isn't touched.
        if (std::strcmp(display, wanted) != 0) {
            (void)peluSetElementAttributeValue(view, tile, "display", wanted);
        }
        if (enabled) {
            // Read as a signed byte, so all ones becomes -1 and counts as no days left to wear.
            const int8_t wear = static_cast<int8_t>(r.wear_for_days);
            char foot[160] = {};
            char text[160] = {};
            // Days left to wear outrank everything else: even a score from today is replaced by
            // the message while the count is above 0. Without such days, a score of 128 or more or
            // a date other than today leads to the same layout with its own texts.
            if (r.score >= 128 || wear > 0 || !Qxapp_Switcher_IsToday(r.date)) {
                Qxapp_Switcher_SetElementShown(view, value, false);
                Qxapp_Switcher_SetElementShown(view, message, true);
                Qxapp_Switcher_SetElementShown(view, spacer, true);
                Qxapp_Switcher_SetElementShown(view, footer, true);
                (void)peluSetElementAttributeValue(view, dial, "class", wear > 0 ? "readiness-wear" : "readiness-none");
                if (wear < 1) {
                    (void)Qxapp_Switcher_CopySysText(977283246, foot, sizeof(foot));
                } else if (wear == 1) {
                    (void)Qxapp_Switcher_CopySysText(425309841, foot, sizeof(foot));
                } else {
                    char format[160] = {};
                    (void)Qxapp_Switcher_CopySysText(374132521, format, sizeof(format));
                    // The language file's text carries one number for the days; a
                    // text with any other conversion is shown as it stands.
                    if (prv_one_number_format(format)) {
                        std::snprintf(foot, sizeof(foot), format, static_cast<int>(wear));
                    } else {
                        std::snprintf(foot, sizeof(foot), "%s", format);
                    }
                }
                (void)Qxapp_Switcher_CopySysText(wear < 1 ? 389452212 : 1000023632, text, sizeof(text));
                (void)peluSetWidgetText(view, message, "text", "*", text);
            } else {
                static const char* const kClasses[3] = {"readiness-low", "readiness-good", "readiness-excellent"};
                static const uint32_t kFooters[3] = {729531187, 533604135, 271060063};
                // The state runs from 1 to 3 and is used less one as the index of both tables, so
                // this check must come before either lookup. Any other state keeps the score but
                // takes the "readiness-none" class and a separate footer.
                const bool known = r.state >= 1 && r.state <= 3;
                Qxapp_Switcher_SetElementShown(view, value, true);
                Qxapp_Switcher_SetElementShown(view, footer, true);
                Qxapp_Switcher_SetElementShown(view, spacer, false);
                Qxapp_Switcher_SetElementShown(view, message, false);
                // Scores from 101 to 127 get this far and are shown as 100.
                std::snprintf(text, sizeof(text), "%d", r.score > 100 ? 100 : r.score);
                (void)peluSetWidgetText(view, value, "text", "*", text);
                (void)peluSetElementAttributeValue(view, dial, "class",
                                                   known ? kClasses[r.state - 1] : "readiness-none");
                (void)Qxapp_Switcher_CopySysText(known ? kFooters[r.state - 1] : 88160048, foot, sizeof(foot));
            }
            (void)peluSetWidgetText(view, footer, "text", "*", foot);
        }
    }
    // The handles are released on every path after the lookups, including the one where only some
    // children were found; the zero ones are skipped. An early return added above would leave them
    // unreleased.
    for (PELUelementHandle e : {dial, value, message, spacer, footer}) {
        if (e != 0) (void)peluDeleteElementHandle(view, e);
    }
    return status;
}
