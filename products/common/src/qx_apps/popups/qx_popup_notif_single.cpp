// "NotifSingle" and "AlertSingle": one notification (or alert) in full, with
// its actions and the reply flow (quick texts, emojis, dictation, review,
// undo and send). The UI state selects the view file.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "products/common/src/qx_apps/popups/qx_popup_elements.h"
#include "products/common/src/qx_apps/popups/qx_popup_notif_single.h"
#include "products/common/src/qx_apps/widgets/qx_tile_list_api.h"
#include <string>
#include "products/common/src/qx_gui/qx_gui_popups_product.h"
#include "products/common/src/qx_gui/qx_gui_popups_switchboard.h"
#include "products/common/src/vimo_stubs/qx_assistant_sim.h"
#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_vos_i18n_sim.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_service/qx_service_display.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_switchboard/qx_switchboard_endpoints.h"
#include "qx_private/qx_switchboard/qx_switchboard_router.h"
#include "qx_private/qx_system/qx_debug_log.h"

// Runs one notification or alert as a state machine. prv_notice takes the popup manager's
// operations and prv_view_callback the view's events; both set the state first and then request a
// new view, whose file is chosen from that state. prv_fill walks the record's section again for
// the main view and the two list views, and its decode helpers share s_fill, s_label and s_labels.
// A delayed reply is a reply kind plus a secondary timeout: prv_send does the sending when the
// deadline comes. The reply text is heap memory owned by the state and must be freed before a
// discard.
static constexpr char kQxSource[] = "products/common/src/qx_apps/popups/qx_popup_notif_single.cpp";

namespace {

constexpr uint32_t kHolder = kqx_swb_client_popup_mgr;
constexpr uint32_t kPopupEvent = 48;
// With kReplyEvent, compared with the last event of a button to tell snooze and reply from
// ordinary actions.
constexpr uint32_t kSnoozeEvent = 58;
constexpr uint32_t kReplyEvent = 57;
// Bytes including the terminator, so a composed reply holds at most 72 bytes, such as 18 emojis of
// 4 bytes each.
constexpr uint32_t kEmojiReplyCapacity = 73;
// Shared by s_label and the rows of s_labels, which lets a whole label be copied with one
// fixed-size memcpy.
constexpr uint32_t kLabelSize = 241;
constexpr uint32_t kTimestampTimer = 170;
constexpr uint32_t kMinuteMs = 60000;
// Time between choosing a reply and prv_send, during which the undo button can still stop it.
constexpr uint32_t kSendDelayMs = 3000;
constexpr uint32_t kSentCloseMs = 2000;
constexpr uint32_t kTouchTimeoutChange = 1024;
constexpr uint32_t kFocusChange = 0x20000;
constexpr uint8_t kCenter = 3;

static_assert(sizeof(tQxPopupNotifSingleState) <= kQxPopupStateSize, "the popup's state block");

// Time of the shown notification, 0 when there is none to refresh. Each fill clears it,
// PopupNotifPopulate sets it and the minute timer reads it.
uint64_t s_timestamp = 0;
// Holds the label of the button decoded last. The next prv_button call overwrites it, so it must
// be used or copied before then.
char s_label[kLabelSize];
// The labels of the list being shown (emojis or quick texts).
char s_labels[kMaxEmojis][kLabelSize];

tQxPopupNotifSingleState* prv_state(tQxPopupContext* context) {
    return static_cast<tQxPopupNotifSingleState*>(Qxgui_PopupMgr_GetPrivateData(context));
}

// Can be called with no text held, since free accepts null. Length and capacity are cleared with
// the pointer so that the three never disagree.
void prv_free_text(tQxPopupNotifSingleState* s) {
    std::free(s->text);
    s->text = nullptr;
    s->text_length = 0;
    s->text_capacity = 0;
}

// Replaces the reply text with a terminated copy. A 407 character text gives length 407 and
// capacity 408.
bool prv_set_text(tQxPopupNotifSingleState* s, const char* text, size_t length) {
    char* copy = static_cast<char*>(std::malloc(length + 1));
    // The old text is still untouched here, so a failed allocation leaves the state as it was.
    if (copy == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to malloc memory for result");
        return false;
    }
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    // Freed only after the copy is made, so the source may even lie inside the old text.
    prv_free_text(s);
    s->text = copy;
    s->text_length = static_cast<uint16_t>(length);
    s->text_capacity = static_cast<uint16_t>(length + 1);
    return true;
}

// Callers free the reply text first. Text still held is reported by the assertion log, and the
// discard is requested all the same.
void prv_discard(tQxPopupContext* context, tQxPopupNotifSingleState* s) {
    if (s->text != nullptr) {
        (void)ASSERT_Log(0, reinterpret_cast<uintptr_t>(&prv_discard), kQxSource, __LINE__, "prv_discard",
                         "data->response.text == NULL");
    }
    (void)Qxgui_PopupMgr_RequestDiscard(context);
}

bool prv_voice_reply_on() { return QxSystemSettings_Get_Primitive(kqx_system_setting_voice_reply) == 1; }

// ---- content ----

// True for a label that is one emoji (variation selectors aside).
bool prv_is_emoji(const char* text) {
    // Read as unsigned bytes, because the lead byte tests would go wrong on a signed char above
    // 0x7F.
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    uint32_t count = 0;
    uint32_t last = 0;
    // Decodes one UTF-8 code point per round. The bytes E2 9D A4 EF B8 8F give U+2764, which is
    // counted, and U+FE0F, which is skipped; the count is 1 and the label passes as an emoji.
    while (*p != 0) {
        uint32_t c = 0;
        uint32_t n = 0;
        if (*p < 0x80) {
            c = *p;
            n = 1;
        } else if ((*p & 0xE0) == 0xC0) {
            c = *p & 0x1F;
            n = 2;
        } else if ((*p & 0xF0) == 0xE0) {
            c = *p & 0x0F;
            n = 3;
        } else if ((*p & 0xF8) == 0xF0) {
            c = *p & 0x07;
            n = 4;
        } else
            return false;
        for (uint32_t i = 1; i < n; ++i) {
            // Also stops at the string's end: a terminator is not a continuation byte, so a
            // cut-off sequence returns before the bytes after it are read.
            if ((p[i] & 0xC0) != 0x80) return false;
            c = (c << 6) | (p[i] & 0x3F);
        }
        p += n;
        // Variation selectors only change how the character before them is drawn, so they do not
        // count as a second one.
        if (c >= 0xFE00 && c <= 0xFE0F) continue;
        ++count;
        last = c;
    }
    // Sequences of several code points, such as a flag made of two regional indicators, count 2
    // and are treated as text. An empty label counts 0 and fails as well.
    return count == 1 && ((last >= 0x1F300 && last <= 0x1FFFF) || (last >= 0x2600 && last <= 0x27BF));
}

// What prv_button learns about one button; the label itself is left in s_label.
struct tButton {
    // Says where the events lie in the record, not what they are. Dispatching needs the record
    // too, so a reference to it is taken at that time.
    tQxSwbEventListRef events;
    bool has_label;
    // Each event field overwrites this and last_context, so with several events the final one
    // decides what the button is.
    uint32_t last_event;
    uint32_t last_context;
    uint64_t style;
};

// Reads an action button's label into s_label, its events' place and the last event.
bool prv_button(pb_istream_t* stream, tButton* b) {
    *b = tButton{};
    // Cleared so that a button without a label does not inherit the text of the one before it.
    s_label[0] = '\0';
    (void)Qx_Switchboard_Util_GetEventListRef(stream, 2, &b->events);
    // The place of the event list was taken just above, while the stream still stood at the start
    // of the button; this walk then uses the stream up.
    return Qx_Switchboard_Util_WalkFields(stream, [&](uint32_t tag, pb_wire_type_t type) -> int {
        if (tag == 1 && type == PB_WT_STRING) {
            // No view and no element are given, as the label is only read into s_label here.
            // Whether and where it is shown depends on the state.
            tQxPopupNotifDecodeCtx ctx{nullptr, 0, s_label, sizeof(s_label)};
            b->has_label = true;
            return Qx_Switchboard_Util_InSubstream(
                       stream, [&](pb_istream_t* sub) { return PopupNotifCommon_ReadString(sub, &ctx); })
                       ? 1
                       : -1;
        }
        // Runs once for each event of the button, which is how the last one comes to win.
        if (tag == 2 && type == PB_WT_STRING) {
            tQxSwbEvent ev{};
            bool ok = Qx_Switchboard_Util_InSubstream(
                stream, [&](pb_istream_t* sub) { return Qx_Switchboard_Util_DecodeEvent(sub, &ev); });
            b->last_event = ev.id;
            b->last_context = ev.context;
            return ok ? 1 : -1;
        }
        if (tag == 3) {
            return PopupNotifRecords_Varint(stream, type, &b->style) ? 1 : -1;
        }
        return 0;
    });
}

// Context of the fill in progress, for the decode helpers that get no argument of their own.
struct tFill {
    tQxPopupNotifSingleState* s;
    PELUview* view;
    bool write;  // the labels go into the view (state 1) or the lists (states 2 and 3)
};
// Set at the start of each prv_fill and holding plain pointers, so the helpers that read it may
// only run inside a fill.
tFill s_fill{};

// Decides whether a snooze button is worth showing: the section must have type 40, hold fields 2
// and 3, and have a field 3 that is not zero. Fields {2: 5, 3: 0} therefore give no button.
bool prv_snooze_usable(uint32_t section) {
    uint32_t type = 0;
    eQxStatus rc = Qx_Switchboard_DataAccess_GetSectionType(section, &type);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed retrieving type for section %u, err=%d", section, rc);
        return false;
    }
    if (type != 40) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Section %u not an Snooze Expression (type=%u)", section, type);
        return false;
    }
    bool has2 = false;
    bool has3 = false;
    uint64_t v3 = 0;
    // Opened under holder 20 rather than kHolder; the walk releases with the holder it was given,
    // so the two stay paired.
    rc = PopupNotifRecords_WalkSection(section, 20, [&](pb_istream_t* st, uint32_t tag, pb_wire_type_t type) -> int {
        uint64_t v = 0;
        if (tag == 2 || tag == 3) {
            if (!PopupNotifRecords_Varint(st, type, &v)) return -1;
            (tag == 2 ? has2 : has3) = true;
            if (tag == 3) v3 = v;
            return 1;
        }
        return 0;
    });
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Error getting data by section ID= %u, err=%d", section, rc);
        return false;
    }
    // Presence and value are separate conditions: field 2 may be 0 as long as it is there, field 3
    // may not.
    return has2 && has3 && v3 != 0;
}

int32_t prv_enable_shown(PELUview* view, PELUelementHandle e);

// Puts the label now in s_label on the button for this index, so it has to run before another
// button is decoded. Index 2 looks for action-button-2 under the popup element.
void prv_show_action_button(const tFill& f, uint32_t index, const tButton& b) {
    char id[32];
    std::snprintf(id, sizeof(id), "action-button-%u", static_cast<unsigned>(index));
    PELUelementHandle button = f.s->popup != 0 ? peluGetElementById(f.view, f.s->popup, id, "*") : 0;
    // An action with no matching widget is logged and left out; the fill goes on with the others.
    if (button == 0) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s:%u:  did not find widget %s", kQxSource, __LINE__, id);
        return;
    }
    if (PopupNotifCommon_SetTextLimited(f.view, button, sizeof(s_label), s_label,
                                        QX_POPUP_TEXT_ELLIPSIS | QX_POPUP_TEXT_LIMIT_CHARS) != 0) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to set action button text");
    }
    // Style 2 is the only one that changes the look; others keep the class from the view file.
    if (b.style == 2 && Qxgui_PopupUtils_StripAndSetClass(f.view, button, "secondary", nullptr, 0) != 0) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s:%u:  set color failed", kQxSource, __LINE__);
    }
    // The button sits in a group that is hidden as a whole, so the parent is enabled and not the
    // button.
    PELUelementHandle parent = peluGetParentElement(f.view, button, "*");
    if (parent == 0) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to get parent widget");
    } else if (prv_enable_shown(f.view, parent) != 0) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to enable button");
    }
}

// Sorts one entry of a reply menu. A reply event gives the section to answer to, a label of one
// emoji goes to the emoji list, and other labels go to the quick texts.
bool prv_menu_button(pb_istream_t* stream) {
    tQxPopupNotifSingleState* s = s_fill.s;
    tButton b{};
    if (!prv_button(stream, &b)) return false;
    // Returns before the sorting, so the entry that opens a free reply never shows up as a quick
    // text.
    if (b.last_event == kReplyEvent) {
        s->reply_section = b.last_context;
        return true;
    }
    if (prv_is_emoji(s_label)) {
        // Entries beyond the limit are dropped without an error, which lets the rest of the menu
        // still be read.
        if (s->emoji_count < kMaxEmojis) {
            // Copied only when the emoji list is the view being filled, as both lists share
            // s_labels. The row number equals the index in emojis, which is what links
            // emoji-button-n to its events.
            if (s->state == kEmojis) std::memcpy(s_labels[s->emoji_count], s_label, kLabelSize);
            s->emojis[s->emoji_count++] = b.events;
        }
    } else if (s->quick_text_count < kMaxQuickTexts) {
        // The rows of s_labels are counted by kMaxEmojis, so kMaxQuickTexts must not be larger
        // than that.
        if (s->state == kQuickTexts) std::memcpy(s_labels[s->quick_text_count], s_label, kLabelSize);
        s->quick_texts[s->quick_text_count++] = b.events;
    }
    return true;
}

// One action of the template or of the alert section (a nanopb callback).
bool prv_action(pb_istream_t* stream, const pb_field_t*, void**) {
    // The state comes from s_fill because the callback's own arguments go unused; it is called
    // with null for them from prv_fill.
    tQxPopupNotifSingleState* s = s_fill.s;
    // A surplus action is read away and reported as success, so the fields after it are still
    // decoded.
    if (s->action_count >= kMaxActions) {
        Qx_DebugLog(kQxDebugLogLevel_Warning, "Already reached max actions, skipping an Action message");
        return pb_read(stream, nullptr, stream->bytes_left);
    }
    // The slot is fixed now and the count raised only at the end, so button and menu of one action
    // belong to the same index.
    uint32_t index = s->action_count;
    bool ok = Qx_Switchboard_Util_WalkFields(stream, [&](uint32_t tag, pb_wire_type_t type) -> int {
        if (type != PB_WT_STRING) return 0;
        if (tag == 1) {
            return Qx_Switchboard_Util_InSubstream(stream,
                                                   [&](pb_istream_t* sub) {
                                                       tButton b{};
                                                       if (!prv_button(sub, &b)) return false;
                                                       // Stored in every state and even when no button is
                                                       // shown, so that action-button-n always stands for
                                                       // actions[n].
                                                       s->actions[index] = b.events;
                                                       // The widgets of the action buttons are touched only
                                                       // while the main view is being filled.
                                                       if (s->state != kShown) return true;
                                                       if (b.last_event == kSnoozeEvent) {
                                                           if (prv_snooze_usable(b.last_context))
                                                               prv_show_action_button(s_fill, index, b);
                                                       } else if (b.last_event == kReplyEvent) {
                                                           // A reply action gets no button of its own; a
                                                           // section other than 0 makes prv_fill enable the
                                                           // dictate button instead.
                                                           s->reply_section = b.last_context;
                                                       } else {
                                                           prv_show_action_button(s_fill, index, b);
                                                       }
                                                       return true;
                                                   })
                       ? 1
                       : -1;
        }
        // Field 2 holds a menu whose entries are again in field 2, each read by prv_menu_button
        // within its own bytes.
        if (tag == 2) {
            return Qx_Switchboard_Util_InSubstream(
                       stream,
                       [&](pb_istream_t* menu) {
                           return Qx_Switchboard_Util_WalkFields(menu, [&](uint32_t t, pb_wire_type_t w) -> int {
                               if (t != 2 || w != PB_WT_STRING) return 0;
                               return Qx_Switchboard_Util_InSubstream(menu, prv_menu_button) ? 1 : -1;
                           });
                       })
                       ? 1
                       : -1;
        }
        return 0;
    });
    // Menu actions take up an index too. With a button, a menu and a button in the record, the
    // second button is action-button-2.
    s->action_count = static_cast<uint8_t>(index + 1);
    return ok;
}

// The button groups ship hidden; enabling one also shows it, as nothing in
// the view answers the "enable" animation with a display change.
int32_t prv_enable_shown(PELUview* view, PELUelementHandle e) {
    // The display change is made even if the animation fails, and the caller gets the animation's
    // result.
    int32_t rc = peluAnimateWidget(view, e, kqx_pelu_ev_enable, 1);
    (void)peluSetElementAttributeValue(view, e, "display", "inline");
    return rc;
}

// A missing id is ignored, which lets prv_fill make the same calls for views that do not have
// these buttons.
void prv_enable(PELUview* view, const char* id) {
    PELUelementHandle e = peluGetElementById(view, 0, id, "*");
    if (e != 0) (void)prv_enable_shown(view, e);
}

// The text goes first because prv_discard reports any that is still held.
void prv_fail_fill(tQxPopupContext* context, tQxPopupNotifSingleState* s, uint32_t rc) {
    Qx_DebugLog(kQxDebugLogLevel_Error, "%s:%u:  Error parsing notification popup expression, err:%u", kQxSource,
                __LINE__, rc);
    Qx_DebugLog(kQxDebugLogLevel_Error, "%s:%u:  Error populating notification contents, err:%u", kQxSource, __LINE__,
                rc);
    prv_free_text(s);
    prv_discard(context, s);
}

// Reads the whole section afresh for the view on screen, then shows what fits the state: message
// and actions in the main view, labels in the list views. Anything kept between views must
// therefore live outside the counts and sections reset here.
void prv_fill(PELUview* view, tQxPopupContext* context, tQxPopupNotifSingleState* s) {
    s_timestamp = 0;
    // Without the reset, a second fill would append to the lists of the first and soon run into
    // their limits.
    s->action_count = s->quick_text_count = s->emoji_count = 0;
    s->reply_section = 0;
    // Taken from the system for the main view or when still unset, so a language picked in the
    // reply flow survives the other views.
    if (s->state == kShown || s->locale == 0) {
        s->locale = s->selected_locale = Qx_Vos_I18n_GetLocale();
    }
    // Must be in place before the walk, which reaches prv_action and prv_menu_button.
    s_fill = tFill{s, view, s->state == kShown};
    bool has_notif = false;
    bool has_alert = false;
    uint64_t notif_section = 0;
    uint64_t alert_section = 0;
    const char* err = nullptr;
    uint32_t record = 0;
    eQxStatus rc = PopupNotifRecords_WalkSection(
        s->common.section_id, kHolder,
        [&](pb_istream_t* stream, uint32_t tag, pb_wire_type_t type) -> int {
            // Field 4 carries a notification and field 8 an alert; the rest of the section is
            // skipped.
            if (type != PB_WT_STRING || (tag != 4 && tag != 8)) return 0;
            return Qx_Switchboard_Util_InSubstream(
                       stream,
                       [&](pb_istream_t* sub) {
                           return Qx_Switchboard_Util_WalkFields(sub, [&](uint32_t t, pb_wire_type_t w) -> int {
                               if (t == 1) {
                                   (tag == 4 ? has_notif : has_alert) = true;
                                   // One handler serves both templates, with the outer tag
                                   // choosing which section number is filled.
                                   return PopupNotifRecords_Varint(sub, w, tag == 4 ? &notif_section : &alert_section)
                                              ? 1
                                              : -1;
                               }
                               // Only the notification template lists its actions here. Those of
                               // an alert are in the alert's own section and arrive through
                               // PopupAlertPopulate.
                               if (tag == 4 && t == 2 && w == PB_WT_STRING) {
                                   return Qx_Switchboard_Util_InSubstream(
                                              sub, [&](pb_istream_t* a) { return prv_action(a, nullptr, nullptr); })
                                              ? 1
                                              : -1;
                               }
                               return 0;
                           });
                       })
                       ? 1
                       : -1;
        },
        &record, &err);
    if (rc != kqx_ok) {
        if (rc == kqx_error) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to decode %u:%u [%s]", record, s->common.section_id,
                        err != nullptr ? err : "(none)");
        } else {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to get notification popup section %u, err=%d",
                        s->common.section_id, rc);
        }
        prv_fail_fill(context, s, rc);
        return;
    }
    // A notification takes precedence over an alert. If its section is 0 the fill fails, even when
    // an alert with a valid section is present too.
    if ((has_notif && notif_section != 0) || (!has_notif && has_alert && alert_section != 0)) {
        if (has_notif) {
            s->template_kind = 1;
            s->notif_section = static_cast<uint32_t>(notif_section);
        } else {
            s->template_kind = 2;
            s->alert_section = static_cast<uint32_t>(alert_section);
            // Calls back into prv_action for the alert's actions, so they land in the same arrays.
            // A failure is logged without closing the popup.
            if (PopupAlertPopulate(view, s->popup, s->alert_section, &prv_action, nullptr) != 0) {
                Qx_DebugLog(kQxDebugLogLevel_Error, "%s:%u:  Error populating alert, err: %u", kQxSource, __LINE__,
                            22u);
            }
        }
    } else {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Did not find a notification_template in this popup expression");
        prv_fail_fill(context, s, kqx_not_found);
        return;
    }
    // Done after the walk, when the number of labels in s_labels is final.
    if (s->state == kEmojis || s->state == kQuickTexts) {
        bool emojis = s->state == kEmojis;
        uint32_t count = emojis ? s->emoji_count : s->quick_text_count;
        for (uint32_t i = 0; i < count; ++i) {
            char id[32];
            std::snprintf(id, sizeof(id), emojis ? "emoji-button-%u" : "quick-text-button-%u",
                          static_cast<unsigned>(i));
            PELUelementHandle button = peluGetElementById(view, 0, id, "*");
            // The label belongs to a child named text, searched only below this button since all
            // the buttons have a child of that name.
            PELUelementHandle text = button != 0 ? peluGetElementById(view, button, "text", "*") : 0;
            if (text != 0) {
                (void)PopupNotifCommon_SetTextLimited(view, text, kLabelSize, s_labels[i], QX_POPUP_TEXT_ELLIPSIS);
            }
            if (button != 0) (void)peluAnimateWidget(view, button, kqx_pelu_ev_enable, 1);
        }
    } else if (s->state == kShown && s->template_kind == 1) {
        // The nudge version is not given s_timestamp, which stays 0, so the minute timer has
        // nothing to refresh for it.
        int32_t frc = s->nudge != 0 ? PopupNudgeTemplatePopulate(view, s->popup, s->notif_section)
                                    : PopupNotifPopulate(view, s->popup, &s_timestamp, s->notif_section);
        if (frc == 0) {
            // Remembers the colour of the filled main view; the views of the later states are
            // given it when their popup element loads.
            PELUattributeHandle fill = s->popup != 0 ? peluGetAttribute(view, s->popup, "fill") : 0;
            int32_t colour = -1;
            if (fill != 0 && peluGetColorAttributeValue(view, s->popup, fill, &colour) == 0) {
                s->fill = static_cast<uint32_t>(colour);
            }
        } else {
            Qx_DebugLog(kQxDebugLogLevel_Error, "%s:%u:  Error parsing notification common expression, err:%u",
                        kQxSource, __LINE__, static_cast<unsigned>(frc));
        }
    }
    // The groups are enabled last because the counts come from both sources, the template and the
    // alert section.
    if (s->emoji_count > 0) prv_enable(view, "show-emojis-button");
    if (s->quick_text_count > 0) prv_enable(view, "show-quick-texts-button");
    // The reply group appears when at least one way to reply exists, and the dictate button only
    // when there is a section to send the answer to.
    if (s->reply_section != 0) {
        prv_enable(view, "dictate-button");
        prv_enable(view, "reply");
    } else if (s->emoji_count > 0 || s->quick_text_count > 0) {
        prv_enable(view, "reply");
    }
    // The shown buttons follow the message in the view's scrolling list.
    PELUelementHandle list = peluGetElementById(view, 0, "notif-scroll", "*");
    // Has to follow all the enabling above, because that changes which entries the list has to lay
    // out.
    if (list != 0) {
        (void)TileList_Redraw(view, list);
    }
}

// ---- notices ----

void prv_release_event(const void* data) {
    if (data != nullptr) {
        (void)Qx_Switchboard_RecordStore_ReleaseReference(static_cast<const tQxPopupEvent*>(data)->record_id, kHolder);
    }
}

// Ties a new popup to its record, both for a delivered event and for one found by id. The event's
// reference is consumed on the success and the failure path alike.
uint32_t prv_bind(tQxPopupContext* context, const tQxPopupEvent* event) {
    QX_CHECK_AT(event != nullptr && event->event_id == kPopupEvent, kQxSource, 400);
    tQxPopupNotifSingleState* s = prv_state(context);
    QX_CHECK_AT(s != nullptr, kQxSource, 402);
    // All bits set means that no colour has been read yet.
    s->fill = 0xFFFFFFFFu;
    eQxStatus rc = Qx_PopupSwitchboardCommon_Initialize(&s->common, event->context);
    // Needs the event's record, so it has to stay ahead of the release. A failure is not fatal:
    // the popup goes on as a regular notification.
    if (PopupNotifCommon_GetNudgeReqInfo(event->record_id, &s->nudge, nullptr) != kqx_ok) {
        s->nudge = 0;
        Qx_DebugLog(kQxDebugLogLevel_Warning,
                    "%s:%u:  Failed to read nudge info, the record will be treated as a regular notification",
                    kQxSource, __LINE__);
    }
    prv_release_event(event);
    // Tested only after the release, so a failed start does not keep the record referenced.
    if (rc != kqx_ok) {
        return kqx_popup_req_discard;
    }
    (void)Qxgui_Popups_RouteSystemMessage(126, 1, nullptr);
    (void)Qxgui_Popups_Notify(context, kCenter, nullptr);
    s->state = kShown;
    return kqx_popup_req_no_change;
}

// Carries out the reply that was waiting for its deadline. On return the text is freed and the
// state is kSent, or kShown after a failure, with the matching view request as the result.
uint32_t prv_send(tQxPopupContext* context, tQxPopupNotifSingleState* s) {
    eQxStatus rc = kqx_ok;
    switch (s->reply_kind) {
        case kReplyComposed:
            rc = Qx_Switchboard_Endpoint_SendResponseMessage(s->reply_section, s->text, s->text_length);
            break;
        case kReplyEmojiEvents:
            // The events are read from the record, so it must be referenced while they are
            // dispatched. The reference is returned after a failed dispatch as well.
            rc = Qx_PopupSwitchboardCommon_TryReferenceRecord(&s->common, context);
            if (rc == kqx_ok) {
                rc = Qx_Switchboard_DispatchEvents(s->common.record_id, s->dispatch);
                if (rc != kqx_ok) Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to dispatch action event, err:%u", rc);
                (void)Qx_Switchboard_RecordStore_ReleaseReference(s->common.record_id, kHolder);
            }
            break;
        case kReplyDictatedSend:
            Qx_Dictation_ReportEvent(0);
            rc = Qx_Switchboard_Endpoint_SendResponseMessage(s->reply_section, s->text, s->text_length);
            break;
        // A deadline with no sendable reply, such as a dictated text whose send button was not
        // pressed, ends as an error and returns to the main view.
        default:
            Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Switchboard dispatch unexpected state", "ResponseViewTimerEvent");
            rc = kqx_error;
            break;
    }
    // Placed after the switch because both message branches read the text; it goes on failure too,
    // so a retry starts from nothing.
    prv_free_text(s);
    s->reply_kind = kReplyNone;
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s:%u: Switchboard dispatch failed", "ResponseViewTimerEvent", __LINE__);
        s->state = kShown;
        return kqx_popup_req_replace_under;
    }
    s->reply_kind = kReplySent;
    s->state = kSent;
    return kqx_popup_req_replace_over;
}

constexpr char kMockShort[] = "This is a mock dictation response..";

// Serves both descriptors. The data argument is an event on the switchboard channel, a show record
// on channel 21 and a plain number for a state change.
uint32_t prv_notice(uint32_t op, tQxPopupContext* context, uint32_t channel, uint16_t subtype, const void* data) {
    switch (op) {
        case kqx_popup_op_show:
            if (channel != kqx_msg_switchboard || subtype != 1 || data == nullptr) return 0;
            QX_CHECK_AT(static_cast<const tQxPopupEvent*>(data)->event_id == kPopupEvent, kQxSource, 470);
            // The event's reference stays open from here until prv_bind or the refused case
            // returns it.
            return kqx_popup_req_insert;
        case kqx_popup_op_refused:
            // The queue had no room: the event's reference goes back.
            if (channel == kqx_msg_switchboard) prv_release_event(data);
            return kqx_popup_req_no_change;
        case kqx_popup_op_shortcut:
        case kqx_popup_op_live_shortcut:
        case kqx_popup_op_inserted_shortcut:
            Qx_DebugLog(kQxDebugLogLevel_Error, "Notification popup not shortcut-enabled");
            QX_CHECK_AT(false, kQxSource, 476);
            return kqx_popup_req_no_change;
        // Covers two sources while the popup is up: record events from the switchboard and
        // messages on channel 21 from the dictation.
        case kqx_popup_op_live_show: {
            tQxPopupNotifSingleState* s = prv_state(context);
            if (channel == kqx_msg_switchboard && data != nullptr) {
                if (subtype == 2) {
                    return Qx_PopupSwitchboardCommon_CheckIfDeleted(&s->common, data) == kqx_nothing_there
                               ? kqx_popup_req_discard
                               : 0;
                }
                // A new notification does not take over this popup; its reference is returned and
                // the current one stays.
                if (subtype == 1) prv_release_event(data);
                return 0;
            }
            // A result counts only while dictating or reviewing, so a late one cannot pull the
            // popup out of another state.
            if (channel == 21 && subtype == 4 && data != nullptr && (s->state == kDictating || s->state == kReview)) {
                const auto* record = static_cast<const tQxPopupShowRecord*>(data);
                const auto* result = static_cast<const tQxDictationResult*>(record->data);
                (void)Qxpub_Display_OverrideTimeout(false);
                (void)Qxgui_PopupDictation_Release(1u << 3);
                // The display override and the dictation are already let go above, so even an
                // empty message ends them.
                if (result == nullptr) return kqx_popup_req_no_change;
                // These endings are tested before the text, so with status 0 and end kind 1 or 3
                // the user is offered dictation again even if some text came along.
                if (result->status == 0 && (result->end_kind == 1 || result->end_kind == 3)) {
                    s->state = kOfferDictation;
                    return kqx_popup_req_replace_under;
                }
                if (result->status == 0 && result->end_kind == 2) {
                    s->state = kClosing;
                    return kqx_popup_req_discard;
                }
                if (result->status == 1 && result->end_kind == 1) {
                    s->state = kShown;
                    return kqx_popup_req_replace_over;
                }
                // Only a text with at least one character opens the review.
                if (result->text != nullptr && result->text[0] != '\0') {
                    if (!prv_set_text(s, result->text, std::strlen(result->text))) return kqx_popup_req_no_change;
                    // This kind alone sends nothing; pressing send turns it into
                    // kReplyDictatedSend.
                    s->reply_kind = kReplyDictated;
                    s->state = kReview;
                    return kqx_popup_req_replace_over;
                }
                // A retry does not free the earlier text, so when nothing new came the review of
                // the old one can go on; with no text the main view is next.
                s->state = s->text != nullptr ? kReview : kShown;
                return 0;
            }
            if (channel == 21 && subtype == 3 && data != nullptr &&
                static_cast<const tQxPopupShowRecord*>(data)->caller_id == kqx_popup_dictation) {
                s->state = kShown;
                return kqx_popup_req_replace_over;
            }
            return kqx_popup_req_no_change;
        }
        // One timer with two uses: the send delay in the review states and the answer of the
        // simulated dictation.
        case kqx_popup_op_secondary_deadline: {
            tQxPopupNotifSingleState* s = prv_state(context);
            if (s->state == kReview || s->state == kEmojiReview) {
                return prv_send(context, s);
            }
            if (s->state == kDictating) {
                // The simulated dictation's answer.
                static const std::string kLong(407, 'x');
                // Either the short sentence or 407 characters is picked at random, so both a short
                // and a long reply can appear in the review.
                bool short_text = (std::rand() & 1) == 0;
                const char* text = short_text ? kMockShort : kLong.c_str();
                if (!prv_set_text(s, text, std::strlen(text))) return kqx_popup_req_no_change;
                (void)Qxpub_Display_OverrideTimeout(false);
                s->reply_kind = kReplyDictated;
                s->state = kReview;
                return kqx_popup_req_replace_over;
            }
            return kqx_popup_req_no_change;
        }
        case kqx_popup_op_state_changed: {
            // The pointer argument carries the number of the change and is never dereferenced.
            uint32_t change = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data));
            if (change == kTouchTimeoutChange) return kqx_popup_req_discard;
            if (change == kFocusChange) return 0;
            return kqx_popup_req_no_change;
        }
        case kqx_popup_op_inserted_show: return prv_bind(context, static_cast<const tQxPopupEvent*>(data));
        case kqx_popup_op_inserted_by_id: {
            tQxPopupEvent event{};
            eQxStatus rc = Qxgui_PopupsSwitchboard_FindRecord(Qxgui_PopupMgr_GetDescriptor(context), &event);
            if (rc != kqx_ok) {
                Qx_DebugLog(kQxDebugLogLevel_Error, "No record found with an Notification popup expression, err:%u",
                            rc);
                return kqx_popup_req_discard;
            }
            return prv_bind(context, &event);
        }
        // Runs for each way the popup can end, so whatever the flow may still hold is given up
        // here: the record binding, the reply text and the display override.
        case kqx_popup_op_discard: {
            tQxPopupNotifSingleState* s = prv_state(context);
            Qx_PopupSwitchboardCommon_Dismissed(&s->common);
            // 1 only when the state was set to kClosing, as the back key does; a popup discarded
            // in another state reports 0.
            uint8_t closed = s->state == kClosing ? 1 : 0;
            (void)Qxgui_Popups_NotifyQueued(context, kCenter, &closed);
            // The normal paths free the text before asking for a discard, but one that starts
            // elsewhere, such as on the touch timeout, can arrive with text still held.
            prv_free_text(s);
            (void)Qxpub_Display_OverrideTimeout(false);
            (void)Qxgui_Popups_RouteSystemMessage(126, 0, nullptr);
            return kqx_popup_req_no_change;
        }
        default: return kqx_popup_req_no_change;
    }
}

// Translates the state into a view file. It accepts a null context and then answers with the main
// view.
const char* prv_single_view_path(tQxPopupContext* context) {
    tQxPopupNotifSingleState* s = context != nullptr ? prv_state(context) : nullptr;
    uint32_t state = s != nullptr ? s->state : kShown;
    bool nudge = s != nullptr && s->nudge != 0;
    const char* main =
        nudge ? "./Resources/popups/popup_nudge_template.view" : "./Resources/popups/popup_notif_single.view";
    switch (state) {
        case kEmojis: return "./Resources/popups/popup_notif_single_emojis.view";
        case kQuickTexts: return "./Resources/popups/popup_notif_single_quick_texts.view";
        case kDictating:
            // s cannot be null here, as a null state reads as kShown. Dictation started from the
            // review shows the launch view, and from other states the main view.
            return s->saved_state == kReview ? "./Resources/popups/popup_notif_single_launch_dictation.view" : main;
        case kOfferDictation: return "./Resources/popups/popup_notif_single_launch_dictation.view";
        case kLanguage: return "./Resources/popups/popup_notif_single_select_language.view";
        case kDictationOff: return "./Resources/popups/popup_notif_single_dictation_disabled.view";
        case kReview: return "./Resources/popups/popup_notif_single_response.view";
        case kEmojiReview: return "./Resources/popups/popup_notif_single_emoji_response.view";
        case kSent: return "./Resources/popups/popup_notif_single_response_sent.view";
        // Covers kShown and kClosing, so a popup on its way out keeps its main view.
        default: return main;
    }
}

// The alert has one view for all states.
const char* prv_alert_view_path(tQxPopupContext*) { return "./Resources/popups/popup_notif_alert.view"; }

// ---- view ----

// The number after an element id's prefix, -1 when it has none.
int32_t prv_index(const char* id, const char* prefix) {
    size_t n = std::strlen(prefix);
    // A digit must follow the prefix: action-button-12 gives 12, while action-button-x and other
    // ids give -1. Callers test for n >= 0 before using it.
    if (std::strncmp(id, prefix, n) != 0 || id[n] < '0' || id[n] > '9') return -1;
    return static_cast<int32_t>(std::strtol(id + n, nullptr, 10));
}

// Switches the review between waiting for a decision and waiting to send. It reads reply_kind, so
// that has to be set before the call.
void prv_review_items(PELUview* view, tQxPopupNotifSingleState* s) {
    PELUelementHandle text = peluGetElementById(view, 0, "response-text", "*");
    PELUelementHandle undo = peluGetElementById(view, 0, "undo-item", "*");
    PELUelementHandle response = peluGetElementById(view, 0, "response-item", "*");
    // The emoji replies are already on their timer when the review opens, so they start with undo
    // enabled; a dictated text gets there only after its send button.
    bool sending =
        s->reply_kind == kReplyDictatedSend || s->reply_kind == kReplyEmojiEvents || s->reply_kind == kReplyComposed;
    if (text != 0) (void)peluSetWidgetState(view, text, sending ? 7 : 6, 0);
    if (undo != 0) (void)peluAnimateWidget(view, undo, sending ? kqx_pelu_ev_enable : kqx_pelu_ev_disable, 1);
    if (response != 0) (void)peluAnimateWidget(view, response, sending ? kqx_pelu_ev_disable : kqx_pelu_ev_enable, 1);
}

// The voice reply setting is read at each start, so turning it off leads to the notice view and
// not into dictation.
void prv_start_dictation(tQxPopupContext* context, tQxPopupNotifSingleState* s) {
    if (prv_voice_reply_on()) {
        (void)Qxgui_PopupMgr_SetSecondaryTimeout(context, 1);
        // Kept before the state changes, since prv_single_view_path uses it to choose the view
        // during dictation.
        s->saved_state = s->state;
        s->state = kDictating;
        (void)Qxpub_Display_OverrideTimeout(true);
    } else {
        s->state = kDictationOff;
        (void)Qxsys_Vibration_Play(4);
    }
    (void)Qxgui_PopupMgr_Request(context, kqx_popup_req_replace_over);
}

void prv_go(tQxPopupContext* context, tQxPopupNotifSingleState* s, uint32_t state, uint32_t request) {
    // Must come before the request, because the new view's file is chosen from this state.
    s->state = state;
    (void)Qxgui_PopupMgr_Request(context, request);
}

void prv_set_send_enabled(PELUview* view, bool on) {
    PELUelementHandle send = peluGetElementById(view, 0, "send-button", "*");
    // A missing button is logged like a failed animation; the test stops before animating handle
    // 0.
    if (send == 0 || peluAnimateWidget(view, send, on ? kqx_pelu_ev_enable : kqx_pelu_ev_disable, 1) != 0) {
        Qx_DebugLog(kQxDebugLogLevel_Error, on ? "Failed to enable button" : "Failed to disable button");
    }
}

// The label of a list button (its "text" child).
void prv_button_text(PELUview* view, uint32_t element, char* out, size_t size) {
    // Leaves an empty string when the child is missing, so callers can take the length without a
    // further check.
    out[0] = '\0';
    PELUelementHandle text = peluGetElementById(view, element, "text", "*");
    if (text != 0) (void)peluGetWidgetText(view, text, nullptr, nullptr, out, static_cast<int32_t>(size));
}

// Works from general to specific: shown signals, the popup element, the back key and the swipe
// come first, then the handlers of the current state. A return of 0 keeps the event from the
// default callback; pass() hands it over.
int32_t prv_view_callback(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code, int64_t value,
                          int64_t first, int64_t second) {
    auto* context = static_cast<tQxPopupContext*>(owner);
    if (!Qxgui_PopupMgr_IsPopupValid(context)) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s:%u:  invalid context", "Callback", __LINE__);
        return 0;
    }
    tQxPopupNotifSingleState* s = prv_state(context);
    if (s == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s:%u:  invalid data", "Callback", __LINE__);
        return 0;
    }
    const char* id = QxPopup_ElementId(view, element);
    // The outermost element is recognised by position or by name, so its load events are caught in
    // either case.
    bool root = Qxgui_PopupUtils_IsRoot(view, element) || std::strcmp(id, "notif-single-view") == 0 ||
                std::strcmp(id, "view") == 0;
    auto pass = [&]() {
        return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
    };

    if (code == kqx_pelu_ev_signal) {
        if (value == kqx_popup_sig_shown_plain || value == kqx_popup_sig_shown_animated) {
            // The handle may already exist from the popup element's load event; it is created here
            // only if that has not happened.
            if (s->popup == 0) {
                PELUelementHandle popup = peluGetElementById(view, 0, "popup", "*");
                s->popup = popup != 0 ? peluCreateElementHandle(view, popup) : 0;
            }
            if (s->popup == 0) {
                prv_discard(context, s);
                return 0;
            }
            // Both shown signals can arrive for one view, and the flag makes sure that only the
            // first fills it.
            if (s->filled == 0) {
                (void)Qx_PopupSwitchboardCommon_Shown(&s->common, context);
                s->filled = 1;
                prv_fill(view, context, s);
            }
        }
        return pass();
    }
    if (std::strcmp(id, "popup") == 0) {
        // The handle is taken as soon as the popup element has loaded and dropped when it unloads,
        // because each replaced view brings its own element.
        if (code == kqx_pelu_ev_load && second == 2) {
            if (s->popup == 0) s->popup = peluCreateElementHandle(view, element);
            // Gives the views of the reply flow the colour of the main view. The main view is left
            // out, being where the colour was read from.
            if (s->state != kShown && s->fill != 0xFFFFFFFFu) {
                PELUattributeHandle fill = peluGetAttribute(view, element, "fill");
                if (fill == 0 || peluSetColorAttributeValue(view, element, fill, static_cast<int32_t>(s->fill)) != 0) {
                    Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to set view color");
                }
            }
        } else if (code == kqx_pelu_ev_unload && s->popup != 0) {
            (void)peluDeleteElementHandle(view, s->popup);
            // Cleared so that the next view does not search below an element that is gone.
            s->popup = 0;
        }
    }
    if (code == kqx_pelu_ev_keypress && value == kqx_pelu_back_key) {
        // The cases fall through on purpose: a review reports to the dictation, then the text is
        // freed, then the popup closes. During dictation and after sending, the key goes to the
        // default handling.
        switch (s->state) {
            case kReview:
            case kEmojiReview: Qx_Dictation_ReportEvent(3); [[fallthrough]];
            case kEmojis:
            case kQuickTexts:
            case kOfferDictation: prv_free_text(s); [[fallthrough]];
            case kShown:
            case kLanguage:
            case kDictationOff:
                // This state is what the discard notice later reports as closed.
                s->state = kClosing;
                prv_discard(context, s);
                return 0;
            default: return pass();
        }
    }
    if (code == kqx_pelu_ev_activate && std::strcmp(id, "swipe-back-handle") == 0) {
        if (s->state == kLanguage) {
            // Leaving the language list by swipe is what commits the choice; the cancel button
            // leaves locale as it was.
            s->locale = s->selected_locale;
            prv_free_text(s);
            prv_go(context, s, kOfferDictation, kqx_popup_req_replace_under);
        } else if (s->state == kShown) {
            // From the main view a swipe ends the popup, so the text must be gone first; from the
            // other states it leads one step back.
            prv_free_text(s);
            (void)Qxgui_PopupUtils_SwipeBackDiscards(view, element, owner, time, code, value, first, second);
        } else {
            prv_free_text(s);
            prv_go(context, s, kShown, kqx_popup_req_replace_under);
        }
        return 0;
    }
    switch (s->state) {
        case kShown:
            if (code == kqx_pelu_ev_timer && QxPopup_TimerValue(value, second) == kTimestampTimer) {
                PELUelementHandle common = peluGetElementById(view, 0, "common", "*");
                // Nothing is refreshed for an alert or a nudge, whose fill leaves the timestamp at
                // 0, but the timer is set again all the same.
                if (s_timestamp != 0 && common != 0) PopupNotifCommon_RefreshTimestamp(view, common, s_timestamp);
                (void)peluSetTimer(view, kMinuteMs, kTimestampTimer);
                return 0;
            }
            if (root && code == kqx_pelu_ev_load && second == 1) {
                // Lets the next shown signal fill this view, which would otherwise count as done
                // already.
                s->filled = 0;
            } else if (root && code == kqx_pelu_ev_load && second == 2) {
                // Already filled means the main view came back without that reset, so it is filled
                // from here and a leftover reply kind is dropped.
                if (s->filled != 0) {
                    s->reply_kind = kReplyNone;
                    prv_fill(view, context, s);
                }
                (void)peluSetTimer(view, kMinuteMs, kTimestampTimer);
            } else if (code == kqx_pelu_ev_activate) {
                int32_t n = prv_index(id, "action-button-");
                if (n >= 0) {
                    QX_CHECK_AT(n <= static_cast<int32_t>(kMaxActions), kQxSource, 700);
                    // The latch makes a second tap harmless, and n < action_count is the bound
                    // that keeps the index inside actions. The reference is taken last, so a
                    // refused tap leaves none open.
                    if (s->action_dispatched == 0 && n < s->action_count &&
                        Qx_PopupSwitchboardCommon_TryReferenceRecord(&s->common, context) == kqx_ok) {
                        eQxStatus rc = Qx_Switchboard_DispatchEvents(s->common.record_id, &s->actions[n]);
                        // A failed dispatch is logged only: the latch is set and the popup closes
                        // either way.
                        if (rc != kqx_ok)
                            Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to dispatch action event, err:%u", rc);
                        (void)Qx_Switchboard_RecordStore_ReleaseReference(s->common.record_id, kHolder);
                        s->action_dispatched = 1;
                        prv_discard(context, s);
                    }
                    return 0;
                }
                if (std::strcmp(id, "dictate-button") == 0) {
                    // The setting is tested here and again when dictation starts, as it can change
                    // while the offer is on screen.
                    if (prv_voice_reply_on()) {
                        prv_go(context, s, kOfferDictation, kqx_popup_req_replace_over);
                    } else {
                        (void)Qxsys_Vibration_Play(4);
                        prv_go(context, s, kDictationOff, kqx_popup_req_replace_over);
                    }
                    return 0;
                }
                if (std::strcmp(id, "show-emojis-button") == 0) {
                    prv_go(context, s, kEmojis, kqx_popup_req_replace_over);
                    return 0;
                }
                if (std::strcmp(id, "show-quick-texts-button") == 0) {
                    prv_go(context, s, kQuickTexts, kqx_popup_req_replace_over);
                    return 0;
                }
            }
            break;
        case kEmojis:
        case kQuickTexts: {
            bool emojis = s->state == kEmojis;
            if (root && code == kqx_pelu_ev_load && second == 2) {
                // The main view has set filled by now, so the shown signal will not fill the list
                // and this load has to.
                if (s->filled != 0) prv_fill(view, context, s);
                if (emojis) {
                    prv_free_text(s);
                    // Zeroed memory is already an empty string, so the selection can append at
                    // once. If it fails, text stays null and selecting an emoji has no effect.
                    s->text = static_cast<char*>(std::calloc(kEmojiReplyCapacity, 1));
                    s->text_capacity = s->text != nullptr ? kEmojiReplyCapacity : 0;
                    // Disabled until an emoji is chosen, since sending needs a text.
                    prv_set_send_enabled(view, false);
                }
                return pass();
            }
            int32_t tile = prv_index(id, "tile-");
            if (tile >= 0 && code == kqx_pelu_ev_load && second == 2) {
                if (emojis) {
                    // One tile holds three emojis and is hidden when not even its first is used.
                    // With 4 emojis, tile 1 needs 4 and stays, while tile 2 needs 7 and is hidden.
                    if (s->emoji_count < 3 * tile + 1) (void)Qxgui_PopupUtils_SetClass(view, element, "hidden-tile");
                } else {
                    QX_CHECK_AT(tile <= 9, kQxSource, 760);
                    // The quick text list has one entry per tile, so the tile number is compared
                    // with the count directly.
                    if (tile >= s->quick_text_count) {
                        PELUattributeHandle display = peluGetAttribute(view, element, "display");
                        if (display == 0 || peluSetElementAttributeValue(view, element, "display", "none") != 0) {
                            Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to hide tile %s", id);
                        }
                    }
                }
                return pass();
            }
            if (code == kqx_pelu_ev_activate && std::strcmp(id, "cancel-button") == 0) {
                prv_free_text(s);
                prv_go(context, s, kShown, kqx_popup_req_replace_under);
                return 0;
            }
            if (emojis) {
                int32_t n = prv_index(id, "emoji-button-");
                char label[kLabelSize];
                // Selecting and unselecting builds a reply of several emojis, separate from the
                // activation below that sends a single one.
                if (n >= 0 && (code == kqx_pelu_ev_select || code == kqx_pelu_ev_unselect)) {
                    prv_button_text(view, element, label, sizeof(label));
                    size_t len = std::strlen(label);
                    if (s->text == nullptr || len == 0) return 0;
                    if (code == kqx_pelu_ev_select) {
                        // The strict comparison leaves room for the terminator. At 68 bytes a 4
                        // byte emoji still fits, giving 72; at 72 the next one is not added.
                        if (s->text_length + len < kEmojiReplyCapacity) {
                            std::memcpy(s->text + s->text_length, label, len + 1);
                            s->text_length = static_cast<uint16_t>(s->text_length + len);
                        }
                        prv_set_send_enabled(view, true);
                    } else {
                        char* at = std::strstr(s->text, label);
                        if (at != nullptr) {
                            // Closes the gap left by the first match, with memmove because the
                            // ranges overlap, and takes the terminator along. Removing the middle
                            // of three 4 byte emojis moves 5 bytes and the length goes from 12 to
                            // 8.
                            std::memmove(at, at + len, std::strlen(at + len) + 1);
                            s->text_length = static_cast<uint16_t>(s->text_length - len);
                        }
                        if (s->text_length == 0) prv_set_send_enabled(view, false);
                    }
                    return 0;
                }
                if (n >= 0 && code == kqx_pelu_ev_activate) {
                    QX_CHECK_AT(n <= 17, kQxSource, 800);
                    // The view can hold more buttons than the record has emojis, so the index is
                    // checked before it is used on the array.
                    if (n >= s->emoji_count) {
                        Qx_DebugLog(kQxDebugLogLevel_Error, "Can't find action id from widget id %s", id);
                        return 0;
                    }
                    prv_button_text(view, element, label, sizeof(label));
                    (void)prv_set_text(s, label, std::strlen(label));
                    // Points into the state's own array, so the list must not be filled again
                    // before the deadline has dispatched it.
                    s->dispatch = &s->emojis[n];
                    // The text was set only for the review to show; with this kind prv_send
                    // dispatches the emoji's events instead of sending it.
                    s->reply_kind = kReplyEmojiEvents;
                    (void)Qxgui_PopupMgr_SetSecondaryTimeout(context, kSendDelayMs);
                    prv_go(context, s, kEmojiReview, kqx_popup_req_replace_over);
                    return 0;
                }
                if (code == kqx_pelu_ev_activate && std::strcmp(id, "send-button") == 0) {
                    QX_CHECK_AT(s->text != nullptr, kQxSource, 815);
                    // Sends the composed string itself as a message, unlike a single activated
                    // emoji.
                    s->reply_kind = kReplyComposed;
                    (void)Qxgui_PopupMgr_SetSecondaryTimeout(context, kSendDelayMs);
                    prv_go(context, s, kEmojiReview, kqx_popup_req_replace_over);
                    return 0;
                }
            } else {
                int32_t n = prv_index(id, "quick-text-button-");
                if (n >= 0 && code == kqx_pelu_ev_activate) {
                    QX_CHECK_AT(n < 10, kQxSource, 825);
                    // The bound is tested first, so an index outside the list takes no reference
                    // and joins the same failure path.
                    eQxStatus rc = n < s->quick_text_count
                                       ? Qx_PopupSwitchboardCommon_TryReferenceRecord(&s->common, context)
                                       : kqx_not_found;
                    if (rc != kqx_ok) {
                        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to obtain record reference, err:%u", rc);
                        Qx_DebugLog(kQxDebugLogLevel_Error, "%s:%u: Switchboard dispatch failed",
                                    "SetCannedResponseState", __LINE__);
                        prv_go(context, s, kShown, kqx_popup_req_replace_under);
                        return 0;
                    }
                    (void)Qx_Switchboard_DispatchEvents(s->common.record_id, &s->quick_texts[n]);
                    (void)Qx_Switchboard_RecordStore_ReleaseReference(s->common.record_id, kHolder);
                    // A quick text is dispatched at once and shows the sent view directly, with no
                    // delay and no undo.
                    s->reply_kind = kReplySent;
                    prv_go(context, s, kSent, kqx_popup_req_replace_over);
                    return 0;
                }
            }
            break;
        }
        case kOfferDictation:
            if (code == kqx_pelu_ev_activate && std::strcmp(id, "dictate-button") == 0) {
                prv_start_dictation(context, s);
                return 0;
            }
            if (code == kqx_pelu_ev_activate && std::strcmp(id, "select-language-button") == 0) {
                prv_go(context, s, prv_voice_reply_on() ? kLanguage : kDictationOff, kqx_popup_req_replace_over);
                return 0;
            }
            break;
        case kLanguage:
        case kDictationOff:
            if (code == kqx_pelu_ev_activate && std::strcmp(id, "cancel-button") == 0) {
                // Leaves without taking over the language that was selected.
                prv_go(context, s, kOfferDictation, kqx_popup_req_replace_under);
                return 0;
            }
            if (code == kqx_pelu_ev_activate && std::strcmp(id, "dictation-disabled-button") == 0) {
                prv_go(context, s, kShown, kqx_popup_req_replace_under);
                return 0;
            }
            // Expects ids such as language-en_US, 14 characters long: 9 for the prefix and 5 for
            // the code.
            if (std::strncmp(id, "language-", 9) == 0 && std::strlen(id) >= 14) {
                const char* tail = id + 9;
                // Packs the four letters and leaves out the separator at tail[2]. For en_US the
                // bytes are 65 6E 55 53, giving 0x656E5553, the form compared with locale.
                uint32_t packed = (static_cast<uint32_t>(tail[0]) << 24) | (static_cast<uint32_t>(tail[1]) << 16) |
                                  (static_cast<uint32_t>(tail[3]) << 8) | static_cast<uint32_t>(tail[4]);
                if (code == kqx_pelu_ev_load && second == 2) {
                    (void)peluSetWidgetValue(view, element, packed == s->locale ? 1 : 0, 1);
                } else if (code == kqx_pelu_ev_select) {
                    // Only noted for now; the swipe back makes it the locale in use.
                    s->selected_locale = packed;
                }
            }
            break;
        case kReview:
        case kEmojiReview:
            if (root && (code == kqx_pelu_ev_load || code == kqx_pelu_ev_reload) && second == 2) {
                prv_review_items(view, s);
                return pass();
            }
            if (std::strcmp(id, "response-text") == 0 && code == kqx_pelu_ev_load && second == 2) {
                // The widget is given the text only when there is one; a review without text is
                // logged and still shown.
                if (s->text == nullptr) {
                    Qx_DebugLog(kQxDebugLogLevel_Error, "%s:%u: Invalid data", kQxSource, __LINE__);
                } else {
                    (void)peluSetWidgetText(view, element, nullptr, nullptr, s->text);
                }
                return pass();
            }
            if (code == kqx_pelu_ev_activate && std::strcmp(id, "retry-button") == 0) {
                // Cleared so that no earlier choice is left to send. The text itself is kept as
                // the fallback if the new dictation brings none.
                s->reply_kind = kReplyNone;
                Qx_Dictation_ReportEvent(1);
                prv_start_dictation(context, s);
                return 0;
            }
            if (code == kqx_pelu_ev_activate && std::strcmp(id, "send-button") == 0) {
                // Set first, as prv_review_items decides from it whether to offer undo. The
                // deadline set below then makes prv_send deliver the text.
                s->reply_kind = kReplyDictatedSend;
                prv_review_items(view, s);
                (void)Qxgui_PopupMgr_SetSecondaryTimeout(context, kSendDelayMs);
                return 0;
            }
            if (code == kqx_pelu_ev_activate && std::strcmp(id, "undo-button") == 0) {
                (void)Qxgui_PopupMgr_SetSecondaryTimeout(context, 0);
                // Undo of a dictated reply returns to the review with its text intact. An emoji
                // reply has no such step, so its text is dropped and the main view returns.
                if (s->reply_kind == kReplyDictatedSend) {
                    s->reply_kind = kReplyDictated;
                    prv_review_items(view, s);
                } else {
                    prv_free_text(s);
                    s->reply_kind = kReplyNone;
                    prv_go(context, s, kShown, kqx_popup_req_replace_under);
                }
                return 0;
            }
            break;
        case kSent:
            // The closing time starts when the sent view has loaded, not when the reply was sent.
            if (root && (code == kqx_pelu_ev_load || code == kqx_pelu_ev_reload) && second == 2) {
                (void)Qxsys_Vibration_Play(7);
                (void)Qxgui_PopupMgr_SetTimeout(context, kSentCloseMs);
            }
            break;
        default: break;
    }
    return pass();
}

}  // namespace

// Shares its notice and view callback with the alert below, so a change to either function affects
// both popups; they differ in name and view path.
const tQxPopupDescriptor g_qx_popup_notif_single = {"NotifSingle", &prv_notice, &prv_single_view_path, nullptr, 4,
                                                    760,           1,           &prv_view_callback};
const tQxPopupDescriptor g_qx_popup_alert_single = {"AlertSingle", &prv_notice, &prv_alert_view_path, nullptr, 4,
                                                    760,           1,           &prv_view_callback};

// Read access to the state of a queued popup for other code. It returns null when that popup has
// no queued context, and otherwise a pointer into the popup's own block, not a copy.
const tQxPopupNotifSingleState* NotifSingle_GetState(uint8_t popup_id) {
    tQxPopupContext* c = Qxgui_PopupMgr_GetQueuedContext(Qxgui_Popups_GetDescriptor(popup_id));
    return c != nullptr ? prv_state(c) : nullptr;
}
