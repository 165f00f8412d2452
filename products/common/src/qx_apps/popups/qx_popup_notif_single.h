/*
 * Holds the data of one notification popup in a fixed-size record: lists of actions, quick texts
 * and emojis, each with its own count, plus the reply text and the current and saved state.
 * Outside code looks the record up by popup id through a read-only pointer and must test it for
 * null before use.
 */
#pragma once
// The single notification popup's private state, for the popup and its tests.
#include <cstdint>

#include "products/common/src/qx_apps/popups/qx_popup_notif_records.h"

constexpr uint32_t kMaxActions = 10;
constexpr uint32_t kMaxQuickTexts = 10;
constexpr uint32_t kMaxEmojis = 18;

// The values are explicit and 5 is not assigned, so inserting a name must not renumber the later
// ones.
enum eQxNotifSingleState : uint32_t {
    kShown = 1,
    kEmojis = 2,
    kQuickTexts = 3,
    kDictating = 4,
    kOfferDictation = 6,
    kLanguage = 7,
    kDictationOff = 8,
    kReview = 9,
    kEmojiReview = 10,
    kSent = 11,
    kClosing = 12,
};

enum eQxNotifReplyKind : uint32_t {
    kReplyNone = 0,
    kReplyDictated = 1,
    kReplyDictatedSend = 2,
    kReplyEmojiEvents = 3,
    kReplyComposed = 4,
    kReplySent = 5,
};

struct tQxPopupNotifSingleState {
    tQxPopupSwitchboardCommon common;
    uint32_t notif_section;
    uint32_t alert_section;
    uint8_t action_count;
    uint8_t quick_text_count;
    uint8_t emoji_count;
    // Only the first action_count entries count as filled, and action_count may not exceed
    // kMaxActions.
    tQxSwbEventListRef actions[kMaxActions];
    tQxSwbEventListRef quick_texts[kMaxQuickTexts];
    tQxSwbEventListRef emojis[kMaxEmojis];
    uint32_t reply_section;
    uint8_t nudge;
    PELUelementHandle popup;
    uint32_t fill;
    uint32_t state;
    uint32_t saved_state;
    uint32_t template_kind;
    uint32_t reply_kind;
    const tQxSwbEventListRef* dispatch;
    char* text;
    uint16_t text_length;
    uint16_t text_capacity;
    uint8_t action_dispatched;
    uint8_t filled;
    uint32_t locale;
    uint32_t selected_locale;
};

// The state of the queued NotifSingle or AlertSingle; null when none is queued.
const tQxPopupNotifSingleState* NotifSingle_GetState(uint8_t popup_id);
