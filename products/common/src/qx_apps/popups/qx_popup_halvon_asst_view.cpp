// "Halvon Assistant": its screen. Four containers of which one shows at a
// time (invocation prompt, conversation starters, the query with its live
// transcription, the answer with its suggestion chips), two assistant widgets
// that follow the widget state, and the element and key handlers.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "products/common/src/qx_apps/popups/qx_popup_halvon_asst.h"
#include "products/common/src/qx_apps/popups/qx_popup_elements.h"
#include "products/common/src/qx_apps/widgets/qx_assistant_widgets.h"
#include "products/common/src/qx_apps/widgets/qx_tile_list_api.h"
#include "products/common/src/vimo_stubs/qx_assistant_sim.h"
#include "products/common/src/vimo_stubs/qx_voice_dep_settings_sim.h"
#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_system/qx_debug_log.h"

// Fills the assistant popup's four containers and turns taps and keys into state changes and
// queries. prv_init collects the container handles and stores a show hook for each in the shared
// popup state; a hook disables other containers and fills its own from that state. Load and reload
// events of the two widgets decide which one is visible. Load phase 1 has to run before phase 2,
// since the hooks work on the view and handles that phase 1 stores, and phase 2 sets the first
// popup state.
static constexpr char kQxSource[] = "products/common/src/qx_apps/popups/qx_popup_halvon_asst_view.cpp";

namespace {

constexpr int32_t kTextInvocationFirst = 0x26C2C7C0;
constexpr int32_t kTextInvocationAgain = 0x30B0D2CC;
constexpr uint32_t kStarterCount = 6;
// One fewer than kStarterCount, so each showing leaves out one starter, picked by the shuffle. It
// is also the number of chips walked when a starter is pressed.
constexpr uint32_t kStartersShown = 5;
constexpr int32_t kStarterIds[kStarterCount] = {0x0673B825, 0x109A9576, 0x39B4AB3E, 0x33C9A849, 0x135918A9, 0x2F9C29C3};
// An answer box up to this height, with no suggestion chips, is centred on the screen: 125 still
// counts as short, 126 does not.
constexpr int32_t kShortAnswerHeight = 125;
constexpr int32_t kScreenHeight = 336;
// Capacity of the buffer that receives a pressed chip's text, terminator included. The buffer and
// the read that fills it both use this constant.
constexpr uint32_t kChipTextSize = 513;
constexpr char kMutedVolumeIcon[] = "./Resources/shared/volume/hv_volume_level_0.png";

// The hooks have no context parameter and get their state here. The check makes an existing popup
// context a precondition for running them.
tQxHvAsstPopupState* prv_state() {
    tQxPopupContext* context = Qxgui_PopupHalvon_Context();
    QX_CHECK_AT(context != nullptr, kQxSource, 40);
    return Qxgui_PopupHalvon_State(context);
}

// Ignores element 0, so a caller can pass on a failed lookup when the element is optional. The
// event is given by name and turned into a code here.
void prv_animate(PELUview* view, PELUelementHandle element, const char* event, uint8_t mode) {
    if (element != 0) {
        (void)peluAnimateWidget(view, element, peluGetEventCode(event), mode);
    }
}

// Applies a request word returned by the popup's state functions. Zero asks for nothing, and
// kqx_popup_req_invalid or above is dropped, so an error value never reaches the popup manager.
void prv_request(tQxPopupContext* context, uint32_t word) {
    if (word != 0 && word < kqx_popup_req_invalid) {
        (void)Qxgui_PopupMgr_SetRequest(context, word & kqx_popup_req_all);
    }
}

// Accepts a null view or a parent of 0 and answers 0, which lets lookups be chained with one test
// at the end.
PELUelementHandle prv_find(PELUview* view, PELUelementHandle under, const char* id) {
    return view != nullptr && under != 0 ? peluGetElementById(view, under, id, "*") : 0;
}

// Logs, reports and returns error 22 in one step, so a hook can end with "return
// prv_missing(...)". The what argument is used as the format string and must hold exactly one %s,
// for the function name.
int32_t prv_missing(const char* func, const char* what, int32_t line) {
    Qx_DebugLog(kQxDebugLogLevel_Error, what, func);
    (void)glueReportError(22, func, line);
    return 22;
}

void prv_disable(tQxHvAsstPopupState* s, uint32_t container) {
    Qxgui_PopupHalvon_AnimateContainer(s, container, "disable", 1);
}

void prv_set_text(PELUview* view, PELUelementHandle element, const char* text) {
    (void)peluSetWidgetText(view, element, nullptr, nullptr, text != nullptr ? text : "");
}

const char* prv_text(PELUview* view, int32_t id) {
    const char* t = appCommon_GetText(view, id);
    return t != nullptr ? t : "";
}

}  // namespace

// ---- container hooks ----

int32_t prv_ui_invocation_container_on_show(PELUelementHandle* slot) {
    tQxHvAsstPopupState* s = prv_state();
    QX_CHECK_AT(slot != nullptr && *slot != 0, kQxSource, 90);
    // The prompt belongs to the idle state. Calling this hook while another state is current fails
    // the check.
    QX_CHECK_AT(s->current != nullptr && s->current->id == kqx_hv_popup_idle, kQxSource, 91);
    prv_disable(s, kqx_hv_container_conv_start);
    prv_disable(s, kqx_hv_container_query);
    prv_disable(s, kqx_hv_container_response);
    *Qxgui_PopupHalvon_InvocationShown() = true;
    // The flag set just above is picked up by the main widget's next load or reload event, which
    // then shows that widget once without looking at its state.
    tQxHvAsstStateDesc* idle = s->states[kqx_hv_popup_idle];
    PELUelementHandle text = prv_find(s->view, *slot, "invocation-text");
    if (text == 0) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Invocation textarea element not found",
                    "prv_ui_invocation_container_on_show");
        // The flag is dropped on this failure path as well, so a failed showing does not change
        // the wording of the next one.
        idle->flags &= static_cast<uint8_t>(~kqx_hv_idle_prompt_up);
        return 22;
    }
    // The flag chooses between two looks. When set, the prompt is unhighlighted and uses the
    // "again" text; when clear, it is highlighted and uses the first text. It is cleared below, so
    // it holds for one showing.
    bool again = (idle->flags & kqx_hv_idle_prompt_up) != 0;
    prv_animate(s->view, *slot, again ? "unhighlight" : "highlight", 1);
    prv_set_text(s->view, text, prv_text(s->view, again ? kTextInvocationAgain : kTextInvocationFirst));
    idle->flags &= static_cast<uint8_t>(~kqx_hv_idle_prompt_up);
    return 0;
}

// Shows five conversation starters in random order under a title.
int32_t prv_ui_conv_start_container_on_show(PELUelementHandle* slot) {
    static const char kFunc[] = "prv_ui_conv_start_container_on_show";
    tQxHvAsstPopupState* s = prv_state();
    QX_CHECK_AT(slot != nullptr && *slot != 0, kQxSource, 120);
    PELUview* view = s->view;
    prv_disable(s, kqx_hv_container_invocation);
    prv_disable(s, kqx_hv_container_query);
    // The starters take the whole screen: an answer still up (a timeout after it) goes.
    prv_disable(s, kqx_hv_container_response);
    // With the widget state at None, the widget handler hides a widget's holder on its next load
    // or reload, unless the invocation flag is set for the main widget.
    Qxgui_PopupHalvon_SetWidgetState(s, kQxHalvonAsstWidget_None);
    (void)peluSetWidgetValue(view, *slot, 0, 0);
    int32_t ids[kStarterCount];
    // The shuffle works on a local copy, so the constant table keeps its order.
    std::memcpy(ids, kStarterIds, sizeof(ids));
    for (uint32_t i = 0; i < kStarterCount; ++i) {
        // Position i is swapped with a random one of the six; a rand() of 13 gives 13 % 6 = 1.
        // Swaps only reorder the ids, so no starter can appear twice among the five shown.
        uint32_t j = static_cast<uint32_t>(std::rand()) % kStarterCount;
        int32_t t = ids[i];
        ids[i] = ids[j];
        ids[j] = t;
    }
    PELUelementHandle title = prv_find(view, *slot, "conv-start-title");
    if (title == 0) {
        return prv_missing(kFunc, "%s: Conversations starters title element not found", 2684);
    }
    prv_animate(view, title, "highlight", 0);
    // Only the first chip is found by id. The others are reached as its next siblings, so the view
    // has to hold five chips in a row with nothing between them.
    PELUelementHandle chip = prv_find(view, *slot, "first-conv-start");
    for (uint32_t i = 0; i < kStartersShown; ++i) {
        if (i > 0 && chip != 0) {
            chip = peluGetNextSiblingElement(view, chip, "*");
        }
        if (chip == 0) {
            // A missing piece ends the hook here with 22. The chips handled before it keep their
            // new texts.
            return prv_missing(kFunc, "%s: Conversation starter element not found", 2701);
        }
        PELUelementHandle button = peluGetElementById(view, chip, "conv-chip-button", "*");
        if (button == 0) {
            return prv_missing(kFunc, "%s: Conversation starter button element not found", 2710);
        }
        PELUelementHandle text = peluGetElementById(view, chip, "conv-chip-textarea", "*");
        if (text == 0) {
            return prv_missing(kFunc, "%s: Conversation starter text element not found", 2719);
        }
        prv_set_text(view, text, prv_text(view, ids[i]));
        // A press disables the buttons and fades the texts, so both are enabled and highlighted
        // again for each showing.
        prv_animate(view, button, "enable", 1);
        prv_animate(view, button, "highlight", 0);
        prv_animate(view, text, "highlight", 0);
    }
    return 0;
}

// Clears the screen for the query. The hook disables two containers and leaves the starters
// container as it is; it sets no text itself.
int32_t prv_ui_query_container_on_show(PELUelementHandle* slot) {
    tQxHvAsstPopupState* s = prv_state();
    QX_CHECK_AT(slot != nullptr && *slot != 0, kQxSource, 170);
    prv_disable(s, kqx_hv_container_invocation);
    prv_disable(s, kqx_hv_container_response);
    return 0;
}

// A length attribute as {0 %, pixels}.
static void prv_set_length(PELUview* view, PELUelementHandle element, const char* name, float pixels) {
    // An element of 0 or a missing attribute makes this a no-op, so the motion elements are
    // optional while the hooks report other missing parts as errors.
    PELUattributeHandle attribute = element != 0 ? peluGetAttribute(view, element, name) : 0;
    if (attribute != 0) {
        PELUlengthValue length{0, 0.0f, pixels};
        (void)peluSetLengthAttributeValue(view, element, attribute, &length);
    }
}

// Lays out the answer: the text first, then the timer button, then the suggestion chips. The
// layout depends on the measured height of the text and on whether there are chips.
int32_t prv_ui_response_container_on_show(PELUelementHandle* slot) {
    static const char kFunc[] = "prv_ui_response_container_on_show";
    tQxHvAsstPopupState* s = prv_state();
    QX_CHECK_AT(slot != nullptr && *slot != 0, kQxSource, 190);
    PELUview* view = s->view;
    PELUelementHandle container = *slot;
    prv_disable(s, kqx_hv_container_invocation);
    prv_disable(s, kqx_hv_container_conv_start);
    prv_disable(s, kqx_hv_container_query);
    // These four elements are looked up before anything in the container is changed. If one is
    // missing, the hook returns with the old answer text still in place, though the other
    // containers are already disabled.
    PELUelementHandle padding = prv_find(view, container, "response-padding-bottom");
    if (padding == 0) {
        return prv_missing(kFunc, "%s: Response padding bottom element not found", 2932);
    }
    PELUelementHandle textarea = prv_find(view, container, "response-textarea");
    if (textarea == 0) {
        return prv_missing(kFunc, "%s: Response textarea element not found", 2937);
    }
    PELUelementHandle text = prv_find(view, textarea, "text");
    if (text == 0) {
        return prv_missing(kFunc, "%s: Response text element not found", 2942);
    }
    PELUelementHandle volume = prv_find(view, container, "volume-button-container");
    if (volume == 0) {
        return prv_missing(kFunc, "%s: Volume button container element not found", 2947);
    }
    // The text has to be set before the sizes are read, because the height of the box follows from
    // the words in it.
    prv_set_text(view, text, Qxgui_PopupHalvon_ScreenText());
    prv_animate(view, textarea, "highlight", 0);
    int32_t width = 0;
    int32_t height = 0;
    int32_t volume_width = 0;
    int32_t volume_height = 0;
    (void)peluGetElementSize(view, textarea, &width, &height);
    (void)peluGetElementSize(view, volume, &volume_width, &volume_height);
    PELUelementHandle motion = prv_find(view, container, "response-container-motion");
    // A long answer, or one with chips, starts at the top and scrolls. Chips count even below a
    // short text, because they need the room underneath it.
    if (height > kShortAnswerHeight || s->chip_count > 0) {
        prv_animate(view, padding, "enable", 1);
        (void)peluSetElementAttributeValue(view, textarea, "y", "0");
        PELUelementHandle origin = prv_find(view, container, "response-container-origin");
        PELUattributeHandle to = origin != 0 ? peluGetAttribute(view, origin, "to") : 0;
        PELUlengthValue length{};
        // The motion starts where the origin element's own movement ends, taken from its "to"
        // attribute. If that value cannot be read, the previous start stays.
        if (to != 0 && peluGetLengthAttributeValue(view, origin, to, &length) == 0) {
            prv_set_length(view, motion, "from", length.pixels);
        }
    } else {
        prv_animate(view, padding, "disable", 1);
        prv_set_length(view, motion, "from", 0.0f);
        // Centres the box on the 336 pixel screen and takes off the volume button's height. With a
        // text 100 high and a button 40 high, y is (336 - 100) / 2 - 40 = 78, so the box is put at
        // 98 and rises to 78.
        int32_t y = (kScreenHeight - height) / 2 - volume_height;
        char y_text[16];
        std::snprintf(y_text, sizeof(y_text), "%d", y + 20);
        (void)peluSetElementAttributeValue(view, textarea, "y", y_text);
        // The box rises the last 20 pixels into place. The motion starts where the box was put:
        // a box's animated place is kept apart from the place its attribute gives.
        PELUelementHandle rise = prv_find(view, textarea, "response-motion");
        prv_set_length(view, rise, "from", static_cast<float>(y + 20));
        prv_set_length(view, rise, "to", static_cast<float>(y));
        prv_animate(view, textarea, "expand", 1);
    }
    (void)peluSetWidgetValue(view, container, 0, 0);
    tQxHvAsstStateDesc* responding = s->states[kqx_hv_popup_responding];
    // Read into a local because the flag is cleared below while both the button and its padding
    // depend on it. It holds for one answer: the next one has no timer button unless the flag is
    // set again.
    bool timer_button = (responding->flags & kqx_hv_resp_timer_button) != 0;
    PELUelementHandle timer = prv_find(view, container, "timer-button-container");
    if (timer == 0) {
        return prv_missing(kFunc, "%s: View timer button not found", 3031);
    }
    // The button and its padding are switched together, otherwise an answer without a timer would
    // keep an empty gap.
    prv_animate(view, timer, timer_button ? "enable" : "disable", 1);
    PELUelementHandle timer_padding = prv_find(view, container, "timer-padding");
    if (timer_padding == 0) {
        return prv_missing(kFunc, "%s: Timer padding not found", 3036);
    }
    prv_animate(view, timer_padding, timer_button ? "enable" : "disable", 1);
    responding->flags &= static_cast<uint8_t>(~kqx_hv_resp_timer_button);
    PELUelementHandle top = prv_find(view, container, "suggestions-padding-top");
    if (top == 0) {
        return prv_missing(kFunc, "%s: Suggestions padding top element not found", 3046);
    }
    prv_animate(view, top, s->chip_count > 0 ? "enable" : "disable", 1);
    PELUelementHandle chip = prv_find(view, container, "first-suggestion-chip");
    // Walks over all chip places, not just the filled ones, so that chips left from an earlier
    // answer are hidden. The view has to provide QX_HALVON_ASST_CHIP_COUNT chips as consecutive
    // siblings.
    for (uint32_t i = 0; i < QX_HALVON_ASST_CHIP_COUNT; ++i) {
        if (i > 0 && chip != 0) {
            chip = peluGetNextSiblingElement(view, chip, "*");
        }
        if (chip == 0) {
            return prv_missing(kFunc, "%s: Suggestion chip element not found", 3067);
        }
        PELUelementHandle ripple = peluGetElementById(view, chip, "ripple", "*");
        if (ripple == 0) {
            return prv_missing(kFunc, "%s: Circle element not found", 3075);
        }
        // The chip and its ripple are disabled before the count is looked at. With a chip_count of
        // 2, the first two are then filled and enabled again and the rest stay hidden.
        prv_animate(view, chip, "disable", 1);
        prv_animate(view, ripple, "disable", 1);
        if (i < s->chip_count) {
            PELUelementHandle button = peluGetElementById(view, chip, "conv-chip-button", "*");
            if (button == 0) {
                return prv_missing(kFunc, "%s: Suggestion chip button element not found", 3090);
            }
            PELUelementHandle chip_text = peluGetElementById(view, chip, "conv-chip-textarea", "*");
            if (chip_text == 0) {
                return prv_missing(kFunc, "%s: Conversation starter text element not found", 3099);
            }
            prv_set_text(view, chip_text, s->chips[i]);
            prv_animate(view, button, "enable", 1);
            prv_animate(view, button, "highlight", 0);
            prv_animate(view, chip_text, "highlight", 0);
            // Enabled last, after its text and button are ready, so a chip with a missing part
            // returns with an error while still hidden.
            prv_animate(view, chip, "enable", 1);
        }
    }
    // The extra space below the chips is added only if there are chips and the state does not have
    // its mic-hidden flag set.
    if (s->chip_count > 0 && (responding->flags & kqx_hv_resp_mic_hidden) == 0) {
        PELUelementHandle bottom = prv_find(view, container, "suggestions-padding-bottom");
        if (bottom == 0) {
            return prv_missing(kFunc, "%s: Suggestion chip padding bottom element not found", 3113);
        }
        prv_animate(view, bottom, "enable", 0);
    }
    PELUelementHandle mic = prv_find(view, container, "mic-button-container");
    if (mic == 0) {
        return prv_missing(kFunc, "%s: mic not found", 3121);
    }
    // The mic button is put away for each new answer; nothing in this hook enables it.
    prv_animate(view, mic, "disable", 1);
    // What was shown and hidden above follows one another in the answer's list.
    PELUelementHandle list = prv_find(view, container, "response-list");
    if (list != 0) {
        (void)TileList_Redraw(view, list);
    }
    return 0;
}

// ---- keys ----

void Qxgui_PopupHalvon_KeyPress(tQxPopupContext* context, int64_t key) {
    tQxHvAsstPopupState* s = Qxgui_PopupHalvon_State(context);
    if (key == static_cast<int64_t>(peluGetKeyCode("cancel"))) {
        (void)Qxgui_PopupMgr_RequestDiscard(context);
        return;
    }
    if (key == '9') {
        Qx_DebugLog(kQxDebugLogLevel_Always, "%s: Halvon Assistant widget state: %s",
                    "prv_popup_halvon_assistant_key_press_event", Qx_HalvonAsst_Widget_StateToString(s->widget_state));
        return;
    }
    if (key >= '0' && key <= '5') {
        // The digit is the state number, so '3' - '0' gives state 3. The range test above keeps
        // other keys from becoming states.
        int32_t state = static_cast<int32_t>(key - '0');
        // The timeout mark is set only when the state is being entered, so pressing the same key
        // again does not set it once more. The comparison has to come before SetWidgetState, which
        // would make the two states equal.
        if (state == kQxHalvonAsstWidget_Timeout && s->widget_state != state) {
            s->timeout = 1;
        }
        Qxgui_PopupHalvon_SetWidgetState(s, state);
        (void)Qxgui_PopupMgr_SetRequest(context, kqx_popup_req_refresh);
        (void)Qxgui_PopupMgr_SetTimeout(context, QX_HV_AUTO_DISMISS_MS);
    }
}

// ---- element handlers ----

namespace {

// Ties the popup state to the life of the view. The first load phase stores handles, hooks and the
// view, the second starts the idle state, and the first unload phase gives everything back.
int32_t prv_init(PELUview* view, PELUelementHandle element, PELUelementHandle, int64_t, uint32_t code, int64_t, int64_t,
                 int64_t second) {
    tQxPopupContext* context = Qxgui_PopupHalvon_Context();
    if (context == nullptr) {
        return 0;
    }
    tQxHvAsstPopupState* s = Qxgui_PopupHalvon_State(context);
    if (code == kqx_pelu_ev_load && second == 1) {
        // Row i goes into containers[i], so the rows have to follow the order of the
        // kqx_hv_container_ values. In another order a hook would be given the wrong container.
        static const struct {
            const char* id;
            const char* error;
            tQxHvAsstContainerHook hook;
        } kContainers[kqx_hv_container_count] = {
            {"invocation-container", "%s: invocation container not found", &prv_ui_invocation_container_on_show},
            {"conv-start-container", "%s: conversation starters container not found",
             &prv_ui_conv_start_container_on_show},
            {"query-container", "%s: query container not found", &prv_ui_query_container_on_show},
            {"response-container", "%s: response container not found", &prv_ui_response_container_on_show},
        };
        for (uint32_t i = 0; i < kqx_hv_container_count; ++i) {
            PELUelementHandle found = peluGetElementById(view, element, kContainers[i].id, "*");
            // One missing container is logged and skipped. Its slot gets no handle or hook here,
            // and the others are still set up.
            if (found == 0) {
                Qx_DebugLog(kQxDebugLogLevel_Error, kContainers[i].error, "prv_init");
                continue;
            }
            // The handle made here is owned by the slot and is released in the unload branch,
            // which needs the same view to do it.
            s->containers[i].handle = peluCreateElementHandle(view, found);
            s->containers[i].hook = kContainers[i].hook;
        }
        s->view = view;
        (void)Qxgui_PopupHalvon_SendUpdate(context, kqx_popup_voice_assistant);
    } else if (code == kqx_pelu_ev_load && second == 2) {
        // The state change may ask for a follow-up; prv_request filters the returned word before
        // it reaches the popup manager.
        prv_request(context, Qxgui_PopupHalvon_SetPopupState(context, kqx_hv_popup_idle));
    } else if (code == kqx_pelu_ev_unload && second == 1) {
        // The handles have to be released while s->view is still set, so the view pointer is
        // cleared after the loop. Zeroing each slot keeps a second unload from deleting a handle
        // twice.
        for (tQxHvAsstContainerSlot& slot : s->containers) {
            if (slot.handle != 0 && s->view != nullptr) {
                (void)peluDeleteElementHandle(s->view, slot.handle);
            }
            slot.handle = 0;
            slot.hook = nullptr;
        }
        s->view = nullptr;
    }
    return 0;
}

// Shows a widget's holder and lays the view out again. The reload comes back
// to the widget as a reload event, so a holder already shown is left alone
// (otherwise every reload would ask for the next one).
void prv_show_inline(PELUview* view, PELUelementHandle parent) {
    char display[64] = "";
    (void)peluGetElementAttributeValue(view, parent, "display", display, sizeof(display));
    (void)peluSetElementAttributeValue(view, parent, "display", "inline");
    if (std::strcmp(display, "inline") != 0) {
        (void)peluReloadView(view);
    }
}

// Serves both assistant widgets. On load and reload it sets the widget's value and decides whether
// its holder shows; on a tap it puts the popup back to idle.
int32_t prv_popup_halvon_assistant_widget_event(PELUview* view, PELUelementHandle element, PELUelementHandle, int64_t,
                                                uint32_t code, int64_t, int64_t, int64_t) {
    static const char kFunc[] = "prv_popup_halvon_assistant_widget_event";
    tQxPopupContext* context = Qxgui_PopupHalvon_Context();
    if (context == nullptr) {
        return 0;
    }
    tQxHvAsstPopupState* s = Qxgui_PopupHalvon_State(context);
    if (code == kqx_pelu_ev_load || code == kqx_pelu_ev_reload) {
        Qx_DebugLog(kQxDebugLogLevel_Info, "%s: set HV widget-state=%s", kFunc,
                    Qx_HalvonAsst_Widget_StateToString(s->widget_state));
        (void)peluSetWidgetValue(view, element, s->widget_state, 1);
        bool is_main = QxPopup_IsElement(view, element, "halvon-assistant-main-widget");
        bool hidden = false;
        PELUelementHandle response = s->containers[kqx_hv_container_response].handle;
        if (response != 0) {
            char display[64] = "";
            (void)peluGetElementAttributeValue(view, response, "display", display, sizeof(display));
            // The response container counts as showing when its display is "inline", and then the
            // response widget takes the main widget's place.
            bool main_hidden = std::strcmp(display, "inline") == 0;
            // Equal values mean hidden. With the answer up, the main widget gives true == true and
            // is hidden, while the response widget gives true == false and shows. Without the
            // answer it is the other way round.
            hidden = main_hidden == is_main;
            Qx_DebugLog(kQxDebugLogLevel_Info, "%s: widget=[%s] is hidden=[%d]", kFunc,
                        is_main ? "halvon-assistant-main-widget" : "halvon-assistant-response-widget", hidden ? 1 : 0);
            // The response widget itself is about to show below the answer, so the bottom padding
            // that the answer's hook may have enabled is taken away.
            if (!hidden && !is_main) {
                PELUelementHandle padding = peluGetElementById(view, response, "response-padding-bottom", "*");
                if (padding == 0) {
                    Qx_DebugLog(kQxDebugLogLevel_Error, "%s: padding bottom not found", kFunc);
                } else {
                    prv_animate(view, padding, "disable", 1);
                }
            }
        }
        PELUelementHandle parent = peluGetParentElement(view, element, "*");
        if (parent == 0) {
            return 0;
        }
        bool* shown = Qxgui_PopupHalvon_InvocationShown();
        // A one-time override set by the invocation prompt's hook. The main widget shows even if
        // it was found hidden above or its state is None, and later events follow the normal rule
        // again.
        if (is_main && *shown) {
            *shown = false;
            prv_show_inline(view, parent);
        } else if (hidden || s->widget_state == kQxHalvonAsstWidget_None) {
            (void)peluSetElementAttributeValue(view, parent, "display", "none");
        } else {
            prv_show_inline(view, parent);
        }
    } else if (code == kqx_pelu_ev_activate) {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "%s: CLICK on HV widget-state=%s", kFunc,
                    Qx_HalvonAsst_Widget_StateToString(s->widget_state));
        (void)Qxgui_PopupHalvon_SetPopupState(context, kqx_hv_popup_idle);
        (void)Qxgui_PopupMgr_SetRequest(context, kqx_popup_req_refresh);
    }
    return 0;
}

int32_t prv_mic_button(PELUview*, PELUelementHandle, PELUelementHandle, int64_t, uint32_t code, int64_t, int64_t,
                       int64_t) {
    tQxPopupContext* context = Qxgui_PopupHalvon_Context();
    if (context == nullptr || code != kqx_pelu_ev_activate) {
        return 0;
    }
    // Once a chip has been pressed its text query is already on the way, so the mic is ignored and
    // cannot push the popup back to idle.
    if (Qxgui_PopupHalvon_State(context)->chip_pressed == 0) {
        (void)Qxgui_PopupHalvon_SetPopupState(context, kqx_hv_popup_idle);
        (void)Qxgui_PopupMgr_SetRequest(context, kqx_popup_req_refresh);
    }
    return 0;
}

int32_t prv_swipe_back(PELUview*, PELUelementHandle, PELUelementHandle, int64_t, uint32_t code, int64_t, int64_t,
                       int64_t) {
    tQxPopupContext* context = Qxgui_PopupHalvon_Context();
    if (context != nullptr && code == kqx_pelu_ev_activate) {
        (void)Qxgui_PopupMgr_RequestDiscard(context);
    }
    return 0;
}

int32_t prv_tts_done(PELUview*, PELUelementHandle, PELUelementHandle, int64_t, uint32_t code, int64_t, int64_t,
                     int64_t) {
    // Stops the speech without asking for the popup context, which this action does not use.
    if (code == kqx_pelu_ev_activate) {
        Qx_HalvonAsst_StopTts();
    }
    return 0;
}

int32_t prv_timer_button(PELUview*, PELUelementHandle, PELUelementHandle, int64_t, uint32_t code, int64_t, int64_t,
                         int64_t) {
    tQxPopupContext* context = Qxgui_PopupHalvon_Context();
    if (context != nullptr && code == kqx_pelu_ev_activate) {
        // What follows is decided by Qxgui_PopupHalvon_TimerButton; its answer is filtered by
        // prv_request like the one in prv_init.
        prv_request(context, Qxgui_PopupHalvon_TimerButton(context));
    }
    return 0;
}

// Shows whether answers are spoken and opens the volume popup. The speech setting is read again on
// each event, so a reload brings the icon up to date.
int32_t prv_volume_button(PELUview* view, PELUelementHandle element, PELUelementHandle, int64_t, uint32_t code, int64_t,
                          int64_t, int64_t) {
    tQxPopupContext* context = Qxgui_PopupHalvon_Context();
    if (context == nullptr) {
        return 0;
    }
    bool speech_off = Qx_Voice_IsTtsDisabled();
    if (code == kqx_pelu_ev_load || code == kqx_pelu_ev_reload) {
        if (speech_off) {
            PELUelementHandle image = peluGetElementById(view, element, "image", "*");
            (void)peluSetWidgetImage(view, image != 0 ? image : element, nullptr, nullptr, kMutedVolumeIcon);
            prv_animate(view, element, "unhighlight", 0);
        } else {
            (void)Qxgui_PopupUtils_SetVolumeButtonIcon(view, element, 1);
            prv_animate(view, element, "highlight", 0);
        }
    } else if (code == kqx_pelu_ev_activate && !speech_off) {
        // Marks in the shared state that the volume popup was opened from here, before that popup
        // is shown.
        Qxgui_PopupHalvon_State(context)->volume_opened = 1;
        (void)Qxgui_Popups_Show(context, kqx_popup_volume_control, 1, 3, nullptr);
    }
    return 0;
}

// Marks the pressed chip and copies its text; the other chips fade.
void prv_popup_halvon_assistant_conv_chip_button_pressed(PELUview* view, PELUelementHandle container,
                                                         PELUelementHandle pressed, const char* first_id,
                                                         const char* text_id, uint32_t count, char* text_out) {
    static const char kFunc[] = "prv_popup_halvon_assistant_conv_chip_button_pressed";
    // This is the answer or the starters' title. It fades with the other chips so that the pressed
    // one stands out, and if it is missing the chips are still handled.
    PELUelementHandle text = peluGetElementById(view, container, text_id, "*");
    if (text == 0) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Text element not found", kFunc);
    } else {
        prv_animate(view, text, "unhighlight", 0);
    }
    PELUelementHandle chip = peluGetElementById(view, container, first_id, "*");
    // The chips are found by walking siblings from the first one, as the show hooks do, so count
    // must not exceed the chips in the view. A missing chip, button or text ends the walk with the
    // remaining chips untouched.
    for (uint32_t i = 0; i < count; ++i) {
        if (i > 0 && chip != 0) {
            chip = peluGetNextSiblingElement(view, chip, "*");
        }
        if (chip == 0) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Conversation chip element not found", kFunc);
            return;
        }
        PELUelementHandle button = peluGetElementById(view, chip, "conv-chip-button", "*");
        if (button == 0) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Conversation chip button element not found", kFunc);
            return;
        }
        PELUelementHandle chip_text = peluGetElementById(view, chip, "conv-chip-textarea", "*");
        if (chip_text == 0) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Conversation chip text element not found", kFunc);
            return;
        }
        // The pressed button is disabled too, so no chip handled here can start a second query.
        prv_animate(view, button, "disable", 1);
        // text_out must have room for kChipTextSize bytes. It is written only when the pressed
        // button is found, so the caller has to initialise it.
        if (peluIsSameElement(view, button, pressed) == 1) {
            (void)peluGetWidgetText(view, chip_text, nullptr, nullptr, text_out, kChipTextSize);
        } else {
            prv_animate(view, button, "unhighlight", 0);
            prv_animate(view, chip_text, "unhighlight", 0);
        }
    }
}

// Starts a text query from a pressed chip. Starters and suggestions share the id
// "conv-chip-button", so the container above the button tells them apart.
int32_t prv_popup_halvon_assistant_conv_chip_event(PELUview* view, PELUelementHandle element, PELUelementHandle,
                                                   int64_t, uint32_t code, int64_t, int64_t, int64_t) {
    static const char kFunc[] = "prv_popup_halvon_assistant_conv_chip_event";
    tQxPopupContext* context = Qxgui_PopupHalvon_Context();
    if (context == nullptr || code != kqx_pelu_ev_activate) {
        return 0;
    }
    tQxHvAsstPopupState* s = Qxgui_PopupHalvon_State(context);
    // Climbs from the button to its chip and from there to the container. For a suggestion the
    // second step reaches the tile list, and one more step leads to "response-container".
    PELUelementHandle chip = peluGetParentElement(view, element, "*");
    PELUelementHandle container = chip != 0 ? peluGetParentElement(view, chip, "*") : 0;
    // The answer's chips are entries of its scrolling list, one level further in.
    const char* type = container != 0 ? peluGetWidgetType(view, container) : nullptr;
    if (type != nullptr && std::strcmp(type, "tile-list") == 0) {
        container = peluGetParentElement(view, container, "*");
    }
    const char* id = container != 0 ? peluGetElementId(view, container) : nullptr;
    if (id == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: No parent found for %s", kFunc, QxPopup_ElementId(view, element));
        // An empty id keeps the strcmp calls below valid and matches neither container.
        id = "";
    }
    char text[kChipTextSize] = "";
    if (std::strcmp(id, "response-container") == 0) {
        prv_popup_halvon_assistant_conv_chip_button_pressed(view, container, element, "first-suggestion-chip",
                                                            "response-textarea", s->chip_count, text);
    } else if (std::strcmp(id, "conv-start-container") == 0) {
        prv_popup_halvon_assistant_conv_chip_button_pressed(view, container, element, "first-conv-start",
                                                            "conv-start-title", kStartersShown, text);
    } else {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Unknown chip activate event", kFunc);
    }
    // From here on prv_mic_button ignores taps. The mark is set before the query starts, so it
    // already holds if starting the query leads to further events.
    s->chip_pressed = 1;
    // When the override is enabled it receives the query in place of the normal assistant, never
    // in addition to it.
    if (Qx_HalvonAsstOverride_IsEnabled()) {
        (void)Qx_HalvonAsstOverride_StartTextQuery(text);
    } else {
        (void)Qx_HalvonAsst_StartTextQuery(text);
    }
    return 0;
}

// One handler can serve several ids, as with the two widgets. The literal 9 in the dispatch call
// below has to match the number of rows.
const PELUdispatchEntry kElements[9] = {
    {"conv-chip-button", &prv_popup_halvon_assistant_conv_chip_event},
    {"halvon-assistant-main-widget", &prv_popup_halvon_assistant_widget_event},
    {"halvon-assistant-response-widget", &prv_popup_halvon_assistant_widget_event},
    {"mic-button", &prv_mic_button},
    {"popup-halvon-assistant-main", &prv_init},
    {"swipe-back-handle", &prv_swipe_back},
    {"timer-button", &prv_timer_button},
    {"tts-done-touch-area", &prv_tts_done},
    {"volume-button", &prv_volume_button},
};

}  // namespace

// Entry point for the view's events. Signals and key presses are handled for the popup as a whole
// first and are then still dispatched to the elements.
int32_t Qxgui_PopupHalvon_ViewCallback(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code,
                                       int64_t value, int64_t first, int64_t second) {
    auto* context = static_cast<tQxPopupContext*>(owner);
    if (!Qxgui_PopupMgr_IsPopupValid(context)) {
        return 0;
    }
    if (code == kqx_pelu_ev_signal) {
        Qxgui_PopupHalvon_OnSignal(context, value);
    } else if (code == 12) {
        return 0;
    } else if (code == kqx_pelu_ev_keypress) {
        Qxgui_PopupHalvon_KeyPress(context, value);
    }
    (void)peluDispatchEvent(view, element, element, time, code, value, first, second, kElements, 9, 0);
    // A key or a tap may have led to a discard, so the popup is tested again before the default
    // callback uses it.
    if (!Qxgui_PopupMgr_IsPopupValid(context)) {
        return 0;
    }
    return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
}
