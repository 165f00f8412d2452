// The Dictation popup: listens through the voice service for a requester (a
// component with a result callback, or another popup), shows the listening
// screen with its animated dots, an error screen with retry, and hands the
// recognised text or the way the dictation ended back when it closes. The
// MicConfig popup stands in when the microphone is switched off.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "products/common/src/qx_apps/popups/qx_popup_dictation.h"
#include "products/common/src/qx_gui/qx_gui_popups_product.h"
#include "products/common/src/vimo_stubs/qx_assistant_sim.h"
#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "qx_libs/fw-voice/src/qx_voice_sim.h"
#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_public_api/qxpub_dictation.h"
#include "qx_private/qx_service/qx_service_display.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_util/qxutil_string.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

// Runs a dictation as a state machine driven by notices. Dictation_NoticeAction takes inserts,
// service notices, deadlines and the discard; for service notices prv_dictation_sync_state reads
// the service's state itself, maps it to a popup state and returns a request word for the popup
// manager. The view callback then fills the screens, runs the dot timer and turns taps into
// reports and discard requests. Session, requester and result live in s_module, shared by
// successive popups, while screen state sits in the popup's private data. Init must come first:
// without a queue, requests and Acquire return kqx_not_available. prv_end delivers the result and
// frees the requester slot.
static constexpr char kQxSource[] = "products/common/src/qx_apps/popups/qx_popup_dictation.cpp";

namespace {

// The free marker is all ones and not 0, because 0 is a real key: a popup shown by id has a null
// requester and still occupies the slot.
constexpr uintptr_t kNoRequester = ~uintptr_t{0};
constexpr uint32_t kMutexMs = 20000;
constexpr uint32_t kSecondDeadlineMs = 10000;
constexpr uint32_t kVibration = 13;
constexpr uint32_t kDotTimer = 1;
constexpr uint32_t kCheckTimer = 2;
constexpr int64_t kDotStepMs = 30;
constexpr int64_t kCheckDelayMs = 1000;
// Each dot takes over the first dot's mode this many milliseconds after the dot before it, so dot
// 2 follows after 266 ms.
constexpr uint32_t kDotFollowMs = 133;
// Must equal the sum of the durations in kSegments (300 + 100 + 180 + ... + 700 = 4460). With a
// larger period the tail would match no segment and the dots would stand still there; with a
// smaller one the last segments would be cut off.
constexpr uint32_t kPeriodMs = 4460;
constexpr uint32_t kSegmentCount = 13;
// Limits two separate counts: the errors shown to the user (retries in the popup state) and the
// busy answers from Listen (attempts in s_module).
constexpr uint32_t kMaxRetries = 3;
constexpr int64_t kRequestSignal = 20;
constexpr uint32_t kListenBusy = 10;
constexpr uint32_t kListenAlready = 17;

// One stretch of the dots' movement while speech is heard or processed. The height is amplitude
// plus a random 0 to extra - 1, speed is in radians per second and duration in milliseconds.
struct tSegment {
    int32_t amplitude;
    int32_t extra;
    float speed;
    uint32_t duration;
};
constexpr tSegment kSegments[kSegmentCount] = {
    {5, 0, 8.16814f, 300},   {6, 0, 8.16814f, 100},    {10, 0, 8.48230f, 180},    {20, 1, 9.42478f, 180},
    {25, 5, 9.73894f, 90},   {30, 10, 10.05310f, 180}, {30, 30, 11.30973f, 2000}, {30, 10, 10.68142f, 180},
    {25, 5, 10.05310f, 180}, {20, 1, 9.42478f, 180},   {10, 0, 8.79646f, 90},     {6, 0, 8.48230f, 100},
    {5, 0, 8.16814f, 700},
};

// The string ids for the two texts of the error screen.
struct tErrorTexts {
    int32_t header;
    int32_t copy;
};
// By error kind; kind 0 (and retries used up) the general texts.
constexpr tErrorTexts kErrorTexts[4] = {
    {901625504, 966990044}, {604360790, 416773379}, {604360790, 107901782}, {300980311, 932073225}};

// ---- module state: one dictation at a time ----
struct tModule {
    // Zero or less means that no client queue is set; each entry point that would open a session
    // tests for this first.
    tQxVosMsgQueueHandle queue;
    tQxVosMutex mutex;
    bool mutex_made;
    // One bit for each component that keeps the session open through Acquire; 0 means nobody does.
    uint32_t holders;
    // Zero means no open session. prv_close_session resets it, so closing twice does no harm.
    tQxHandle session;
    // Busy answers from Listen since the last press of the retry button or the module's reset.
    uint32_t attempts;
    // The key of the popup's requester while a dictation runs, otherwise kNoRequester. prv_start
    // sets it, prv_end clears it, and prv_request refuses new requests in between.
    uintptr_t requester;
    // The text buffer belongs to this module. It is allocated on the first response, reused by
    // later dictations, and freed on a retry, a failed delivery or Deinit.
    tQxDictationResult result;
};
tModule s_module = {0, {}, false, 0, 0, 0, kNoRequester, {}};

// Waits up to 20 seconds; a timeout or any other failure trips the check, so callers need not test
// for it.
void prv_lock() { QX_CHECK_AT(Qx_Vos_MutexLock(&s_module.mutex, kMutexMs) == kqx_ok, kQxSource, 100); }
void prv_unlock() { QX_CHECK_AT(Qx_Vos_MutexUnlock(&s_module.mutex) == kqx_ok, kQxSource, 101); }

tQxDictationPopupState* prv_state(tQxPopupContext* context) {
    auto* s = static_cast<tQxDictationPopupState*>(Qxgui_PopupMgr_GetPrivateData(context));
    QX_CHECK_AT(s != nullptr, kQxSource, 105);
    return s;
}

uintptr_t prv_requester_key(const tQxDictationPopupState* s) { return reinterpret_cast<uintptr_t>(s->requester); }

// Resets the whole result, not just the text: length, status and end_kind return to their
// defaults, and the null text makes the next response allocate again.
void prv_free_result() {
    std::free(s_module.result.text);
    s_module.result = tQxDictationResult{};
}

// ---- the service's dictation state ----

uint32_t prv_service_state(uint32_t* error) {
    uint32_t e = 0;
    // While the simulator's override is on, both the state and the error come from it; otherwise
    // they come from the regular voice status. Reading both in one call keeps them from the same
    // source.
    uint32_t state = Qx_VoiceSim_DictIsOverride() ? Qx_VoiceSim_DictGetState(&e) : Qx_VoiceSim_GetStatus(&e);
    *error = e;
    return state;
}

void prv_close_session() {
    if (s_module.session != 0) {
        (void)Qxpub_Dictation_Close(s_module.session);
        s_module.session = 0;
    }
}

// Applies a new state (step 6 of the synchronisation); the request word.
uint32_t prv_apply(tQxPopupContext* context, tQxDictationPopupState* s, uint32_t next, uint32_t service_state,
                   uint32_t error) {
    // A repeated notice for the state already shown must not reload the view or send a signal.
    if (next == s->state) {
        return 0;
    }
    uint32_t old = s->state;
    s->state = next;
    bool old_main = old >= kqx_dictation_listening && old <= kqx_dictation_processing;
    bool new_main = next >= kqx_dictation_listening && next <= kqx_dictation_processing;
    // Listening, hearing and processing share one view file, so moving between them only needs a
    // signal. The view callback answers it with prv_dictation_popup_event, and the running dots
    // are not interrupted by a reload.
    if (old_main && new_main) {
        return kqx_popup_req_signal;
    }
    // Two cases close the popup instead of showing a screen: error 5 reported in service state 1,
    // and any error when the requester asked for no error screens.
    if ((service_state == 1 && error == 5) || (next == kqx_dictation_error && s->show_errors == 0)) {
        if (context != nullptr) {
            (void)Qxgui_PopupMgr_RequestDiscard(context);
        }
        return kqx_popup_req_discard;
    }
    // Callers pass a null context when they make the request themselves, as prv_start and the
    // retry button do. The new state is already stored at this point; only the request is dropped.
    if (context == nullptr) {
        return 0;
    }
    return next == kqx_dictation_connecting ? kqx_popup_req_replace_under : kqx_popup_req_replace_over;
}

uint32_t prv_error_path(tQxPopupContext* context, tQxDictationPopupState* s, uint32_t service_state, uint32_t error) {
    // Counts how often the error state is entered, not how many error notices arrive while it is
    // showing. The test must come before prv_apply, which sets the state to error.
    if (s->state != kqx_dictation_error) {
        ++s->retries;
    }
    s->error_kind = Qxgui_PopupDictation_ErrorKind(error);
    // Gives the error screen its own ten seconds; when they run out, the deadline case in
    // Dictation_NoticeAction closes the popup as if it had been cancelled.
    if (context != nullptr) {
        (void)Qxgui_PopupMgr_SetSecondaryTimeout(context, kSecondDeadlineMs);
    }
    (void)Qxgui_Popups_Notify(context, kqx_popup_notif_single, nullptr);
    return prv_apply(context, s, kqx_dictation_error, service_state, error);
}

uint32_t prv_response(tQxPopupContext* context, const tQxDictationTextMsg* payload) {
    // A state notice without text can find the service already in its result state. Returning 0
    // keeps the popup open until the notice with the text arrives.
    if (payload == nullptr) {
        return 0;
    }
    (void)Qxsys_Vibration_Play(kVibration);
    // The buffer is usually still there from an earlier dictation. If the allocation fails, the
    // popup closes with no text in the result.
    if (s_module.result.text == nullptr) {
        s_module.result.text = static_cast<char*>(std::calloc(1, QX_DICTATION_TEXT_SIZE));
        if (s_module.result.text == nullptr) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Unable to malloc dictation response!");
            return kqx_popup_req_discard;
        }
    }
    s_module.result.status = 0;
    (void)Qxutil_String_Copy(s_module.result.text, payload->text != nullptr ? payload->text : "",
                             QX_DICTATION_TEXT_SIZE);
    // Measured on the copy, so the length matches what the buffer holds even if the copy had to
    // shorten a long text.
    s_module.result.length = std::strlen(s_module.result.text);
    (void)context;
    return kqx_popup_req_discard;
}

}  // namespace

// The synchronisation with the service's dictation state; the request word.
static uint32_t prv_dictation_sync_state(tQxPopupContext* context, tQxDictationPopupState* s,
                                         const tQxDictationTextMsg* payload) {
    uint32_t error = 0;
    uint32_t service = prv_service_state(&error);
    // An error code outranks the state: whatever state comes with it, the popup goes to the error
    // path.
    if (error != 0) {
        return prv_error_path(context, s, service, error);
    }
    uint32_t next = s->state;
    switch (service) {
        case 0: next = kqx_dictation_error; break;
        // State 6 needs no screen of its own, so the popup stays as it is.
        case 6: return 0;
        // Restarts the ten-second deadline on each such notice. If it runs out while still
        // listening, the popup closes; once the state is hearing, the same deadline has no effect.
        case 2:
            if (context != nullptr) {
                (void)Qxgui_PopupMgr_SetSecondaryTimeout(context, kSecondDeadlineMs);
            }
            next = kqx_dictation_listening;
            break;
        case 3: next = kqx_dictation_hearing; break;
        case 4:
            if (context != nullptr) {
                (void)Qxgui_PopupMgr_SetSecondaryTimeout(context, kSecondDeadlineMs);
            }
            next = kqx_dictation_processing;
            break;
        case 5: return prv_response(context, payload);
        // In this state the session waits to be told to listen, so the popup does that here and
        // shows the connecting screen until the service reports the next state.
        case 1: {
            // A Listen that met an earlier one is still waiting. Asking again is held back until
            // the notice with subtype 2 clears the flag and runs this synchronisation once more.
            if (s->listen_pending != 0) {
                return 0;
            }
            (void)Qxsys_Vibration_Play(kVibration);
            eQxStatus listen = Qxpub_Dictation_Listen(s_module.session);
            if (listen == kqx_ok) {
                next = kqx_dictation_connecting;
            } else if (static_cast<uint32_t>(listen) == kListenAlready) {
                s->listen_pending = 1;
                next = kqx_dictation_connecting;
            } else if (static_cast<uint32_t>(listen) == kListenBusy) {
                ++s_module.attempts;
                // Tests for equality so that the event is reported once, on the third busy answer,
                // and not again on the fourth or fifth.
                if (s_module.attempts == kMaxRetries) {
                    Qx_Dictation_ReportSessionEvent(6);
                }
                // A busy service is shown as error 3, which Qxgui_PopupDictation_ErrorKind turns
                // into kind 1, so the error screen can offer a retry.
                return prv_error_path(context, s, service, 3);
            } else {
                // The failed Listen may have changed the service's state or set an error code, so
                // both are read again before a screen is chosen.
                service = prv_service_state(&error);
                if (error != 0) {
                    return prv_error_path(context, s, service, error);
                }
                next = kqx_dictation_error;
            }
            break;
        }
        default: Qx_DebugLog(kQxDebugLogLevel_Error, "Unhandled dictation state"); return 0;
    }
    return prv_apply(context, s, next, service, error);
}

// ---- the view ----

static const char* prv_id(PELUview* view, uint32_t element) {
    // An element without an id gives an empty string, so callers can pass the result straight to
    // strcmp.
    const char* id = peluGetElementId(view, element);
    return id != nullptr ? id : "";
}

static void prv_set_text(PELUview* view, const char* id, int32_t string_id) {
    const char* text = appCommon_GetText(view, string_id);
    PELUelementHandle e = peluGetElementById(view, 0, id, "*");
    if (e != 0) {
        (void)peluSetWidgetText(view, e, nullptr, nullptr, text != nullptr ? text : "");
    }
}

static void prv_set_display(PELUview* view, const char* id, bool shown) {
    PELUelementHandle e = peluGetElementById(view, 0, id, "*");
    if (e != 0) {
        (void)peluSetElementAttributeValue(view, e, "display", shown ? "inline" : "none");
    }
}

// The circles of "voice-animation", in order, into out; their count.
static uint32_t prv_circles(PELUview* view, PELUelementHandle* out) {
    PELUelementHandle container = peluSearchElementById(view, "voice-animation", "*");
    if (container == 0) {
        return 0;
    }
    uint32_t n = 0;
    // Other elements among the children are skipped and do not use up a slot. The limit matches
    // the size of the arrays both callers pass in, so a view with more circles leaves the extra
    // ones untouched.
    for (PELUelementHandle e = peluGetFirstChildElement(view, container, "*"); e != 0 && n < QX_DICTATION_DOTS;
         e = peluGetNextSiblingElement(view, e, "*")) {
        const char* tag = peluGetElementTagName(view, e);
        if (tag != nullptr && std::strcmp(tag, "circle") == 0) {
            out[n++] = e;
        }
    }
    return n;
}

static void prv_set_length(PELUview* view, PELUelementHandle e, const char* name, float percent, float pixels) {
    PELUattributeHandle a = peluGetAttribute(view, e, name);
    if (a != 0) {
        // The length is a percentage plus a pixel offset: the layout uses 50 percent plus an
        // offset for cx, and each animation step uses 0 percent plus the height for cy.
        PELUlengthValue v{0, percent, pixels};
        (void)peluSetLengthAttributeValue(view, e, a, &v);
    }
}

// The dots' colour: the requester's accent, or white where none was given
// (a popup shown by id, or a request with colour 0, whose alpha would make the
// dots vanish into the black screen).
static int32_t prv_dot_colour(const tQxDictationPopupState* s) {
    constexpr uint32_t kDefaultAccent = 0xFFFFFFFFu;
    // Looks at the top byte, the alpha: 0x00FF0000 is fully transparent and gives white, while
    // 0x80FF0000 is kept as it is.
    return static_cast<int32_t>((s->accent >> 24) == 0 ? kDefaultAccent : s->accent);
}

static void prv_lay_out_dots(PELUview* view, tQxDictationPopupState* s) {
    PELUelementHandle circles[QX_DICTATION_DOTS] = {};
    uint32_t n = prv_circles(view, circles);
    s->dot_count = n;
    for (uint32_t i = 0; i < n; ++i) {
        // Spaces the centres 18 pixels apart around the middle. Three circles get -18, 0 and 18;
        // four get -27, -9, 9 and 27. The casts to signed come before the subtraction because the
        // left half is negative.
        auto offset = static_cast<float>(static_cast<int32_t>(i * 18) - static_cast<int32_t>((n - 1) * 9));
        prv_set_length(view, circles[i], "cx", 50.0f, offset);
        PELUattributeHandle fill = peluGetAttribute(view, circles[i], "fill");
        if (fill != 0) {
            (void)peluSetColorAttributeValue(view, circles[i], fill, prv_dot_colour(s));
        }
    }
    // All dots start at rest; the caller then sets the mode of dot 0, and the others pick it up
    // one after another.
    for (tQxDictationDot& dot : s->dots) {
        dot.mode = 0;
    }
    s->period = kPeriodMs;
    s->segments = kSegmentCount;
    s->dots_laid_out = 1;
}

static void prv_dictation_popup_event(PELUview* view, tQxPopupContext* context, tQxDictationPopupState* s) {
    if (s->state >= kqx_dictation_listening && s->state <= kqx_dictation_processing) {
        if (s->dots_laid_out == 0) {
            prv_lay_out_dots(view, s);
        }
        // Only the first dot is switched here: mode 1 is the calm wave while listening, mode 2 the
        // livelier one for hearing and processing. prv_dot_step passes the mode on to the other
        // dots.
        s->dots[0].mode = s->state == kqx_dictation_listening ? 1 : 2;
        s->dots[0].start = Qx_Vos_GetTimeMs();
        // The dot timer re-arms itself in prv_dot_step. The flag stops each signal from starting a
        // second chain, which would double the stepping rate.
        if (s->timer_running == 0) {
            (void)peluSetTimer(view, kDotStepMs, kDotTimer);
            s->timer_running = 1;
        }
        // After one second of processing, prv_check_screen replaces the dots with the check
        // animation.
        if (s->state == kqx_dictation_processing) {
            (void)peluSetTimer(view, kCheckDelayMs, kCheckTimer);
        }
        return;
    }
    if (s->state != kqx_dictation_error) {
        return;
    }
    (void)Qxsys_Vibration_Play(kVibration);
    // Retry is offered for kinds 1 to 3 until the third error. The first and second errors bring
    // retries to 1 and 2 and show the button; the third brings it to 3, which hides the button and
    // falls back to the general texts.
    bool retry = s->retries < kMaxRetries && s->error_kind >= 1 && s->error_kind <= 3;
    if (s->retries >= kMaxRetries) {
        s->error_kind = 0;
    }
    const tErrorTexts& texts = kErrorTexts[retry ? s->error_kind : 0];
    prv_set_text(view, "header", texts.header);
    prv_set_text(view, "copy", texts.copy);
    prv_set_display(view, "cancel-button", true);
    prv_set_display(view, "retry-button", retry);
    // With the retry button hidden, cancel stands alone and takes the bottom position.
    if (!retry) {
        PELUelementHandle cancel = peluGetElementById(view, 0, "cancel-button", "*");
        if (cancel != 0) {
            (void)peluSetElementAttributeValue(view, cancel, "class", "text-button bottom");
        }
    } else {
        // A retry opens a new session.
        prv_close_session();
    }
    (void)context;
    (void)Qxpub_Display_OverrideTimeout(false);
}

static void prv_dot_step(PELUview* view, tQxDictationPopupState* s) {
    // The popup has left the three animated states, so the timer is not set again and the chain
    // ends. Clearing the flag lets prv_dictation_popup_event start a new one later.
    if (s->state < kqx_dictation_listening || s->state > kqx_dictation_processing) {
        s->timer_running = 0;
        for (tQxDictationDot& dot : s->dots) {
            dot.mode = 0;
        }
        return;
    }
    PELUelementHandle circles[QX_DICTATION_DOTS] = {};
    uint32_t n = prv_circles(view, circles);
    uint32_t now = Qx_Vos_GetTimeMs();
    const tQxDictationDot& leader = s->dots[0];
    for (uint32_t i = 0; i < n; ++i) {
        tQxDictationDot& dot = s->dots[i];
        // Dot i changes once i * 133 ms have passed since the first dot did, and its own clock
        // starts at that moment, so the wave runs along the row. The unsigned subtraction stays
        // right when the millisecond clock wraps. Dot 0 never differs from itself and keeps its
        // start.
        if (dot.mode != leader.mode && now - leader.start >= i * kDotFollowMs) {
            dot.mode = leader.mode;
            dot.start = now;
        }
        uint32_t t = now - dot.start;
        float amplitude = 0;
        float speed = 0;
        if (dot.mode == 1) {
            amplitude = 5;
            speed = 8.16814f;
        } else if (dot.mode == 2) {
            // Finds the segment by adding up durations until the sum reaches the position. At 350
            // ms the sums are 300, then 400, so the second segment applies, with amplitude 6. A
            // position on a boundary, such as 300, still belongs to the earlier segment.
            uint32_t position = t % kPeriodMs;
            uint32_t end = 0;
            for (const tSegment& seg : kSegments) {
                end += seg.duration;
                if (end >= position) {
                    // The random part makes the height flicker; {30, 30} gives 30 to 59 pixels.
                    // Segments with extra 0 must skip the remainder, as dividing by zero is
                    // undefined.
                    amplitude = static_cast<float>(seg.amplitude + (seg.extra != 0 ? std::rand() % seg.extra : 0));
                    speed = seg.speed;
                    break;
                }
            }
        }
        // t is in milliseconds and speed in radians per second. While listening, t = 100 gives
        // sin(0.817) * 5 = 3.6, rounded to 4 pixels. A dot in mode 0 has amplitude 0 and stays on
        // the centre line.
        float cy = std::round(std::sin(speed * static_cast<float>(t) / 1000.0f) * amplitude);
        prv_set_length(view, circles[i], "cy", 0.0f, cy);
    }
    (void)peluSetTimer(view, kDotStepMs, kDotTimer);
}

// Fades out the listening screen and starts the check animation in the dots' colour. An element
// missing from the view is skipped.
static void prv_check_screen(PELUview* view, const tQxDictationPopupState* s) {
    (void)Qxsys_Vibration_Play(kVibration);
    PELUelementHandle listening = peluGetElementById(view, 0, "listening-screen", "*");
    if (listening != 0) {
        (void)peluAnimateWidget(view, listening, peluGetEventCode("unhighlight"), 0);
    }
    PELUelementHandle animation = peluGetElementById(view, 0, "check-screen-animation", "*");
    if (animation == 0) {
        return;
    }
    PELUelementHandle dots = peluGetElementById(view, animation, "check-screen-dots", "*");
    if (dots != 0) {
        PELUattributeHandle fill = peluGetAttribute(view, dots, "fill");
        if (fill != 0) {
            (void)peluSetColorAttributeValue(view, dots, fill, prv_dot_colour(s));
        }
    }
    (void)peluAnimateWidget(view, animation, peluGetEventCode("highlight"), 0);
}

// Handles both ways of going back, the swipe and the cancel key. Leaving the error screen counts
// as a cancel with status 1; leaving listening, hearing or processing keeps the status and is told
// apart by the end_kind the caller sets. While connecting, nothing is reported or closed here.
static void prv_dictation_back(tQxPopupContext* context, tQxDictationPopupState* s) {
    switch (s->state) {
        case kqx_dictation_listening:
        case kqx_dictation_hearing: Qx_Dictation_ReportEvent(6); break;
        case kqx_dictation_processing: Qx_Dictation_ReportEvent(7); break;
        case kqx_dictation_error:
            Qx_Dictation_ReportEvent(5);
            s_module.result.status = 1;
            break;
        default: return;
    }
    (void)Qxgui_PopupMgr_RequestDiscard(context);
}

// Starts again from the error screen: clears the old result and the busy count, opens a new
// session in the popup's language and asks it to listen. retries is left alone, since it limits
// how often the user gets here.
static void Dictation_RetryButton(tQxPopupContext* context, tQxDictationPopupState* s) {
    prv_free_result();
    s_module.attempts = 0;
    prv_close_session();
    eQxStatus status = kqx_ok;
    if (s_module.queue <= 0) {
        status = kqx_not_available;
    } else {
        s_module.session = Qxpub_Dictation_Start(s_module.queue, s->language);
        if (s_module.session == 0) {
            status = kqx_error;
        } else {
            (void)Qxsys_Vibration_Play(kVibration);
            status = Qxpub_Dictation_Listen(s_module.session);
            if (static_cast<uint32_t>(status) == kListenBusy) {
                ++s_module.attempts;
            }
        }
    }
    // A failure is only logged. The synchronisation below reads the service's state and settles
    // which screen comes next.
    if (status != kqx_ok && static_cast<uint32_t>(status) != kListenAlready) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s:%u: Dictation start voice session failed, status: %d",
                    "Dictation_RetryButton", __LINE__, status);
    }
    s->listen_pending = static_cast<uint32_t>(status) == kListenAlready ? 1 : 0;
    // Leaving the error state first makes a new error count as another entry in prv_error_path;
    // otherwise retries would not rise.
    s->state = kqx_dictation_connecting;
    // The flag may still be set from the earlier listening screen. Cleared, it lets the next one
    // start its own dot timer.
    s->timer_running = 0;
    (void)prv_dictation_sync_state(nullptr, s, nullptr);
    (void)Qxgui_PopupMgr_SetRequest(context, kqx_popup_req_resort_reload);
}

static int32_t prv_dictation_view_callback(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code,
                                           int64_t value, int64_t first, int64_t second) {
    auto* context = static_cast<tQxPopupContext*>(owner);
    // An event can arrive for a popup that is no longer valid, so this is tested before the
    // private data is touched.
    if (!Qxgui_PopupMgr_IsPopupValid(context)) {
        return 0;
    }
    tQxDictationPopupState* s = prv_state(context);
    const char* id = prv_id(view, element);
    // The library announces a (re)load to the document's root: it populates
    // the "popup" element and the language name.
    bool populate = (code == kqx_pelu_ev_load || code == kqx_pelu_ev_reload) && second == 2 &&
                    (std::strcmp(id, "popup") == 0 || Qxgui_PopupUtils_IsRoot(view, element));
    if (populate) {
        // The freshly loaded screen is set up from the current state, since the state may have
        // been set before any view existed, as in prv_start.
        prv_dictation_popup_event(view, context, s);
        PELUelementHandle language = peluGetElementById(view, 0, "language-text", "*");
        int32_t name = Qxgui_PopupDictation_LanguageNameId(Qxgui_PopupDictation_LanguageIndex(s->language));
        // A name id of 0 means there is no name for this language; the view then keeps the text it
        // was loaded with.
        if (language != 0 && name != 0) {
            const char* text = appCommon_GetText(view, name);
            (void)peluSetWidgetText(view, language, nullptr, nullptr, text != nullptr ? text : "");
        }
    } else if (code == kqx_pelu_ev_activate && std::strcmp(id, "done-touch-area") == 0) {
        // Once speech is being heard, done only stops the listening, and the popup stays open for
        // processing and the text. If nothing has been heard yet there is nothing to wait for, so
        // the popup closes with status 0 and end_kind 3.
        if (s->state == kqx_dictation_hearing) {
            (void)Qxpub_Dictation_StopListening(s_module.session);
        } else if (s->state == kqx_dictation_listening) {
            Qx_Dictation_ReportEvent(4);
            s_module.result.status = 0;
            s_module.result.end_kind = 3;
            (void)Qxgui_PopupMgr_RequestDiscard(context);
        }
    } else if (code == kqx_pelu_ev_activate && std::strcmp(id, "retry-button") == 0) {
        Dictation_RetryButton(context, s);
    } else if (code == kqx_pelu_ev_activate && std::strcmp(id, "cancel-button") == 0) {
        Qx_Dictation_ReportEvent(5);
        s_module.result.status = 1;
        (void)Qxgui_PopupMgr_RequestDiscard(context);
    } else if (code == kqx_pelu_ev_activate && std::strcmp(id, "swipe-back-handle") == 0) {
        prv_dictation_back(context, s);
        s_module.result.end_kind = 1;
    } else if (code == kqx_pelu_ev_keypress && value == static_cast<int64_t>(peluGetKeyCode("cancel"))) {
        prv_dictation_back(context, s);
        s_module.result.end_kind = 2;
    } else if (code == kqx_pelu_ev_signal && value == kRequestSignal) {
        PELUelementHandle popup = peluGetElementById(view, 0, "popup", "*");
        // A signal may reach a view without this element; only a view that has it is updated.
        if (popup != 0) {
            prv_dictation_popup_event(view, context, s);
        }
    } else if (code == kqx_pelu_ev_timer) {
        // The library hands a view timer's value over as the last argument.
        int64_t timer = static_cast<int32_t>(value) == PELU_UNDEFINED_VALUE ? second : value;
        if (timer == kDotTimer) {
            prv_dot_step(view, s);
        } else if (timer == kCheckTimer) {
            prv_check_screen(view, s);
        }
    }
    return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
}

static const char* prv_dictation_view_path(tQxPopupContext* context) {
    // Closing has no view: prv_start uses it when the microphone is off and the popup goes away at
    // once. States not listed here get the connecting screen.
    switch (prv_state(context)->state) {
        case kqx_dictation_listening:
        case kqx_dictation_hearing:
        case kqx_dictation_processing: return "./Resources/popups/popup_dictation_main.view";
        case kqx_dictation_error: return "./Resources/popups/popup_dictation_error.view";
        case kqx_dictation_closing: return nullptr;
        default: return "./Resources/popups/popup_dictation_connecting.view";
    }
}

// ---- the notice handler ----

// Start (inserted by a show request, 49, or by id, 52); the request word.
static uint32_t prv_start(uint32_t op, tQxPopupContext* context, const void* data) {
    tQxDictationPopupState* s = prv_state(context);
    uint32_t microphone = 1;
    // If the setting cannot be read, the microphone counts as switched on, so a failed read does
    // not block dictation.
    if (QxSystemSettings_Get(kqx_system_setting_microphone_enabled, &microphone, sizeof(microphone)) != kqx_ok) {
        microphone = 1;
    }
    // Leaves before any requester is recorded, so when this popup is discarded prv_end has nobody
    // to deliver to.
    if (microphone == 0) {
        s->state = kqx_dictation_closing;
        (void)Qxgui_Popups_Show(context, kqx_popup_mic_config, 0, 255, nullptr);
        return kqx_popup_req_discard;
    }
    if (op == kqx_popup_op_inserted_show) {
        auto* record = static_cast<tQxPopupShowRecord*>(const_cast<void*>(data));
        QX_CHECK_AT(record != nullptr && record->data != nullptr, kQxSource, 500);
        const auto* request = static_cast<const tQxDictationRequest*>(record->data);
        s->callback = request->callback;
        // With a callback, this is the pointer to hand back to it. Without one, it holds the
        // calling popup's id as a pointer value: caller 7 is stored as address 7 and is never
        // dereferenced, and prv_end turns it back into an id.
        s->requester = request->callback != nullptr
                           ? request->requester
                           : reinterpret_cast<void*>(static_cast<uintptr_t>(record->caller_id));
        s->language = request->locale;
        s->show_errors = request->show_errors;
        s->accent = request->accent;
        record->result = kqx_ok;
    } else {
        uint32_t locale = 0;
        (void)QxSystemSettings_Get(kqx_system_setting_locale, &locale, sizeof(locale));
        // Shown by id there is no requester, so the system's language is used and errors are
        // always shown.
        s->language = locale;
        s->show_errors = 1;
        s->callback = nullptr;
        s->requester = nullptr;
    }
    s->listen_pending = 0;
    prv_lock();
    // Only one dictation may run at a time: the slot must be free or already hold this same
    // requester.
    QX_CHECK_AT(s_module.requester == kNoRequester || s_module.requester == prv_requester_key(s), kQxSource, 520);
    s_module.requester = prv_requester_key(s);
    prv_unlock();
    // A new dictation starts without the text of the one before.
    s_module.result.length = 0;
    s_module.result.status = 0;
    s_module.result.end_kind = 0;
    // The buffer is kept and only emptied, so the next response need not allocate.
    if (s_module.result.text != nullptr) {
        s_module.result.text[0] = '\0';
    }
    (void)prv_dictation_sync_state(nullptr, s, nullptr);
    // The synchronisation above has already chosen the first state, and its request word is
    // ignored because a new popup has no earlier screen to replace.
    return kqx_popup_req_no_change;
}

// End (discard): the result goes to the requester.
static void prv_end(tQxPopupContext* context) {
    tQxDictationPopupState* s = prv_state(context);
    uint32_t error = 0;
    uint32_t service = prv_service_state(&error);
    // States 2 to 4 are listening, hearing and processing. Closing the popup then must stop the
    // service's work; in the other states there is nothing to abort.
    if (service >= 2 && service <= 4) {
        (void)(Qx_VoiceSim_DictIsOverride() ? Qx_VoiceSim_DictAbort() : Qx_VoiceSim_AbortDictation());
    }
    prv_close_session();
    prv_lock();
    bool delivered = false;
    // The receiver gets a pointer to the module's own result, not a copy, and must take the text
    // before the next dictation empties it. The slot is still taken and the mutex held during the
    // call, so a callback that asks for a new dictation at once gets kqx_not_available.
    if (s_module.requester != kNoRequester) {
        if (s->callback != nullptr) {
            delivered = s->callback(s->requester, &s_module.result) == 0;
        } else if (s->requester != nullptr) {
            auto popup = static_cast<uint8_t>(reinterpret_cast<uintptr_t>(s->requester));
            delivered = Qxgui_Popups_NotifyQueued(context, popup, &s_module.result) == kqx_ok;
        }
    }
    // Covers a callback that returned non-zero, a failed notification and a popup without a
    // requester. Nobody will read the text, so it is freed.
    if (!delivered) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Callback/subviewback was not succesful!");
        prv_free_result();
    }
    // Cleared last, under the mutex, and on every path; until then prv_request turns new requests
    // away.
    s_module.requester = kNoRequester;
    prv_unlock();
}

// An update from the requester cancels its dictation.
static uint32_t prv_update(tQxPopupContext* context, const void* data) {
    auto* record = static_cast<tQxPopupShowRecord*>(const_cast<void*>(data));
    if (record == nullptr) {
        return 0;
    }
    tQxDictationPopupState* s = prv_state(context);
    // A requesting popup is recognised by its id, a component by the pointer it gave with its
    // request. Both must match what prv_start stored; otherwise the update is answered with
    // kqx_not_available and the dictation goes on.
    bool from_requester = s->callback == nullptr ? s->requester != nullptr &&
                                                       record->caller_id == static_cast<uint32_t>(prv_requester_key(s))
                                                 : record->data == s->requester;
    if (!from_requester) {
        record->result = kqx_not_available;
        return 0;
    }
    record->result = kqx_ok;
    // With both fields cleared, the discard that follows delivers nothing: whoever cancels its
    // dictation gets no result for it.
    s->requester = nullptr;
    s->callback = nullptr;
    return kqx_popup_req_discard;
}

static uint32_t Dictation_NoticeAction(uint32_t op, tQxPopupContext* context, uint32_t channel, uint16_t subtype,
                                       const void* data) {
    switch (op) {
        case kqx_popup_op_show:
            if (channel == kqx_msg_popup_request && subtype == 1) {
                // This asks for the popup to be inserted; prv_start then runs on the insert
                // notice.
                return kqx_popup_req_insert;
            }
            if (channel == kqx_msg_dictation && subtype == 1 && data == nullptr) {
                (void)ASSERT_Log(0, reinterpret_cast<uintptr_t>(&Dictation_NoticeAction), kQxSource, 600,
                                 "Dictation_NoticeAction", "payload");
            }
            return 0;
        case kqx_popup_op_shortcut:
        case kqx_popup_op_live_shortcut:
        case kqx_popup_op_inserted_shortcut:
            Qx_DebugLog(kQxDebugLogLevel_Error, "Dictation popup not shortcut-enabled\r\n");
            // This case has no return of its own, so it relies on the fatal check not coming back;
            // otherwise control would run on into the live-show case.
            QX_FATAL_AT(kQxSource, 608);
        case kqx_popup_op_live_show: {
            tQxDictationPopupState* s = prv_state(context);
            if (channel == kqx_msg_popup_request) {
                // prv_request keeps the slot taken while a dictation runs, so a second show
                // request must not reach a live popup.
                QX_CHECK_AT(subtype != 1, kQxSource, 612);
                return subtype == 2 ? prv_update(context, data) : 0;
            }
            if (channel == kqx_msg_popup_interrupt) {
                return kqx_popup_req_discard;
            }
            if (channel == kqx_msg_dictation) {
                if (subtype == 0) {
                    return prv_dictation_sync_state(context, s, nullptr);
                }
                if (subtype == 1) {
                    // Missing text is logged but not fatal; prv_response ignores a null payload.
                    if (data == nullptr) {
                        (void)ASSERT_Log(0, reinterpret_cast<uintptr_t>(&Dictation_NoticeAction), kQxSource, 624,
                                         "Dictation_NoticeAction", "payload");
                    }
                    return prv_dictation_sync_state(context, s, static_cast<const tQxDictationTextMsg*>(data));
                }
                // The earlier Listen is out of the way. With the flag cleared, the synchronisation
                // may call Listen again if the service is still in state 1.
                if (subtype == 2 && s->state == kqx_dictation_connecting && s->listen_pending != 0) {
                    s->listen_pending = 0;
                    return prv_dictation_sync_state(context, s, nullptr);
                }
            }
            return 0;
        }
        case kqx_popup_op_secondary_deadline: {
            tQxDictationPopupState* s = prv_state(context);
            switch (s->state) {
                // Nothing was said within ten seconds, so the popup closes with the result as it
                // stands.
                case kqx_dictation_listening: return kqx_popup_req_discard;
                case kqx_dictation_error:
                    Qx_Dictation_ReportEvent(5);
                    s_module.result.status = 1;
                    (void)Qxgui_PopupMgr_RequestDiscard(context);
                    return 0;
                // Processing took too long. The state is set directly and not through
                // prv_error_path, so this does not add to retries; kind 3 allows a retry.
                case kqx_dictation_processing:
                    s->state = kqx_dictation_error;
                    s->error_kind = 3;
                    (void)Qxgui_PopupMgr_SetRequest(context, kqx_popup_req_replace_over);
                    return kqx_popup_req_signal;
                default: return 0;
            }
        }
        case kqx_popup_op_inserted_show:
        case kqx_popup_op_inserted_by_id: return prv_start(op, context, data);
        case kqx_popup_op_discard: prv_end(context); return kqx_popup_req_no_change;
        default: return kqx_popup_req_no_change;
    }
}

// ---- MicConfig ----

namespace {
// The steps of the MicConfig popup: the question, then a screen for the chosen answer, then
// closing.
enum eMicChoice : uint32_t { kMicNone = 0, kMicCancel = 1, kMicEnable = 2, kMicClosing = 3 };

uint32_t* prv_mic_choice(tQxPopupContext* context) {
    return static_cast<uint32_t*>(Qxgui_PopupMgr_GetPrivateData(context));
}
}  // namespace

// MicConfig takes no part in notices; everything it does happens in its view callback.
static uint32_t prv_popup_mic_notice(uint32_t, tQxPopupContext*, uint32_t, uint16_t, const void*) {
    return kqx_popup_req_no_change;
}

static const char* prv_popup_mic_view_path(tQxPopupContext* context) {
    switch (*prv_mic_choice(context)) {
        case kMicCancel: return "./Resources/popups/popup_mic_cancel_selected.view";
        case kMicEnable: return "./Resources/popups/popup_mic_enable_selected.view";
        default: return "./Resources/popups/popup_mic_disabled.view";
    }
}

// The first tap on a button stores the choice and swaps in its screen; a further tap there closes
// the popup.
static int32_t prv_popup_mic_view_callback(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code,
                                           int64_t value, int64_t first, int64_t second) {
    auto* context = static_cast<tQxPopupContext*>(owner);
    if (!Qxgui_PopupMgr_IsPopupValid(context)) {
        return 0;
    }
    uint32_t* choice = prv_mic_choice(context);
    const char* id = prv_id(view, element);
    if (code == kqx_pelu_ev_activate) {
        // Tested before the stored choice, so that swiping back works the same on all MicConfig
        // screens.
        if (std::strcmp(id, "swipe-back-handle") == 0) {
            (void)Qxgui_PopupMgr_SetRequest(context, kqx_popup_req_discard);
        } else if (*choice != kMicNone) {
            *choice = kMicClosing;
            (void)Qxgui_PopupMgr_RequestDiscard(context);
            return 0;
        } else if (std::strcmp(id, "primary-button") == 0) {
            *choice = kMicCancel;
            (void)Qxgui_PopupMgr_SetRequest(context, kqx_popup_req_replace_over);
            return 0;
        } else if (std::strcmp(id, "mic-enable-button") == 0) {
            // The setting is switched on at once, before the confirming screen appears, so closing
            // that screen in any way keeps it on.
            uint32_t on = 1;
            (void)QxSystemSettings_Put(kqx_system_setting_microphone_enabled, &on, sizeof(on));
            *choice = kMicEnable;
            (void)Qxgui_PopupMgr_SetRequest(context, kqx_popup_req_replace_over);
            return 0;
        }
    }
    return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
}

const tQxPopupDescriptor g_qx_popup_dictation = {
    "Dictation", &Dictation_NoticeAction,     &prv_dictation_view_path, nullptr, 4, sizeof(tQxDictationPopupState),
    1,           &prv_dictation_view_callback};

// The private data is 4 bytes, just enough for the single uint32_t that prv_mic_choice returns.
// Storing more state there needs a larger size here.
const tQxPopupDescriptor g_qx_popup_mic_config = {
    "MicConfig", &prv_popup_mic_notice, &prv_popup_mic_view_path, nullptr, 3, 4, 1, &prv_popup_mic_view_callback};

// ---- module functions ----

eQxStatus Qxgui_PopupDictation_Init(tQxVosMsgQueueHandle client_queue) {
    // Init may be called again to change the queue; the mutex is created only the first time.
    s_module.queue = client_queue;
    if (!s_module.mutex_made) {
        QX_CHECK_AT(Qx_Vos_MutexCreate(&s_module.mutex, "POPUP_DICTATION") == kqx_ok, kQxSource, 800);
        s_module.mutex_made = true;
    }
    return kqx_ok;
}

// Needs all holders released and no dictation running, or the checks fail. The mutex is unlocked
// before it is deleted, and the state reset clears mutex_made so that a later Init creates a new
// one. Without an earlier Init it does nothing.
void Qxgui_PopupDictation_Deinit() {
    if (!s_module.mutex_made) {
        return;
    }
    prv_lock();
    QX_CHECK_AT(s_module.holders == 0, kQxSource, 810);
    QX_CHECK_AT(s_module.requester == kNoRequester, kQxSource, 811);
    // The text buffer is kept between dictations; it goes with the module.
    prv_free_result();
    prv_close_session();
    prv_unlock();
    QX_CHECK_AT(Qx_Vos_MutexDelete(&s_module.mutex) == kqx_ok, kQxSource, 815);
    s_module = tModule{0, {}, false, 0, 0, 0, kNoRequester, {}};
}

// Lets a component open the session and start listening before the popup appears. Holders are
// bits: after 1 and 2 have acquired, holders is 3. A second holder joins the running session, and
// its locale is not used.
eQxStatus Qxgui_PopupDictation_Acquire(uint32_t holder_bit, uint32_t locale) {
    if (s_module.queue <= 0) {
        return kqx_not_available;
    }
    // With the dictation popup already queued, that popup drives the session, so the holder is
    // only noted.
    if (s_module.holders == 0 && !Qxgui_Popups_IsQueued(kqx_popup_dictation)) {
        if (s_module.session == 0) {
            s_module.session = Qxpub_Dictation_Start(s_module.queue, locale);
        }
        eQxStatus rc = Qxpub_Dictation_Listen(s_module.session);
        // On failure the holder is not recorded, so it has nothing to release. The session stays
        // open, and the next Acquire uses it again.
        if (rc != kqx_ok) {
            return rc;
        }
    }
    s_module.holders |= holder_bit;
    return kqx_ok;
}

eQxStatus Qxgui_PopupDictation_Release(uint32_t holder_bit) {
    s_module.holders &= ~holder_bit;
    // The session closes only when the last bit is gone and no dictation popup is queued;
    // otherwise it is still needed, and a queued popup closes it itself in prv_end.
    if (s_module.holders == 0 && !Qxgui_Popups_IsQueued(kqx_popup_dictation)) {
        prv_close_session();
    }
    return kqx_ok;
}

static eQxStatus prv_request(tQxPopupContext* popup, const tQxDictationRequest& request) {
    if (s_module.queue <= 0) {
        return kqx_not_available;
    }
    // The popup records its requester under the same (recursive) mutex.
    prv_lock();
    // The test and the show happen under one lock, so two requesters cannot both find the slot
    // free.
    eQxStatus rc = s_module.requester != kNoRequester ? kqx_not_available
                                                      : Qxgui_Popups_Show(popup, kqx_popup_dictation, 1, 255, &request);
    prv_unlock();
    return rc;
}

eQxStatus Qxgui_PopupDictation_Request(void* requester, tQxDictationResultFn callback, uint32_t locale,
                                       uint8_t show_errors) {
    if (s_module.queue <= 0) {
        return kqx_not_available;
    }
    // A component has no popup id to be notified by, so without a callback the result could not
    // reach it.
    if (callback == nullptr) {
        return kqx_invalid_param;
    }
    // Accent 0 makes prv_dot_colour choose white dots.
    return prv_request(nullptr, tQxDictationRequest{requester, callback, locale, show_errors, 0});
}

eQxStatus Qxgui_PopupDictation_RequestFromPopup(tQxPopupContext* popup, uint32_t locale, uint8_t show_errors,
                                                uint32_t accent) {
    if (s_module.queue <= 0) {
        return kqx_not_available;
    }
    if (popup == nullptr) {
        return kqx_invalid_param;
    }
    // With no callback and no requester given, prv_start identifies the requester by the calling
    // popup's id.
    return prv_request(popup, tQxDictationRequest{nullptr, nullptr, locale, show_errors, accent});
}

// Cancels a component's dictation. The data must be the same requester pointer that was passed to
// Qxgui_PopupDictation_Request, because prv_update compares the two.
eQxStatus Qxgui_PopupDictation_Update(const void* data) {
    return Qxgui_Popups_Update(nullptr, kqx_popup_dictation, data);
}

// Passes no data: a popup is matched by its caller id and not by a pointer.
eQxStatus Qxgui_PopupDictation_UpdateFromPopup(tQxPopupContext* popup) {
    return Qxgui_Popups_Update(popup, kqx_popup_dictation, nullptr);
}

// Maps a locale to the index Qxgui_PopupDictation_LanguageNameId expects; the locale of "frfr"
// gives 2, which names string 148530992. "nbno" and "nono" share 21, and a locale not in the table
// gives 1.
uint32_t Qxgui_PopupDictation_LanguageIndex(uint32_t locale) {
    static constexpr struct {
        uint32_t locale;
        uint32_t index;
    } kIndexes[] = {
        {Qxpub_Dictation_Locale("frfr"), 2},  {Qxpub_Dictation_Locale("itit"), 3},
        {Qxpub_Dictation_Locale("dede"), 4},  {Qxpub_Dictation_Locale("eses"), 5},
        {Qxpub_Dictation_Locale("svse"), 6},  {Qxpub_Dictation_Locale("nlnl"), 7},
        {Qxpub_Dictation_Locale("kokr"), 8},  {Qxpub_Dictation_Locale("jajp"), 9},
        {Qxpub_Dictation_Locale("zhcn"), 10}, {Qxpub_Dictation_Locale("zhtw"), 11},
        {Qxpub_Dictation_Locale("roro"), 15}, {Qxpub_Dictation_Locale("plpl"), 16},
        {Qxpub_Dictation_Locale("cscz"), 17}, {Qxpub_Dictation_Locale("ptbr"), 18},
        {Qxpub_Dictation_Locale("ruru"), 19}, {Qxpub_Dictation_Locale("idid"), 20},
        {Qxpub_Dictation_Locale("nbno"), 21}, {Qxpub_Dictation_Locale("nono"), 21},
    };
    for (const auto& row : kIndexes) {
        if (row.locale == locale) {
            return row.index;
        }
    }
    return 1;
}

int32_t Qxgui_PopupDictation_LanguageNameId(uint32_t index) {
    static constexpr int32_t kNames[22] = {0,         228668886, 148530992, 228927962, 599225128, 398932446,
                                           416495330, 484556920, 801470250, 704640116, 213758058, 46376295,
                                           0,         0,         0,         793307023, 80250920,  650167656,
                                           292714749, 520040949, 191121666, 842307413};
    // Index 0, the gap from 12 to 14 and anything from 22 up give 0, meaning no name.
    return index < 22 ? kNames[index] : 0;
}

// Sorts the service's error codes into the kinds of kErrorTexts: 3 gives kind 1, 6 gives kind 2, 1
// and 4 give kind 3. Everything else, including codes above 6, gives kind 0, the general texts
// without a retry.
uint32_t Qxgui_PopupDictation_ErrorKind(uint32_t error) {
    static constexpr uint32_t kKinds[7] = {0, 3, 0, 1, 3, 0, 2};
    return error >= 1 && error <= 6 ? kKinds[error] : 0;
}

// The pointer is never null and stays the same, but its contents change with each dictation, and
// the text inside is null before the first response and after an undelivered result.
const tQxDictationResult* Qxgui_PopupDictation_GetResult() { return &s_module.result; }
