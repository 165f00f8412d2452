// What the VoiceAssistant popup shows: the element handlers of its views
// (widget modes, prompts, idle screen, error texts, volume button), the caption
// views and the three display cards, which decode the kept response again.
#include <pb_decode.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "products/common/src/qx_apps/popups/qx_popup_elements.h"
#include "products/common/src/qx_apps/popups/qx_popup_voice_assistant.h"
#include "products/common/src/qx_apps/popups/qx_popups_system.h"
#include "products/common/src/qx_apps/popups/qx_voice_alert_texts.h"
#include "products/common/src/qx_apps/switcher/switcher_store.h"
#include "products/common/src/qx_gui/qx_gui_popups_product.h"
#include "products/common/src/vimo_stubs/qx_assistant_sim.h"
#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_voice_dep_settings_sim.h"
#include "products/common/src/vimo_stubs/qx_vos_i18n_sim.h"
#include "qx_libs/fw-voice/src/qx_voice_assistant_response.pb.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_public_api/qxpub_dictation.h"
#include "qx_private/qx_system/qx_alarm_mgr.h"
#include "qx_private/qx_system/qx_alarms.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"

// Events reach the handlers through QxPopupVa_DispatchElements, which keeps the popup context in
// s_context and then either runs the listed handlers on a root load, reload or unload or
// dispatches by element id. Handlers read the popup state through prv_state, and most of them
// fill, show or hide their element on a load or reload whose second argument is 2. Captions are
// copied from the linked list in the state into numbered elements, where a token marks a caption
// still to be drawn. Cards are decoded with nanopb from the kept bytes, and the callbacks write
// into the view while decoding runs. The context, the card text buffer and the animation record
// are file-level statics without a lock, so calls into this code must not overlap.
static constexpr char kQxSource[] = "products/common/src/qx_apps/popups/qx_popup_voice_assistant_views.cpp";

namespace {

// Animation codes of the UI library.
constexpr uint32_t kShow = 36;
constexpr uint32_t kHide = 37;
constexpr uint32_t kExpand = 38;
constexpr uint32_t kCollapse = 39;
constexpr uint32_t kEvHighlight = 40;
constexpr uint32_t kEvUnhighlight = 41;
constexpr uint32_t kEvMousedown = 13;
// Compared with y plus height of the next-to-last caption; a larger sum means that the captions
// run out of the visible area.
constexpr int32_t kOverflowBottom = 306;
// Upper bound for the loop that hides left-over caption items; that loop also ends at the first id
// the view does not have.
constexpr uint32_t kMaxCaptionItems = 64;

// Widget modes of "voice-assistant-widget".
enum : int32_t {
    // These numbers go to peluSetWidgetValue as they stand, so they are tied to the widget's own
    // definition and cannot be renumbered here alone. The values 5 and 7 are not used.
    kModeNone = 0,
    kModeWelcome = 1,
    kModeIdle = 2,
    kModeListening = 3,
    kModeSpeech = 4,
    kModeThinking = 6,
    kModeError = 8,
    kModeResponseTop = 9,
    kModeFollowUp = 10,
    kModeIdleScrolled = 11,
    kModeResponseScrolled = 12,
};

constexpr int32_t kStrPromptA = 599078386;
constexpr int32_t kStrPromptB = 599209460;
constexpr int32_t kStrContinuation = 896983615;
constexpr int32_t kStrMoreCaptions = 625519548;
// The idle screen's instruction and its skill hint, the label of a card's expand button, and
// the words of a spoken answer that carries no caption.
constexpr int32_t kStrIdleInstruction = 0x1C4E83A7;
constexpr int32_t kStrSkillHint = 0x0F5A29D6;
constexpr int32_t kStrExpandLabel = 0x2A71C3E8;
constexpr int32_t kStrSpokenAnswer = 0x36D0B5F4;

// Handlers get no context argument, so both entry points that run view code store it here first.
tQxPopupContext* s_context = nullptr;
// True once the current answer was found to overflow. It is cleared on a load, not on a reload, so
// the indication and its vibration come at most once per load.
bool s_more_indication = false;
// One buffer for the strings of every card: the next string read overwrites it, so a text needed
// later has to be copied out first.
char s_card_text[QX_VA_CARD_STRING_SIZE];

// Stops on a missing context instead of following a null pointer; a handler reached without
// QxPopupVa_DispatchElements having run would end here.
tQxVaPopupState* prv_state() {
    QX_CHECK_AT(s_context != nullptr, kQxSource, 60);
    return QxPopupVa_State(s_context);
}

// The gate most handlers pass first. A load or reload with another second value changes nothing,
// and neither does an unload.
bool prv_populate(uint32_t code, int64_t second) {
    return (code == kqx_pelu_ev_load || code == kqx_pelu_ev_reload) && second == 2;
}

// Gives 0 when there is no such element under the parent. The helpers for animation, layout and
// text accept 0, so many callers use the result unchecked.
PELUelementHandle prv_child(PELUview* view, PELUelementHandle parent, const char* id) {
    return peluGetElementById(view, parent, id, "*");
}

PELUelementHandle prv_find(PELUview* view, const char* id) { return peluGetElementById(view, 0, id, "*"); }

// The last show, hide, expand or collapse started on each element id, for the
// console's view inspection and the tests.
struct tAnimationRecord {
    char id[48];
    uint32_t code;
};
// Room for 96 different ids. When it is full, ids already listed are still updated and new ones
// are left out.
tAnimationRecord s_animations[96];
uint32_t s_animation_count = 0;

// Keeps one entry per id and overwrites its code, so show followed by expand on the same element
// leaves 38. Elements without an id are not recorded.
void prv_record_animation(PELUview* view, PELUelementHandle e, uint32_t code) {
    const char* id = QxPopup_ElementId(view, e);
    if (id[0] == '\0') return;
    for (uint32_t i = 0; i < s_animation_count; ++i) {
        if (std::strcmp(s_animations[i].id, id) == 0) {
            s_animations[i].code = code;
            return;
        }
    }
    if (s_animation_count < sizeof(s_animations) / sizeof(s_animations[0])) {
        tAnimationRecord& r = s_animations[s_animation_count++];
        std::snprintf(r.id, sizeof(r.id), "%s", id);
        r.code = code;
    }
}

// A zero handle is ignored, which lets callers pass a lookup result straight in. The record is
// made before the call and says what was asked for, not whether the library did it.
void prv_animate(PELUview* view, PELUelementHandle e, uint32_t code) {
    if (e != 0) {
        prv_record_animation(view, e, code);
        (void)peluAnimateWidget(view, e, code, 0);
    }
}

void prv_animate_id(PELUview* view, const char* id, uint32_t code) { prv_animate(view, prv_find(view, id), code); }

// Sends a setsize event to the element itself, without going through the event queue by id. Zero
// is ignored, so a container that was not found needs no check by the caller.
void prv_relayout(PELUview* view, PELUelementHandle e) {
    if (e != 0) {
        (void)call_event_handler(view, -2, get_xml_elem_handle_offset(view, e), PELU_TIME_NOW, kpelu_ev_setsize,
                                 PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED);
    }
}

// A shown or hidden entry of a scrolling answer: its list lays its entries
// out again, so that the next one follows it.
void prv_relayout_list(PELUview* view, PELUelementHandle element) {
    PELUelementHandle up = element != 0 ? peluGetParentElement(view, element, "*") : 0;
    for (int level = 0; up != 0 && level < 3; ++level, up = peluGetParentElement(view, up, "*")) {
        const char* type = peluGetWidgetType(view, up);
        if (type != nullptr && std::strcmp(type, "tile-list-item") == 0) {
            prv_relayout(view, up);  // measures the entry again
        } else if (type != nullptr && std::strcmp(type, "tile-list") == 0) {
            prv_relayout(view, up);
            return;
        }
    }
}

void prv_set_widget(PELUview* view, int32_t mode) {
    PELUelementHandle w = prv_find(view, "voice-assistant-widget");
    if (w != 0) {
        (void)peluSetWidgetValue(view, w, mode, 0);
    }
}

// Derives the widget mode from the state alone, so a reload restores the same look. While ui_ready
// is 0 the answer is the welcome mode, whatever the state.
int32_t prv_widget_mode(const tQxVaPopupState* s) {
    if (s->ui_ready == 0) {
        return kModeWelcome;
    }
    switch (s->state) {
        case kqx_va_welcome: return kModeWelcome;
        case kqx_va_idle: return kModeIdle;
        case kqx_va_error: return kModeError;
        case kqx_va_listening:
        case kqx_va_busy: return kModeListening;
        case kqx_va_hearing: return kModeSpeech;
        case kqx_va_thinking: return kModeThinking;
        case kqx_va_responding:
            // Being scrolled wins over an armed follow-up: scrolled 1 with follow_up_armed 1 gives
            // 12, scrolled 0 with follow_up_armed 1 gives 10, and both 0 give 9.
            if (s->scrolled != 0) return kModeResponseScrolled;
            return s->follow_up_armed != 0 ? kModeFollowUp : kModeResponseTop;
        case kqx_va_alert_list: return kModeResponseTop;
        default: return kModeNone;
    }
}

// Either field is enough: the answer asks for a reply, or the view is already in the exchange that
// follows one.
bool prv_continuation(const tQxVaPopupState* s) { return s->continuation_expected != 0 || s->continuation_follow != 0; }

void prv_lookup_failed(const char* routine, const char* id) {
    Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Lookup of widget \"%s\" failed!", routine, id);
}

// Gives all handlers the one signature that PELUdispatchEntry rows point to; a handler written
// with other parameters could not be put into kVaElements.
#define QX_VA_HANDLER(name)                                                                                        \
    int32_t name(PELUview* view, PELUelementHandle element, PELUelementHandle source, int64_t time, uint32_t code, \
                 int64_t value, int64_t first, int64_t second)
// Leaves out code, which each handler reads, and second, which a handler that does not need it has
// to discard itself.
#define QX_VA_UNUSED() \
    (void)source;      \
    (void)time;        \
    (void)value;       \
    (void)first

// ---- widget, prompts, idle and error ----

QX_VA_HANDLER(prv_popup_va_widget_event) {
    QX_VA_UNUSED();
    if (!prv_populate(code, second)) return 0;
    tQxVaPopupState* s = prv_state();
    // Until welcome_done is set, each populate shows the welcome mode and starts the welcome timer
    // again. The flag is not set here, and the real mode follows with the first populate after it
    // is.
    if (s->welcome_done == 0) {
        (void)peluSetWidgetValue(view, element, kModeWelcome, 0);
        (void)peluSetTimer(view, 1000, QX_VA_WELCOME_TIMER);
        return 0;
    }
    (void)peluSetWidgetValue(view, element, prv_widget_mode(s), 0);
    return 0;
}

// The skill hint speaks of skills of the languages that have them.
bool prv_skill_item_shown() {
    uint32_t locale = Qx_Vos_I18n_GetLocale();
    return locale == Qxpub_Dictation_Locale("enus") || locale == Qxpub_Dictation_Locale("dede");
}

QX_VA_HANDLER(prv_popup_va_idle_event) {
    QX_VA_UNUSED();
    tQxVaPopupState* s = prv_state();
    // Tested before the populate gate because second means something else on a highlight: it tells
    // which part of the idle list has come into view, not that the view should be filled.
    if (code == kEvHighlight) {
        if (s->state != kqx_va_idle) return 0;
        // Part 1 gives the scrolled idle mode, part 0 the plain idle mode with the alerts button
        // back, and any other part the scrolled response mode. The button is visible only in the
        // middle case of these three.
        if (second == 1) {
            prv_set_widget(view, kModeIdleScrolled);
            prv_animate_id(view, "view-alerts-button", kHide);
        } else if (second == 0) {
            prv_set_widget(view, kModeIdle);
            prv_animate_id(view, "view-alerts-button", kShow);
        } else {
            prv_set_widget(view, kModeResponseScrolled);
            prv_animate_id(view, "view-alerts-button", kHide);
        }
        return 0;
    }
    if (!prv_populate(code, second)) return 0;
    // A populate in an unchanged state stops here, before the counter below, so it does not use up
    // one of the instruction's shows. Coming from listening is let through even when the state is
    // still listening.
    if (s->previous_state != kqx_va_listening && s->previous_state == s->state) return 0;
    if (s->state == kqx_va_idle && s->ui_ready != 0) {
        // Showing the group shows everything in it: the instruction and the skill hint are
        // then set one by one.
        prv_animate(view, element, kShow);
        uint8_t count = 0;
        // A failed read counts as no shows so far, so the instruction is displayed rather than
        // lost.
        if (SwitcherStore_Get(kswitcher_store_va_idle_text_shows, &count, sizeof(count)) != kqx_ok) {
            count = 0;
        }
        PELUelementHandle instruction = prv_child(view, element, "idle-instruction-text");
        // The stored count is the number of shows already made. Values 0 to 9 show the text and
        // store one more, which makes ten shows; at 10 the text is hidden and the count no longer
        // grows.
        if (count <= 9) {
            (void)peluSetWidgetText(view, instruction, nullptr, nullptr, QxPopup_String(view, kStrIdleInstruction));
            prv_animate(view, instruction, kShow);
            ++count;
            (void)SwitcherStore_Set(kswitcher_store_va_idle_text_shows, &count, sizeof(count));
        } else {
            prv_animate(view, instruction, kHide);
        }
        PELUelementHandle skill = prv_child(view, element, "idle-list-skill-item");
        // No show is needed in the first branch, since showing the group has already shown this
        // item; only the other languages need a step to take it away again.
        if (prv_skill_item_shown()) {
            (void)peluSetWidgetText(view, prv_child(view, skill, "skill-text"), nullptr, nullptr,
                                    QxPopup_String(view, kStrSkillHint));
        } else {
            prv_animate(view, skill, kHide);
        }
        return 0;
    }
    // Reached in every state but a ready idle one: the whole group goes and its widget value
    // returns to 0, so that the next show starts from the same position value.
    prv_animate(view, element, kHide);
    (void)peluSetWidgetValue(view, element, 0, 0);
    return 0;
}

// Reacts to a load with any second value. On a root load it runs before the idle handler, which
// shows the whole group and then makes the same decision again.
QX_VA_HANDLER(prv_popup_va_skill_item_event) {
    QX_VA_UNUSED();
    (void)second;
    if (code != kqx_pelu_ev_load) return 0;
    // Each view's load decides afresh: a view loaded in another language
    // before may have hidden it.
    prv_animate(view, element, prv_skill_item_shown() ? kShow : kHide);
    return 0;
}

QX_VA_HANDLER(prv_popup_va_start_listening_event) {
    QX_VA_UNUSED();
    if (!prv_populate(code, second)) return 0;
    tQxVaPopupState* s = prv_state();
    // The prompt belongs to a fresh query. In a continuation the user is answering a question that
    // is still on the screen, so the prompt stays hidden.
    if (s->state == kqx_va_listening && !prv_continuation(s) && s->ui_ready != 0) {
        // Picks one of two phrases at random. The choice is not stored, so a reload while
        // listening may change the phrase.
        int32_t id = (std::rand() % 2) == 1 ? kStrPromptA : kStrPromptB;
        (void)peluSetWidgetText(view, element, nullptr, nullptr, QxPopup_String(view, id));
        prv_animate(view, element, kShow);
    } else {
        prv_animate(view, element, kHide);
    }
    return 0;
}

QX_VA_HANDLER(prv_popup_va_active_listening_event) {
    QX_VA_UNUSED();
    if (!prv_populate(code, second)) return 0;
    // Shown from the state alone; ui_ready is not consulted, unlike in the start-listening and
    // error handlers.
    prv_animate(view, element, prv_state()->state == kqx_va_hearing ? kShow : kHide);
    return 0;
}

QX_VA_HANDLER(prv_popup_va_thinking_event) {
    QX_VA_UNUSED();
    if (!prv_populate(code, second)) return 0;
    prv_animate(view, element, prv_state()->state == kqx_va_thinking ? kShow : kHide);
    return 0;
}

struct tErrorTexts {
    int32_t header;
    int32_t copy;
    // When true, the error element is expanded after it has been shown.
    bool expand;
};

// Several codes share a text pair: 2, 14 and 15 give the same header and copy. 4, 13 and 16 also
// ask for expansion, and a code not listed gets the default pair, so each error has something to
// show.
tErrorTexts prv_error_texts(uint32_t error) {
    switch (error) {
        case 2:
        case 14:
        case 15: return {738635275, 447979174, false};
        case 3: return {989248669, 58876234, false};
        case 4:
        case 13: return {307504345, 849660293, true};
        case 9: return {697156728, 708733221, false};
        case 11:
        case 12: return {569231038, 542600043, false};
        case 16: return {458485834, 808555767, true};
        default: return {845055718, 815803283, false};
    }
}

QX_VA_HANDLER(prv_popup_va_error_event) {
    QX_VA_UNUSED();
    if (!prv_populate(code, second)) return 0;
    tQxVaPopupState* s = prv_state();
    if (s->state != kqx_va_error || s->ui_ready == 0) {
        prv_animate(view, element, kHide);
        // Arms the vibration again. Without this reset a second error in the same popup would
        // appear without one.
        s->error_vibration_done = 0;
        return 0;
    }
    // The flag limits the vibration to once per stay in the error state; a reload that redraws the
    // same error finds it set and stays silent.
    if (s->error_vibration_done == 0) {
        (void)Qxsys_Vibration_Play(23);
        s->error_vibration_done = 1;
    }
    prv_animate(view, element, kShow);
    tErrorTexts texts = prv_error_texts(s->error);
    PELUelementHandle header = prv_child(view, element, "header");
    PELUelementHandle copy = prv_child(view, element, "copy");
    if (header != 0) (void)peluSetWidgetText(view, header, nullptr, nullptr, QxPopup_String(view, texts.header));
    if (copy != 0) (void)peluSetWidgetText(view, copy, nullptr, nullptr, QxPopup_String(view, texts.copy));
    // Expansion has to follow the show above. For these errors the recorded last animation is
    // therefore 38, for the others 36.
    if (texts.expand) {
        prv_animate(view, element, kExpand);
    }
    (void)peluSetWidgetValue(view, element, 0, 0);
    return 0;
}

QX_VA_HANDLER(prv_popup_volume_button_event) {
    QX_VA_UNUSED();
    (void)second;
    if (code == kqx_pelu_ev_load || code == kqx_pelu_ev_reload) {
        // Any one of the bits 18, 19 and 21 of the manager's state, or disabled speech output,
        // forces the level 0 picture. Otherwise the icon is chosen by the shared helper.
        if ((Qxgui_PopupMgr_GetState() & 0x2C0000u) != 0 || Qx_Voice_IsTtsDisabled()) {
            (void)peluSetWidgetImage(view, element, "image", "*", "./Resources/shared/volume/volume_level_0.png");
        } else {
            (void)Qxgui_PopupUtils_SetVolumeButtonIcon(view, element, 0);
        }
    } else if (code == kqx_pelu_ev_activate) {
        Qx_DebugLog(kQxDebugLogLevel_Info, "%s:%d: launching volume control popup", "prv_popup_volume_button_event",
                    __LINE__);
        (void)Qxgui_Popups_Show(s_context, kqx_popup_volume_control, 1, 3, nullptr);
    }
    return 0;
}

// The padding above the answer serves as a scroll sensor: highlighted means the top is in view,
// unhighlighted means it has been scrolled away. The result is stored in scrolled, so
// prv_widget_mode picks the matching mode on the next populate.
QX_VA_HANDLER(prv_popup_va_top_padding_event) {
    QX_VA_UNUSED();
    (void)second;
    tQxVaPopupState* s = prv_state();
    if (code == kEvHighlight) {
        s->scrolled = 0;
        prv_set_widget(view, s->follow_up_armed != 0 ? kModeFollowUp : kModeResponseTop);
    } else if (code == kEvUnhighlight) {
        s->scrolled = 1;
        prv_set_widget(view, kModeResponseScrolled);
    }
    return 0;
}

// Notes the wish and asks for a refresh. The expansion itself is done by
// prv_popup_va_expanded_subview_event at the next populate.
QX_VA_HANDLER(prv_popup_va_expand_button_event) {
    QX_VA_UNUSED();
    (void)view;
    (void)element;
    (void)second;
    if (code == kqx_pelu_ev_activate) {
        prv_state()->expanded = 1;
        (void)Qxgui_PopupMgr_SetRequest(s_context, kqx_popup_req_refresh);
    }
    return 0;
}

QX_VA_HANDLER(prv_popup_va_expanded_subview_event) {
    QX_VA_UNUSED();
    if (!prv_populate(code, second)) return 0;
    tQxVaPopupState* s = prv_state();
    // Once the expansion has been applied, reloads are ignored so that they do not start the
    // animation again. A load gets through, because a new view begins collapsed.
    if (s->state != kqx_va_responding || (code == kqx_pelu_ev_reload && s->expanded_widget_set != 0)) return 0;
    uint32_t d = kCollapse;
    // A default card without captions has nothing to expand from, so it is shown outright. This
    // test comes before the expanded flag, so expanded_widget_set stays untouched in this case.
    if ((s->response_flags & QX_VA_FLAG_DEFAULT_CARD) != 0 && s->captions == nullptr) {
        d = kShow;
    } else if (s->expanded != 0) {
        prv_set_widget(view, kModeResponseScrolled);
        s->expanded_widget_set = 1;
        d = kExpand;
    }
    PELUelementHandle scroll = prv_find(view, "popup-scrollview");
    // The scroll view and the subview replace each other: the scroll view is visible only while
    // the subview is collapsed.
    prv_animate(view, scroll, d == kCollapse ? kShow : kHide);
    prv_animate(view, element, d);
    prv_relayout_list(view, element);
    return 0;
}

// A touch anywhere on the popup counts as use and sets the timeout to 60000 again. The secondary
// timeout is set to 30000 only when one was armed, since otherwise a touch would start a deadline
// nobody had asked for.
QX_VA_HANDLER(prv_popup_va_popup_event) {
    QX_VA_UNUSED();
    (void)element;
    (void)second;
    if (code != kEvMousedown) return 0;
    tQxVaPopupState* s = prv_state();
    (void)Qxgui_PopupMgr_SetTimeout(s_context, 60000);
    if (s->second_deadline_armed != 0) {
        (void)Qxgui_PopupMgr_SetSecondaryTimeout(s_context, 30000);
    }
    // Hides the indication but leaves s_more_indication set, so a reload of the same answer does
    // not bring it back.
    prv_animate_id(view, "more-indication", kHide);
    return 0;
}

QX_VA_HANDLER(prv_popup_va_assistant_button_event) {
    QX_VA_UNUSED();
    (void)view;
    (void)element;
    (void)second;
    if (code == kqx_pelu_ev_activate) {
        QxPopupVa_AssistantButton(s_context, prv_state());
    }
    return 0;
}

QX_VA_HANDLER(prv_popup_va_swipe_back_event) {
    QX_VA_UNUSED();
    (void)view;
    (void)element;
    (void)second;
    if (code == kqx_pelu_ev_activate) {
        prv_popup_va_back_action(s_context, prv_state(), true);
    }
    return 0;
}

// ---- alert list ----

constexpr uint8_t kAlertRows = 3;
constexpr int32_t kStrTimerCreatedBefore = 847494582;
constexpr int32_t kStrTimerCreatedAfter = 286044992;
// The smallest 32-bit integer, given as the widget value to alarm rows that have nothing to show.
constexpr int32_t kRowHidden = static_cast<int32_t>(0x80000000u);

// What one footer says: the none texts when there are no alerts of its kind, the many texts when
// there are more than two. With one or two it says nothing.
struct tFooterTexts {
    const char* id;
    uint32_t kind;
    int32_t none_header;
    int32_t none_body;
    int32_t many_header;  // 0: empty
    int32_t many_body;
};
constexpr tFooterTexts kFooters[] = {
    {"alarm-footer", alert_alarm, 545844132, 284047332, 627391958, 854157622},
    {"reminder-footer", alert_reminder, 748439953, 795812930, 0, 825112889},
    {"timer-footer", alert_timer, 802544584, 972905428, 0, 495019478},
};

// The array must have room for maximum ids. A failed query counts as no alerts, and callers treat
// entries at or beyond the returned count as empty.
uint8_t prv_upcoming(uint32_t kind, uint8_t maximum, uint64_t* ids) {
    uint8_t count = 0;
    if (Qxpub_AlarmMgr_GetUpcoming(kind, maximum, ids, &count) != kqx_ok) {
        return 0;
    }
    return count;
}

// Row elements are numbered from 0, so prefix alarm with index 2 looks for alarm-2. The result is
// 0 when the view has no such row, and callers skip it.
PELUelementHandle prv_row(PELUview* view, const char* prefix, uint32_t index) {
    char id[24];
    std::snprintf(id, sizeof(id), "%s-%u", prefix, static_cast<unsigned>(index));
    return prv_find(view, id);
}

void prv_child_text(PELUview* view, PELUelementHandle row, const char* id, const char* text) {
    PELUelementHandle e = row != 0 ? prv_child(view, row, id) : 0;
    if (e != 0) {
        (void)peluSetWidgetText(view, e, nullptr, nullptr, text);
    }
}

// The alert message of an alarm cut to the buffer, empty when it has none.
void prv_alert_message(uint64_t id, char* buffer, uint16_t size) {
    buffer[0] = '\0';
    uint16_t length = 0;
    // One byte less than the buffer is offered: 127 for a buffer of 128. A message that is longer
    // than that is still used in its cut form; any other failure yields an empty text.
    eQxStatus rc = Qxpub_AlarmMgr_GetAlertMessage(&id, static_cast<uint16_t>(size - 1), buffer, &length);
    if (rc != kqx_ok && rc != kqx_kv_more_data_than_allocated) {
        buffer[0] = '\0';
    }
    buffer[size - 1] = '\0';
}

// Besides drawing the rows it stores each row's alarm id in the state, where
// prv_popup_va_alarm_button_event looks it up when the row's switch is used. Row order and array
// order must therefore stay the same.
void prv_alarm_rows(PELUview* view, tQxVaPopupState* s) {
    uint64_t ids[kAlertRows] = {};
    uint8_t count = prv_upcoming(alert_alarm, kAlertRows, ids);
    PELUelementHandle container = 0;
    for (uint32_t i = 0; i < kAlertRows; ++i) {
        // With two upcoming alarms, entries 0 and 1 get their ids and entry 2 gets 0, which
        // removes an id left from an earlier fill.
        s->alert_alarm_ids[i] = i < count ? ids[i] : 0;
        PELUelementHandle row = prv_row(view, "alarm", i);
        if (row == 0) continue;
        container = peluGetParentElement(view, row, "*");
        tQxAlarmInfo alarm{};
        uint64_t id = s->alert_alarm_ids[i];
        // The alarm may have gone since the list was read. The row is then treated like an empty
        // one and its stored id is cleared, so that the state does not keep an id the row does not
        // show.
        if (id == 0 || Qxpub_AlarmMgr_GetAlarm(&id, &alarm) != kqx_ok) {
            s->alert_alarm_ids[i] = 0;
            prv_animate(view, row, kHide);
            (void)peluSetWidgetValue(view, row, kRowHidden, 0);
            continue;
        }
        char time_text[64] = "";
        (void)prv_popup_va_format_time(view, alarm.time, time_text, sizeof(time_text), nullptr, false);
        char when[128] = "";
        prv_popup_va_alert_when_text(view, &alarm, when, sizeof(when));
        prv_child_text(view, row, "time", time_text);
        prv_child_text(view, row, "text", when);
        prv_animate(view, row, kShow);
        PELUelementHandle button = prv_child(view, row, "alarm-button");
        if (button != 0) {
            (void)peluSetWidgetValue(view, button, alarm.enabled, 0);
        }
    }
    // One layout after all rows are set is enough. The container stays 0 when no row was found,
    // and that is ignored.
    prv_relayout(view, container);
}

// Works like the alarm rows but keeps no ids, because reminder rows have no switch that would need
// them. The time shown comes from unix_time instead of the time field.
void prv_reminder_rows(PELUview* view) {
    uint64_t ids[kAlertRows] = {};
    uint8_t count = prv_upcoming(alert_reminder, kAlertRows, ids);
    PELUelementHandle container = 0;
    for (uint32_t i = 0; i < kAlertRows; ++i) {
        PELUelementHandle row = prv_row(view, "reminder", i);
        if (row == 0) continue;
        container = peluGetParentElement(view, row, "*");
        tQxAlarmInfo alarm{};
        uint64_t id = i < count ? ids[i] : 0;
        if (id == 0 || Qxpub_AlarmMgr_GetAlarm(&id, &alarm) != kqx_ok) {
            prv_animate(view, row, kHide);
            continue;
        }
        char time_text[63] = "";
        (void)prv_popup_va_format_time(view, alarm.unix_time, time_text, sizeof(time_text), nullptr, true);
        char when[127] = "";
        prv_popup_va_alert_when_text(view, &alarm, when, sizeof(when));
        char message[128] = "";
        prv_alert_message(id, message, sizeof(message));
        prv_child_text(view, row, "time", time_text);
        prv_child_text(view, row, "text", when);
        prv_child_text(view, row, "content", message);
        prv_animate(view, row, kShow);
    }
    prv_relayout(view, container);
}

// Draws the rows and keeps the countdown going: it starts a timer at its end, and
// QxPopupVa_AlertTimer calls it again for the next step.
void prv_timer_rows(PELUview* view) {
    uint64_t ids[kAlertRows] = {};
    uint8_t count = prv_upcoming(alert_timer, kAlertRows, ids);
    uint32_t now = Qx_Vos_GetRtcSeconds(nullptr);
    PELUelementHandle container = 0;
    bool any = false;
    for (uint32_t i = 0; i < kAlertRows; ++i) {
        PELUelementHandle row = prv_row(view, "timer", i);
        if (row == 0) continue;
        container = peluGetParentElement(view, row, "*");
        tQxAlarmInfo alarm{};
        uint64_t id = i < count ? ids[i] : 0;
        if (id == 0 || Qxpub_AlarmMgr_GetAlarm(&id, &alarm) != kqx_ok) {
            prv_animate(view, row, kHide);
            continue;
        }
        // The values are unsigned, so a due time in the past has to be caught before subtracting
        // or it would wrap to a huge number. With now at 1000, a due time of 1090 gives 90 and one
        // of 990 gives 0.
        uint32_t remaining = alarm.unix_time > now ? alarm.unix_time - now : 0;
        char time_text[63] = "";
        (void)prv_popup_va_format_time(view, remaining, time_text, sizeof(time_text),
                                       QxPopup_String(view, QX_VA_TEXT_TIMER_FORMAT), false);
        char support[128] = "";
        prv_alert_message(id, support, sizeof(support));
        // A timer's own message has priority. Without one, the line tells how many whole minutes
        // ago the timer was created: now 1000 and creation 790 give 210 / 60 = 3. A creation time
        // of 0 leaves the line empty.
        if (support[0] == '\0' && alarm.creation_ts != 0) {
            uint32_t minutes = now > alarm.creation_ts ? (now - alarm.creation_ts) / 60 : 0;
            std::snprintf(support, sizeof(support), "%s%u%s", QxPopup_String(view, kStrTimerCreatedBefore),
                          static_cast<unsigned>(minutes), QxPopup_String(view, kStrTimerCreatedAfter));
        }
        prv_child_text(view, row, "time", time_text);
        prv_child_text(view, row, "support", support);
        prv_animate(view, row, kShow);
        any = true;
    }
    prv_relayout(view, container);
    // The next tick is requested only while a timer row is shown, so the ticking ends by itself
    // when the last timer is gone.
    if (any) {
        (void)peluSetTimer(view, 1000, QX_VA_ALERT_TIMER);
    }
}

QX_VA_HANDLER(prv_popup_va_alerts_event) {
    QX_VA_UNUSED();
    if (!prv_populate(code, second)) return 0;
    tQxVaPopupState* s = prv_state();
    prv_alarm_rows(view, s);
    prv_reminder_rows(view);
    prv_timer_rows(view);
    // A reload refreshes the rows but leaves the widget value as it is; only a fresh load puts it
    // to 0.
    if (code == kqx_pelu_ev_load) {
        (void)peluSetWidgetValue(view, element, 0, 0);
    }
    return 0;
}

// Finds the alarm through the button's parent row, whose id carries the index into
// alert_alarm_ids. The button must therefore stay a direct child of its row.
QX_VA_HANDLER(prv_popup_va_alarm_button_event) {
    QX_VA_UNUSED();
    (void)second;
    if (code != kqx_pelu_ev_select && code != kqx_pelu_ev_unselect) return 0;
    PELUelementHandle row = peluGetParentElement(view, element, "*");
    const char* id = row != 0 ? QxPopup_ElementId(view, row) : "";
    // The first character after the dash must be a digit: alarm-2 passes and gives index 2, while
    // alarm-footer is turned away here. An index of 3 or more is rejected below, before it can
    // reach past the array.
    if (std::strncmp(id, "alarm-", 6) != 0 || id[6] < '0' || id[6] > '9') return 0;
    uint32_t index = static_cast<uint32_t>(std::strtoul(id + 6, nullptr, 10));
    if (index >= kAlertRows) return 0;
    tQxVaPopupState* s = prv_state();
    // The manager gives the alarm's new id back into the row.
    (void)Qxpub_AlarmMgr_SetEnabled(&s->alert_alarm_ids[index], code == kqx_pelu_ev_select);
    // The time and the text get the same select or unselect code as the switch, so they change
    // their look with it. The library is called directly here, so these steps do not appear in the
    // animation record.
    for (const char* part : {"time", "text"}) {
        PELUelementHandle e = prv_child(view, row, part);
        if (e != 0) {
            (void)peluAnimateWidget(view, e, code, 0);
        }
    }
    return 0;
}

// Serves all three footers; the element's own id selects the table row, and an id that is not in
// the table changes nothing.
QX_VA_HANDLER(prv_popup_va_footer_event) {
    QX_VA_UNUSED();
    if (!prv_populate(code, second)) return 0;
    const char* id = QxPopup_ElementId(view, element);
    for (const tFooterTexts& f : kFooters) {
        if (std::strcmp(f.id, id) != 0) continue;
        uint64_t ids[kAlertRows] = {};
        // The query stops at three ids, so a count of 3 stands for three or more, which is what
        // the test for more than 2 relies on.
        uint8_t count = prv_upcoming(f.kind, kAlertRows, ids);
        const char* header = "";
        // Stays null for one or two alerts, and that null is what collapses the footer below. With
        // 0 alerts or with 3 a body text is looked up and the footer expands.
        const char* body = nullptr;
        if (count == 0) {
            header = appCommon_GetText(view, f.none_header);
            body = appCommon_GetText(view, f.none_body);
        } else if (count > 2) {
            header = f.many_header != 0 ? appCommon_GetText(view, f.many_header) : "";
            body = appCommon_GetText(view, f.many_body);
        }
        prv_child_text(view, element, "header", header != nullptr ? header : "");
        prv_child_text(view, element, "body", body != nullptr ? body : "");
        prv_animate(view, element, body != nullptr ? kExpand : kCollapse);
        // The list puts what follows the footer after it again.
        prv_relayout(view, peluGetParentElement(view, element, "*"));
        return 0;
    }
    return 0;
}

QX_VA_HANDLER(prv_popup_va_view_alerts_button_event) {
    QX_VA_UNUSED();
    tQxVaPopupState* s = prv_state();
    if (prv_populate(code, second)) {
        // The button belongs to the idle screen and the states of taking in speech. During a
        // continuation it is hidden, since leaving for the alert list would break off the
        // exchange.
        bool listening = s->state == kqx_va_idle || s->state == kqx_va_listening || s->state == kqx_va_busy ||
                         s->state == kqx_va_hearing;
        if (!listening || prv_continuation(s)) {
            prv_animate(view, element, kHide);
            return 0;
        }
        prv_animate(view, element, kShow);
        uint64_t ids[1] = {};
        // One id is enough to learn whether there is any alert at all.
        bool any = prv_upcoming(all_alerts, 1, ids) > 0;
        // Follows the show on the same element, so the recorded last animation is 40 or 41 and not
        // 36 while the button is visible.
        prv_animate(view, element, any ? kEvHighlight : kEvUnhighlight);
        return 0;
    }
    if (code == kqx_pelu_ev_activate) {
        // From listening up to state 8 a query may be under way, so it is reported and aborted
        // before the popup moves to the list. The test compares numbers and thus depends on the
        // order of the state values.
        if (s->state >= kqx_va_listening && s->state <= 8) {
            Qx_Voice_Assistant_ReportEvent(2);
            (void)Qx_Voice_Assistant_AbortQuery();
        }
        (void)Qxgui_PopupMgr_SetRequest(s_context, kqx_popup_req_replace_over);
        prv_popup_va_set_state(s_context, s, kqx_va_alert_list);
        // The alert list starts without a pending exchange: left-over continuation fields would
        // make prv_continuation true and hide the alerts button later, and the kept captions are
        // no longer to be shown.
        QxPopupVa_ClearContinuation(s);
        QxPopupVa_FlushCaptions(s);
    }
    return 0;
}

// ---- captions ----

void prv_instruction_prompt(PELUview* view) {
    PELUelementHandle box = prv_find(view, "voice-continuation-instruction");
    PELUelementHandle text = box != 0 ? prv_child(view, box, "voice-continuation-instruction-text") : 0;
    if (text == 0) {
        prv_lookup_failed("prv_popup_va_caption_response_event", "voice-continuation-instruction-text");
        return;
    }
    (void)peluSetWidgetText(view, text, nullptr, nullptr, QxPopup_String(view, kStrContinuation));
    prv_animate(view, text, kqx_pelu_ev_activate);
}

bool prv_empty(const char* text) { return text == nullptr || text[0] == '\0'; }

// A token marks a caption that has not been drawn yet. Setting the pointer to null after freeing
// makes a second call harmless and keeps a later reload from drawing the caption as new.
void prv_drop_token(tQxVaCaptionLink* link) {
    std::free(link->token);
    link->token = nullptr;
}

// Shows one caption, the first with text, in the single element; the rest is only hinted at by a
// suffix and the expand button. The full list is drawn by
// prv_popup_va_populate_multiple_caption_response.
QX_VA_HANDLER(prv_popup_va_caption_response_event) {
    QX_VA_UNUSED();
    if (!prv_populate(code, second)) return 0;
    tQxVaPopupState* s = prv_state();
    bool token_met = false;
    tQxVaCaptionLink* link = s->captions;
    // Empty captions at the front are passed over and lose their tokens, as there is nothing to
    // draw for them. If no caption has text, the list is flushed and the element hidden.
    while (link != nullptr && prv_empty(link->text)) {
        token_met = token_met || link->token != nullptr;
        prv_drop_token(link);
        link = link->next;
    }
    if (link == nullptr) {
        QxPopupVa_FlushCaptions(s);
        prv_animate(view, element, kHide);
        return 0;
    }
    token_met = token_met || link->token != nullptr;
    prv_animate(view, element, kShow);
    PELUelementHandle widget = prv_child(view, element, "caption-text-widget");
    if (widget == 0) {
        prv_lookup_failed("prv_popup_va_caption_response_event", "caption-text-widget");
        return 0;
    }
    char text[QX_VA_CAPTION_LIMIT];
    const char* shown = link->text;
    // More captions follow, so the text is copied and a suffix added, with the text cut to leave
    // room for it. A last or single caption is used directly from the list, uncut.
    if (link->next != nullptr) {
        QxPopupVa_CaptionWithSuffix(link->text, QxPopup_String(view, kStrMoreCaptions), text, sizeof(text));
        shown = text;
    }
    bool instruction = false;
    if (s->continuation_prompt_pending != 0) {
        // Cleared before the prompt is played, so a reload does not play it again.
        s->continuation_prompt_pending = 0;
        PELUelementHandle box = prv_find(view, "voice-continuation-instruction");
        if (box != 0 && prv_child(view, box, "voice-continuation-instruction-text") != 0) {
            instruction = true;
        }
        prv_instruction_prompt(view);
    } else if (s->state == kqx_va_responding && s->continuation_follow != 0) {
        PELUelementHandle box = prv_find(view, "voice-continuation-instruction");
        if (box == 0) {
            prv_lookup_failed("prv_popup_va_caption_response_event", "voice-continuation-instruction");
        } else {
            prv_animate(view, box, kShow);
            instruction = true;
        }
    }
    (void)peluSetWidgetText(view, widget, nullptr, nullptr, shown);
    if (token_met && s->captions != nullptr) {
        prv_drop_token(s->captions);
    }
    // The expand button beside the caption is preferred; the search over the whole view is the
    // fallback for layouts that keep it elsewhere.
    PELUelementHandle parent = peluGetParentElement(view, element, "*");
    PELUelementHandle expand = parent != 0 ? prv_child(view, parent, "expand-button") : 0;
    if (expand == 0) expand = prv_find(view, "expand-button");
    if (expand == 0) {
        prv_lookup_failed("prv_popup_va_caption_response_event", "expand-button");
    } else {
        PELUelementHandle label = prv_child(view, expand, "label");
        if (label != 0) {
            (void)peluSetWidgetText(view, label, nullptr, nullptr, QxPopup_String(view, kStrExpandLabel));
        }
        // The instruction and the expand button exclude each other: while the user is being asked
        // to reply, the button is hidden.
        prv_animate(view, expand, instruction ? kHide : kShow);
    }
    prv_relayout_list(view, parent);
    return 0;
}

// Fills caption-item-0, caption-item-1 and so on from the list. A load draws every caption, a
// reload only from the first one that still has a token, and items beyond the used ones are
// hidden.
void prv_popup_va_populate_multiple_caption_response(PELUview* view, tQxVaPopupState* s, uint32_t code) {
    static constexpr char kRoutine[] = "prv_popup_va_populate_multiple_caption_response";
    if (s->continuation_prompt_pending != 0) {
        s->continuation_prompt_pending = 0;
        prv_instruction_prompt(view);
    }
    if (code == kqx_pelu_ev_load) {
        s_more_indication = false;
    }
    bool overflow = false;
    bool token_before = false;
    uint32_t used = 0;
    PELUelementHandle container = 0;
    for (tQxVaCaptionLink* link = s->captions; link != nullptr; link = link->next) {
        char name[16];
        std::snprintf(name, sizeof(name), "caption-item-%u", static_cast<unsigned>(used));
        // The view limits how many captions can be shown. When the items run out the loop ends,
        // and captions after that point are not drawn.
        PELUelementHandle item = prv_find(view, name);
        if (item == 0) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Cant find widget for index %d. We must not have enough widgets!",
                        kRoutine, static_cast<int>(used));
            break;
        }
        if (container == 0) container = peluGetParentElement(view, item, "*");
        // Skipped before the index is raised, so empty captions leave no gap: texts A, empty, B go
        // to items 0 and 1.
        if (prv_empty(link->text)) {
            prv_drop_token(link);
            continue;
        }
        // Stays true once set, so everything after the first new caption is drawn again too. With
        // three captions and a token on the third, a reload writes item 2 only.
        token_before = token_before || link->token != nullptr;
        ++used;
        if (code == kqx_pelu_ev_load || token_before) {
            prv_animate(view, item, kShow);
            PELUelementHandle widget = prv_child(view, item, "caption-text-widget");
            if (widget == 0) {
                Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Can't find \"%s\" for index %d.", kRoutine,
                            "caption-text-widget", static_cast<int>(used - 1));
                break;
            }
            (void)peluSetWidgetText(view, widget, nullptr, nullptr, link->text);
            prv_drop_token(link);
        }
        // Measures the next-to-last caption only: if that one already ends below the limit, the
        // last lies out of view. With y 250 and height 60 the sum 310 exceeds 306 and counts as
        // overflow; 240 and 60 give 300 and do not. A single caption is not measured.
        if (!s_more_indication && link->next != nullptr && link->next->next == nullptr) {
            PELUlengthValue y{};
            PELUlengthValue height{};
            (void)peluGetLengthAttributeValue(view, item, peluGetAttribute(view, item, "y"), &y);
            (void)peluGetLengthAttributeValue(view, item, peluGetAttribute(view, item, "height"), &height);
            // An attribute the library marks as undefined has no usable pixel value, so such an
            // item is left out of the decision.
            if ((y.flags & PELU_LENGTH_FLAG_UNDEFINED) == 0 && (height.flags & PELU_LENGTH_FLAG_UNDEFINED) == 0 &&
                static_cast<int32_t>(y.pixels + height.pixels) > kOverflowBottom) {
                overflow = true;
            }
        }
    }
    if (used == 0 && code == kqx_pelu_ev_load && s->state == kqx_va_responding &&
        (s->response_flags & QX_VA_FLAG_SPEECH) != 0) {
        // An answer that is only spoken still says on the screen that it is answering.
        PELUelementHandle item = prv_find(view, "caption-item-0");
        PELUelementHandle widget = item != 0 ? prv_child(view, item, "caption-text-widget") : 0;
        if (widget != 0) {
            (void)peluSetWidgetText(view, widget, nullptr, nullptr, QxPopup_String(view, kStrSpokenAnswer));
            prv_animate(view, item, kShow);
        }
    }
    // In a continuation the container's value is put to 0 and the overflow hint is dropped, even
    // when the captions do not fit.
    if (prv_continuation(s)) {
        if (container != 0) (void)peluSetWidgetValue(view, container, 0, 0);
    } else if (overflow) {
        s_more_indication = true;
        (void)Qxsys_Vibration_Play(13);
        prv_animate_id(view, "more-indication", kShow);
    }
    // Starts at 1 even when nothing was used, so that item 0 can keep the words of an answer that
    // is only spoken.
    for (uint32_t n = used > 0 ? used : 1; n < kMaxCaptionItems; ++n) {
        char name[16];
        std::snprintf(name, sizeof(name), "caption-item-%u", static_cast<unsigned>(n));
        PELUelementHandle item = prv_find(view, name);
        if (item == 0) break;
        prv_animate(view, item, kHide);
    }
    // An exact comparison, not a bit test: it holds when continuation is the only flag, and an
    // answer that also carries speech or a card does not come in here.
    if (s->response_flags == QX_VA_FLAG_CONTINUATION) {
        if (s->state == kqx_va_responding) {
            PELUelementHandle box = prv_find(view, "voice-continuation-instruction");
            if (box == 0) {
                prv_lookup_failed(kRoutine, "voice-continuation-instruction");
            } else {
                prv_animate(view, box, kShow);
            }
        }
        // The reload lays the view out again; its own populate does not ask again.
        if (code == kqx_pelu_ev_load) {
            (void)peluReloadView(view);
        }
    }
}

// The captions are filled in before the element is shown. Outside a continuation the element is
// hidden and the captions are left to the response handler.
QX_VA_HANDLER(prv_popup_va_continuation_event) {
    QX_VA_UNUSED();
    if (!prv_populate(code, second)) return 0;
    tQxVaPopupState* s = prv_state();
    if (prv_continuation(s)) {
        prv_popup_va_populate_multiple_caption_response(view, s, code);
        prv_animate(view, element, kShow);
    } else {
        prv_animate(view, element, kHide);
    }
    return 0;
}

// ---- display cards ----

// Where a card string goes: the element's text or its "text-buffer".
struct tCardTarget {
    PELUview* view;
    PELUelementHandle element;
    // True writes the text-buffer attribute of the element, false sets the widget's text; which
    // one fits depends on the element.
    bool buffer;
};

// Reads a string into the module buffer: at most 2047 bytes, cut where a
// character begins, the rest of the field skipped.
bool prv_read_card_string(pb_istream_t* stream) {
    size_t length = stream->bytes_left;
    // One byte beyond the kept ones is read too: it tells whether the cut
    // falls inside a character.
    size_t take = length < QX_VA_CARD_STRING_SIZE ? length : QX_VA_CARD_STRING_SIZE;
    if (!pb_read(stream, reinterpret_cast<pb_byte_t*>(s_card_text), take)) return false;
    // The rest must be consumed: nanopb calls a string callback again while bytes of the field
    // remain, and the tail would then arrive as a string of its own and replace the beginning.
    if (take < length && !pb_read(stream, nullptr, length - take)) return false;
    (void)QxPopupVa_CutUtf8(s_card_text, static_cast<uint32_t>(take), s_card_text, QX_VA_CARD_STRING_SIZE);
    return true;
}

void prv_put(const tCardTarget& t, const char* text) {
    // An element the view does not have swallows its text, so a missing title does not stop the
    // rest of the card.
    if (t.element == 0) return;
    if (t.buffer) {
        (void)peluSetElementAttributeValue(t.view, t.element, "text-buffer", text);
    } else {
        (void)peluSetWidgetText(t.view, t.element, nullptr, nullptr, text);
    }
}

bool prv_card_string_callback(pb_istream_t* stream, const pb_field_t*, void** arg) {
    if (!prv_read_card_string(stream)) return false;
    prv_put(*static_cast<const tCardTarget*>(*arg), s_card_text);
    return true;
}

// Only the address of the target is stored, so the target has to outlive the pb_decode call. A
// field that is absent from the message triggers no callback and leaves its element as it was.
void prv_string_to(pb_callback_t* cb, tCardTarget* target) {
    cb->funcs.decode = &prv_card_string_callback;
    cb->arg = target;
}

// Decodes the kept bytes again with the callbacks the caller has set. These write to the view as
// they run, so after a failure the strings read up to that point are already in place.
bool prv_decode_kept(const tQxVaPopupState* s, tQxVaResponse* response, const char* routine) {
    QX_CHECK_AT(s->kept_data != nullptr, kQxSource, 500);
    pb_istream_t stream = pb_istream_from_buffer(s->kept_data, static_cast<size_t>(s->kept_length));
    if (!pb_decode(&stream, tQxVaResponse_fields, response)) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: can't unpack response", routine);
        return false;
    }
    return true;
}

void prv_popup_va_DefaultDisplayCardResponse(PELUview* view, const tQxVaPopupState* s) {
    tCardTarget title{view, prv_find(view, "orla-ddc-response-title"), false};
    tCardTarget subtitle{view, prv_find(view, "orla-ddc-response-subtitle"), false};
    tCardTarget body{view, prv_find(view, "orla-ddc-response-body"), false};
    tQxVaResponse response = tQxVaResponse_init_zero;
    prv_string_to(&response.content.default_card.title, &title);
    prv_string_to(&response.content.default_card.subtitle, &subtitle);
    prv_string_to(&response.content.default_card.body, &body);
    (void)prv_decode_kept(s, &response, "prv_popup_va_DefaultDisplayCardResponse");
}

// Carried through all item callbacks of one list. It outlives the single item because the layout
// depends on the longest number, which is known only at the end.
struct tListFill {
    PELUview* view;
    uint32_t next;
    uint32_t longest;
    PELUelementHandle filled[40];
    uint32_t filled_count;
    // the item being decoded
    tCardTarget number;
    tCardTarget name;
    bool has_name;
};

bool prv_list_number_callback(pb_istream_t* stream, const pb_field_t*, void** arg) {
    auto* fill = static_cast<tListFill*>(*arg);
    if (!prv_read_card_string(stream)) return false;
    // Measured in bytes, not characters, and after the cut to the buffer size.
    uint32_t length = static_cast<uint32_t>(std::strlen(s_card_text));
    if (length > fill->longest) fill->longest = length;
    prv_put(fill->number, s_card_text);
    return true;
}

bool prv_list_name_callback(pb_istream_t* stream, const pb_field_t*, void** arg) {
    auto* fill = static_cast<tListFill*>(*arg);
    if (!prv_read_card_string(stream)) return false;
    fill->has_name = true;
    prv_put(fill->name, s_card_text);
    return true;
}

bool prv_list_item_callback(pb_istream_t* stream, const pb_field_t*, void** arg) {
    auto* fill = static_cast<tListFill*>(*arg);
    PELUview* view = fill->view;
    char id[24];
    // The index advances for each item in the message, also for items the view has no element for.
    std::snprintf(id, sizeof(id), "list-item-%u", static_cast<unsigned>(fill->next++));
    PELUelementHandle item = prv_find(view, id);
    fill->number = tCardTarget{view, item != 0 ? prv_child(view, item, "number") : 0, true};
    fill->name = tCardTarget{view, item != 0 ? prv_child(view, item, "name") : 0, false};
    fill->has_name = false;
    tQxVaListItem message = tQxVaListItem_init_zero;
    message.left.funcs.decode = &prv_list_number_callback;
    message.left.arg = fill;
    message.right.funcs.decode = &prv_list_name_callback;
    message.right.arg = fill;
    if (!pb_decode(stream, tQxVaListItem_fields, &message)) return false;
    // Checked after decoding, because the item's bytes have to be consumed either way. An item
    // without an element is thus read and dropped, and the list goes on.
    if (item == 0) return true;
    prv_animate(view, item, kShow);
    prv_relayout(view, peluGetParentElement(view, item, "*"));
    // Switches the class as soon as a number longer than three bytes has been met. Items before it
    // are corrected after the decode: with 1, 2 and 1000 only the third is switched here.
    if (fill->has_name && fill->longest > 3) {
        static const char* const kOld[] = {"list-display-card"};
        (void)Qxgui_PopupUtils_StripAndSetClass(view, item, "list-display-card-nl", kOld, 1);
    }
    // Beyond 40 items nothing more is remembered; those items are shown but do not take part in
    // the second pass.
    if (fill->filled_count < sizeof(fill->filled) / sizeof(fill->filled[0])) {
        fill->filled[fill->filled_count++] = item;
    }
    return true;
}

void prv_popup_va_ListDisplayCardResponse(PELUview* view, const tQxVaPopupState* s) {
    PELUelementHandle list = prv_find(view, "list-title");
    tCardTarget header{view, list != 0 ? prv_child(view, list, "header") : 0, false};
    tCardTarget copy{view, list != 0 ? prv_child(view, list, "copy") : 0, false};
    tListFill fill{};
    fill.view = view;
    tQxVaResponse response = tQxVaResponse_init_zero;
    prv_string_to(&response.content.list_card.title, &header);
    prv_string_to(&response.content.list_card.subtitle, &copy);
    response.content.list_card.items.funcs.decode = &prv_list_item_callback;
    response.content.list_card.items.arg = &fill;
    (void)prv_decode_kept(s, &response, "prv_popup_va_ListDisplayCardResponse");
    // The same limit as in the item callback, now applied to all remembered items so that their
    // columns line up. Both classes are stripped first, because some items may already have been
    // switched.
    if (fill.longest >= 4) {
        static const char* const kBoth[] = {"list-display-card", "list-display-card-nl"};
        for (uint32_t i = 0; i < fill.filled_count; ++i) {
            (void)Qxgui_PopupUtils_StripAndSetClass(view, fill.filled[i], "list-display-card-nl", kBoth, 2);
            prv_relayout(view, fill.filled[i]);
        }
    }
}

struct tWeatherFill {
    PELUview* view;
    PELUelementHandle condition;
    PELUelementHandle low_element;
    PELUelementHandle high_element;
    // Low and high are heap copies owned by this struct; they start as null and are freed at the
    // end of prv_popup_va_WeatherDisplayCardResponse.
    char* low;
    char* high;
    uint32_t next_day;
    // Set at the first day without a complete set of elements; the days after it are decoded but
    // not shown.
    bool days_stopped;
    // the day being decoded
    PELUelementHandle day_condition;
    tCardTarget day;
    tCardTarget day_low;
    tCardTarget day_high;
};

bool prv_weather_copy_callback(pb_istream_t* stream, const pb_field_t*, void** arg) {
    if (!prv_read_card_string(stream)) return false;
    auto** out = static_cast<char**>(*arg);
    // Releases an earlier copy, so a field that occurs twice leaks nothing and the last one
    // counts. On the first call the pointer is null, which free accepts.
    std::free(*out);
    size_t size = std::strlen(s_card_text) + 1;
    *out = static_cast<char*>(std::malloc(size));
    // When memory is short the pointer stays null and decoding goes on; the card then leaves that
    // temperature's element as it is.
    if (*out != nullptr) std::memcpy(*out, s_card_text, size);
    return true;
}

bool prv_weather_day_callback(pb_istream_t* stream, const pb_field_t*, void** arg) {
    auto* fill = static_cast<tWeatherFill*>(*arg);
    PELUview* view = fill->view;
    PELUelementHandle day = 0;
    if (!fill->days_stopped) {
        char id[24];
        std::snprintf(id, sizeof(id), "forecast-%u", static_cast<unsigned>(fill->next_day));
        day = prv_find(view, id);
        PELUelementHandle name = day != 0 ? prv_child(view, day, "day") : 0;
        PELUelementHandle low = day != 0 ? prv_child(view, day, "temperature-low") : 0;
        PELUelementHandle high = day != 0 ? prv_child(view, day, "temperature-high") : 0;
        // Name, low and high are required, so a day is not shown half filled. The condition
        // picture is looked up separately and may be missing.
        if (day == 0 || name == 0 || low == 0 || high == 0) {
            fill->days_stopped = true;
            day = 0;
        } else {
            ++fill->next_day;
            fill->day = tCardTarget{view, name, true};
            fill->day_low = tCardTarget{view, low, true};
            fill->day_high = tCardTarget{view, high, true};
            fill->day_condition = prv_child(view, day, "condition");
        }
    }
    // A target without an element. Days that cannot be shown are decoded into it, so the stream
    // still moves past them.
    tCardTarget none{view, 0, true};
    tQxVaWeatherDay message = tQxVaWeatherDay_init_zero;
    prv_string_to(&message.day, day != 0 ? &fill->day : &none);
    prv_string_to(&message.low, day != 0 ? &fill->day_low : &none);
    prv_string_to(&message.high, day != 0 ? &fill->day_high : &none);
    if (!pb_decode(stream, tQxVaWeatherDay_fields, &message)) return false;
    if (day == 0) return true;
    if (message.has_condition && fill->day_condition != 0) {
        (void)peluSetWidgetState(view, fill->day_condition, 8, 0);
        (void)peluSetWidgetValue(view, fill->day_condition, static_cast<int32_t>(message.condition), 0);
    }
    prv_animate(view, day, kShow);
    prv_relayout(view, peluGetParentElement(view, day, "*"));
    return true;
}

void prv_popup_va_WeatherDisplayCardResponse(PELUview* view, const tQxVaPopupState* s) {
    PELUelementHandle large = prv_find(view, "current-weather-large");
    PELUelementHandle small = prv_find(view, "current-weather-small");
    PELUelementHandle condition = large != 0 ? prv_child(view, large, "condition") : 0;
    PELUelementHandle title = large != 0 ? prv_child(view, large, "title") : 0;
    PELUelementHandle temperature = large != 0 ? prv_child(view, large, "temperature") : 0;
    PELUelementHandle subtitle = small != 0 ? prv_child(view, small, "subtitle") : 0;
    PELUelementHandle high = small != 0 ? prv_child(view, small, "temperature-high") : 0;
    PELUelementHandle low = small != 0 ? prv_child(view, small, "temperature-low") : 0;
    PELUelementHandle aligner = small != 0 ? prv_child(view, small, "aligner") : 0;
    // All seven elements are needed. If one is missing, the view is not the weather layout
    // expected here and nothing is decoded; nothing has been allocated yet either, so returning is
    // enough.
    if (condition == 0 || title == 0 || temperature == 0 || subtitle == 0 || high == 0 || low == 0 || aligner == 0) {
        return;
    }
    tWeatherFill fill{};
    fill.view = view;
    tCardTarget title_target{view, title, true};
    tCardTarget subtitle_target{view, subtitle, false};
    tCardTarget temperature_target{view, temperature, true};
    tQxVaResponse response = tQxVaResponse_init_zero;
    tQxVaWeatherCard& card = response.content.weather_card;
    prv_string_to(&card.title, &title_target);
    prv_string_to(&card.subtitle, &subtitle_target);
    prv_string_to(&card.current.temperature, &temperature_target);
    // These two are copied instead of written at once, because they are to appear only after the
    // whole message has decoded, and by then the shared buffer holds another text.
    card.current.low.funcs.decode = &prv_weather_copy_callback;
    card.current.low.arg = &fill.low;
    card.current.high.funcs.decode = &prv_weather_copy_callback;
    card.current.high.arg = &fill.high;
    card.forecast.funcs.decode = &prv_weather_day_callback;
    card.forecast.arg = &fill;
    bool ok = prv_decode_kept(s, &response, "prv_popup_va_WeatherDisplayCardResponse");
    // Only a complete decode with current weather makes the two blocks visible. Title, subtitle
    // and temperature may have been written before this point, as their callbacks ran during the
    // decode.
    if (ok && card.has_current) {
        if (card.current.has_condition) {
            (void)peluSetWidgetState(view, condition, 8, 0);
            (void)peluSetWidgetValue(view, condition, static_cast<int32_t>(card.current.condition), 0);
        }
        prv_animate(view, large, kShow);
        prv_animate(view, small, kShow);
        prv_relayout(view, peluGetParentElement(view, large, "*"));
        if (fill.low != nullptr) (void)peluSetElementAttributeValue(view, low, "text-buffer", fill.low);
        if (fill.high != nullptr) (void)peluSetElementAttributeValue(view, high, "text-buffer", fill.high);
        // Comes after both temperatures are set, so that the layout is made with the new texts.
        prv_relayout(view, aligner);
    }
    std::free(fill.low);
    std::free(fill.high);
}

// Chooses how an answer is drawn: captions when no card flag is set, otherwise one card. Captions
// are also drawn while listening in a continuation, so that the question stays readable while the
// user replies.
QX_VA_HANDLER(prv_popup_va_response_event) {
    QX_VA_UNUSED();
    (void)element;
    if (!prv_populate(code, second)) return 0;
    tQxVaPopupState* s = prv_state();
    if (code == kqx_pelu_ev_load) {
        // A fresh view starts at its top; a reload keeps the scroll mark.
        s->scrolled = 0;
    }
    if (s->state == kqx_va_listening && prv_continuation(s)) {
        prv_popup_va_populate_multiple_caption_response(view, s, code);
        return 0;
    }
    if (s->state != kqx_va_responding) {
        return 0;
    }
    // The pattern is chosen before the captions are filled, because filling them clears
    // continuation_prompt_pending. A reload does not vibrate here.
    if (code == kqx_pelu_ev_load) {
        (void)Qxsys_Vibration_Play(s->continuation_prompt_pending != 0 ? 23 : 13);
    }
    uint32_t flags = s->response_flags;
    if ((flags & (QX_VA_FLAG_WEATHER_CARD | QX_VA_FLAG_LIST_CARD)) == 0 && (flags & QX_VA_FLAG_DEFAULT_CARD) == 0) {
        prv_popup_va_populate_multiple_caption_response(view, s, code);
        return 0;
    }
    // Cards are decoded on a load only; a reload leaves what is already on the screen.
    if (code != kqx_pelu_ev_load) {
        return 0;
    }
    // When several card flags are set, weather goes before list and list before the default card.
    if ((flags & QX_VA_FLAG_WEATHER_CARD) != 0) {
        prv_popup_va_WeatherDisplayCardResponse(view, s);
    } else if ((flags & QX_VA_FLAG_LIST_CARD) != 0) {
        prv_popup_va_ListDisplayCardResponse(view, s);
    } else {
        prv_popup_va_DefaultDisplayCardResponse(view, s);
    }
    return 0;
}

#define QX_ROW(id, fn) \
    PELUdispatchEntry { id, &fn }
// The rows are in byte order of their ids, which a new row should keep. On a root event this is
// also the order in which the handlers run. The count 24 appears here and in the peluDispatchEvent
// call, and the two have to change together.
const PELUdispatchEntry kVaElements[24] = {
    QX_ROW("alarm-button", prv_popup_va_alarm_button_event),
    QX_ROW("alarm-footer", prv_popup_va_footer_event),
    QX_ROW("expand-button", prv_popup_va_expand_button_event),
    QX_ROW("expanded-subview", prv_popup_va_expanded_subview_event),
    QX_ROW("idle-list-skill-item", prv_popup_va_skill_item_event),
    QX_ROW("orla-active-listening", prv_popup_va_active_listening_event),
    QX_ROW("orla-alerts", prv_popup_va_alerts_event),
    QX_ROW("orla-button", prv_popup_va_assistant_button_event),
    QX_ROW("orla-caption-response-single", prv_popup_va_caption_response_event),
    QX_ROW("orla-continuation", prv_popup_va_continuation_event),
    QX_ROW("orla-error", prv_popup_va_error_event),
    QX_ROW("orla-idle", prv_popup_va_idle_event),
    QX_ROW("orla-response", prv_popup_va_response_event),
    QX_ROW("orla-small-button", prv_popup_va_assistant_button_event),
    QX_ROW("orla-start-listening", prv_popup_va_start_listening_event),
    QX_ROW("orla-thinking", prv_popup_va_thinking_event),
    QX_ROW("popup", prv_popup_va_popup_event),
    QX_ROW("reminder-footer", prv_popup_va_footer_event),
    QX_ROW("response-top-padding", prv_popup_va_top_padding_event),
    QX_ROW("swipe-back-handle", prv_popup_va_swipe_back_event),
    QX_ROW("timer-footer", prv_popup_va_footer_event),
    QX_ROW("va-volume-button", prv_popup_volume_button_event),
    QX_ROW("view-alerts-button", prv_popup_va_view_alerts_button_event),
    QX_ROW("voice-assistant-widget", prv_popup_va_widget_event),
};
#undef QX_ROW

}  // namespace

int32_t QxPopupVa_DispatchElements(tQxPopupContext* context, PELUview* view, uint32_t element, int64_t time,
                                   uint32_t code, int64_t value, int64_t first, int64_t second) {
    s_context = context;
    bool lifecycle = code == kqx_pelu_ev_load || code == kqx_pelu_ev_reload || code == kqx_pelu_ev_unload;
    // A root event is handed to each listed element the view contains, and the handlers' results
    // are dropped. Everything else, including a load of a single element, is dispatched by id
    // through the library.
    if (lifecycle && Qxgui_PopupUtils_IsRoot(view, element)) {
        for (const PELUdispatchEntry& row : kVaElements) {
            PELUelementHandle e = prv_find(view, row.id);
            if (e != 0) {
                (void)row.handler(view, e, 1, time, code, value, first, second);
            }
        }
        return 0;
    }
    return peluDispatchEvent(view, element, 1, time, code, value, first, second, kVaElements, 24, 0);
}

// Copies at most size - 1 bytes, ends them with a zero and returns their number. A character is
// not split: abcé is 5 bytes, so with size 5 the cut at 4 falls inside é, backs off to 3 and
// leaves abc. The text may be its own output, and the byte at the cut is read too.
uint32_t QxPopupVa_CutUtf8(const char* text, uint32_t length, char* out, uint32_t size) {
    if (size == 0) return 0;
    uint32_t n = length < size - 1 ? length : size - 1;
    if (n < length) {
        // Back off to the first byte of the character the cut falls in.
        while (n > 0 && (static_cast<uint8_t>(text[n]) & 0xC0u) == 0x80u) --n;
    }
    if (out != text) std::memmove(out, text, n);
    out[n] = '\0';
    return n;
}

// The suffix is kept whole and the text gives way. With limit 10 and a suffix of 3 bytes the room
// is 7, so at most 6 text bytes stay, and 6 + 3 + 1 fills the buffer exactly. A suffix that would
// not fit is dropped. The limit must be at least 1, as the end mark is written in any case.
void QxPopupVa_CaptionWithSuffix(const char* text, const char* suffix, char* out, uint32_t limit) {
    size_t suffix_length = std::strlen(suffix);
    if (suffix_length >= limit) suffix_length = 0;
    uint32_t room = limit - static_cast<uint32_t>(suffix_length);
    uint32_t n = QxPopupVa_CutUtf8(text, static_cast<uint32_t>(std::strlen(text)), out, room);
    std::memcpy(out + n, suffix, suffix_length);
    out[n + suffix_length] = '\0';
}

// Tells whether the current answer was found to overflow; it stays true after a touch has hidden
// the indication.
bool QxPopupVa_MoreIndication() { return s_more_indication; }

// Redraws the timer rows alone, because only they change with each tick; alarms and reminders wait
// for the next populate.
void QxPopupVa_AlertTimer(tQxPopupContext* context, PELUview* view) {
    s_context = context;
    prv_timer_rows(view);
}

// Gives 0 for an id with no record, which none of the animation codes defined above uses.
uint32_t QxPopupVa_LastAnimation(const char* id) {
    for (uint32_t i = 0; i < s_animation_count; ++i) {
        if (std::strcmp(s_animations[i].id, id) == 0) return s_animations[i].code;
    }
    return 0;
}

// Resetting the count is enough: searches stop at it, and new entries overwrite the old ones.
void QxPopupVa_ClearAnimations() { s_animation_count = 0; }
