/*
 * Turns clock seconds into local calendar fields and supplies the locale data for date and time
 * texts. The id getters map an index to a system string id, and glueCopyLocaleString turns such an
 * id into text. Two constant tables hand these functions, the clock type and the string table and
 * language look-ups to the formatter and the localisation library, which
 * QxGuiGlue_InstallLocaleHooks does in one step.
 */
#include "qx_private/qx_gui/qx_gui_vimo_localtime_r.h"

#include "external_libs/vimo/glue/glue_strftime.h"
#include "external_libs/vimo/source/i18n/uifwk_i18n.h"
#include "products/common/src/vimo_stubs/qx_vos_i18n_sim.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos/qx_vos_timer_utils.h"
#include "source/pelu/libpelu/svgml/svgml.h"

static constexpr uint32_t kMonthNames[12] = {0x0117FC04, 0x0517FD04, 0x0917FE04, 0x0D17FF04, 0x11170005, 0x15170105,
                                             0x19170205, 0x1D170305, 0x21170405, 0x3D1CFB05, 0x011CFC05, 0x051CFD05};
static constexpr uint32_t kMonthAbbrevs[12] = {0x03D1FB85, 0x07D1FC85, 0x0BD1FD85, 0x0FD1FE85, 0x13D1FF85, 0x17D10086,
                                               0x1BD10186, 0x1FD10286, 0x23D10386, 0x3FD6FA86, 0x03D6FB86, 0x07D6FC86};
static constexpr uint32_t kWeekdayNames[7] = {0x349414D2, 0x389415D2, 0x3C9416D2, 0x009417D2,
                                              0x049418D2, 0x089419D2, 0x0C941AD2};
static constexpr uint32_t kWeekdayAbbrevs[7] = {0x050EB1B5, 0x090EB2B5, 0x0D0EB3B5, 0x110EB4B5,
                                                0x150EB5B5, 0x190EB6B5, 0x1D0EB7B5};
static constexpr uint32_t kMeridiems[2] = {0x145792B8, 0x3958A1B8};
static constexpr uint32_t kMeridiemsLower[2] = {0x1D7293BA, 0x0273A2BA};
static constexpr uint32_t kTimeSeparator = 0x179588C8;

static constexpr char kQxSource[] = "qx_gui_vimo_localtime_r.cpp";

// Clock weekday 6 becomes 0, Sunday, and 0 becomes 1, Monday.
struct tm* vimo_localtime_r(const time_t* seconds, struct tm* out) {
    QX_CHECK_AT(seconds != nullptr && out != nullptr, kQxSource, 21);
    uint16_t year = 0;
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
    (void)Qx_Vos_SecondsToLocalDateTime(static_cast<uint32_t>(*seconds), &year, &month, &day, &hour, &minute, &second);
    *out = {};
    // struct tm counts years from 1900 and months from 0: March 2024 is stored as 124 and 2.
    out->tm_year = year - 1900;
    out->tm_mon = month - 1;
    out->tm_mday = day;
    out->tm_hour = hour;
    out->tm_min = minute;
    out->tm_sec = second;
    // The clock's weekdays start on Monday.
    out->tm_wday = (Qx_Vos_DayOfWeek(year, month, day) + 1) % 7;
    return out;
}

template <size_t N>
static int32_t prv_id(const uint32_t (&table)[N], int32_t index) {
    // The ids in these tables are below 0x80000000, so none turns negative in the cast and -1
    // stays free to mean a bad index.
    return index < 0 || static_cast<size_t>(index) >= N ? -1 : static_cast<int32_t>(table[index]);
}

int32_t glueGetMonthNameId(int32_t month) { return prv_id(kMonthNames, month); }
int32_t glueGetMonthAbbrevId(int32_t month) { return prv_id(kMonthAbbrevs, month); }
int32_t glueGetWeekdayNameId(int32_t day) { return prv_id(kWeekdayNames, day); }
int32_t glueGetWeekdayAbbrevId(int32_t day) { return prv_id(kWeekdayAbbrevs, day); }
// The index must be exactly 0 or 1; another non-zero value gives -1, not the afternoon text.
int32_t glueGetMeridiemId(int32_t after_noon) { return prv_id(kMeridiems, after_noon); }
int32_t glueGetMeridiemLowerId(int32_t after_noon) { return prv_id(kMeridiemsLower, after_noon); }
uint32_t glueGetTimeSeparatorId() { return kTimeSeparator; }

uint32_t glueCopyLocaleString(uint32_t id, char* buffer, uint32_t size) {
    uint32_t length = 0;
    // A null buffer ends the test before the look-up is made.
    if (buffer == nullptr || Qx_Vos_I18n_SysLocaleGetText(id, buffer, size, &length) != kqx_ok) {
        if (buffer != nullptr && size > 0) {
            buffer[0] = '\0';
        }
        return 0;
    }
    return length;
}

int32_t glueIs24HourClock() {
    // The clock type setting, as the public user configuration reads it.
    uint32_t clock_type = 0;
    if (QxSystemSettings_Get(kqx_system_setting_clockType, &clock_type, sizeof clock_type) != kqx_ok) {
        return 0;
    }
    return clock_type != 0 ? 1 : 0;
}

// The string table the application that owns the view loaded into its GUI context.
static bool prv_view_string_table(PELUview* view, const void** table) {
    // On false, *table is left as it was. True says that a host record was found; the block itself
    // is not tested.
    if (view == nullptr || view->glue == nullptr) {
        return false;
    }
    auto* host = static_cast<tQxGuiVimoCtx*>(glueGetSystemContext(view->glue));
    if (host == nullptr) {
        return false;
    }
    *table = host->language_block;
    return true;
}

// The entries are matched by position. Several share one signature, so two swapped entries would
// still compile and give the wrong names.
static const tGlueStrftimeHost kStrftimeHost = {
    glueIs24HourClock,      glueCopyLocaleString, glueGetMonthNameId,     glueGetMonthAbbrevId,   glueGetWeekdayNameId,
    glueGetWeekdayAbbrevId, glueGetMeridiemId,    glueGetMeridiemLowerId, glueGetTimeSeparatorId,
};

static const tUifwkI18nGlueHooks kI18nHooks = {prv_view_string_table, glueGetLanguageCode};

void QxGuiGlue_InstallLocaleHooks() {
    // Both tables have static storage, so the pointers stay valid after this returns.
    GlueStrftime_SetHost(&kStrftimeHost);
    Uifwk_I18n_SetGlueHooks(&kI18nHooks);
}
