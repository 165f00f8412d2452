// "Notif-Center": the stored notifications as a tile list. In incoming mode a
// new record comes up on top with a vibration and closes after a minute; in
// browse mode the user opened it. While the watch is locked (with the
// lock-screen setting) or a relax session runs it is held hidden, and user
// actions wait for the PIN pad.
#include <cstdio>
#include <cstring>

#include "products/common/src/qx_apps/popups/qx_popup_elements.h"
#include "products/common/src/qx_apps/popups/qx_popup_notif_center.h"
#include "products/common/src/qx_apps/popups/qx_popups_system.h"
#include "products/common/src/qx_apps/widgets/qx_tile_list_api.h"
#include "products/common/src/qx_apps/widgets/qx_widget_classes.h"
#include "products/common/src/qx_gui/qx_gui_popups_product.h"
#include "products/common/src/qx_gui/qx_gui_popups_switchboard.h"
#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_service/qx_service_display.h"
#include "qx_private/qx_service/qx_service_user_tutorial.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_switchboard/qx_switchboard_router.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "source/pelu/libpelu/event/event_widgets.h"
#include <algorithm>

// Keeps the stored notifications on screen as a tile list and decides when a new one may appear,
// vibrate, wait or close. The popup manager drives it through prv_notice, whose answers are
// request words, while the view drives it through prv_view_callback. Both sides meet in
// tQxNotifCenterState: a notice leaves work in its flags and asks for a signal, and prv_signal
// then changes the widgets. User actions that need an unlock are parked as kWait bits, become kDo
// bits once the PIN pad agrees, and are carried out by NC_DoPendingActions. The list is filled
// from the table that BuildNotifIdList makes, with each filled tile carrying its entry's key as
// widget value, so that a later event can be matched to the right entry.
static constexpr char kQxSource[] = "products/common/src/qx_apps/popups/qx_popup_notif_center.cpp";

namespace {

// The bits fall into groups: why the center is held, what the user asked for before an unlock
// (kWait), and what the next signal must carry out (kDo). The masks have to cover their whole
// group. kHoldMask 0x1C0 is 0x40 + 0x80 + 0x100, and a hold bit left out of it would survive the
// unlock in prv_pin_outcome.
enum : uint32_t {
    kFirst = 0x1,
    // kIncoming and kBrowse are the two modes. Code that switches between them clears one and sets
    // the other in the same statement, since the deadline, the PIN check and the closing rules
    // test one of them alone.
    kIncoming = 0x2,
    kBrowse = 0x4,
    kOpenList = 0x8,
    // Set while another popup reports a notification as open and cleared when that popup reports
    // its result. It keeps the center from asking for a new place in the queue or vibrating on a
    // focus change meanwhile.
    kOpened = 0x10,
    kEmpty = 0x20,
    kHoldPin = 0x40,
    kHoldLocked = 0x80,
    kHoldRelax = 0x100,
    kHoldMask = 0x1C0,
    kWaitDelete = 0x200,
    kWaitOpen = 0x400,
    kWaitList = 0x800,
    kWaitMask = 0xE00,
    // Marks the 3 second window after a record was brought up. Records arriving inside it are only
    // remembered, and the secondary deadline picks up the one left waiting.
    kSecondary = 0x1000,
    kWaiting = 0x2000,
    // The table behind the list is out of date. Notices set it and the requested signal clears it,
    // because the tiles can only be changed where the view is at hand.
    kRebuild = 0x4000,
    kShowing = 0x8000,
    kDoCancelDelete = 0x10000,
    kDoDelete = 0x20000,
    kDoOpen = 0x40000,
    kDoList = 0x80000,
    kDoMask = 0xF0000,
    // The view was taken away while the user browsed. The next first-shown signal then leaves the
    // list's value alone instead of setting it to count + 1.
    kUnloadedBrowsing = 0x100000,
    kDiscarded = 0x200000,
    kBindTray = 0x400000,
    // The user is looking, so no automatic close. It has to be remembered because prv_show_waiting
    // starts a new deadline for an incoming record, which the requested signal then switches off
    // again.
    kNoDeadline = 0x800000,
};

constexpr uint32_t kPopupEvent = 48;
constexpr uint32_t kDismissAllEvent = 55;
constexpr uint8_t kPinPad = 5;
constexpr uint32_t kDeadlineMs = 60000;
constexpr uint32_t kSecondaryMs = 3000;
constexpr uint32_t kTimerMs = 1000;
// Pace of the age texts while at least one listed entry is younger than an hour. The first pass
// comes sooner, after kTimerMs.
constexpr uint32_t kRefreshMs = 60000;
constexpr uint32_t kVibration = 6;
constexpr uint32_t kShortcutVibration = 7;
constexpr uint32_t kHolder = kqx_swb_client_notification_center;
constexpr uint32_t kLockedChange = 4;
constexpr uint32_t kUnlockedChange = 5;
constexpr uint32_t kTouchTimeoutChange = 1024;
constexpr uint32_t kFocusChange = 0x20000;
constexpr uint32_t kRelaxStarted = 0x80040;
constexpr uint32_t kRelaxEnded = 0x80041;
constexpr uint32_t kSettingDnd = 43;
constexpr uint32_t kSettingSleepMode = 45;
// A locked watch with this bit set holds the center behind the PIN pad (kHoldPin). Without it the
// center is only marked kHoldLocked and an incoming record still comes up.
constexpr uint32_t kPinBit = 4;  // of the second word of the notification setting
constexpr int32_t kStateIncoming = 99;
constexpr int32_t kStateBrowse = 2;
// Used both as an event code arriving from a tile and as the animation event sent to one, so a
// delete agreed to by the PIN pad can play the same motion as the user's swipe.
constexpr uint32_t kEvSwipe = 39;
constexpr uint32_t kEvExpand = 38;
constexpr uint32_t kEvEnable = 36;
// The list's state is added to this base: 0x9100000 + 2 gives 0x9100002 for browsing, and
// 0x9100000 + 99 gives 0x9100063 for the incoming look.
constexpr int32_t kStateRebuilt = 0x9100000;  // plus the list's state
constexpr int32_t kStateNewest = 0x9100003;   // the newest slides in
constexpr uint32_t kAtFront = kqx_popup_st_displayed;

// The private data of one center. The two element handles exist between SetupViewData and the
// unload event. The manager reserves the size named in the descriptor, so a field that pushes the
// struct past 104 bytes must raise that number as well.
struct tQxNotifCenterState {
    PELUelementHandle list;
    PELUelementHandle popup;
    uint32_t flags;
    tQxPopupSwitchboardCommon common;
    // While kWaiting is set, this id stands for a record reference the center owes back to the
    // store. There is one slot: a newer record replaces the waiting one, and prv_release_waiting
    // settles the debt.
    uint32_t wait_record;
    uint32_t wait_event;
    uint32_t wait_section;
    // The section whose tile the parked user action is meant for. It is stored instead of a
    // position because positions can shift while the PIN pad is up.
    uint32_t pending_section;
    uint8_t nudge;
    uint32_t pattern;
};
static_assert(sizeof(tQxNotifCenterState) <= 104, "the declared state size");

// The view the list's callbacks work on (one center at a time).
tQxPopupContext* s_context = nullptr;

// Stops on a missing state, so callers use the result without a check of their own.
tQxNotifCenterState* prv_state(tQxPopupContext* context) {
    auto* s = static_cast<tQxNotifCenterState*>(Qxgui_PopupMgr_GetPrivateData(context));
    QX_CHECK_AT(s != nullptr, kQxSource, 110);
    return s;
}

uint32_t prv_word(const void* data) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data)); }

// Request words combine; "no change" adds nothing.
uint32_t prv_or(uint32_t a, uint32_t b) {
    // The no-change value is not a bit set, so joining it with a real request by a plain OR would
    // spoil both. For example, no change with hold gives hold, and hold with signal gives both
    // bits.
    if (a >= kqx_popup_req_no_change) return b;
    if (b >= kqx_popup_req_no_change) return a;
    return a | b;
}

uint32_t prv_hold_reason() {
    // A lock outranks a relax session: with both present the answer is a lock reason. Exactly one
    // hold bit or 0 comes back, which lets callers replace the whole kHoldMask group with it.
    if (Qxgui_PopupMgr_IsLocked()) {
        uint32_t setting[2] = {};
        if (QxSystemSettings_Get(kqx_system_setting_notifications, setting, sizeof(setting)) != kqx_ok) {
            (void)ASSERT_Log(0, reinterpret_cast<uintptr_t>(&prv_hold_reason), kQxSource, __LINE__,
                             "QxSystemSettings_Get", "kqx_ok == rc");
        }
        return (setting[1] & kPinBit) != 0 ? kHoldPin : kHoldLocked;
    }
    return Qxgui_PopupMgr_IsRelaxInProgress() ? kHoldRelax : 0;
}

void prv_read_nudge(tQxNotifCenterState* s, uint32_t record_id) {
    s->nudge = 0;
    s->pattern = kVibration;
    if (PopupNotifCommon_GetNudgeReqInfo(record_id, &s->nudge, &s->pattern) != kqx_ok) {
        // The defaults are written a second time because the failed call was handed both fields to
        // fill; whatever it may have left there must not choose the vibration.
        s->nudge = 0;
        s->pattern = kVibration;
        Qx_DebugLog(kQxDebugLogLevel_Warning,
                    "%s:%u:  Failed to read nudge info, the record will be treated as a regular notification",
                    "NC_NoticeAction", __LINE__);
    }
}

// Gives back the record reference that came with a switchboard event.
void prv_release_event(uint32_t channel, const void* data) {
    if (channel == kqx_msg_switchboard && data != nullptr) {
        (void)Qx_Switchboard_RecordStore_ReleaseReference(static_cast<const tQxPopupEvent*>(data)->record_id,
                                                          kqx_swb_client_popup_mgr);
    }
}

void prv_release_waiting(tQxNotifCenterState* s) {
    // Clearing the id and the bit makes a second call harmless. That matters because a replaced
    // record, a shown record and the discard all come through here, and each reference may be
    // given back once only.
    if ((s->flags & kWaiting) != 0 && s->wait_record != 0) {
        (void)Qx_Switchboard_RecordStore_ReleaseReference(s->wait_record, kqx_swb_client_popup_mgr);
    }
    s->wait_record = 0;
    s->flags &= ~kWaiting;
}

void prv_remember(tQxNotifCenterState* s, const tQxPopupEvent* event) {
    // The older waiting record is given back before its id is overwritten; in the other order its
    // reference could no longer be found.
    prv_release_waiting(s);
    s->wait_record = event->record_id;
    s->wait_event = event->event_id;
    s->wait_section = event->context;
    s->flags |= kWaiting;
}

// The deferred action for the user action that waited for the PIN pad.
uint32_t prv_wait_to_do(uint32_t flags) {
    // The order settles which action wins if several bits are set: delete, then the list, then
    // open. Only the winner is carried on, since the caller clears all of kWaitMask afterwards.
    if ((flags & kWaitDelete) != 0) return kDoDelete;
    if ((flags & kWaitList) != 0) return kDoList;
    if ((flags & kWaitOpen) != 0) return kDoOpen;
    return 0;
}

enum class ePin { up, unlocked, refused };

// Turns the PIN pad's answer into a request word and updates the flags to match. It is reached at
// once from prv_unlock_flow and later from prv_live, when the pad reports its result, so both
// routes treat an answer alike.
uint32_t prv_pin_outcome(tQxPopupContext* context, tQxNotifCenterState* s, ePin outcome) {
    // With the pad up nothing is decided yet. The hold and wait bits stay as they are until the
    // pad's result arrives.
    if (outcome == ePin::up) {
        return 0;
    }
    if (outcome == ePin::unlocked) {
        s->flags &= ~kHoldMask;
        // The parked action is read before kWaitMask is cleared. When there is one, the signal bit
        // is added to the answer, because the action needs the view and is run from prv_signal. A
        // parked kWaitOpen, for instance, leaves here as kDoOpen.
        uint32_t todo = prv_wait_to_do(s->flags);
        s->flags &= ~kWaitMask;
        if (todo != 0) {
            s->flags |= todo;
            return kqx_popup_req_release_hold | kqx_popup_req_hold | kqx_popup_req_signal;
        }
        return kqx_popup_req_release_hold | kqx_popup_req_hold;
    }
    // A browsing center may not stay open on a watch that is still locked. If a record is waiting
    // or was just brought up it falls back to incoming mode and stays for that record; otherwise
    // it closes.
    if ((s->flags & kBrowse) != 0 && Qxgui_PopupMgr_IsLocked()) {
        if ((s->flags & (kWaiting | kShowing)) != 0) {
            s->flags = (s->flags & ~kBrowse) | kIncoming;
            return kqx_popup_req_release_hold | kqx_popup_req_hold;
        }
        (void)context;
        return kqx_popup_req_discard;
    }
    // Read before the wait bits go. A refused delete needs a visible undo, since the tile has
    // already reacted to the swipe; a refused open or list request has nothing to take back.
    bool deleting = (s->flags & kWaitDelete) != 0;
    s->flags &= ~kWaitMask;
    if (deleting) {
        s->flags |= kDoCancelDelete;
        return kqx_popup_req_signal;
    }
    return 0;
}

// Asks the PIN pad. A pad that takes the request without answering (the
// request's preset result) is up as well.
uint32_t prv_unlock_flow(tQxPopupContext* context, tQxNotifCenterState* s, uint8_t value, uint8_t priority) {
    // The pad's answer has three useful readings: it is up, it is not available and so nothing
    // stands in the way of the action, or it refused. An error counts as up only if the pad is
    // really in the queue.
    eQxStatus answer = Qxgui_Popups_Show(context, kPinPad, value, priority, nullptr);
    if (answer == kqx_ok || (answer == kqx_error && Qxgui_Popups_IsQueued(kPinPad))) {
        return prv_pin_outcome(context, s, ePin::up);
    }
    return prv_pin_outcome(context, s, answer == kqx_not_available ? ePin::unlocked : ePin::refused);
}

void prv_vibrate(const tQxNotifCenterState* s) {
    // Silent while a popup has the focus; the focus-change notice vibrates later for an incoming
    // record that has not been shown yet.
    if (!Qxgui_PopupMgr_IsPopupFocused()) {
        (void)Qxsys_Vibration_Play(s->pattern);
    }
}

bool prv_dnd_or_sleep() {
    return QxSystemSettings_Get_Primitive(kSettingDnd) == 1 || QxSystemSettings_Get_Primitive(kSettingSleepMode) == 1;
}

// Brings the waiting incoming notification up.
uint32_t prv_show_waiting(tQxPopupContext* context, tQxNotifCenterState* s) {
    // Moves the waiting record into the common part that tracks the shown one. Without a waiting
    // record the call still opens the 3 second window and works out which request to answer.
    if ((s->flags & kWaiting) != 0) {
        Qx_PopupSwitchboardCommon_Dismissed(&s->common);
        (void)Qx_PopupSwitchboardCommon_Initialize(&s->common, s->wait_section);
        // The waiting reference is given back after the common part was initialised, so the record
        // is still held by the center while that runs.
        prv_release_waiting(s);
        s->flags |= kShowing;
        // During a relax session the screen stays as it is. The end of the session pokes the
        // backlight instead, in prv_state_changed.
        if ((s->flags & kHoldRelax) == 0) {
            (void)Qxpub_Backlight_Poke();
        }
        if ((s->flags & kIncoming) != 0) {
            (void)Qxgui_PopupMgr_SetTimeout(context, kDeadlineMs);
        }
        // kRebuild tells a record that arrived at a living center from the one it was inserted
        // with. Insertion vibrates by itself through prv_vibrate and does not set the bit, so the
        // first record does not vibrate twice.
        if ((s->flags & kRebuild) != 0 && (s->flags & kHoldRelax) == 0 && !Qxgui_PopupMgr_IsPopupFocused() &&
            !prv_dnd_or_sleep()) {
            (void)Qxsys_Vibration_Play(s->pattern);
        }
    }
    // From here later records are collected. With records at 0, 1 and 2 seconds, the first is
    // shown at once, the third replaces the second in the waiting slot, and the deadline at 3
    // seconds brings up the third if kRebuild is still set.
    s->flags |= kSecondary;
    (void)Qxgui_PopupMgr_SetSecondaryTimeout(context, kSecondaryMs);
    // An incoming notification behind another popup takes its place in the
    // queue again, unless the center is held or a notification is open.
    if ((s->flags & (kIncoming | kHoldMask | kOpened)) == kIncoming &&
        !(Qxgui_PopupMgr_IsPopupValid(context) && Qxgui_PopupMgr_HasRequestFlags(context, kAtFront))) {
        return kqx_popup_req_signal | kqx_popup_req_resort;
    }
    if ((s->flags & kRebuild) != 0) {
        return kqx_popup_req_signal;
    }
    return 0;
}

uint32_t prv_event_record(const void* data) { return static_cast<const tQxPopupEvent*>(data)->record_id; }

// Handles what reaches a center that is already in the queue: records added or deleted, a changed
// setting, and word from the popups it opened or was covered by. The widgets are not touched here.
uint32_t prv_live(tQxPopupContext* context, tQxNotifCenterState* s, uint32_t channel, uint16_t subtype,
                  const void* data) {
    if (channel == kqx_msg_switchboard && data != nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Type: %u, Subtype: %u", "NC_NoticeAction",
                    static_cast<unsigned>(channel), static_cast<unsigned>(subtype));
        if (subtype == 1) {
            const auto* event = static_cast<const tQxPopupEvent*>(data);
            QX_CHECK_AT(event->event_id == kPopupEvent, kQxSource, 250);
            // The vibration pattern is read first because prv_show_waiting, called below, may play
            // it.
            prv_read_nudge(s, event->record_id);
            prv_remember(s, event);
            s->flags |= kWaiting | kRebuild;
            // Inside the window the answer is 0 and the secondary deadline takes over; outside it
            // the record comes up now.
            return (s->flags & kSecondary) == 0 ? prv_show_waiting(context, s) : 0;
        }
        if (subtype == 2) {
            uint32_t deleted = *static_cast<const uint32_t*>(data);
            // This branch is for the deletion of the very record on show. An incoming center
            // exists for that record, so it moves on to a waiting one or closes; a browsing center
            // only needs its list rebuilt.
            if (s->common.state != kqx_popup_swb_idle &&
                Qx_PopupSwitchboardCommon_CheckIfDeleted(&s->common, data) == kqx_nothing_there) {
                Qx_PopupSwitchboardCommon_Dismissed(&s->common);
                if ((s->flags & kIncoming) != 0) {
                    if ((s->flags & kWaiting) != 0) {
                        return prv_show_waiting(context, s);
                    }
                    return kqx_popup_req_discard;
                }
            }
            (void)deleted;
            s->flags |= kRebuild;
            // With a record waiting, the rebuild is left to the secondary deadline, which shows
            // that record and asks for the signal. Otherwise the window is opened here and the
            // signal requested straight away.
            if ((s->flags & kWaiting) == 0) {
                s->flags |= kSecondary;
                (void)Qxgui_PopupMgr_SetSecondaryTimeout(context, kSecondaryMs);
                return kqx_popup_req_signal;
            }
            return 0;
        }
        return 0;
    }
    if (channel == kqx_msg_settings && subtype == 0 && data != nullptr) {
        uint32_t id = *static_cast<const uint32_t*>(data);
        // Other settings answer no change, so they cause no redraw.
        return id == kSettingDnd || id == kSettingSleepMode ? kqx_popup_req_refresh : kqx_popup_req_no_change;
    }
    // A popup has closed and reports back. The first byte of its data is the verdict: for the PIN
    // pad non-zero means unlocked, for any other popup it means the user dismissed the
    // notification. Missing data counts as zero in both cases.
    if (channel == 21 && subtype == 4) {
        QX_CHECK_AT(data != nullptr, kQxSource, 280);
        const auto* request = static_cast<const tQxPopupShowRecord*>(data);
        const auto* flag = static_cast<const uint8_t*>(request->data);
        uint32_t rc = 0;
        if (request->caller_id == kPinPad) {
            rc = prv_pin_outcome(context, s, flag != nullptr && *flag != 0 ? ePin::unlocked : ePin::refused);
        } else if (flag != nullptr && *flag != 0) {
            rc = kqx_popup_req_discard;  // the user closed the notification
        } else if ((s->flags & kBrowse) != 0) {
            rc = Qxgui_PopupMgr_MakeRequest(0, 11);
        } else if ((s->flags & kShowing) != 0) {
            rc = (s->flags & kWaiting) != 0 ? prv_show_waiting(context, s) : 0;
        } else {
            // Nothing was being shown and the center was not opened by the user, so the caller is
            // told that the center is not available and the center leaves.
            const_cast<tQxPopupShowRecord*>(request)->result = kqx_not_available;
            rc = kqx_popup_req_discard;
        }
        // Cleared after the branches, so a prv_show_waiting called above still counts the
        // notification as open and does not ask for a new place in the queue.
        s->flags &= ~kOpened;
        return rc;
    }
    if (channel == 21 && subtype == 3) {
        s->flags |= kOpened;
        return (s->flags & kBrowse) != 0 ? Qxgui_PopupMgr_MakeRequest(0, 5) : kqx_popup_req_no_change;
    }
    return kqx_popup_req_no_change;
}

uint32_t prv_state_changed(tQxPopupContext* context, tQxNotifCenterState* s, uint32_t change) {
    switch (change) {
        case kLockedChange:
        case kUnlockedChange: {
            // Taken before the hold bits are recomputed, since the next line overwrites them. A
            // center that was only marked kHoldLocked was not kept hidden, so an unlock has
            // nothing to release for it.
            bool held = (s->flags & (kHoldPin | kHoldRelax)) != 0;
            s->flags = (s->flags & ~kHoldMask) | prv_hold_reason();
            if (change == kUnlockedChange && held) {
                return prv_pin_outcome(context, s, ePin::unlocked);
            }
            // Locking the watch under a browsing user hides the list at once and puts up the PIN
            // pad; an incoming center gets no pad here.
            if (change == kLockedChange && (s->flags & kBrowse) != 0 && (s->flags & kHoldPin) != 0) {
                return prv_or(kqx_popup_req_hold, prv_unlock_flow(context, s, 1, 255));
            }
            return 0;
        }
        case kTouchTimeoutChange: return Qxgui_PopupMgr_GetTimeoutRemaining(context) == 0 ? kqx_popup_req_discard : 0;
        case kFocusChange:
            // The state is still initialised as long as no tile has been filled for the record, so
            // the vibration and the new place in the queue are meant for a record the user has not
            // seen.
            if ((s->flags & kIncoming) != 0 && s->common.state == kqx_popup_swb_initialized &&
                (s->flags & kOpened) == 0) {
                (void)Qxsys_Vibration_Play(s->pattern);
                return kqx_popup_req_resort;
            }
            return 0;
        case kRelaxStarted:
            // The session replaces any lock reason. Only an incoming center is hidden; a user who
            // is already browsing keeps the list.
            s->flags = (s->flags & ~kHoldMask) | kHoldRelax;
            return (s->flags & kIncoming) != 0 ? kqx_popup_req_hold : 0;
        case kRelaxEnded:
            s->flags = (s->flags & ~kHoldMask) | prv_hold_reason();
            // Without a PIN the center comes back directly, and an incoming record now gets the
            // light and vibration that the session held back. If the watch needs a PIN, the center
            // stays held and the pad is asked instead.
            if ((s->flags & kHoldPin) == 0) {
                if ((s->flags & kIncoming) != 0) {
                    (void)Qxpub_Backlight_Poke();
                    (void)Qxsys_Vibration_Play(s->pattern);
                }
                return kqx_popup_req_release_hold | kqx_popup_req_hold;
            }
            return prv_or(kqx_popup_req_hold, prv_unlock_flow(context, s, 1, 255));
        default: return 0;
    }
}

void prv_tutorial() {
    uint32_t value = 1;
    (void)Qx_ServiceUserTutorial_SendEvent(&value, 1);
}

// The manager's single entry point. Operations before insertion must not touch the private state,
// so prv_state is called only in the cases that work on a center which exists.
uint32_t prv_notice(uint32_t op, tQxPopupContext* context, uint32_t channel, uint16_t subtype, const void* data) {
    switch (op) {
        case kqx_popup_op_show:
            // Only a record brings the centre up; a notice from another popup
            // (NotifSingle telling it) does not.
            if (channel != kqx_msg_switchboard || subtype != 1 || data == nullptr) {
                return 0;
            }
            QX_CHECK_AT(static_cast<const tQxPopupEvent*>(data)->event_id == kPopupEvent, kQxSource, 350);
            // The event's reference is the centre's from here on: a show it
            // refuses gives it back (the record is only listed).
            if (Qxgui_PopupMgr_AreNotificationsSuppressed()) {
                prv_release_event(channel, data);
                return 0;
            }
            return kqx_popup_req_no_change | 0x5000u;
        // A show that the manager turns down also carried a reference, and no center exists that
        // could give it back later.
        case kqx_popup_op_refused: prv_release_event(channel, data); return kqx_popup_req_no_change;
        case kqx_popup_op_shortcut: return kqx_popup_req_no_change;
        case kqx_popup_op_inserted_show: {
            if (channel != kqx_msg_switchboard || data == nullptr) {
                return kqx_popup_req_no_change;
            }
            tQxNotifCenterState* s = prv_state(context);
            const auto* event = static_cast<const tQxPopupEvent*>(data);
            QX_CHECK_AT(event->event_id == kPopupEvent, kQxSource, 362);
            s_context = context;
            prv_read_nudge(s, event->record_id);
            uint32_t hold = prv_hold_reason();
            s->flags |= hold | kFirst | kIncoming;
            uint32_t rc = kqx_popup_req_no_change;
            // kHoldLocked is deliberately absent here: a lock without the PIN setting does not
            // hide the record, so it takes the vibrating branch.
            if (hold == kHoldPin || hold == kHoldRelax) {
                rc = kqx_popup_req_hold;
                if (hold == kHoldPin) {
                    rc = prv_or(rc, prv_unlock_flow(context, s, 0, 5));
                }
            } else {
                prv_vibrate(s);
            }
            // Has to come before prv_show_waiting, which does its main work only for a record
            // marked as waiting. It also makes the event's reference the center's, to be given
            // back from the slot.
            prv_remember(s, event);
            return prv_or(rc, prv_show_waiting(context, s));
        }
        case kqx_popup_op_inserted_shortcut:
        case kqx_popup_op_inserted_by_id: {
            tQxNotifCenterState* s = prv_state(context);
            s_context = context;
            // A center opened by the user has no record to name a vibration, so the standard
            // pattern is set for later use.
            s->pattern = kVibration;
            s->flags |= kFirst | kBrowse | (data != nullptr ? kOpenList : 0) | prv_hold_reason();
            uint32_t rc = kqx_popup_req_no_change;
            // Any lock leads to the pad here, with or without the PIN setting, because browsing
            // would reveal the whole list.
            if (Qxgui_PopupMgr_IsLocked()) {
                rc = prv_or(kqx_popup_req_hold, prv_unlock_flow(context, s, 1, 255));
            }
            prv_tutorial();
            return rc;
        }
        // The shortcut was pressed while the center is up. An incoming center turns into the
        // browsable list: after the PIN if the watch is locked, directly during a relax session,
        // and otherwise through kDoList and a signal. An open notification leaves the manager's
        // result as it is.
        case kqx_popup_op_live_shortcut: {
            tQxNotifCenterState* s = prv_state(context);
            uint32_t rc = Qxgui_PopupMgr_GetLastResult();
            if (rc != 0 && (s->flags & kOpened) == 0) {
                if ((s->flags & kIncoming) != 0) {
                    if ((s->flags & (kHoldPin | kHoldLocked)) != 0 && Qxgui_PopupMgr_IsLocked()) {
                        s->flags |= kWaitList;
                        rc = prv_unlock_flow(context, s, 1, 255);
                    } else if ((s->flags & kHoldRelax) != 0) {
                        s->flags = (s->flags & ~kIncoming) | kBrowse;
                        rc = kqx_popup_req_release_hold | kqx_popup_req_hold;
                        (void)Qxsys_Vibration_Play(kShortcutVibration);
                    } else {
                        s->flags |= kDoList;
                        rc = kqx_popup_req_signal;
                        (void)Qxsys_Vibration_Play(kShortcutVibration);
                    }
                } else if (rc != kqx_popup_req_hold) {
                    (void)Qxsys_Vibration_Play(kShortcutVibration);
                }
            }
            prv_tutorial();
            return rc;
        }
        case kqx_popup_op_live_show: return prv_live(context, prv_state(context), channel, subtype, data);
        case kqx_popup_op_secondary_deadline: {
            tQxNotifCenterState* s = prv_state(context);
            s->flags &= ~kSecondary;
            // Both bits are needed: a record must be waiting and the list must still be out of
            // date. The window is closed before this test, so the next record is shown without
            // delay.
            if ((s->flags & (kWaiting | kRebuild)) == (kWaiting | kRebuild)) {
                return prv_show_waiting(context, s);
            }
            return kqx_popup_req_no_change;
        }
        case kqx_popup_op_view_taken: {
            tQxNotifCenterState* s = prv_state(context);
            // An incoming center starts over as on its first showing, while a browsing one only
            // notes that its list value should be kept.
            s->flags |= (s->flags & kIncoming) != 0 ? kFirst : kUnloadedBrowsing;
            return kqx_popup_req_no_change;
        }
        case kqx_popup_op_state_changed: return prv_state_changed(context, prv_state(context), prv_word(data));
        case kqx_popup_op_discard: {
            tQxNotifCenterState* s = prv_state(context);
            // A record that never got its turn still holds a reference, and this is the last
            // chance to return it.
            prv_release_waiting(s);
            Qx_PopupSwitchboardCommon_Dismissed(&s->common);
            s->flags |= kDiscarded;
            // Compared first, because another center may have set the pointer since; clearing it
            // blindly would cut that one's list callbacks off.
            if (s_context == context) {
                s_context = nullptr;
            }
            return kqx_popup_req_no_change;
        }
        default: return kqx_popup_req_no_change;
    }
}

const char* prv_view_path(tQxPopupContext*) { return "./Resources/popups/popup_notif_center.view"; }

// ---- the list ----

PELUelementHandle prv_handle(PELUview* view, int32_t offset) {
    bool temporary = false;
    return offset != 0 ? pelu_offset_to_handle(view, offset, &temporary) : 0;
}

// Fills one tile for a list position, called back by the tile list. It answers 0 even when filling
// failed, so the list goes on with its other tiles and the failure is only logged.
int32_t prv_populate_tile(PELUview* view, int32_t tile, int32_t position, void* user) {
    auto* s = static_cast<tQxNotifCenterState*>(user);
    PELUelementHandle h = prv_handle(view, tile);
    // The value 0 marks a tile without an entry. GetNotifCenterSectionFromWidget and the sync
    // below treat it as belonging to nothing.
    if ((s->flags & kEmpty) != 0 || NotifCenter_GetCount() == 0) {
        (void)peluSetWidgetValue(view, h, 0, 1);
        return 0;
    }
    const tQxNotifCenterEntry* e = NotifCenter_EntryForPosition(static_cast<uint32_t>(position));
    if (e == nullptr) {
        return 0;
    }
    int32_t rc = e->notif_common_section != 0 ? PopupNotifPopulate(view, h, nullptr, e->notif_common_section)
                                              : PopupAlertPopulate(view, h, e->alert_section, nullptr, nullptr);
    if (rc != 0) {
        (void)ASSERT_Log(0, reinterpret_cast<uintptr_t>(&prv_populate_tile), kQxSource, __LINE__,
                         "PopulateNotificationTile", "status == kqx_ok");
    }
    (void)peluSetWidgetValue(view, h, static_cast<int32_t>(NotifCenter_EntryKey(e)), 1);
    // Filling the tile of the tracked record is what counts as showing it. The check on the state
    // keeps later refills of the same tile from reporting it again while the state has moved on.
    if (s->common.state == kqx_popup_swb_initialized && s->common.record_id == e->record_id && s_context != nullptr) {
        (void)Qx_PopupSwitchboardCommon_Shown(&s->common, s_context);
    }
    return 0;
}

int32_t prv_request_tile(PELUview* view, int32_t list, int32_t position, void* user) {
    auto* s = static_cast<tQxNotifCenterState*>(user);
    // A new tile may be the new last one, so the tray has to be bound again. This waits for the
    // next event on the list element, when the tile has been placed.
    s->flags |= kBindTray;
    if (NotifCenter_GetCount() == 0) {
        return TileListWidget_VirtualListPlaceTile(view, list, position, "empty-pool", nullptr, user);
    }
    // Position 0 belongs to the clear button, so notifications start at 1 and a list of 5
    // notifications has 6 positions.
    if (position == 0) {
        return TileListWidget_VirtualListPlaceTile(view, list, position, "clear-button-pool", nullptr, user);
    }
    return TileListWidget_VirtualListPlaceTile(view, list, position, "notif-pool", &prv_populate_tile, user);
}

// Ties the tray to the last stored tile. Without both handles it returns with kBindTray still set,
// so a later event can try again.
void prv_bind_tray(PELUview* view, tQxNotifCenterState* s) {
    if (s->popup == 0 || s->list == 0) {
        return;
    }
    int32_t first = 0;
    int32_t count = 0;
    (void)TileList_GetStorageInfo(view, s->list, &first, &count);
    // Storage covers only part of a long list: with first 2 and 5 tiles stored, the last one has
    // index 2 + 5 - 1 = 6.
    PELUelementHandle last = TileList_FindItemByIndex(view, s->list, first + count - 1);
    if (last != 0) {
        (void)setPopupTrayTrackingWidgetv2(view, s->popup, last);
    }
    s->flags &= ~kBindTray;
}

}  // namespace

namespace {

constexpr uint32_t kSyncFlags = 0x30003;  // in place, no animation, deferred layout
// A ceiling on the passes of both sync loops, so a tile list that does not react to an insertion
// or removal cannot keep them running. Running out in the second loop ends in a reset.
constexpr int32_t kSyncGuard = 4 * (QX_NOTIF_CENTER_MAX + 2);

// The key a list position shows now, 0 outside 1..count.
uint32_t prv_key_at(uint32_t position) {
    const tQxNotifCenterEntry* e = NotifCenter_EntryForPosition(position);
    return e != nullptr ? NotifCenter_EntryKey(e) : 0;
}

// The position of the entry with that display key, 0 when none has it.
uint32_t prv_position_of_key(uint32_t key) {
    // Key 0 is answered with 0 before any entry is looked at, so a tile whose value was cleared
    // counts as gone. The search is linear over the table.
    for (uint32_t p = 1; key != 0 && p <= NotifCenter_GetCount(); ++p) {
        if (prv_key_at(p) == key) {
            return p;
        }
    }
    return 0;
}

// Brings the stored tiles to the positions their entries have in the rebuilt
// table, then the list to count + 1 positions: 0, or non-zero when the list
// must be reset instead.
int32_t prv_sync_tile_list(PELUview* view, tQxNotifCenterState* s) {
    // Walks the stored tiles upwards and repairs one difference per pass. Old keys A, B, C against
    // a new table A, C: A matches at 1, B at 2 has no position and is removed, C moves to 2 and
    // matches. Storage is read anew each time because a repair shifts it.
    int32_t p = 0;
    for (int32_t guard = 0; guard < kSyncGuard; ++guard) {
        int32_t first = 0;
        int32_t stored = 0;
        if (TileList_GetStorageInfo(view, s->list, &first, &stored) != 0) {
            return 22;
        }
        // Starts at 1 or at the first stored tile, whichever is higher. The clear button at 0 has
        // no key, and tiles outside storage are filled from the new table when they are requested.
        p = std::max(p, std::max(first, 1));
        if (p >= first + stored) {
            break;
        }
        PELUelementHandle tile = TileList_FindItemByIndex(view, s->list, p);
        int32_t value = 0;
        if (tile == 0 || peluGetWidgetValue(view, tile, &value) != 0) {
            return 22;
        }
        const auto key = static_cast<uint32_t>(value);
        if (key != 0 && key == prv_key_at(static_cast<uint32_t>(p))) {
            ++p;
            continue;
        }
        const auto target = static_cast<int32_t>(prv_position_of_key(key));
        int32_t rc = 0;
        if (target == 0) {
            rc = TileList_RemoveVirtualIndex(view, s->list, p, kSyncFlags);  // gone from the table
        } else if (target > p) {
            // With a table N, A against a tile list starting with A, the tile at 1 belongs at 2,
            // so a position is inserted at 1 and the next pass looks at 1 again.
            rc = TileList_InsertAtVirtualIndex(view, s->list, p, kSyncFlags);  // newer ones came before it
        } else if (p == first && p > 1) {
            // Works for the first stored tile only, as the position before it has no tile to lose.
            // If storage starts at 5 and that entry now sits at 4, one unseen position is taken
            // out.
            rc = TileList_RemoveVirtualIndex(view, s->list, p - 1, kSyncFlags);  // older ones went, unseen
        } else {
            // The entry now stands before positions already checked, so the order itself has
            // changed and single insertions or removals will not mend it.
            return 22;
        }
        if (rc != 0) {
            return rc;
        }
    }
    // The stored part is right now; the length is settled at the far end. Two notifications need 3
    // positions, the extra one being the clear button.
    const auto total = static_cast<int32_t>(NotifCenter_GetCount() + 1);
    for (int32_t guard = 0; guard < kSyncGuard; ++guard) {
        const int32_t now = TileList_GetNumberOfItems(view, s->list);
        if (now == total) {
            return 0;
        }
        const int32_t rc = now < total ? TileList_InsertAtVirtualIndex(view, s->list, now, kSyncFlags)
                                       : TileList_RemoveVirtualIndex(view, s->list, now - 1, kSyncFlags);
        if (rc != 0) {
            return rc;
        }
    }
    return 22;
}

}  // namespace

// Rebuilds the table and brings the list in line with it, keeping the tiles and the scroll
// position if it can. A failed build closes the center and gives 22. Without a list handle the
// table and kEmpty are still brought up to date, which prv_signal relies on.
int32_t NC_UpdateTileList(PELUview* view, void* center, tQxPopupContext* context) {
    auto* s = static_cast<tQxNotifCenterState*>(center);
    // The notifications the list shows: its positions but the "clear all" one.
    const int32_t shown = s->list != 0 ? TileList_GetNumberOfItems(view, s->list) - 1 : 0;
    if (BuildNotifIdList() != 0) {
        (void)Qxgui_PopupMgr_RequestDiscard(context);
        glueReportError(22, "NC_UpdateTileList", __LINE__);
        return 22;
    }
    uint32_t count = NotifCenter_GetCount();
    if (count == 0) {
        s->flags |= kEmpty;
    } else {
        s->flags &= ~kEmpty;
    }
    if (s->list == 0) {
        return 0;
    }
    // Going to or from an empty list needs the full reset: position 0 then changes between the
    // empty tile and the clear button, and the sync does not look at position 0.
    if (shown <= 0 || count == 0 || prv_sync_tile_list(view, s) != 0) {
        (void)TileList_SetVirtualListMode(view, s->list, static_cast<int32_t>(count + 1), 0, &prv_request_tile, s);
    }
    (void)TileList_Redraw(view, s->list);
    prv_bind_tray(view, s);
    return 0;
}

namespace {

// How far a finger pushes the list up past its last tile before the centre
// goes, as a tray pushed back to the top edge: more than the list's own
// drags past its end (a swipe of most of the screen), so a drag that
// scrolls the list to its end leaves the centre up.
constexpr int32_t kCloseOverscroll = 200;

void prv_pushed_past_end(PELUview*, int32_t, int32_t, int32_t, int32_t amount, int32_t* take) {
    // The list passes no context to this callback, so the shared pointer is used and checked for a
    // center that is still alive. A push of 199 leaves the center up, one of 200 closes it.
    if (amount >= kCloseOverscroll && s_context != nullptr && Qxgui_PopupMgr_IsPopupValid(s_context)) {
        *take = 1;
        (void)Qxgui_PopupMgr_RequestDiscard(s_context);
    }
}

}  // namespace

// Looks up the tray and its list and keeps lasting handles to them. It is called on load and again
// on the shown signals, so a handle that exists is left alone instead of being created twice;
// prv_release_handles drops them on unload. If either is missing the center closes.
int32_t SetupViewData(PELUview* view, void* center, tQxPopupContext* context) {
    auto* s = static_cast<tQxNotifCenterState*>(center);
    if (s->popup == 0) {
        PELUelementHandle popup = peluGetElementById(view, 0, "popup", "*");
        s->popup = popup != 0 ? peluCreateElementHandle(view, popup) : 0;
    }
    if (s->list == 0 && s->popup != 0) {
        PELUelementHandle list = peluGetElementById(view, s->popup, "content", "*");
        s->list = list != 0 ? peluCreateElementHandle(view, list) : 0;
    }
    if (s->popup == 0 || s->list == 0) {
        (void)ASSERT_Log(0, reinterpret_cast<uintptr_t>(&SetupViewData), kQxSource, __LINE__, "SetupViewData",
                         s->popup == 0 ? "data->tray_widget" : "data->list_widget");
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s:%d ERROR! | %s", "SetupViewData", __LINE__, "Data set FAILED!");
        (void)Qxgui_PopupMgr_RequestDiscard(context);
        return 22;
    }
    (void)TileList_SetOverscrollObserver(view, s->list, &prv_pushed_past_end);
    (void)peluSetTimer(view, kTimerMs, 0);
    return 0;
}

// The NotificationCenter section of the tile holding a widget, 0 when the
// tile's value is not its entry's key.
uint32_t GetNotifCenterSectionFromWidget(PELUview* view, PELUelementHandle widget, void* center, uint32_t* position) {
    // The position alone is not trusted: the tile's value must equal the key of the entry now at
    // that position. A tile left over from before a rebuild would otherwise open or delete a
    // different notification. The clear button at position 0 has no entry and also ends in 0.
    auto* s = static_cast<tQxNotifCenterState*>(center);
    int32_t p = s->list != 0 ? TileList_GetTileIndexForWidget(view, s->list, widget) : 0;
    const tQxNotifCenterEntry* e = NotifCenter_EntryForPosition(p > 0 ? static_cast<uint32_t>(p) : 0);
    PELUelementHandle tile = e != nullptr ? TileList_FindItemByIndex(view, s->list, p) : 0;
    int32_t value = 0;
    if (tile == 0 || peluGetWidgetValue(view, tile, &value) != 0 ||
        static_cast<uint32_t>(value) != NotifCenter_EntryKey(e)) {
        (void)ASSERT_Log(0, reinterpret_cast<uintptr_t>(&GetNotifCenterSectionFromWidget), kQxSource, __LINE__,
                         "GetNotifCenterSectionFromWidget", "false");
        return 0;
    }
    if (position != nullptr) {
        *position = static_cast<uint32_t>(p);
    }
    return e->center_section;
}

// Raises the open events of a NotificationCenter section and makes its record
// the one the catalogue sends to NotifSingle.
int32_t NotifCenter_OpenSection(uint32_t center_section) {
    uint32_t position = NotifCenter_PositionOfSection(center_section);
    const tQxNotifCenterEntry* e = NotifCenter_EntryForPosition(position);
    if (e == nullptr) {
        return 22;
    }
    // The record is named before the events are raised, because the popup those events bring up
    // has to find it already set.
    Qxgui_Popups_SetPendingRecordId(e->record_id);
    eQxStatus rc = PopupNotifCommon_DispatchSectionEvents(center_section, kHolder, 2);
    if (rc != kqx_ok) {
        (void)ASSERT_Log(0, reinterpret_cast<uintptr_t>(&NotifCenter_OpenSection), kQxSource, __LINE__,
                         "TileListButtonEvent", "kqx_ok == rc");
    }
    return 0;
}

int32_t TileListButtonEvent(PELUview* view, PELUelementHandle widget, tQxPopupContext* context) {
    uint32_t section = GetNotifCenterSectionFromWidget(view, widget, prv_state(context), nullptr);
    return section != 0 ? NotifCenter_OpenSection(section) : 22;
}

// Dismisses the notification of a tile. For a swipe it only raises the section's events, as its
// caller then closes the center; for the activate event it also takes the entry out of the table
// and the tile out of the list.
int32_t TileListSwipeEvent(PELUview* view, PELUelementHandle widget, tQxPopupContext* context, uint32_t code) {
    tQxNotifCenterState* s = prv_state(context);
    uint32_t position = 0;
    uint32_t section = GetNotifCenterSectionFromWidget(view, widget, s, &position);
    if (section == 0) {
        return 22;
    }
    if (PopupNotifCommon_DispatchSectionEvents(section, kHolder, 3) != kqx_ok) {
        (void)ASSERT_Log(0, reinterpret_cast<uintptr_t>(&TileListSwipeEvent), kQxSource, __LINE__, "TileListSwipeEvent",
                         "kqx_ok == rc");
    }
    if (code != kqx_pelu_ev_activate) {
        return 0;
    }
    (void)peluSetWidgetState(view, widget, 9, 1);
    PELUelementHandle tile = TileList_FindItemByIndex(view, s->list, static_cast<int32_t>(position));
    // With value 0 the tile no longer matches an entry, so a further event on it while it leaves
    // finds no section.
    if (tile != 0) {
        (void)peluSetWidgetValue(view, tile, 0, 1);
    }
    // Worked out before the entry is removed, since the count drops by one after that. With 3
    // notifications, position 3 is the last, and the tray must then follow another tile.
    bool last = position == NotifCenter_GetCount();
    // The table is shortened before the list, so tiles requested during the list's removal are
    // filled from the new positions.
    if (NotifCenter_RemoveEntryForIndex(position) != 0) {
        return 22;
    }
    (void)TileList_RemoveVirtualIndex(view, s->list, static_cast<int32_t>(position), 0x10000);
    if (last) {
        prv_bind_tray(view, s);
    }
    return 0;
}

namespace {

void prv_set_list_value(PELUview* view, tQxNotifCenterState* s, int32_t value) {
    if (s->list != 0) {
        (void)peluSetWidgetValue(view, s->list, value, 1);
    }
}

// The deferred actions on the tile of the pending section.
void NC_DoPendingActions(PELUview* view, tQxPopupContext* context, tQxNotifCenterState* s) {
    // Copied once, so that the bits can be worked through and then cleared together at the end. An
    // action that fails is logged and dropped; it is not tried again on the next signal.
    uint32_t todo = s->flags & kDoMask;
    if (todo == 0) {
        return;
    }
    // Looked up again from the section, as the table may have been rebuilt since the user acted.
    // The position can be valid while the tile is 0, if that part of the list is not stored.
    uint32_t position = NotifCenter_PositionOfSection(s->pending_section);
    PELUelementHandle tile =
        position != 0 && s->list != 0 ? TileList_FindItemByIndex(view, s->list, static_cast<int32_t>(position)) : 0;
    PELUelementHandle common = tile != 0 ? peluGetElementById(view, tile, "common", "*") : 0;
    if ((todo & kDoCancelDelete) != 0) {
        if (common != 0) {
            (void)peluAnimateWidget(view, common, kEvExpand, 0);
        } else {
            Qx_DebugLog(kQxDebugLogLevel_Error,
                        "%s:%d ERROR! | Trigger cancel clear failure. Center_id:%u, tile_index:%u, widget:%u.",
                        "NC_DoPendingActions", __LINE__, s->pending_section, position, common);
        }
    }
    if ((todo & kDoDelete) != 0) {
        if (common != 0) {
            (void)peluAnimateWidget(view, common, kEvSwipe, 0);
        }
        if (position == 0) {
            Qx_DebugLog(kQxDebugLogLevel_Error,
                        "%s:%d ERROR! | Trigger clear failure. Center_id:%u, tile_index:%u, widget:%u.",
                        "NC_DoPendingActions", __LINE__, s->pending_section, position, common);
        } else if (NotifCenter_GetCount() < 2 || (s->flags & kIncoming) != 0) {
            (void)PopupNotifCommon_DispatchSectionEvents(s->pending_section, kHolder, 3);
            (void)Qxgui_PopupMgr_RequestDiscard(context);
        }
    }
    if ((todo & kDoOpen) != 0) {
        if (position == 0 || NotifCenter_OpenSection(s->pending_section) != 0) {
            Qx_DebugLog(kQxDebugLogLevel_Error,
                        "%s:%d ERROR! | Trigger expand failure. Center_id:%u, tile_index:%u, widget:%u.",
                        "NC_DoPendingActions", __LINE__, s->pending_section, position, common);
        }
    }
    if ((todo & kDoList) != 0) {
        if (s->popup != 0) {
            (void)peluSetWidgetState(view, s->popup, kStateBrowse, 0);
        }
        s->flags = (s->flags & ~kIncoming) | kBrowse;
        (void)Qxgui_PopupMgr_Request(context, Qxgui_PopupMgr_MakeRequest(0, 11));
    }
    s->flags &= ~kDoMask;
    s->pending_section = 0;
}

// A tile action while locked in incoming mode waits for the PIN pad.
bool prv_wait_for_pin(PELUview* view, uint32_t element, tQxPopupContext* context, tQxNotifCenterState* s,
                      uint32_t wait) {
    // A result of true means the caller must not act now: the action is parked or, if its tile
    // could not be matched, dropped. Element 0 stands for a request that concerns no tile, such as
    // opening the whole list, and is parked with section 0.
    if ((s->flags & kIncoming) == 0 || !Qxgui_PopupMgr_IsLocked()) {
        return false;
    }
    uint32_t section = element != 0 ? GetNotifCenterSectionFromWidget(view, element, s, nullptr) : 0;
    if (element != 0 && section == 0) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s:%d ERROR! | %s", "NCSM_Event_NotifTapped", __LINE__,
                    "Extraction of section_id failed.");
        return true;
    }
    s->pending_section = section;
    s->flags |= wait;
    uint32_t rc = prv_unlock_flow(context, s, 1, 255);
    // Only a real request is passed on. If the pad was not needed, this is the word with the
    // signal bit, which leads straight to the action just parked; 0 means the pad is up and its
    // answer will follow.
    if (rc != 0 && rc < kqx_popup_req_no_change) {
        (void)Qxgui_PopupMgr_Request(context, rc);
    }
    return true;
}

// At the front and displayed (again): no auto-dismiss while the user looks.
void prv_shown_again(tQxPopupContext* context, tQxNotifCenterState* s) {
    (void)Qxgui_PopupMgr_SetTimeout(context, 0);
    // kShowing ends here, because the record has been seen. A PIN refused later while browsing
    // will no longer fall back to incoming mode for its sake.
    s->flags = (s->flags & ~kShowing) | kNoDeadline;
}

// The key section of the newest entry, 0 with none.
uint32_t prv_newest() {
    const tQxNotifCenterEntry* e = NotifCenter_GetEntry(0);
    return e != nullptr ? e->center_section : 0;
}

// Fills "notif-dummy", the card that slides over the list, with the newest entry.
void prv_fill_dummy(PELUview* view, tQxNotifCenterState* s) {
    // The table must hold at least one entry, as the newest is used without a check. The caller
    // ensures this by calling only when prv_newest gave a section other than 0.
    PELUelementHandle dummy = s->popup != 0 ? peluGetElementById(view, s->popup, "notif-dummy", "*") : 0;
    if (dummy == 0) {
        (void)ASSERT_Log(0, reinterpret_cast<uintptr_t>(&prv_fill_dummy), kQxSource, __LINE__, "NC_SignalRequested",
                         "NULL != dummy_elem");
        return;
    }
    int32_t first = 0;
    int32_t stored = 0;
    (void)TileList_GetStorageInfo(view, s->list, &first, &stored);
    if (TileList_FindItemByIndex(view, s->list, first + stored - 1) == 0) {
        (void)ASSERT_Log(0, reinterpret_cast<uintptr_t>(&prv_fill_dummy), kQxSource, __LINE__, "NC_SignalRequested",
                         "NULL != last_item");
    }
    const tQxNotifCenterEntry* e = NotifCenter_GetEntry(0);
    int32_t rc = e->notif_common_section != 0 ? PopupNotifPopulate(view, dummy, nullptr, e->notif_common_section)
                                              : PopupAlertPopulate(view, dummy, e->alert_section, nullptr, nullptr);
    if (rc != 0) {
        (void)ASSERT_Log(0, reinterpret_cast<uintptr_t>(&prv_fill_dummy), kQxSource, __LINE__, "NC_SignalRequested",
                         "status == kqx_ok");
    }
    (void)peluAnimateWidget(view, dummy, kEvEnable, 0);
}

// A rebuild while a new notification comes in (or over the empty state): a
// newest notification that changed slides in on the dummy card.
void prv_rebuild_showing_newest(PELUview* view, tQxPopupContext* context, tQxNotifCenterState* s) {
    // The look and the newest section are both read before the rebuild, which may clear kEmpty and
    // replace the table. Read afterwards, the two sections would always be equal and the card
    // would never slide in.
    const int32_t state = (s->flags & kEmpty) != 0 ? kStateIncoming : kStateBrowse;
    const uint32_t before = prv_newest();
    if (NC_UpdateTileList(view, s, context) != 0) {
        return;
    }
    const uint32_t after = prv_newest();
    // Set even when the newest has not changed, so the list ends up at the same value as on a
    // first showing.
    prv_set_list_value(view, s, static_cast<int32_t>(NotifCenter_GetCount() + 1));
    if (s->popup == 0) {
        return;
    }
    if (after != 0 && after != before) {
        prv_fill_dummy(view, s);
        (void)peluSetWidgetState(view, s->popup, kStateNewest, 0);
    } else {
        (void)peluSetWidgetState(view, s->popup, kStateRebuilt + state, 0);
    }
}

// Carries out on the widgets what the notices left in the flags. Shown signals build the list, the
// first-shown signal picks its look, and the requested signal handles rebuilds and parked actions.
void prv_signal(PELUview* view, tQxPopupContext* context, tQxNotifCenterState* s, int64_t value) {
    switch (value) {
        case kqx_popup_sig_shown_plain:
        case kqx_popup_sig_shown_animated:
            if (SetupViewData(view, s, context) == 0) {
                (void)NC_UpdateTileList(view, s, context);
            }
            break;
        case kqx_popup_sig_first_shown: {
            uint32_t count = NotifCenter_GetCount();
            // A user who was browsing when the view was unloaded gets the list back without this
            // jump.
            if ((s->flags & kUnloadedBrowsing) == 0) {
                prv_set_list_value(view, s, static_cast<int32_t>(count + 1));
            }
            if ((s->flags & kOpenList) != 0) {
                s->flags = (s->flags & ~kIncoming) | kBrowse;
            }
            // An empty table is fine for a user who opened the list, who sees the empty state. An
            // incoming center without an entry has nothing to show and closes.
            if (count > 0) {
                if (s->popup != 0) {
                    (void)peluSetWidgetState(view, s->popup,
                                             (s->flags & kIncoming) != 0 ? kStateIncoming : kStateBrowse, 0);
                }
                s->flags &= ~kEmpty;
            } else if ((s->flags & kIncoming) != 0) {
                (void)Qxgui_PopupMgr_RequestDiscard(context);
                glueReportError(22, "NCSM_Event_SignalDisplay", __LINE__);
            } else {
                s->flags |= kEmpty;
                if (s->popup != 0) {
                    (void)peluSetWidgetState(view, s->popup, kStateBrowse, 0);
                }
            }
            // The rebuild bit goes as well: the list was just built for this showing, and a
            // rebuild on the next signal would be wasted.
            s->flags &= ~(kFirst | kOpenList | kRebuild | kUnloadedBrowsing);
            // An action agreed to before the view existed runs now, after the list has its tiles
            // and its look.
            NC_DoPendingActions(view, context, s);
            if (Qxgui_PopupMgr_IsPopupValid(context) && Qxgui_PopupMgr_HasRequestFlags(context, kAtFront)) {
                prv_shown_again(context, s);
            }
            break;
        }
        case kqx_popup_sig_shown_again: prv_shown_again(context, s); break;
        case kqx_popup_sig_hidden: s->flags &= ~kNoDeadline; break;
        case kqx_popup_sig_requested:
            if ((s->flags & kRebuild) != 0) {
                // Cleared before the work, so a rebuild that becomes due from within it is not
                // lost.
                s->flags &= ~kRebuild;
                if ((s->flags & (kIncoming | kEmpty)) != 0) {
                    prv_rebuild_showing_newest(view, context, s);
                } else {
                    (void)NC_UpdateTileList(view, s, context);
                    if (NotifCenter_GetCount() == 0) {
                        s->flags |= kEmpty;
                        if (s->popup != 0) {
                            (void)peluSetWidgetState(view, s->popup, kStateBrowse, 0);
                        }
                    }
                }
            }
            // Comes after the rebuild and ends the deadline that prv_show_waiting may have started
            // for the new record while the user was already looking.
            if ((s->flags & kNoDeadline) != 0) {
                (void)Qxgui_PopupMgr_SetTimeout(context, 0);
            }
            NC_DoPendingActions(view, context, s);
            break;
        default: break;
    }
}

void prv_release_handles(PELUview* view, tQxNotifCenterState* s) {
    if (s->list != 0) {
        (void)peluDeleteElementHandle(view, s->list);
    }
    if (s->popup != 0) {
        (void)peluDeleteElementHandle(view, s->popup);
    }
    // Zeroed so that SetupViewData fetches new handles for the next view and the list functions
    // skip their work until then.
    s->list = 0;
    s->popup = 0;
}

// The tile's "common" element: open, swipe, remove.
int32_t prv_tile_event(PELUview* view, uint32_t element, tQxPopupContext* context, tQxNotifCenterState* s,
                       uint32_t code) {
    // An answer of -1 means the event was not taken, and the view callback goes on with its other
    // handlers.
    if (code == kqx_pelu_ev_reload) {
        uint32_t position = 0;
        if (GetNotifCenterSectionFromWidget(view, element, s, &position) != 0) {
            PopupNotifCommon_RefreshTimestamp(view, element, NotifCenter_EntryForPosition(position)->timestamp);
        }
        return 0;
    }
    if (code == kqx_pelu_ev_click) {
        if (!prv_wait_for_pin(view, element, context, s, kWaitOpen)) {
            (void)TileListButtonEvent(view, element, context);
        }
        return 0;
    }
    if (code == kEvSwipe) {
        // While a PIN is needed the swipe stops here. The delete continues through kDoDelete after
        // an unlock, or is undone through kDoCancelDelete after a refusal.
        if (prv_wait_for_pin(view, element, context, s, kWaitDelete)) {
            return 0;
        }
        (void)peluAnimateWidget(view, element, kEvSwipe, 1);
        PELUelementHandle parent = peluGetParentElement(view, element, "*");
        PELUelementHandle indicator = parent != 0 ? peluGetElementById(view, parent, "swipe-action-indicator", "*") : 0;
        if (indicator != 0) {
            (void)peluAnimateWidget(view, indicator, kEvSwipe, 1);
        }
        // The only notification, or an incoming one, is dismissed at once and the center closes.
        // In a longer list the swipe shows the delete indicator and the tile stays until its
        // activate event.
        if (NotifCenter_GetCount() < 2 || (s->flags & kIncoming) != 0) {
            (void)TileListSwipeEvent(view, element, context, code);
            (void)Qxgui_PopupMgr_RequestDiscard(context);
        }
        return 0;
    }
    if (code == kqx_pelu_ev_activate) {
        (void)TileListSwipeEvent(view, element, context, code);
        if (NotifCenter_GetCount() == 0) {
            (void)Qxgui_PopupMgr_RequestDiscard(context);
        }
        return 0;
    }
    return -1;
}

void prv_place_background(PELUview* view, tQxNotifCenterState* s) {
    // Puts the background's lower edge at the end of the last tile, but no lower than 336. A last
    // tile at y 100 with height 120 ends at 220, so the background's y becomes 220 - 336 = -116.
    // Without a readable tile it stays at 0.
    int32_t bottom = 336;
    int32_t count = s->list != 0 ? TileList_GetNumberOfItems(view, s->list) : 0;
    if (count > 0) {
        int32_t first = 0;
        int32_t stored = 0;
        (void)TileList_GetStorageInfo(view, s->list, &first, &stored);
        PELUelementHandle last = TileList_FindItemByIndex(view, s->list, first + stored - 1);
        PELUlengthValue y{};
        PELUlengthValue height{};
        PELUattributeHandle ya = last != 0 ? peluGetAttribute(view, last, "y") : 0;
        PELUattributeHandle ha = last != 0 ? peluGetAttribute(view, last, "height") : 0;
        if (ya != 0 && ha != 0 && peluGetLengthAttributeValue(view, last, ya, &y) == 0 &&
            peluGetLengthAttributeValue(view, last, ha, &height) == 0) {
            bottom = std::min(static_cast<int32_t>(y.pixels + height.pixels), 336);
        }
    }
    PELUelementHandle bg = s->list != 0 ? peluGetElementById(view, s->list, "notif-list-background", "*") : 0;
    PELUattributeHandle attr = bg != 0 ? peluGetAttribute(view, bg, "y") : 0;
    if (attr != 0) {
        PELUlengthValue y{0, 0.0f, static_cast<float>(bottom - 336)};
        (void)peluSetLengthAttributeValue(view, bg, attr, &y);
    }
}

// The view's single entry point. The order of the tests matters: the state is fetched only after
// the context proved valid, and handlers that return early keep their events from the default
// callback at the end.
int32_t prv_view_callback(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code, int64_t value,
                          int64_t first, int64_t second) {
    auto* context = static_cast<tQxPopupContext*>(owner);
    if (!Qxgui_PopupMgr_IsPopupValid(context) || code == 57) {
        return 0;
    }
    tQxNotifCenterState* s = prv_state(context);
    const char* id = QxPopup_ElementId(view, element);
    if (code == kqx_pelu_ev_timer) {
        bool young = false;
        int64_t now = static_cast<int64_t>(Qx_Vos_GetRtcSeconds(nullptr));
        for (uint32_t p = 1; p <= NotifCenter_GetCount(); ++p) {
            PELUelementHandle tile =
                s->list != 0 ? TileList_FindItemByIndex(view, s->list, static_cast<int32_t>(p)) : 0;
            const tQxNotifCenterEntry* e = NotifCenter_EntryForPosition(p);
            if (tile != 0 && e != nullptr) {
                PopupNotifCommon_RefreshTimestamp(view, tile, e->timestamp);
                // The timer is set again only while some stored tile's entry is younger than an
                // hour: one aged 3599 seconds keeps it running, one aged 3600 does not.
                young |= now - static_cast<int64_t>(e->timestamp) < 3600;
            }
        }
        if (young) {
            (void)peluSetTimer(view, kRefreshMs, 0);
        }
        return 0;
    }
    // Runs on whichever event reaches the list element next after a tile was requested, and does
    // not consume that event.
    if (std::strcmp(id, "content") == 0 && (s->flags & kBindTray) != 0) {
        prv_bind_tray(view, s);
    }
    if (std::strcmp(id, "push-button") == 0 && code == kqx_pelu_ev_activate) {
        if (Qx_Switchboard_Router_SendEvent(0, kDismissAllEvent, 0) != kqx_ok) {
            (void)ASSERT_Log(0, reinterpret_cast<uintptr_t>(&prv_view_callback), kQxSource, __LINE__, "Callback",
                             "ret == kqx_ok");
        }
        (void)Qxgui_PopupMgr_RequestDiscard(context);
        return 0;
    }
    if (std::strcmp(id, "swipe-back-handle") == 0) {
        return Qxgui_PopupUtils_SwipeBackDiscards(view, element, owner, time, code, value, first, second);
    }
    if (std::strcmp(id, "common") == 0 && prv_tile_event(view, element, context, s, code) == 0) {
        return 0;
    }
    if (std::strcmp(id, "popup") == 0) {
        if (code == kqx_pelu_ev_load && second == 2) {
            (void)SetupViewData(view, s, context);
        } else if (code == kqx_pelu_ev_unload) {
            prv_release_handles(view, s);
        } else if (code == kqx_pelu_ev_activate) {
            // The request concerns the whole list, so element 0 is passed. On a locked watch the
            // switch to browsing is then made by kDoList after the PIN.
            if (prv_wait_for_pin(view, 0, context, s, kWaitList)) {
                return 0;
            }
            s->flags = (s->flags & ~kIncoming) | kBrowse;
            (void)Qxgui_PopupMgr_Request(context, Qxgui_PopupMgr_MakeRequest(0, 11));
        } else if (code == kqx_pelu_ev_select) {
            prv_place_background(view, s);
        } else if (code == kqx_pelu_ev_unselect) {
            (void)Qxgui_PopupMgr_RequestDiscard(context);
        }
    }
    if (code == kqx_pelu_ev_keypress) {
        if (value == kqx_pelu_back_key) {
            (void)Qxgui_PopupMgr_RequestDiscard(context);
            return 0;
        }
        // The two keys jump to either end of the list, by the same values used elsewhere: count +
        // 1 or 0. An incoming center leaves them to the default callback.
        if ((s->flags & kBrowse) != 0 && (value == 4030 || value == 4031)) {
            prv_set_list_value(view, s, value == 4030 ? static_cast<int32_t>(NotifCenter_GetCount() + 1) : 0);
            return 0;
        }
    }
    if (code == kqx_pelu_ev_signal) {
        prv_signal(view, context, s, value);
        if (value == kqx_popup_sig_shown_plain || value == kqx_popup_sig_shown_animated ||
            value == kqx_popup_sig_first_shown || value == kqx_popup_sig_shown_again || value == kqx_popup_sig_hidden ||
            value == kqx_popup_sig_requested) {
            return 0;
        }
        // A signal that prv_signal does not know ends the "user is looking" state, so the next
        // incoming record keeps its deadline.
        s->flags &= ~kNoDeadline;
    }
    return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
}

}  // namespace

// Flags of the live center (tests and the console); 0 when none is up.
uint32_t NotifCenter_GetFlags() {
    // Reads the state through the queue, so it works for a center that is held hidden as well as
    // for one on screen.
    tQxPopupContext* c = Qxgui_PopupMgr_GetQueuedContext(&g_qx_popup_notif_center);
    return c != nullptr ? prv_state(c)->flags : 0;
}

// The 104 is the private state size that the assertion on tQxNotifCenterState guards; the two have
// to be changed together.
const tQxPopupDescriptor g_qx_popup_notif_center = {"Notif-Center",    &prv_notice, &prv_view_path, nullptr, 11, 104, 1,
                                                    &prv_view_callback};
