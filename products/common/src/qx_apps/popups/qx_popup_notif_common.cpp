// The content of the notification popups: texts, colour, application icon
// and timestamp from a record's NotificationCommonExpression (36), alert
// expression (39) or nudge sections, written within the view's length limits.
#include <pb_decode.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "external_libs/vimo/glue/glue_strftime.h"
#include "products/common/src/qx_apps/popups/qx_popup_notif_records.h"
#include "products/common/src/qx_apps/popups/qx_popups_system.h"
#include "products/common/src/vimo_stubs/qx_vos_i18n_sim.h"
#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_switchboard/qx_switchboard_data_access.h"
#include "qx_private/qx_switchboard/qx_switchboard_read_utils.h"
#include "qx_private/qx_switchboard/qx_switchboard_record_store.h"
#include "qx_private/qx_switchboard/qx_switchboard_util.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

// Fills the elements of a popup view from one stored section at a time. The populate functions
// point a shared context at the view and walk the section body: texts go to their elements as they
// are decoded, while numbers are collected and applied once the walk is done. Texts pass through
// one static buffer, so a fill must end before the next begins. When a walk fails, texts already
// written stay in place. Other functions probe, decode or dispatch a section without touching a
// view.
static constexpr char kQxSource[] = "products/common/src/qx_apps/popups/qx_popup_notif_common.cpp";

namespace {

constexpr uint32_t kHolder = kqx_swb_client_notification_center;
constexpr uint32_t kNotifCommonType = 36;
// All bits set. This is the fallback when neither an icon row nor the section gives a colour.
constexpr int32_t kWhite = -1;
constexpr int32_t kStateEnable = 8;
constexpr int32_t kStateDisable = 9;
constexpr uint32_t kNudgePattern = 32;

// The text buffer and decode context every fill shares (fills never overlap).
char s_text[QX_POPUP_NOTIF_TEXT_BUFFER];
// The populate functions must set view and parent before they decode, because the text callbacks
// reach the view through this one object. The buffer and its size stay as set here.
tQxPopupNotifDecodeCtx s_ctx = {nullptr, 0, s_text, sizeof(s_text)};

// A row gives its colour either as rgb, with red in the high byte, or as a theme name. When theme
// is set, rgb is not read.
struct tIconColour {
    uint32_t icon;
    uint32_t rgb;
    const char* theme;
};
constexpr tIconColour kIconColours[] = {
    {128, 0xFF6666, nullptr},    {129, 0xFF5967, nullptr}, {130, 0xFF5967, nullptr},  {131, 0, "device-lime"},
    {133, 0x0084FF, nullptr},    {134, 0x0084FF, nullptr}, {135, 0x48F0E8, nullptr},  {136, 0xDE5448, nullptr},
    {137, 0x1BA261, nullptr},    {138, 0xFFFFFF, nullptr}, {139, 0x3096FF, nullptr},  {140, 0xFFFFFF, nullptr},
    {141, 0xFFE812, nullptr},    {142, 0x00B900, nullptr}, {143, 0x178FF8, nullptr},  {144, 0xDB0A21, nullptr},
    {145, 0xFFFFFF, nullptr},    {146, 0x4664C8, nullptr}, {147, 0x00B0ED, nullptr},  {148, 0xFFFFFF, nullptr},
    {149, 0xFFFC00, nullptr},    {150, 0x1DA1F2, nullptr}, {151, 0x8053FF, nullptr},  {152, 0x2DC100, nullptr},
    {153, 0x26D045, nullptr},    {154, 0x9940FF, nullptr}, {155, 0xFF9900, nullptr},  {156, 0x6E55EB, nullptr},
    {157, 0xF52828, nullptr},    {158, 0xFFC107, nullptr}, {159, 0x4285F4, nullptr},  {160, 0x0DA960, nullptr},
    {161, 0x2196F3, nullptr},    {162, 0x36BBF7, nullptr}, {163, 0xFFFFFF, nullptr},  {164, 0x78C159, nullptr},
    {165, 0x82BC23, nullptr},    {166, 0x0077B7, nullptr}, {167, 0xFF00BF, nullptr},  {168, 0x00B246, nullptr},
    {169, 0xFFFFFF, nullptr},    {170, 0x3E6CF6, nullptr}, {171, 0x106E33, nullptr},  {172, 0xEF4D23, nullptr},
    {173, 0xFFFFFF, nullptr},    {174, 0xE44614, nullptr}, {175, 0xFFFFFF, nullptr},  {176, 0x5375BF, nullptr},
    {177, 0x3C94CE, nullptr},    {178, 0xFF0000, nullptr}, {179, 0xB0B0B0, nullptr},  {180, 0, "device-orange"},
    {181, 0, "device-lavender"}, {182, 0, "device-green"}, {183, 0, "device-purple"}, {184, 0, "device-red"},
};

// These values already have blue in the high byte, the order prv_swap_red_blue produces, and are
// returned as they stand. Running them through the swap as well would exchange red and blue.
struct tThemeColour {
    const char* name;
    uint32_t value;
};
constexpr tThemeColour kThemeColours[] = {
    {"device-blue", 0xFF864D},
    {"device-blue-sec", 0xB25D35},
    {"device-cyan", 0xEDB915},
    {"device-cyan-sec", 0xA6810E},
    {"device-fuchsia", 0xBB45E6},
    {"device-fuchsia-sec", 0x8230A0},
    {"device-green", 0x74B52C},
    {"device-green-sec", 0x517F1E},
    {"device-lavender", 0xFF7381},
    {"device-lavender-sec", 0xB3505A},
    {"device-lime", 0x14B372},
    {"device-lime-sec", 0x14B372},
    {"device-magenta", 0x7C24F1},
    {"device-magenta-sec", 0x5619A8},
    {"device-orange", 0x2D75FF},
    {"device-orange-sec", 0x1F51B2},
    {"device-pink", 0xB778FF},
    {"device-pink-sec", 0x000066},
    {"device-purple", 0xFB58C6},
    {"device-purple-sec", 0xB03D8A},
    {"device-red", 0x614DFA},
    {"device-red-sec", 0x4335AE},
    {"device-teal", 0xB9B000},
    {"device-teal-sec", 0x817A00},
    {"device-white", 0xFFFFFF},
    {"device-white-sec", 0x505050},
    {"device-yellow", 0x00A5F0},
    {"device-yellow-sec", 0x0073A7},
    {"qx-aqua", 0xDEF73B},
    {"qx-black", 0x000000},
    {"qx-blue", 0xFF864D},
    {"qx-cerulean", 0xFF8080},
    {"qx-cyan", 0xEDB915},
    {"qx-dark-gray", 0x505050},
    {"qx-extra-dark-gray", 0x303030},
    {"qx-gray", 0x808080},
    {"qx-green", 0x74B52C},
    {"qx-green-press", 0x224013},
    {"qx-indigo", 0xFF4C5B},
    {"qx-lavender", 0xFF7381},
    {"qx-light-gray", 0xA0A0A0},
    {"qx-lime", 0x14B372},
    {"qx-magenta", 0x7C24F1},
    {"qx-medium-gray", 0x808080},
    {"qx-mint", 0x7DE35B},
    {"qx-orange", 0x2D75FF},
    {"qx-peach", 0x33CCFF},
    {"qx-pink", 0xB778FF},
    {"qx-plum", 0x7C1EA5},
    {"qx-purple", 0xFB58C6},
    {"qx-red", 0x614DFA},
    {"qx-slate", 0xB59070},
    {"qx-slate-press", 0x402C1B},
    {"qx-violet", 0xB828D8},
    {"qx-white", 0xFFFFFF},
    {"qx-yellow", 0x00A5F0},
    {"qx-yellow-press", 0x034039},
};

// Turns 0x0084FF into 0xFF8400: the low byte moves up, the middle byte stays and the high byte
// moves down. Bits above the lowest 24 are dropped.
int32_t prv_swap_red_blue(uint32_t rgb) {
    return static_cast<int32_t>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

// Length of the UTF-8 character at p (at most left bytes), 0 when invalid or overlong.
uint32_t prv_utf8_length(const uint8_t* p, size_t left) {
    // The first byte is read before left is checked, so left must be at least 1. A character cut
    // off by the end of the text, such as 0xE2 0x80 with left 2, needs 3 bytes and gives 0.
    uint8_t b = p[0];
    uint32_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || n > left) {
        return 0;
    }
    for (uint32_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            return 0;
        }
    }
    // Refuses lead bytes whose value would fit a shorter form: 0xC0 and 0xC1, 0xE0 followed by
    // less than 0xA0, and 0xF0 followed by less than 0x90. Lead bytes above 0xF4 lie past the
    // Unicode range.
    if ((n == 2 && b < 0xC2) || (n == 3 && b == 0xE0 && p[1] < 0xA0) || (n == 4 && b == 0xF0 && p[1] < 0x90) ||
        (n == 4 && b > 0xF4)) {
        return 0;
    }
    return n;
}

void prv_strip_trailing_spaces(char* text) {
    size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ') {
        text[--n] = '\0';
    }
}

// Reads a string field into the context buffer (the rest is skipped).
bool prv_read(pb_istream_t* stream, tQxPopupNotifDecodeCtx* ctx) {
    size_t n = stream->bytes_left;
    // One byte is kept back for the terminator, so a text of size bytes or more loses its end. The
    // cut counts bytes and can split a character; PopupNotifCommon_SetTextLimited later stops in
    // front of such a remnant.
    size_t room = ctx->size - 1;
    size_t take = n < room ? n : room;
    if (!pb_read(stream, reinterpret_cast<pb_byte_t*>(ctx->buffer), take)) {
        return false;
    }
    ctx->buffer[take] = '\0';
    // A null buffer makes pb_read discard the bytes, which leaves the stream at the end of the
    // string even when the text did not fit.
    if (stream->bytes_left > 0 && !pb_read(stream, nullptr, stream->bytes_left)) {
        return false;
    }
    prv_strip_trailing_spaces(ctx->buffer);
    return true;
}

bool prv_decode_text(pb_istream_t* stream, void** arg, uint32_t flags, bool only_if_empty, bool textarea) {
    auto* a = static_cast<tQxPopupNotifTextArg*>(*arg);
    // The string is read before the element is looked at, so the stream has moved past the field
    // even when the text is not used.
    if (a == nullptr || a->ctx == nullptr || !prv_read(stream, a->ctx)) {
        return false;
    }
    // A layout without this element is allowed: the text is dropped and decoding goes on.
    if (a->element == 0) {
        Qx_Print_Format(textarea ? "%s:%u:  Skipping null element\r\n" : "%s:%u:  couldn't find element\n", kQxSource,
                        __LINE__);
        return true;
    }
    if (only_if_empty) {
        // The first byte alone decides whether the element is empty, so a small buffer is enough.
        // If the current text cannot be read, the element counts as empty and is filled.
        char current[10] = {};
        if (peluGetWidgetText(a->ctx->view, a->element, nullptr, nullptr, current, sizeof(current)) == 0 &&
            current[0] != '\0') {
            return true;
        }
    }
    // A failure here is passed on as a decode failure. An element without a text-length of at
    // least 1 is enough to cause it, so each element filled this way needs that attribute in its
    // layout.
    if (PopupNotifCommon_SetTextLimited(a->ctx->view, a->element, a->ctx->size, a->ctx->buffer, flags) != 0) {
        if (textarea) {
            Qx_Print_Format("Failed to set PELU element text\r\n");
        } else {
            Qx_Print_Format("%s:%u:  peluSetWidgetText failed\n", kQxSource, __LINE__);
        }
        return false;
    }
    return true;
}

// ---- section walking ----

// One field of a section body: its number, wire type and the stream at its value.
typedef bool (*tFieldFn)(uint32_t tag, pb_wire_type_t type, pb_istream_t* stream, void* user);

// Opens a section (holder 12), walks its body and gives everything back.
eQxStatus prv_decode_section(uint32_t section_id, tFieldFn fn, void* user) {
    uint32_t record_id = 0;
    const char* error = nullptr;
    // Maps the callback's answer to 1 or -1 and never to 0, so the walker is not told that a field
    // was left unread. A tFieldFn must therefore read or skip the field itself before it returns
    // true.
    const eQxStatus rc = PopupNotifRecords_WalkSection(
        section_id, kHolder,
        [&](pb_istream_t* stream, uint32_t tag, pb_wire_type_t type) { return fn(tag, type, stream, user) ? 1 : -1; },
        &record_id, &error);
    if (error != nullptr) {  // opened, but the body did not decode
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s:%u:  Failed to decode %u [%s]", kQxSource, __LINE__, record_id, error);
    }
    return rc;
}

// ---- the NotificationCommon fill ----

struct tNotifFields {
    // Callers zero the struct and set the arguments they use. An argument whose ctx is still null
    // makes prv_decode_text fail, while one with a context but element 0 is skipped quietly.
    tQxPopupNotifTextArg app_name, title, content, subtitle;
    bool has_colour, has_icon, has_time, has_template;
    uint64_t colour, icon, time, template_id;
    tQxPopupNotifTextArg nudge_title, nudge_message;
    // Chooses between the two sets of text targets for the same field numbers in prv_notif_field.
    bool nudge;
};

bool prv_notif_field(uint32_t tag, pb_wire_type_t type, pb_istream_t* stream, void* user) {
    auto* f = static_cast<tNotifFields*>(user);
    // A text field with an unexpected wire type is skipped and does not fail the section.
    auto text = [&](tQxPopupNotifTextArg* arg, tQxPopupDecodeFn fn) {
        if (type != PB_WT_STRING) {
            return pb_skip_field(stream, type);
        }
        return PopupNotifRecords_String(stream, PB_WT_STRING, fn, arg);
    };
    switch (tag) {
        case 2: f->has_colour = true; return PopupNotifRecords_Varint(stream, type, &f->colour);
        case 3: f->has_icon = true; return PopupNotifRecords_Varint(stream, type, &f->icon);
        case 4:
            // Nudge fills leave the app_name and subtitle arguments unset. Fields 4 and 8 have to
            // be skipped for them, since decoding into an argument without a context would fail
            // the whole section.
            return f->nudge ? pb_skip_field(stream, type)
                            : text(&f->app_name, &PopupNotifCommon_decode_string_to_setwidgettext);
        case 5:
            return f->nudge ? text(&f->nudge_title, &PopupNotifCommon_decode_string_to_setwidgettext)
                            : text(&f->title, &PopupNotifCommon_decode_string_to_setwidgettext);
        case 6:
            return f->nudge ? text(&f->nudge_message, &PopupNotifCommon_decode_string_to_setwidgettext_notrunc)
                            : text(&f->content, &PopupNotifCommon_decode_string_to_setwidgettext);
        case 7: f->has_time = true; return PopupNotifRecords_Varint(stream, type, &f->time);
        case 8:
            return f->nudge ? pb_skip_field(stream, type)
                            : text(&f->subtitle, &PopupNotifCommon_decode_string_to_setwidgettext);
        case 9: f->has_template = true; return PopupNotifRecords_Varint(stream, type, &f->template_id);
        default: return pb_skip_field(stream, type);
    }
}

void prv_clear(PELUview* view, PELUelementHandle e) {
    if (e != 0) {
        (void)peluSetWidgetText(view, e, nullptr, nullptr, "");
    }
}

void prv_set_fill(PELUview* view, PELUelementHandle popup, int32_t colour) {
    PELUattributeHandle fill = peluGetAttribute(view, popup, "fill");
    // A failure is just logged, so the fill goes on with whatever colour the popup had.
    if (fill == 0 || peluSetColorAttributeValue(view, popup, fill, colour) != 0) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s:%u:  setting color failed", kQxSource, __LINE__);
    }
}

void prv_text_of(PELUview* view, PELUelementHandle e, char* buffer, int32_t size) {
    // Emptied first so that a missing element reads as an empty text.
    buffer[0] = '\0';
    if (e != 0) {
        (void)peluGetWidgetText(view, e, nullptr, nullptr, buffer, size);
    }
}

// Without an icon the texts move down one place: title "Meeting" with app name "Calendar" becomes
// title "Calendar" and subtitle "Meeting". Both texts are read before either is written, because
// the title element is source and target. An earlier subtitle is overwritten.
void PopupNotifCommon_HandleNoIcon(PELUview* view, PELUelementHandle icon, PELUelementHandle title,
                                   PELUelementHandle subtitle, PELUelementHandle app_name) {
    if (icon != 0) {
        (void)peluSetElementAttributeValue(view, icon, "display", "none");
    }
    char title_text[QX_POPUP_NOTIF_TEXT_BUFFER];
    char app_text[QX_POPUP_NOTIF_TEXT_BUFFER];
    prv_text_of(view, title, title_text, sizeof(title_text));
    prv_text_of(view, app_name, app_text, sizeof(app_text));
    if (subtitle != 0) {
        (void)peluSetWidgetText(view, subtitle, nullptr, nullptr, title_text);
    }
    if (title != 0) {
        (void)peluSetWidgetText(view, title, nullptr, nullptr, app_text);
    }
}

void handleNoTitle(PELUview* view, PELUelementHandle title, PELUelementHandle app_name) {
    char text[QX_POPUP_NOTIF_TEXT_BUFFER];
    prv_text_of(view, title, text, sizeof(text));
    // A title that is already there is kept; the app name stands in for an empty one.
    if (text[0] != '\0' || title == 0) {
        return;
    }
    prv_text_of(view, app_name, text, sizeof(text));
    (void)peluSetWidgetText(view, title, nullptr, nullptr, text);
}

// The element's current width is handed to the path lookup, so the icon element must exist and
// have its size by now. An icon id without a path hides the element and does not count as an
// error.
void PopupNotifCommon_SetAppIcon(PELUview* view, uint32_t icon_id, PELUelementHandle icon, PELUelementHandle animate) {
    int32_t width = 0;
    int32_t height = 0;
    (void)peluGetElementSize(view, icon, &width, &height);
    char path[160] = {};
    bool found =
        Qx_Switchboard_GetPredefinedIconPath(icon_id, path, sizeof(path), static_cast<uint32_t>(width)) == kqx_ok;
    if (found) {
        (void)peluSetWidgetImage(view, icon, nullptr, nullptr, path);
        (void)peluSetElementAttributeValue(view, icon, "display", "inline");
    } else {
        (void)peluSetElementAttributeValue(view, icon, "display", "none");
    }
    // The event tells the layout whether an icon was found: kqx_pelu_ev_enable if so,
    // kqx_pelu_ev_custom if not.
    if (animate != 0) {
        (void)peluAnimateWidget(view, animate, found ? kqx_pelu_ev_enable : kqx_pelu_ev_custom, 0);
    }
}

void setTimestamp(PELUview* view, PELUelementHandle parent, uint64_t timestamp) {
    PELUelementHandle e = peluGetElementById(view, parent, "timestamp", "*");
    if (e == 0) {
        return;
    }
    (void)peluSetElementAttributeValue(view, e, "display", "inline");
    uint64_t now = Qx_Vos_GetRtcSeconds(nullptr);
    // A time ahead of the clock gives age 0, since the unsigned subtraction would otherwise wrap
    // to a huge age and select the date format.
    uint64_t age = timestamp < now ? now - timestamp : 0;
    // Replaces a missing text with an empty one, because the results go to snprintf as strings and
    // to glue_strftime as the format.
    auto get = [&](int32_t id) {
        const char* t = appCommon_GetText(view, id);
        return t != nullptr ? t : "";
    };
    // Borrows the decode buffer. This is allowed because the populate functions call here after
    // their section walk has ended and its texts have been handed on.
    char* out = s_text;
    out[0] = '\0';
    if (age < 120) {
        uint32_t length = 0;
        if (Qx_Vos_I18n_SysLocaleGetText(745353770, out, sizeof(s_text), &length) != kqx_ok) {
            out[0] = '\0';
        }
    } else if (age < 3600) {
        // Whole minutes, rounded down, between a localized prefix and suffix: age 150 shows 2 and
        // age 3599 shows 59. The hours below work the same way, from 3600 to 86399 seconds.
        std::snprintf(out, sizeof(s_text), "%s%d%s", get(180922675), static_cast<int>(age / 60), get(25767980));
    } else if (age < 86400) {
        std::snprintf(out, sizeof(s_text), "%s%d%s", get(1044465345), static_cast<int>(age / 3600), get(987413961));
    } else {
        uint32_t clock = 0;
        (void)QxSystemSettings_Get(kqx_system_setting_clockType, &clock, sizeof(clock));
        // The UTC offset is added by hand and the sum is split with gmtime_r, which applies no
        // zone of its own. A local time conversion here would count the offset twice.
        auto local = static_cast<time_t>(static_cast<int64_t>(timestamp) + Qx_Vos_GetUtcOffsetSec());
        struct tm calendar {};
        (void)gmtime_r(&local, &calendar);
        const char* format = get(clock == 1 ? 465593369 : 133615742);
        if (glue_strftime(view->glue, out, sizeof(s_text), format, &calendar) == 0) {
            out[0] = '\0';
        }
    }
    (void)peluSetWidgetText(view, e, nullptr, nullptr, out);
}

}  // namespace

// ---- limited texts ----

int32_t PopupNotifCommon_SetTextLimited(PELUview* view, PELUelementHandle element, uint32_t size, char* text,
                                        uint32_t flags) {
    if (view == nullptr || element == 0 || text == nullptr || size == 0) {
        return 22;
    }
    // The length limit is read from an inner "text" element if there is one, otherwise from the
    // element itself.
    PELUelementHandle inner = peluGetElementById(view, element, "text", "*");
    PELUelementHandle target = inner != 0 ? inner : element;
    int32_t text_length = PELU_UNDEFINED_VALUE;
    PELUattributeHandle attr = peluGetAttribute(view, target, "text-length");
    if (attr == 0 || peluGetIntAttributeValue(view, target, attr, &text_length) != 0 ||
        peluIsUndefinedValue(text_length) || text_length < 1) {
        return 22;
    }
    // The limit counts bytes. It is one less than text-length and is capped so that the terminator
    // still fits into size bytes; size must be the capacity of text, not the length of the string,
    // as the text is changed in place.
    size_t limit = static_cast<size_t>(text_length - 1);
    if (limit > size - 1) {
        limit = size - 1;
    }
    // With this flag the character count is limited too, to a quarter of the byte limit:
    // text-length 33 gives 32 bytes and 8 characters. Without it, bytes alone decide.
    size_t char_limit = (flags & QX_POPUP_TEXT_LIMIT_CHARS) != 0 ? limit / 4 : SIZE_MAX;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    size_t total = std::strlen(text);
    size_t kept = 0;
    size_t chars = 0;
    bool cut = false;
    bool char_limited = false;
    while (kept < total) {
        // The loop advances by whole characters, so a cut falls between two of them. An invalid
        // byte also ends the text there, and what follows it is dropped.
        uint32_t n = prv_utf8_length(bytes + kept, total - kept);
        if (n == 0) {
            cut = true;
            break;
        }
        if (kept + n > limit) {
            cut = true;
            break;
        }
        if (chars + 1 > char_limit) {
            cut = true;
            char_limited = true;
            break;
        }
        kept += n;
        ++chars;
    }
    // Steps back over continuation bytes to the start of the last kept character, so none is left
    // half removed.
    auto back_one = [&]() {
        while (kept > 0) {
            --kept;
            if ((bytes[kept] & 0xC0) != 0x80) {
                break;
            }
        }
    };
    // The ellipsis takes 3 bytes in UTF-8, so characters are removed until it fits: with limit 10
    // and 12 ASCII letters, 10 are kept at first, then 7, and 7 + 3 fills the limit. Below a limit
    // of 3 the text is cut without it.
    if ((flags & QX_POPUP_TEXT_ELLIPSIS) != 0 && cut && limit >= 3) {
        while (kept > 0 && kept + 3 > limit) {
            back_one();
        }
        // The ellipsis counts as a character as well. With a limit of 8 characters, one more is
        // given up so that 7 and the ellipsis remain.
        if (char_limited && kept > 0) {
            back_one();
        }
        text[kept++] = static_cast<char>(0xE2);
        text[kept++] = static_cast<char>(0x80);
        text[kept++] = static_cast<char>(0xA6);
    }
    text[kept] = '\0';
    // The attribute goes to the element that supplied the limit, whereas peluSetWidgetText is
    // given the outer element. The result is 0 on success, which prv_decode_text checks.
    int32_t rc = (flags & QX_POPUP_TEXT_BUFFER_ATTR) != 0
                     ? peluSetElementAttributeValue(view, target, "text-buffer", text)
                     : peluSetWidgetText(view, element, nullptr, nullptr, text);
    return rc;
}

bool PopupNotifCommon_decode_string_to_setwidgettext(pb_istream_t* stream, const pb_field_t*, void** arg) {
    return prv_decode_text(stream, arg, 0x60, false, false);
}
// Passing no flags turns off the ellipsis and the character limit, but the byte limit from
// text-length still applies, so a long text can be cut here too.
bool PopupNotifCommon_decode_string_to_setwidgettext_notrunc(pb_istream_t* stream, const pb_field_t*, void** arg) {
    return prv_decode_text(stream, arg, 0, false, false);
}
// Leaves an element that already shows text unchanged, though the field is still read from the
// stream.
bool PopupNotifCommon_decode_string_to_setwidgettext_ifnull(pb_istream_t* stream, const pb_field_t*, void** arg) {
    return prv_decode_text(stream, arg, 0x60, true, false);
}
bool PopupNotifCommon_decode_string_to_textarea(pb_istream_t* stream, const pb_field_t*, void** arg) {
    return prv_decode_text(stream, arg, 0x70, false, true);
}
bool PopupNotifCommon_ReadString(pb_istream_t* stream, tQxPopupNotifDecodeCtx* ctx) {
    return ctx != nullptr && prv_read(stream, ctx);
}

// One tQxSwbUiData {1 element id (19 bytes), 2 text}.
bool decodeUiData(pb_istream_t* stream, const pb_field_t*, void** arg) {
    auto* ctx = static_cast<tQxPopupNotifDecodeCtx*>(*arg);
    char id[20] = {};
    // The buffer is shared, so it has to be emptied first; an entry without a text field would
    // otherwise show the text of the string read before it.
    ctx->buffer[0] = '\0';
    bool ok = true;
    while (ok && stream->bytes_left > 0) {
        pb_wire_type_t type{};
        uint32_t tag = 0;
        bool eof = false;
        // pb_decode_tag also returns false at a proper end of the message; eof tells that apart
        // from damaged data.
        if (!pb_decode_tag(stream, &type, &tag, &eof)) {
            ok = eof;
            break;
        }
        if ((tag == 1 || tag == 2) && type == PB_WT_STRING) {
            pb_istream_t sub{};
            ok = pb_make_string_substream(stream, &sub);
            if (ok) {
                if (tag == 1) {
                    // Takes at most 19 bytes of the id and discards the rest, which leaves room
                    // for the terminator. A longer id is looked up in its shortened form.
                    size_t take = sub.bytes_left < sizeof(id) - 1 ? sub.bytes_left : sizeof(id) - 1;
                    ok =
                        pb_read(&sub, reinterpret_cast<pb_byte_t*>(id), take) && pb_read(&sub, nullptr, sub.bytes_left);
                    id[take] = '\0';
                } else {
                    ok = prv_read(&sub, ctx);
                }
                // The close comes first in the condition so that it also runs after a failed read;
                // with ok in front, the short circuit would skip it and the outer stream would not
                // be moved on.
                ok = pb_close_string_substream(stream, &sub) && ok;
            }
        } else {
            ok = pb_skip_field(stream, type);
        }
    }
    if (!ok) {
        Qx_Print_Format("%s:%u:  decode failed\n", kQxSource, __LINE__);
        return false;
    }
    // Applied after the loop because id and text may arrive in either order. An entry that lacks
    // one of them, or names an element this layout does not have, is ignored without failing the
    // section.
    if (id[0] != '\0' && ctx->buffer[0] != '\0') {
        PELUelementHandle e = peluGetElementById(ctx->view, ctx->parent, id, "*");
        if (e != 0 && peluSetWidgetText(ctx->view, e, nullptr, nullptr, ctx->buffer) != 0) {
            (void)peluSetElementAttributeValue(ctx->view, e, "text-buffer", ctx->buffer);
        }
    }
    return true;
}

// Icon 133 has rgb 0x0084FF and returns 0xFF8400. Icon 184 names device-red and returns 0x614DFA
// straight from the theme table. An icon without a row gives white, which looks the same as a row
// that could not be resolved.
int32_t PopupNotifCommon_IconColour(uint32_t icon_id) {
    for (const tIconColour& row : kIconColours) {
        if (row.icon != icon_id) {
            continue;
        }
        if (row.theme == nullptr) {
            return prv_swap_red_blue(row.rgb);
        }
        for (const tThemeColour& theme : kThemeColours) {
            if (std::strcmp(theme.name, row.theme) == 0) {
                return static_cast<int32_t>(theme.value);
            }
        }
        return kWhite;
    }
    return kWhite;
}

// Template 72 has no case and gets the default class; PopupNudgeTemplatePopulate also hides the
// title for it.
const char* PopupNotifCommon_NudgeClass(uint32_t template_id) {
    switch (template_id) {
        case 73: return "activity";
        case 74: return "sleep";
        case 75: return "nutrition";
        case 76: return "mindfulness";
        case 77: return "heart-rate";
        default: return "default";
    }
}

// PopupNotifCommon_IconColour returns white for an unknown icon, so its result cannot show whether
// a row exists. This check lets PopupNotifPopulate turn to the section's own colour in that case.
static bool prv_icon_has_row(uint32_t icon_id) {
    for (const tIconColour& row : kIconColours) {
        if (row.icon == icon_id) {
            return true;
        }
    }
    return false;
}

int32_t PopupNotifPopulate(PELUview* view, PELUelementHandle popup, uint64_t* timestamp, uint32_t section_id) {
    PELUelementHandle common = peluGetElementById(view, popup, "common", "*");
    PELUelementHandle parent = common != 0 ? common : popup;
    // The common element is disabled while its content changes and enabled again at the end. A
    // section that fails to decode returns before that, so the element stays in the disabled
    // state.
    if (common != 0) {
        (void)peluSetWidgetState(view, common, kStateDisable, 0);
    }
    PELUelementHandle title = peluGetElementById(view, parent, "title", "*");
    PELUelementHandle subtitle = peluGetElementById(view, parent, "subtitle", "*");
    PELUelementHandle app_name = peluGetElementById(view, parent, "app-name", "*");
    PELUelementHandle content = peluGetElementById(view, parent, "notif-content", "*");
    // A field missing from the section triggers no callback, so texts of the previous notification
    // must be emptied here. The title and app name are also read back later to move or replace
    // texts, and stale ones would then spread.
    for (PELUelementHandle e : {title, subtitle, app_name, content}) {
        prv_clear(view, e);
    }
    PELUelementHandle stamp = peluGetElementById(view, parent, "timestamp", "*");
    prv_clear(view, stamp);
    // The caller's value is zeroed before anything can fail, so 0 means that no time was found.
    if (timestamp != nullptr) {
        *timestamp = 0;
    }
    s_ctx.view = view;
    s_ctx.parent = parent;
    tNotifFields f{};
    f.app_name = {&s_ctx, app_name};
    f.title = {&s_ctx, title};
    f.content = {&s_ctx, content};
    f.subtitle = {&s_ctx, subtitle};
    // Section 0 is a valid request for an empty popup: nothing is decoded, and the fill goes on
    // with the defaults.
    if (section_id != 0 && prv_decode_section(section_id, &prv_notif_field, &f) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s:%u:  Failed to decode %u", kQxSource, __LINE__, section_id);
        (void)glueReportError(22, "PopupNotifPopulate", __LINE__);
        return 22;
    }
    int32_t colour = kWhite;
    if (section_id != 0) {
        // The icon table comes first, then the section's colour, then white. For icon 133 with a
        // colour field the table's 0xFF8400 is used; for an icon without a row the colour field
        // decides.
        if (f.has_icon && prv_icon_has_row(static_cast<uint32_t>(f.icon))) {
            colour = PopupNotifCommon_IconColour(static_cast<uint32_t>(f.icon));
        } else if (f.has_colour) {
            colour = prv_swap_red_blue(static_cast<uint32_t>(f.colour));
        }
    }
    prv_set_fill(view, popup, colour);
    PELUelementHandle icon = peluGetElementById(view, parent, "app-icon", "*");
    if (section_id != 0 && f.has_icon && f.icon != 0) {
        if (icon == 0) {
            (void)ASSERT_Log(0, reinterpret_cast<uintptr_t>(&PopupNotifPopulate), kQxSource, __LINE__,
                             "PopupNotifPopulate", "icon_widget != NULL");
        } else {
            PopupNotifCommon_SetAppIcon(view, static_cast<uint32_t>(f.icon), icon, parent);
        }
        // Runs after the walk, when the texts are in their elements. With an icon, the app name
        // replaces just an empty title; without one, the branch below moves title and app name
        // down.
        handleNoTitle(view, title, app_name);
    } else {
        PopupNotifCommon_HandleNoIcon(view, icon, title, subtitle, app_name);
    }
    if (section_id == 0 || !f.has_time) {
        PopupNotifCommon_RefreshTimestamp(view, parent, 0);
    } else {
        setTimestamp(view, parent, f.time);
        if (timestamp != nullptr) {
            *timestamp = f.time;
        }
    }
    if (common != 0) {
        (void)peluSetWidgetState(view, common, kStateEnable, 0);
        // For an empty popup the element also receives the disable event, after its state was set
        // back to enabled.
        if (section_id == 0) {
            (void)peluAnimateWidget(view, common, kqx_pelu_ev_disable, 0);
        }
    }
    return 0;
}

namespace {
// The actions callback and its argument come from the caller and may be null, in which case the
// action fields are skipped.
struct tAlertFields {
    tQxPopupNotifDecodeCtx* ctx;
    tQxPopupDecodeFn actions;
    void* actions_arg;
    bool has_colour, has_icon, has_time;
    uint64_t colour, icon, time;
};

// Alert sections number their fields differently from common ones: time is 3 here and 7 there,
// colour 5 and 2, icon 9 and 3. The two field functions cannot stand in for each other.
bool prv_alert_field(uint32_t tag, pb_wire_type_t type, pb_istream_t* stream, void* user) {
    auto* f = static_cast<tAlertFields*>(user);
    switch (tag) {
        case 3: f->has_time = true; return PopupNotifRecords_Varint(stream, type, &f->time);
        case 4:
            // decodeUiData takes the context itself as its argument, unlike the text callbacks,
            // which take a tQxPopupNotifTextArg. The void pointer hides a mix-up, so callback and
            // argument must be changed together.
            return type == PB_WT_STRING ? PopupNotifRecords_String(stream, PB_WT_STRING, &decodeUiData, f->ctx)
                                        : pb_skip_field(stream, type);
        case 5: f->has_colour = true; return PopupNotifRecords_Varint(stream, type, &f->colour);
        case 6:
            return type == PB_WT_STRING && f->actions != nullptr
                       ? PopupNotifRecords_String(stream, PB_WT_STRING, f->actions, f->actions_arg)
                       : pb_skip_field(stream, type);
        case 9: f->has_icon = true; return PopupNotifRecords_Varint(stream, type, &f->icon);
        default: return pb_skip_field(stream, type);
    }
}
}  // namespace

int32_t PopupAlertPopulate(PELUview* view, PELUelementHandle popup, uint32_t section_id, tQxPopupDecodeFn actions,
                           void* actions_arg) {
    PELUelementHandle common = peluGetElementById(view, popup, "common", "*");
    PELUelementHandle parent = common != 0 ? common : popup;
    if (common != 0) {
        (void)peluSetWidgetState(view, common, kStateDisable, 0);
    }
    // Alert texts name their target elements themselves, so there is no telling beforehand which
    // will be filled; all five are emptied first.
    for (const char* id : {"title", "subtitle", "app-name", "notif-content", "timestamp"}) {
        prv_clear(view, peluGetElementById(view, parent, id, "*"));
    }
    s_ctx.view = view;
    s_ctx.parent = parent;
    // The initializers go by position, so a new member of tAlertFields has to be added here in the
    // same place.
    tAlertFields f{&s_ctx, actions, actions_arg, false, false, false, 0, 0, 0};
    if (section_id != 0 && prv_decode_section(section_id, &prv_alert_field, &f) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s:%u:  Failed to decode %u", kQxSource, __LINE__, section_id);
        (void)glueReportError(22, "PopupAlertPopulate", __LINE__);
        return 22;
    }
    // Unlike in PopupNotifPopulate, the icon has no say in the colour. A missing icon is simply
    // hidden as well, with no texts moved.
    prv_set_fill(view, popup, f.has_colour ? prv_swap_red_blue(static_cast<uint32_t>(f.colour)) : kWhite);
    PELUelementHandle icon = peluGetElementById(view, parent, "app-icon", "*");
    if (f.has_icon && f.icon != 0 && icon != 0) {
        PopupNotifCommon_SetAppIcon(view, static_cast<uint32_t>(f.icon), icon, parent);
    } else if (icon != 0) {
        (void)peluSetElementAttributeValue(view, icon, "display", "none");
    }
    if (f.has_time) {
        setTimestamp(view, parent, f.time);
    } else {
        PopupNotifCommon_RefreshTimestamp(view, parent, 0);
    }
    if (common != 0) {
        (void)peluSetWidgetState(view, common, kStateEnable, 0);
        if (section_id == 0) {
            (void)peluAnimateWidget(view, common, kqx_pelu_ev_disable, 0);
        }
    }
    return 0;
}

int32_t PopupNudgeTemplatePopulate(PELUview* view, PELUelementHandle popup, uint32_t section_id) {
    PELUelementHandle title = peluGetElementById(view, popup, "nudge-title", "*");
    PELUelementHandle message = peluGetElementById(view, popup, "nudge-message", "*");
    // Without a section there is nothing to fill, and this counts as success with the view
    // unchanged.
    if (section_id == 0) {
        return 0;
    }
    s_ctx.view = view;
    s_ctx.parent = popup;
    tNotifFields f{};
    // This flag sends fields 5 and 6 to the nudge elements. It must be set before decoding, since
    // texts are written during the walk.
    f.nudge = true;
    f.nudge_title = {&s_ctx, title};
    f.nudge_message = {&s_ctx, message};
    if (prv_decode_section(section_id, &prv_notif_field, &f) != kqx_ok) {
        return 22;
    }
    // Checked after the walk, so title and message may already be in place when this returns 22.
    if (!f.has_template) {
        Qx_DebugLog(kQxDebugLogLevel_Error,
                    "%s:%u:  PopupNudgePopulate was called but has_notification_template is False!", kQxSource,
                    __LINE__);
        return 22;
    }
    PELUelementHandle root = peluGetElementById(view, 0, "popup", "*");
    if (root == 0) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s:%u:  Failed to get the handle of NUDGE_TEMPLATE element", kQxSource,
                    __LINE__);
        return 22;
    }
    // The value is not used; the call just makes sure that the element has a class to replace.
    if (peluGetElementClass(view, root) == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s:%u:  Failed to get the class ATTR of the NUDGE_TEMPLATE", kQxSource,
                    __LINE__);
        return 22;
    }
    auto template_id = static_cast<uint32_t>(f.template_id);
    (void)peluSetElementAttributeValue(view, root, "class", PopupNotifCommon_NudgeClass(template_id));
    if (template_id == 72) {
        if (title == 0) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "%s:%u:  Failed to get the handle of NUDGE_TITLE element", kQxSource,
                        __LINE__);
            return 22;
        }
        (void)peluSetElementAttributeValue(view, title, "display", "none");
    }
    return 0;
}

namespace {
struct tNudgeProbe {
    bool has_template;
};
// Notes that field 9 is present and skips its value, because presence alone makes a section a
// nudge.
bool prv_nudge_field(uint32_t tag, pb_wire_type_t type, pb_istream_t* stream, void* user) {
    if (tag == 9) {
        static_cast<tNudgeProbe*>(user)->has_template = true;
    }
    return pb_skip_field(stream, type);
}
}  // namespace

eQxStatus PopupNotifCommon_GetNudgeReqInfo(uint32_t record_id, uint8_t* nudge, uint32_t* pattern) {
    if (nudge == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s:%u:  Failed to execute function with NULL parameter", kQxSource,
                    __LINE__);
        (void)glueReportError(1, "PopupNotifCommon_GetNudgeReqInfo", __LINE__);
        return kqx_invalid_param;
    }
    *nudge = 0;
    // Looks at the first section of type 36 alone. The output was set to 0 before this, so a
    // failure from here on reads as no nudge.
    tQxSwbSectionIter iter{};
    eQxStatus rc = Qx_Switchboard_DataAccess_SectionIterInit(&iter, record_id, 0, kNotifCommonType);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s:%u:  Failed to create iterator for record_id %u", kQxSource, __LINE__,
                    record_id);
        return rc;
    }
    uint32_t section_id = 0;
    uint32_t owner = 0;
    rc = Qx_Switchboard_DataAccess_SectionIterNext(&iter, &section_id, &owner);
    (void)Qx_Switchboard_DataAccess_SectionIterDeinit(&iter);
    // The end of the iteration is not turned into success here, so a record without such a section
    // returns the iterator's status to the caller.
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s:%u:  Failed to access next section for record_id %u", kQxSource,
                    __LINE__, record_id);
        return rc;
    }
    tNudgeProbe probe{false};
    rc = prv_decode_section(section_id, &prv_nudge_field, &probe);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s:%u:  Failed to decode section_id %u", kQxSource, __LINE__, section_id);
        return rc;
    }
    if (probe.has_template) {
        *nudge = 1;
        // The pattern is optional and is written for a nudge alone; otherwise the caller's value
        // stays as it was.
        if (pattern != nullptr) {
            *pattern = kNudgePattern;
        }
    }
    return kqx_ok;
}

void PopupNotifCommon_RefreshTimestamp(PELUview* view, PELUelementHandle element, uint64_t timestamp) {
    // A record made on the watch may carry no time of its own; its entry keeps
    // 0 for it, which is not a moment to count an age from, so the text stays
    // as empty as filling the notification left it, and is not shown.
    if (timestamp == 0) {
        PELUelementHandle e = peluGetElementById(view, element, "timestamp", "*");
        if (e != 0) {
            (void)peluSetWidgetText(view, e, nullptr, nullptr, "");
            (void)peluSetElementAttributeValue(view, e, "display", "none");
        }
        return;
    }
    // The age is counted from the current time at each call, so calling again later with the same
    // timestamp brings the text up to date.
    setTimestamp(view, element, timestamp);
}

eQxStatus PopupNotifCommon_DecodeFieldsFromSectionStream(uint32_t section_id, uint32_t holder,
                                                         const pb_msgdesc_t* fields, void* destination) {
    uint32_t record_id = 0;
    FILE* file = nullptr;
    uint32_t length = 0;
    // Success hands over an open file and a reference on the record under holder. Both must be
    // given back on every path after this, the reference with the same holder; on failure the
    // function returns without doing so.
    eQxStatus rc = Qx_Switchboard_DataAccess_GetSectionById(section_id, &record_id, &file, &length, holder);
    if (rc != kqx_ok) {
        return rc;
    }
    pb_istream_t stream{};
    (void)Qx_Switchboard_Util_FileInputStream(file, length, &stream);
    // The stream reads from the file, so decoding has to finish before fclose. If it fails,
    // destination may be partly filled and should not be used.
    bool ok = pb_decode(&stream, fields, destination);
    std::fclose(file);
    (void)Qx_Switchboard_RecordStore_ReleaseReference(record_id, holder);
    if (!ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s:%u:  Failed to decode %u [%s]", kQxSource, __LINE__, record_id,
                    PB_GET_ERROR(&stream) != nullptr ? PB_GET_ERROR(&stream) : "(none)");
        return kqx_error;
    }
    return kqx_ok;
}

eQxStatus PopupNotifCommon_DispatchSectionEvents(uint32_t section_id, uint32_t holder, uint16_t field_number) {
    uint32_t record_id = 0;
    FILE* file = nullptr;
    uint32_t length = 0;
    eQxStatus rc = Qx_Switchboard_DataAccess_GetSectionById(section_id, &record_id, &file, &length, holder);
    if (rc != kqx_ok) {
        return rc;
    }
    pb_istream_t stream{};
    tQxSwbEventListRef list{};
    rc = Qx_Switchboard_Util_FileInputStream(file, length, &stream);
    // A stream that could not be set up skips the list, but the file and the reference below are
    // still given back.
    if (rc == kqx_ok) {
        rc = Qx_Switchboard_Util_GetEventListRef(&stream, field_number, &list);
    }
    std::fclose(file);
    (void)Qx_Switchboard_RecordStore_ReleaseReference(record_id, holder);
    // The events are dispatched after the file is closed and the reference released, and just when
    // the list was read; otherwise the earlier error is returned and nothing is dispatched.
    return rc != kqx_ok ? rc : Qx_Switchboard_DispatchEvents(record_id, &list);
}
