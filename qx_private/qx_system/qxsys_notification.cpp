/*
 * Keeps notifications in a fixed table of slots behind one store lock and sends events about them
 * to registered client queues. A slot moves from a free list to a list with the oldest at its
 * head, receives its texts in chunks inside one pool block, and is announced when it is shown.
 * Callers hold a handle that is checked against the slot, so a handle to a reused slot fails. A
 * reader's locked flag defers deletion until the unlock. Init must run first, because it builds
 * the free list and creates the mutex. Some public functions call others while holding the lock,
 * so the mutex must allow nested locking by one thread.
 */
#include "qx_private/qx_system/qxsys_notification.h"

#include <atomic>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_service/qx_service_display.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_util/qx_crc.h"
#include "qx_private/qx_util/qxutil_msgmgr.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"

static constexpr char kQxSource[] = "qxsys_notification";

namespace {
constexpr uint32_t kAssertType = 26;
constexpr uint32_t kTextAssertType = 3;
constexpr uint32_t kEventSwbDismissAll = 55;
// Sizes both the client array and the manager's slot count, so the two cannot drift apart.
constexpr uint32_t kClientSlots = 3;
constexpr uint16_t kAllowedEvents = 0x0F;
// Offsets after the secondary message, in the data block.
constexpr uint32_t kPrimaryCap = NOTIF_MAX_PRIMARY + 1;
// Each of these capacities is the longest text plus one byte for the terminator.
constexpr uint32_t kAppNameCap = NOTIF_MAX_APP_NAME + 1;
constexpr uint32_t kSubtitleCap = NOTIF_MAX_SUBTITLE + 1;
constexpr uint32_t kLabelCap = NOTIF_MAX_LABEL + 1;
// A block taken for another text first leaves the secondary message all its room.
constexpr uint32_t kSecondaryFullCap = NOTIF_MAX_SECONDARY + 1;

// Both lists run through the slots by index, with NOTIF_INVALID_IDX as the null link. A slot is in
// exactly one of them: in the free list, or in the doubly linked list from alloc_head (oldest) to
// alloc_tail (newest).
struct tNotifInfo {
    // The number part of the last handle given out. It runs from 1 to NOTIF_SEQUENCE_MAX and then
    // starts again at 1, so a live handle is not 0.
    uint32_t sequence;
    uint8_t alloc_head;
    uint8_t alloc_tail;
    // Head of the free list, which is linked through next alone; prev has no meaning there.
    uint8_t free_head;
    // Has to equal the number of slots that carry the visible flag: prv_show raises it when the
    // flag is first set, and prv_free_notification lowers it before the flags are cleared.
    uint8_t visible_count;
    // Counts arrivals while the display was hidden. Removing a notification does not lower it; it
    // goes back to 0 through Qxsys_Notif_ClearNewCount or a new Init.
    uint16_t new_count;
    tQxNotification slots[NOTIF_MAX];
};

tNotifInfo notifInfo;
tQxVosMutex s_lock;
tQxVosMutex s_bt_lock;
tQxVosBlockPool s_pool;
uint8_t s_pool_memory[NOTIF_POOL_BYTES];
tQxutilMsgMgrClient s_clients[kClientSlots];
// Every event of the store leaves through this one manager, by way of prv_send.
tQxutilMsgMgr s_events = {kClientSlots, kqx_msg_notification, kAssertType, s_clients, nullptr, 0, kAllowedEvents, 0};
// The hooks are atomic because their setters and readers do not take the store lock for them. A
// reader loads the pointer once into a local, so the null test and the call see the same function.
std::atomic<tQxNotifRouteFn> s_route_hook{nullptr};
std::atomic<tQxNotifAodFn> s_aod_hook{nullptr};

// Where each text lives: its length field, its pointer, its place after the
// secondary message (or 0 for the secondary itself), its maximum and ellipsis.
enum eAttr { kAttrSecondary, kAttrPrimary, kAttrAppName, kAttrSubtitle, kAttrPositive, kAttrNegative };

// The maximum is counted in bytes without the terminator, so the capacity of a text is max + 1.
struct tAttrInfo {
    uint32_t max;
    bool ellipsis;
};
// Indexed directly by eAttr, so the rows must stay in the order of the enumerators.
constexpr tAttrInfo kAttrs[] = {
    {NOTIF_MAX_SECONDARY, true}, {NOTIF_MAX_PRIMARY, false}, {NOTIF_MAX_APP_NAME, false},
    {NOTIF_MAX_SUBTITLE, true},  {NOTIF_MAX_LABEL, false},   {NOTIF_MAX_LABEL, false},
};

// The stored length counts the terminator: 0 means nothing has arrived, 1 is an empty text, and
// "abc" gives 4. While chunks are still coming it already holds the expected final length.
uint16_t* prv_length_field(tQxNotification* n, eAttr a) {
    switch (a) {
        case kAttrSecondary: return &n->secondary_length;
        case kAttrPrimary: return &n->primary_length;
        case kAttrAppName: return &n->app_name_length;
        case kAttrSubtitle: return &n->subtitle_length;
        case kAttrPositive: return &n->positive_length;
        default: return &n->negative_length;
    }
}

// Gives null as long as the notification has no data block. The application name has no pointer of
// its own; it sits right behind the primary message's room, so its place follows from primary.
char* prv_text(const tQxNotification* n, eAttr a) {
    if (n->block == nullptr) {
        return nullptr;
    }
    switch (a) {
        case kAttrSecondary: return n->block;
        case kAttrPrimary: return n->primary;
        case kAttrAppName: return n->primary + kPrimaryCap;
        case kAttrSubtitle: return n->subtitle;
        case kAttrPositive: return n->positive_label;
        default: return n->negative_label;
    }
}

// The top 8 bits of a handle are the slot index and the low 24 the sequence number: 0x02000015
// means slot 2, sequence 21. The whole handle must match the one stored in the slot, which turns
// away handles of freed or reused slots. The caller holds the store lock, because the pointer is
// only good while the slot cannot change.
tQxNotification* prv_slot(uint32_t handle) {
    if (handle == 0 || (handle >> 24) >= NOTIF_MAX) {
        return nullptr;
    }
    tQxNotification* n = &notifInfo.slots[handle >> 24];
    return n->handle == handle ? n : nullptr;
}

// Works by pointer difference, so n must point into notifInfo.slots and not at a copy.
uint8_t prv_index(const tQxNotification* n) { return static_cast<uint8_t>(n - notifInfo.slots); }

bool prv_has(const tQxNotification* n, uint16_t flag) { return (n->flags & flag) != 0; }

void prv_set(tQxNotification* n, uint16_t flag, bool on) {
    n->flags = on ? static_cast<uint16_t>(n->flags | flag) : static_cast<uint16_t>(n->flags & ~flag);
}

// The event carries the handle alone; a receiver has to ask the store for the rest, and the
// notification may be gone by then.
void prv_send(uint16_t event, uint32_t handle) { Qxutil_MsgMgr_Send(&s_events, event, &handle, sizeof(handle)); }

// Unlinks a notification from the time-ordered list.
void prv_unlink(tQxNotification* n) {
    // The neighbours are joined first, then the ends are moved. For a sole element both ends
    // become NOTIF_INVALID_IDX, which is the empty list that prv_link_after expects.
    uint8_t idx = prv_index(n);
    if (n->prev != NOTIF_INVALID_IDX) {
        notifInfo.slots[n->prev].next = n->next;
    }
    if (n->next != NOTIF_INVALID_IDX) {
        notifInfo.slots[n->next].prev = n->prev;
    }
    if (notifInfo.alloc_head == idx) {
        notifInfo.alloc_head = n->next;
    }
    if (notifInfo.alloc_tail == idx) {
        notifInfo.alloc_tail = n->prev;
    }
    n->next = NOTIF_INVALID_IDX;
    n->prev = NOTIF_INVALID_IDX;
}

// Links a notification right after another (newer than it), or at the head.
void prv_link_after(tQxNotification* n, uint8_t after) {
    uint8_t idx = prv_index(n);
    // No predecessor means the oldest place. In an empty list the notification becomes the tail as
    // well, so the tail walks can find it.
    if (after == NOTIF_INVALID_IDX) {
        n->prev = NOTIF_INVALID_IDX;
        n->next = notifInfo.alloc_head;
        if (notifInfo.alloc_head != NOTIF_INVALID_IDX) {
            notifInfo.slots[notifInfo.alloc_head].prev = idx;
        }
        notifInfo.alloc_head = idx;
        if (notifInfo.alloc_tail == NOTIF_INVALID_IDX) {
            notifInfo.alloc_tail = idx;
        }
        return;
    }
    tQxNotification* a = &notifInfo.slots[after];
    n->prev = after;
    n->next = a->next;
    // Without a successor the notification is now the newest, so the tail has to follow.
    if (a->next != NOTIF_INVALID_IDX) {
        notifInfo.slots[a->next].prev = idx;
    } else {
        notifInfo.alloc_tail = idx;
    }
    a->next = idx;
}

void prv_release_block(tQxNotification* n) {
    // The flag guards against giving the same block back twice.
    if (!prv_has(n, kqx_notif_has_block)) {
        return;
    }
    Qx_Vos_BlockRelease(n->block);
    // The texts all live in the one block, so their pointers must go together with it.
    n->block = n->primary = n->positive_label = n->negative_label = n->subtitle = nullptr;
    // Lengths return to 0 because prv_set_attr takes 0 as the sign that a text has not begun.
    n->primary_length = n->secondary_length = n->subtitle_length = 0;
    n->positive_length = n->negative_length = n->app_name_length = 0;
    prv_set(n, kqx_notif_has_block | kqx_notif_block_from_pool, false);
}

// Removes an unlocked notification in use; nothing happens otherwise.
void prv_free_notification(uint8_t idx, bool with_event) {
    tQxNotification* n = &notifInfo.slots[idx];
    // A locked notification stays because a reader may hold pointers into its block. Callers that
    // want it gone later set the removal-pending flag, which Qxsys_Notif_SetLocked acts on at the
    // unlock.
    if (!prv_has(n, kqx_notif_in_use) || prv_has(n, kqx_notif_locked)) {
        return;
    }
    if (prv_has(n, kqx_notif_visible)) {
        --notifInfo.visible_count;
        // Evictions and Qxsys_Notif_RemoveAll pass false and so disappear without an event from
        // here.
        if (with_event) {
            prv_send(n->category == NOTIF_CATEGORY_CALL ? kqx_notif_event_end_call : kqx_notif_event_removed,
                     n->handle);
        }
    }
    // Cleared only after the event has been sent, since the event carries the handle. From here on
    // prv_slot rejects the old handle.
    n->handle = 0;
    prv_release_block(n);
    // Must come before next is reused below: the list neighbours are found through next and prev.
    prv_unlink(n);
    // The category and sort time go too: a later notification in this slot must
    // not be taken for a call and expired as one.
    n->flags = 0;
    n->checksum = 0;
    n->uid = 0;
    n->app_key = 0;
    n->datetime = 0;
    n->icon_id = 0;
    n->category = 0;
    n->sort_time = 0;
    // The slot goes to the front of the free list, so the slot freed last is the first to be used
    // again.
    n->next = notifInfo.free_head;
    notifInfo.free_head = idx;
}

// Finds the notification's place by sort time; reports whether it stayed where
// it was and whether a visible notification lies newer than its place.
void prv_reorder(tQxNotification* n, bool* unchanged, bool* newer_visible) {
    // A notification without a date is sorted by the present time, which overwrites a sort time
    // set earlier.
    if (n->datetime == 0) {
        n->sort_time = Qx_Vos_GetRtcSeconds(nullptr);
    }
    *newer_visible = false;
    uint8_t idx = prv_index(n);
    uint8_t place = NOTIF_INVALID_IDX;
    // The walk goes from newest to oldest and stops at the first other notification that is not
    // newer. With sort times 10, 20, 30 and a new 20, it passes 30 and stops at 20, so equal times
    // keep their order of arrival.
    for (uint8_t i = notifInfo.alloc_tail; i != NOTIF_INVALID_IDX; i = notifInfo.slots[i].prev) {
        const tQxNotification* o = &notifInfo.slots[i];
        // A sort time of 0 belongs to a notification that is not sorted yet, so it cannot serve as
        // a place.
        if (i != idx && o->sort_time != 0 && o->sort_time <= n->sort_time) {
            place = i;
            break;
        }
        if (prv_has(o, kqx_notif_visible)) {
            *newer_visible = true;
        }
    }
    *unchanged = n->prev == place;
    // place is an index other than the notification's own, so it stays valid through the
    // unlinking.
    if (!*unchanged) {
        prv_unlink(n);
        prv_link_after(n, place);
    }
}

// An absent always-on hook counts as inactive, and then only the display state decides.
bool prv_display_hidden() {
    tQxNotifAodFn aod = s_aod_hook.load();
    return !Qxpub_Display_IsOn() || (aod != nullptr && aod());
}

// Sorts the notification, marks it visible and then decides whether anybody is told. Showing it a
// second time does not raise visible_count again.
void prv_show(tQxNotification* n) {
    bool unchanged = false;
    bool newer_visible = false;
    // Must run before the visible flag is set, because the scan looks at that flag.
    prv_reorder(n, &unchanged, &newer_visible);
    if (!prv_has(n, kqx_notif_visible)) {
        ++notifInfo.visible_count;
    }
    prv_set(n, kqx_notif_visible, true);
    // One that was sorted in behind a newer visible notification becomes visible silently: it
    // neither raises new_count nor sends an event.
    if (!unchanged && newer_visible) {
        return;
    }
    // Calls are left out of the count of new notifications.
    if (prv_display_hidden() && n->category != NOTIF_CATEGORY_CALL) {
        ++notifInfo.new_count;
    }
    uint32_t setting[2] = {};
    QX_CHECK_AT(QxSystemSettings_Get(kqx_system_setting_notifications, setting, sizeof(setting)) == kqx_ok, kQxSource,
                __LINE__);
    // With the notification setting at 0, or the silent flag set, only the event is withheld; the
    // notification is still visible and counted.
    if (setting[0] != 0 && !prv_has(n, kqx_notif_silent)) {
        prv_send(n->category == NOTIF_CATEGORY_CALL ? kqx_notif_event_new_call : kqx_notif_event_added, n->handle);
    }
}

// A data block for the notification: from the pool, or taken from a
// reclaimable notification when the pool has none.
bool prv_alloc_block(tQxNotification* n, uint32_t secondary_cap) {
    // An existing block is kept, and then secondary_cap is ignored: the layout is fixed by the
    // text that came first.
    if (prv_has(n, kqx_notif_has_block)) {
        return true;
    }
    void* block = Qx_Vos_BlockAllocate(&s_pool);
    // Up to two walks over the list, oldest first. Between them the thread yields once and tries
    // the pool again, in case a block has come back in the meantime.
    for (int walk = 0; block == nullptr && walk < 2; ++walk) {
        for (uint8_t i = notifInfo.alloc_head; i != NOTIF_INVALID_IDX && block == nullptr;) {
            tQxNotification* o = &notifInfo.slots[i];
            // Read before the notification may be freed, because freeing turns next into a link of
            // the free list.
            i = o->next;
            // n itself must not be freed for its own block, and a locked notification's block may
            // be in use by a reader.
            if (o != n && prv_has(o, kqx_notif_reclaimable) && prv_has(o, kqx_notif_has_block) &&
                !prv_has(o, kqx_notif_locked)) {
                prv_free_notification(prv_index(o), false);
                block = Qx_Vos_BlockAllocate(&s_pool);
            }
        }
        if (block == nullptr && walk == 0) {
            Qx_Vos_Yield();
            block = Qx_Vos_BlockAllocate(&s_pool);
        }
    }
    if (block == nullptr) {
        return false;
    }
    // The zeros terminate each text from the start, so one that is only partly received can still
    // be read as a string.
    memset(block, 0, NOTIF_BLOCK_SIZE);
    n->block = static_cast<char*>(block);
    // Order in the block: secondary, primary, application name, subtitle, positive label, negative
    // label. If a 40-byte secondary message comes first and fits the maximum, secondary_cap is 41
    // and primary starts at offset 41.
    n->primary = n->block + secondary_cap;
    n->subtitle = n->primary + kPrimaryCap + kAppNameCap;
    n->positive_label = n->subtitle + kSubtitleCap;
    n->negative_label = n->positive_label + kLabelCap;
    prv_set(n, kqx_notif_has_block | kqx_notif_block_from_pool, true);
    return true;
}

// Length of a UTF-8 sequence from its first byte: 0x41 gives 1, 0xC3 gives 2, 0xE2 gives 3, 0xF0
// gives 4. Stray continuation bytes and bytes from 0xF8 up count as 1, so a scan over malformed
// text still moves forward.
uint32_t prv_utf8_length(uint8_t lead) {
    if (lead >= 0xF0 && lead <= 0xF7) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

// Cuts a sequence that would reach the last byte, drops every U+FE0F, and puts
// "..." at the end of a truncated text that takes an ellipsis.
void prv_finish_text(char* text, uint32_t capacity, bool truncated, bool ellipsis, uint16_t* length_field) {
    uint32_t i = 0;
    // The last byte of the capacity is kept for the terminator. With capacity 6 and "abc" followed
    // by a three-byte character, i is 3 and 3 + 3 is more than 5, so the text ends after "abc".
    while (i < capacity - 1 && text[i] != '\0') {
        uint32_t len = prv_utf8_length(static_cast<uint8_t>(text[i]));
        if (i + len > capacity - 1) {
            text[i] = '\0';
            break;
        }
        i += len;
    }
    text[capacity - 1] = '\0';
    size_t n = strlen(text);
    // The index stays put after a removal, so two selectors in a row are both dropped.
    for (size_t r = 0; r + 2 < n + 1 && n >= 3;) {
        if (static_cast<uint8_t>(text[r]) == 0xEF && static_cast<uint8_t>(text[r + 1]) == 0xB8 &&
            static_cast<uint8_t>(text[r + 2]) == 0x8F) {
            // The count includes the terminator: with n = 6 and the selector at r = 3, exactly one
            // byte moves, the final zero.
            memmove(text + r, text + r + 3, n - r - 2);
            n -= 3;
        } else {
            ++r;
        }
    }
    if (truncated && ellipsis && n >= 3) {
        size_t at = n - 3;
        // Steps back to the first byte of a character so that the dots do not leave half of it
        // behind. For "ab", a two-byte character and "xy", n is 6 and at goes from 3 to 2, which
        // gives "ab...". The result is never longer than the text was.
        while (at > 0 && (static_cast<uint8_t>(text[at]) & 0xC0) == 0x80) {
            --at;
        }
        memcpy(text + at, "...", 3);
        text[at + 3] = '\0';
        n = at + 3;
    }
    *length_field = static_cast<uint16_t>(n + 1);
}

// Continues the CRC-16 that is kept in the notification, so the result depends on the order of the
// feeds as well as on the data. Two notifications compare equal only when their texts and dates
// arrived in the same order.
void prv_feed_checksum(tQxNotification* n, const void* data, size_t count) {
    uint8_t high = static_cast<uint8_t>(n->checksum >> 8);
    uint8_t low = static_cast<uint8_t>(n->checksum);
    Qx_Crc16_Update(&high, &low, static_cast<const uint8_t*>(data), 0, count);
    n->checksum = static_cast<uint16_t>((high << 8) | low);
}

// One chunk of a text attribute; true when the text became complete.
bool prv_set_attr(tQxNotification* n, eAttr a, uint32_t total, const void* data, uint32_t* chunk, uint32_t offset) {
    const tAttrInfo& info = kAttrs[a];
    // The first text to arrive fixes the layout. A secondary message gets just the room it needs;
    // another text coming first reserves the full secondary room, whose length is not known yet.
    if (!prv_has(n, kqx_notif_has_block) &&
        !prv_alloc_block(n, a == kAttrSecondary ? (total < info.max ? total : info.max) + 1 : kSecondaryFullCap)) {
        return false;
    }
    // The first chunk fixes the capacity from the announced total; the totals passed with later
    // chunks have no effect.
    uint16_t* length = prv_length_field(n, a);
    if (*length == 0) {
        *length = static_cast<uint16_t>((total < info.max ? total : info.max) + 1);
    }
    uint32_t capacity = *length;
    // Chunks past the end are ignored. A total of 0 also ends here: the capacity is 1, so the text
    // is left at length 1 and is not reported as complete.
    if (offset >= capacity - 1) {
        return false;
    }
    bool truncated = false;
    if (offset + *chunk >= capacity) {
        *chunk = capacity - 1 - offset;
        truncated = true;
    }
    char* text = prv_text(n, a);
    // The later texts may lie beyond the usable part of the block, depending on the layout, so the
    // end of each write is checked against the block's start and not just against the text's own
    // capacity.
    if (text == nullptr || static_cast<uint32_t>(text - n->block) + offset + *chunk > NOTIF_BLOCK_USABLE) {
        ASSERT_Log(kTextAssertType, reinterpret_cast<uintptr_t>(&prv_set_attr), kQxSource, __LINE__, "_notifSetAttr",
                   "false");
        return false;
    }
    memcpy(text + offset, data, *chunk);
    // With a total of 20 the capacity is 21: a chunk of 12 at offset 0 gives 12 < 20 and waits,
    // and 8 more at offset 12 reach 20 and finish the text.
    if (offset + *chunk < capacity - 1) {
        return false;
    }
    prv_finish_text(text, capacity, truncated, info.ellipsis, length);
    return true;
}

// kqx_ok says that the parameters and the handle were valid, not that the text is complete or was
// stored.
eQxStatus prv_set_text(uint32_t handle, eAttr a, uint32_t total, const void* data, uint32_t* chunk, uint32_t offset) {
    if (data == nullptr || chunk == nullptr) {
        return kqx_invalid_param;
    }
    tQxVosLock lock(&s_lock);
    tQxNotification* n = prv_slot(handle);
    if (n == nullptr) {
        return kqx_invalid_param;
    }
    // Only the finished primary and secondary messages go into the checksum, each as a whole, so
    // the chunk sizes do not change it.
    if (prv_set_attr(n, a, total, data, chunk, offset) && (a == kAttrPrimary || a == kAttrSecondary)) {
        const char* text = prv_text(n, a);
        prv_feed_checksum(n, text, strlen(text));
    }
    return kqx_ok;
}

// Hands out a pointer into the data block and therefore demands the locked flag: the flag keeps
// prv_free_notification from releasing the block while the caller reads. The pointer must not be
// used after the unlock.
eQxStatus prv_get_text(uint32_t handle, eAttr a, const char** out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    tQxVosLock lock(&s_lock);
    *out = nullptr;
    tQxNotification* n = prv_slot(handle);
    if (n == nullptr || !prv_has(n, kqx_notif_locked)) {
        return kqx_invalid_param;
    }
    const char* text = prv_text(n, a);
    // Length 1 is just the terminator, so an empty text is reported as unavailable, the same as a
    // missing one.
    if (text == nullptr || *prv_length_field(n, a) <= 1 || text[0] == '\0') {
        return kqx_object_unavailable;
    }
    *out = text;
    return kqx_ok;
}

// Copies under the store lock, so the notification need not be locked by a reader. On return size
// is the number of bytes written with the terminator: a stored length of 12 and a buffer of 8 give
// 7 bytes of text and a zero.
eQxStatus prv_copy_text(uint32_t handle, eAttr a, char* destination, uint32_t* size) {
    if (destination == nullptr || size == nullptr || *size < 1) {
        return kqx_invalid_param;
    }
    tQxVosLock lock(&s_lock);
    tQxNotification* n = prv_slot(handle);
    const char* text = n != nullptr ? prv_text(n, a) : nullptr;
    uint16_t length = n != nullptr ? *prv_length_field(n, a) : 0;
    if (text == nullptr || length == 0) {
        return kqx_invalid_param;
    }
    if (length < *size) {
        *size = length;
    }
    memcpy(destination, text, *size - 1);
    destination[*size - 1] = '\0';
    return kqx_ok;
}

// Runs fn on a valid notification under the lock; 1 for an invalid handle.
template <typename Fn>
eQxStatus prv_with(uint32_t handle, Fn fn) {
    // fn may call functions that take the store lock again, and it must not keep the pointer
    // beyond its return.
    tQxVosLock lock(&s_lock);
    tQxNotification* n = prv_slot(handle);
    if (n == nullptr) {
        return kqx_invalid_param;
    }
    return fn(n);
}

// Like prv_with, but for getters that return the value itself; an invalid handle gives the
// fallback, which may look the same as a real value.
template <typename T, typename Fn>
T prv_read(uint32_t handle, T fallback, Fn fn) {
    tQxVosLock lock(&s_lock);
    tQxNotification* n = prv_slot(handle);
    return n != nullptr ? fn(n) : fallback;
}

eQxStatus prv_set_flag(uint32_t handle, uint16_t flag, bool on) {
    return prv_with(handle, [&](tQxNotification* n) {
        prv_set(n, flag, on);
        return kqx_ok;
    });
}

bool prv_get_flag(uint32_t handle, uint16_t flag) {
    return prv_read(handle, false, [&](tQxNotification* n) { return prv_has(n, flag); });
}

// Unlike prv_get_flag, this keeps a flag that is off apart from an invalid handle. out is not
// written when the handle is invalid.
eQxStatus prv_get_flag_out(uint32_t handle, uint16_t flag, bool* out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    return prv_with(handle, [&](tQxNotification* n) {
        *out = prv_has(n, flag);
        return kqx_ok;
    });
}

// Runs as the close callback that Qxsys_Notif_RegisterClient hands to the manager; ctx is the
// client's slot.
void prv_client_closed(void* ctx) {
    tQxVosLock lock(&s_lock);
    Qxutil_MsgMgr_RefreshMask(&s_events, static_cast<tQxutilMsgMgrClient*>(ctx));
}

// text must not be null, as strlen reads it. The number shown is the stored length, which counts
// the terminator, so it is one more than the bytes in the hex dump of a finished text.
void prv_print_text(const char* label_length, const char* label_text, const char* text, uint16_t length) {
    char line[64];
    snprintf(line, sizeof(line), "\r\n%s%u", label_length, length);
    Qx_Print_String(line);
    Qx_Print_String("\r\n");
    Qx_Print_String(label_text);
    Qx_Print_String(text);
    Qx_Print_String("\r\n");
    Qx_Print_HexBytes(reinterpret_cast<const uint8_t*>(text), static_cast<uint16_t>(strlen(text)));
}
}  // namespace

void Qxsys_Notif_SetRouteHook(tQxNotifRouteFn hook) { s_route_hook.store(hook); }
void Qxsys_Notif_SetAodHook(tQxNotifAodFn hook) { s_aod_hook.store(hook); }

eQxStatus Qxsys_Notif_PoolInit() {
    QX_CHECK_AT(Qx_Vos_BlockPoolCreate(&s_pool, "Notification pool", s_pool_memory, NOTIF_BLOCK_SIZE,
                                       NOTIF_POOL_BYTES) == kqx_ok,
                kQxSource, __LINE__);
    return kqx_ok;
}

// Resets the whole store, so no other thread may be using it. The first handle after it is
// 0x00000001: slot 0, sequence 1.
eQxStatus Qxsys_Notif_Init() {
    Qxsys_Notif_PoolInit();
    memset(&notifInfo, 0, sizeof(notifInfo));
    for (uint32_t i = 0; i < NOTIF_MAX; ++i) {
        // Chains the slots in rising order, each to the next, and ends the free list at the last
        // one.
        notifInfo.slots[i].next = i + 1 < NOTIF_MAX ? static_cast<uint8_t>(i + 1) : NOTIF_INVALID_IDX;
        notifInfo.slots[i].prev = NOTIF_INVALID_IDX;
    }
    notifInfo.free_head = 0;
    notifInfo.alloc_head = NOTIF_INVALID_IDX;
    notifInfo.alloc_tail = NOTIF_INVALID_IDX;
    memset(s_clients, 0, sizeof(s_clients));
    s_events.union_mask = 0;
    QX_CHECK_AT(Qx_Vos_MutexCreate(&s_lock, "notification center lock") == kqx_ok, kQxSource, __LINE__);
    QX_CHECK_AT(Qx_Vos_MutexCreate(&s_bt_lock, "bt notif lock") == kqx_ok, kQxSource, __LINE__);
    return kqx_ok;
}

// Takes a slot, evicting the oldest unlocked notification when none is free, and returns its
// handle, or 0 if that is impossible. The new notification is in the list but not visible until it
// is shown.
uint32_t Qxsys_Notif_NotificationGet(uint32_t uid) {
    tQxVosLock lock(&s_lock);
    while (notifInfo.free_head == NOTIF_INVALID_IDX) {
        uint8_t victim = NOTIF_INVALID_IDX;
        for (uint8_t i = notifInfo.alloc_head; i != NOTIF_INVALID_IDX; i = notifInfo.slots[i].next) {
            if (!prv_has(&notifInfo.slots[i], kqx_notif_locked)) {
                victim = i;
                break;
            }
        }
        if (victim == NOTIF_INVALID_IDX) {
            return 0;  // every notification is held by a reader
        }
        // The victim is in use and not locked, so the call surely frees it and the loop ends at
        // its next test.
        prv_free_notification(victim, false);
    }
    uint8_t idx = notifInfo.free_head;
    tQxNotification* n = &notifInfo.slots[idx];
    // Takes the slot off the free list before next gets its other meaning below.
    notifInfo.free_head = n->next;
    // The sequence must stay below 2 to the power of 24, or it would run into the index bits of
    // the handle.
    notifInfo.sequence = notifInfo.sequence >= NOTIF_SEQUENCE_MAX ? 1 : notifInfo.sequence + 1;
    n->handle = (static_cast<uint32_t>(idx) << 24) | notifInfo.sequence;
    prv_set(n, kqx_notif_in_use, true);
    prv_set(n, kqx_notif_reclaimable, false);
    n->uid = uid;
    // Ties the uid to the present connection; Qxsys_Notif_FindByUid ignores uids that were given
    // under another generation.
    n->generation = Qx_ConnectionGeneration;
    n->created = Qx_Vos_GetTimeMs();
    n->next = NOTIF_INVALID_IDX;
    n->prev = NOTIF_INVALID_IDX;
    uint8_t tail = notifInfo.alloc_tail;
    // Goes to the newest end for now. Its sort time is still 0, so prv_reorder will not place
    // others by it.
    prv_link_after(n, tail);
    return n->handle;
}

eQxStatus Qxsys_Notif_Show(uint32_t handle) {
    return prv_with(handle, [](tQxNotification* n) {
        prv_show(n);
        return kqx_ok;
    });
}

// Moves the notification to the place of its sort time without changing its visibility or sending
// an event. One without a date gets the present time first.
eQxStatus Qxsys_Notif_Resort(uint32_t handle) {
    return prv_with(handle, [](tQxNotification* n) {
        bool unchanged = false;
        bool newer_visible = false;
        prv_reorder(n, &unchanged, &newer_visible);
        return kqx_ok;
    });
}

eQxStatus Qxsys_Notif_SetLocked(uint32_t handle, uint8_t lock_value) {
    return prv_with(handle, [&](tQxNotification* n) {
        bool locked = prv_has(n, kqx_notif_locked);
        // The lock is a flag, not a count: locking a locked notification, or unlocking an unlocked
        // one, gives kqx_not_found_handle. So one reader's unlock ends the protection for
        // everybody.
        if (locked == (lock_value != 0)) {
            return kqx_not_found_handle;
        }
        prv_set(n, kqx_notif_locked, lock_value != 0);
        // Carries out a deletion that was put off while the lock was held. The locked flag has to
        // be cleared first, or prv_free_notification would do nothing.
        if (lock_value == 0 && prv_has(n, kqx_notif_removal_pending)) {
            prv_free_notification(prv_index(n), true);
        }
        return kqx_ok;
    });
}

// A locked notification is only marked, and kqx_object_unavailable says so; the removal and its
// event follow at the unlock.
eQxStatus Qxsys_Notif_Delete(uint32_t handle) {
    return prv_with(handle, [](tQxNotification* n) {
        if (prv_has(n, kqx_notif_locked)) {
            prv_set(n, kqx_notif_removal_pending, true);
            return kqx_object_unavailable;
        }
        prv_free_notification(prv_index(n), true);
        return kqx_ok;
    });
}

void Qxsys_Notif_CheckTimeout() {
    // The one try-lock of the store: the expiry is periodic, so a round that
    // finds the store busy is skipped and the next one does its work.
    if (Qx_Vos_MutexLock(&s_lock, 0) != kqx_ok) {
        return;
    }
    uint32_t now_ms = Qx_Vos_GetTimeMs();
    bool age_check = true;
    for (uint8_t i = notifInfo.alloc_head; i != NOTIF_INVALID_IDX;) {
        tQxNotification* n = &notifInfo.slots[i];
        // Saved first, because both branches below may free the slot and relink next.
        uint8_t next = n->next;
        if (prv_has(n, kqx_notif_removal_pending) ||
            (n->category == NOTIF_CATEGORY_CALL &&
             static_cast<uint32_t>(now_ms - n->created) >= NOTIF_CALL_TIMEOUT_MS)) {
            // Needed for a call that a reader has locked: the free below then does nothing, and
            // the mark lets the unlock finish the job.
            prv_set(n, kqx_notif_removal_pending, true);
            prv_free_notification(i, true);
        } else if (age_check && n->datetime != 0) {
            uint32_t age = 0;
            // Takes the store lock a second time in this thread, as does the deletion below.
            Qxsys_Notif_GetAge(n->handle, &age);
            if (age >= NOTIF_MAX_AGE_S) {
                Qxsys_Notif_Delete(n->handle);
            } else {
                age_check = false;
            }
        }
        i = next;
    }
    QX_CHECK_AT(Qx_Vos_MutexUnlock(&s_lock) == kqx_ok, kQxSource, __LINE__);
}

void Qxsys_Notif_RemoveAll() {
    tQxVosLock lock(&s_lock);
    // Goes over the slots and not the list, so the links may change freely during the loop.
    for (uint8_t i = 0; i < NOTIF_MAX; ++i) {
        tQxNotification* n = &notifInfo.slots[i];
        if (prv_has(n, kqx_notif_in_use)) {
            // Lets a locked notification go at its unlock; an unlocked one is freed at once, and
            // the mark vanishes with its flags.
            prv_set(n, kqx_notif_removal_pending, true);
            prv_free_notification(i, false);
        }
    }
}

// The route hook runs before the store is emptied and without the store lock held by this
// function.
bool Qxsys_Notif_DismissAll() {
    tQxNotifRouteFn route = s_route_hook.load();
    if (route != nullptr) {
        route(0, kEventSwbDismissAll, 0);
    }
    Qxsys_Notif_RemoveAll();
    return true;
}

// Meant to be asked when something is visible: an empty result returns 0 but also reports the
// visible count to the assert log.
uint32_t Qxsys_Notif_GetLatest() {
    tQxVosLock lock(&s_lock);
    for (uint8_t i = notifInfo.alloc_tail; i != NOTIF_INVALID_IDX; i = notifInfo.slots[i].prev) {
        if (prv_has(&notifInfo.slots[i], kqx_notif_visible)) {
            return notifInfo.slots[i].handle;
        }
    }
    uint8_t count = notifInfo.visible_count;
    ASSERT_Log_Data(kAssertType, reinterpret_cast<uintptr_t>(&Qxsys_Notif_GetLatest), kQxSource, __LINE__,
                    "Qxsys_Notif_GetLatest", "false", &count, 1);
    return 0;
}

// Looks for the nearest visible notification on one side. The starting one need not be visible
// itself, and out is 0 whenever nothing is found or the handle is invalid.
static eQxStatus prv_neighbour(uint32_t handle, uint32_t* out, bool older) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    *out = 0;
    return prv_with(handle, [&](tQxNotification* n) {
        for (uint8_t i = older ? n->prev : n->next; i != NOTIF_INVALID_IDX;
             i = older ? notifInfo.slots[i].prev : notifInfo.slots[i].next) {
            if (prv_has(&notifInfo.slots[i], kqx_notif_visible)) {
                *out = notifInfo.slots[i].handle;
                return kqx_ok;
            }
        }
        return kqx_object_unavailable;
    });
}

eQxStatus Qxsys_Notif_GetPrevious(uint32_t handle, uint32_t* out_handle) {
    return prv_neighbour(handle, out_handle, true);
}
eQxStatus Qxsys_Notif_GetNext(uint32_t handle, uint32_t* out_handle) {
    return prv_neighbour(handle, out_handle, false);
}

// Position 0 is the newest. Hidden notifications count too, so the total can be higher than
// visible_count. With three in the list and the handle in the middle, the position is 1 and the
// count 3; an unknown handle leaves out_position untouched.
bool Qxsys_Notif_GetPosition(uint32_t handle, uint32_t* out_position, uint32_t* out_count) {
    tQxVosLock lock(&s_lock);
    bool found = false;
    uint32_t count = 0;
    for (uint8_t i = notifInfo.alloc_tail; i != NOTIF_INVALID_IDX; i = notifInfo.slots[i].prev) {
        if (handle != 0 && notifInfo.slots[i].handle == handle) {
            found = true;
            if (out_position != nullptr) {
                *out_position = count;
            }
        }
        // No early exit after the match, because the count needs the whole list.
        ++count;
    }
    if (out_count != nullptr) {
        *out_count = count;
    }
    return found;
}

uint32_t Qxsys_Notif_GetVisibleCount() {
    tQxVosLock lock(&s_lock);
    return notifInfo.visible_count;
}

uint32_t Qxsys_Notif_GetNewCount() {
    tQxVosLock lock(&s_lock);
    return notifInfo.new_count;
}

void Qxsys_Notif_ClearNewCount() {
    tQxVosLock lock(&s_lock);
    notifInfo.new_count = 0;
}

uint32_t Qxsys_Notif_FindByUid(uint32_t uid) {
    tQxVosLock lock(&s_lock);
    for (const tQxNotification& n : notifInfo.slots) {
        if (prv_has(&n, kqx_notif_in_use) && n.uid == uid && n.generation == Qx_ConnectionGeneration) {
            return n.handle;
        }
    }
    return 0;
}

// kqx_object_unavailable means a duplicate was found; kqx_ok means none, also for an invalid
// handle or an undated notification. It belongs after the texts and the date are complete, since
// the checksum grows as they arrive.
eQxStatus Qxsys_Notif_IsDuplicate(uint32_t handle) {
    tQxVosLock lock(&s_lock);
    tQxNotification* n = prv_slot(handle);
    if (n == nullptr || n->datetime == 0) {
        return kqx_ok;
    }
    for (const tQxNotification& o : notifInfo.slots) {
        // Compares lengths and checksum, not the texts themselves, so a match is very likely but
        // not certain.
        if (&o != n && prv_has(&o, kqx_notif_in_use) && o.datetime != 0 && o.primary_length == n->primary_length &&
            o.secondary_length == n->secondary_length && o.checksum == n->checksum) {
            return kqx_object_unavailable;
        }
    }
    return kqx_ok;
}

// Counts from the sort time, not from the date. With the clock at 1000, a sort time of 940 gives
// 60, and one of 1010, in the future, gives 0 and not a huge unsigned number.
eQxStatus Qxsys_Notif_GetAge(uint32_t handle, uint32_t* out_seconds) {
    if (out_seconds == nullptr) {
        return kqx_invalid_param;
    }
    *out_seconds = 0;
    return prv_with(handle, [&](tQxNotification* n) {
        uint32_t now = Qx_Vos_GetRtcSeconds(nullptr);
        *out_seconds = now > n->sort_time ? now - n->sort_time : 0;
        return kqx_ok;
    });
}

eQxStatus Qxsys_Notif_RegisterClient(tQxVosMsgQueueHandle queue, uint16_t mask) {
    tQxVosLock lock(&s_lock);
    return Qxutil_MsgMgr_RegisterClient(&s_events, prv_client_closed, queue, mask);
}

eQxStatus Qxsys_Notif_UnregisterClient(tQxVosMsgQueueHandle queue) {
    // The channel's close step takes the store lock itself: the channel is
    // found under the lock and closed after it.
    tQxVosMsgChannelHandle channel = 0;
    {
        tQxVosLock lock(&s_lock);
        for (const tQxutilMsgMgrClient& slot : s_clients) {
            auto c = static_cast<tQxVosMsgChannelHandle>(slot.channel);
            // Channel 0 marks an unused client slot.
            if (c != 0 && Qx_Vos_MsgChannelGetQueue(c, kqx_msg_notification) == queue) {
                channel = c;
                break;
            }
        }
    }
    return channel == 0 ? kqx_invalid_param : Qx_Vos_MsgChannelClose(channel);
}

void Qxsys_Notif_PrintAll() {
    tQxVosLock lock(&s_lock);
    for (uint8_t i = notifInfo.alloc_head; i != NOTIF_INVALID_IDX; i = notifInfo.slots[i].next) {
        tQxNotification* n = &notifInfo.slots[i];
        if (!prv_has(n, kqx_notif_visible)) {
            continue;
        }
        // Remembers whether the flag was set here, so that a reader's own lock survives the
        // printing. The flags printed below therefore include the locked bit even for a
        // notification no reader holds.
        bool locked_here = !prv_has(n, kqx_notif_locked);
        prv_set(n, kqx_notif_locked, true);
        char line[96];
        Qx_Print_String("\r\n=============================================");
        snprintf(line, sizeof(line), "\r\nNotification handle: 0x%x (%u)", n->handle, n->handle);
        Qx_Print_String(line);
        snprintf(line, sizeof(line), "\r\nNotification category:     %u", n->category);
        Qx_Print_String(line);
        snprintf(line, sizeof(line), "\r\nNotification app icon id:  %u", n->icon_id);
        Qx_Print_String(line);
        snprintf(line, sizeof(line), "\r\nNotification uid:          %u", n->uid);
        Qx_Print_String(line);
        snprintf(line, sizeof(line), "\r\nNotification flags:        0x%04x", n->flags);
        Qx_Print_String(line);
        snprintf(line, sizeof(line), "\r\nNotification CRC:          0x%04x", n->checksum);
        Qx_Print_String(line);
        if (n->block != nullptr) {
            if (n->secondary_length > 1) {
                prv_print_text("Secondary Message length ", "Secondary Message: ", n->block, n->secondary_length);
            }
            if (n->primary_length > 1) {
                prv_print_text("Primary Message length ", "Primary Message: ", n->primary, n->primary_length);
            }
            if (n->subtitle_length > 1) {
                prv_print_text("Subtitle length ", "Subtitle: ", n->subtitle, n->subtitle_length);
            }
        }
        if (n->datetime != 0) {
            uint32_t age = 0;
            Qxsys_Notif_GetAge(n->handle, &age);
            snprintf(line, sizeof(line), "\r\nDatetime in seconds (unix epoch): %u\r\nRelative time (s): %u",
                     n->datetime, age);
            Qx_Print_String(line);
        }
        if (n->block != nullptr && n->app_name_length > 1) {
            prv_print_text("App Display Name length ", "Application Display Name: ", prv_text(n, kAttrAppName),
                           n->app_name_length);
        }
        struct {
            uint16_t flag;
            eAttr attr;
            const char* label;
            const char* none;
        } actions[] = {{kqx_notif_positive_action, kAttrPositive, "Positive Action: ", "Positive Action (no label)."},
                       {kqx_notif_negative_action, kAttrNegative, "Negative Action: ", "Negative Action (no label)."}};
        for (const auto& a : actions) {
            if (!prv_has(n, a.flag)) {
                continue;
            }
            const char* text = prv_text(n, a.attr);
            Qx_Print_String("\r\n");
            // The text is null when the action was announced but no text has created a block.
            if (text != nullptr && text[0] != '\0') {
                Qx_Print_String(a.label);
                Qx_Print_String(text);
            } else {
                Qx_Print_String("\t");
                Qx_Print_String(a.none);
            }
        }
        Qx_Print_String("\r\nSilent: ");
        Qx_Print_String(prv_has(n, kqx_notif_silent) ? "true" : "false");
        Qx_Print_String("\r\n");
        if (locked_here) {
            prv_set(n, kqx_notif_locked, false);
        }
    }
}

eQxStatus Qxsys_Notif_SetCategory(uint32_t handle, uint8_t category) {
    return prv_with(handle, [&](tQxNotification* n) {
        // The handle is checked first, but both failures give the same status, and the old
        // category stays.
        if (category > NOTIF_CATEGORY_MAX) {
            return kqx_invalid_param;
        }
        n->category = category;
        return kqx_ok;
    });
}
int32_t Qxsys_Notif_GetCategory(uint32_t handle) {
    // -1 lies outside the uint8_t range, so an invalid handle cannot be mistaken for a category.
    return prv_read(handle, -1, [](tQxNotification* n) { return static_cast<int32_t>(n->category); });
}

eQxStatus Qxsys_Notif_SetIconId(uint32_t handle, uint8_t icon_id) {
    return prv_with(handle, [&](tQxNotification* n) {
        if (icon_id > NOTIF_ICON_MAX) {
            return kqx_invalid_param;
        }
        n->icon_id = icon_id;
        return kqx_ok;
    });
}
uint8_t Qxsys_Notif_GetIconId(uint32_t handle) {
    return prv_read(handle, uint8_t{0}, [](tQxNotification* n) { return n->icon_id; });
}

eQxStatus Qxsys_Notif_SetUid(uint32_t handle, uint32_t uid) {
    return prv_with(handle, [&](tQxNotification* n) {
        // The generation stays as it was when the slot was taken, so a new uid can still be found
        // only under that connection.
        n->uid = uid;
        return kqx_ok;
    });
}
uint32_t Qxsys_Notif_GetUid(uint32_t handle) {
    return prv_read(handle, 0u, [](tQxNotification* n) { return n->uid; });
}

eQxStatus Qxsys_Notif_SetAppKey(uint32_t handle, uint32_t key) {
    return prv_with(handle, [&](tQxNotification* n) {
        n->app_key = key;
        return kqx_ok;
    });
}
uint32_t Qxsys_Notif_GetAppKey(uint32_t handle) {
    return prv_read(handle, 0u, [](tQxNotification* n) { return n->app_key; });
}

eQxStatus Qxsys_Notif_SetDatetime(uint32_t handle, uint32_t seconds) {
    return prv_with(handle, [&](tQxNotification* n) {
        n->datetime = seconds;
        // The bytes go in lowest first: 0x01020304 is fed as 04 03 02 01. Each call feeds the
        // checksum again, so setting the date twice gives another checksum than setting it once.
        uint8_t bytes[4] = {static_cast<uint8_t>(seconds), static_cast<uint8_t>(seconds >> 8),
                            static_cast<uint8_t>(seconds >> 16), static_cast<uint8_t>(seconds >> 24)};
        prv_feed_checksum(n, bytes, sizeof(bytes));
        return kqx_ok;
    });
}
eQxStatus Qxsys_Notif_GetDatetime(uint32_t handle, uint32_t* out_seconds) {
    if (out_seconds == nullptr) {
        return kqx_invalid_param;
    }
    return prv_with(handle, [&](tQxNotification* n) {
        *out_seconds = n->datetime;
        return kqx_ok;
    });
}

eQxStatus Qxsys_Notif_SetSortTime(uint32_t handle, uint32_t seconds) {
    return prv_with(handle, [&](tQxNotification* n) {
        // Changes the value only; the place in the list follows at the next Qxsys_Notif_Resort or
        // Qxsys_Notif_Show.
        n->sort_time = seconds;
        return kqx_ok;
    });
}
uint32_t Qxsys_Notif_GetSortTime(uint32_t handle) {
    return prv_read(handle, 0u, [](tQxNotification* n) { return n->sort_time; });
}
eQxStatus Qxsys_Notif_SetSortTimeFromDatetime(uint32_t handle) {
    return prv_with(handle, [](tQxNotification* n) {
        // Schedule entries sort by the present time instead of their date, so the category and the
        // date must be set before this call.
        n->sort_time = n->category == NOTIF_CATEGORY_SCHEDULE ? Qx_Vos_GetRtcSeconds(nullptr) : n->datetime;
        return kqx_ok;
    });
}

eQxStatus Qxsys_Notif_SetSilent(uint32_t handle, bool silent) { return prv_set_flag(handle, kqx_notif_silent, silent); }
bool Qxsys_Notif_IsSilent(uint32_t handle) { return prv_get_flag(handle, kqx_notif_silent); }

eQxStatus Qxsys_Notif_SetActions(uint32_t handle, bool positive, bool negative) {
    return prv_with(handle, [&](tQxNotification* n) {
        prv_set(n, kqx_notif_positive_action, positive);
        prv_set(n, kqx_notif_negative_action, negative);
        return kqx_ok;
    });
}
eQxStatus Qxsys_Notif_GetActions(uint32_t handle, bool* out_positive, bool* out_negative) {
    if (out_positive == nullptr || out_negative == nullptr) {
        return kqx_invalid_param;
    }
    return prv_with(handle, [&](tQxNotification* n) {
        *out_positive = prv_has(n, kqx_notif_positive_action);
        *out_negative = prv_has(n, kqx_notif_negative_action);
        return kqx_ok;
    });
}

// With this flag set, Qxsys_Notif_SetAppNameForApp shows the notification at the moment its
// application name is complete.
eQxStatus Qxsys_Notif_SetShowOnAppName(uint32_t handle, bool show) {
    return prv_set_flag(handle, kqx_notif_show_on_app_name, show);
}
bool Qxsys_Notif_GetShowOnAppName(uint32_t handle) { return prv_get_flag(handle, kqx_notif_show_on_app_name); }
eQxStatus Qxsys_Notif_HasAppName(uint32_t handle, bool* out) {
    return prv_get_flag_out(handle, kqx_notif_app_name_complete, out);
}
eQxStatus Qxsys_Notif_SetFlag10(uint32_t handle) { return prv_set_flag(handle, kqx_notif_flag10, true); }
bool Qxsys_Notif_GetFlag10(uint32_t handle) { return prv_get_flag(handle, kqx_notif_flag10); }
eQxStatus Qxsys_Notif_SetFlag11(uint32_t handle, bool value) { return prv_set_flag(handle, kqx_notif_flag11, value); }
eQxStatus Qxsys_Notif_GetFlag11(uint32_t handle, bool* out) { return prv_get_flag_out(handle, kqx_notif_flag11, out); }
eQxStatus Qxsys_Notif_SetFlag14(uint32_t handle, bool value) { return prv_set_flag(handle, kqx_notif_flag14, value); }
bool Qxsys_Notif_GetFlag14(uint32_t handle) { return prv_get_flag(handle, kqx_notif_flag14); }

bool Qxsys_Notif_HasText(uint32_t handle) {
    tQxVosLock lock(&s_lock);
    tQxNotification* n = prv_slot(handle);
    // Unlike the getters with a fallback, this one requires a valid handle. True means that a data
    // block exists, which is so from the first chunk on, before any text is complete.
    QX_CHECK_AT(n != nullptr, kQxSource, __LINE__);
    return prv_has(n, kqx_notif_has_block);
}

// Takes a slot index, not a handle.
bool Qxsys_Notif_IsCallSlot(uint32_t slot) {
    tQxVosLock lock(&s_lock);
    return slot < NOTIF_MAX && notifInfo.slots[slot].category == NOTIF_CATEGORY_CALL;
}

eQxStatus Qxsys_Notif_SetSecondaryMessage(uint32_t handle, uint32_t total, const void* data, uint32_t* chunk,
                                          uint32_t offset) {
    return prv_set_text(handle, kAttrSecondary, total, data, chunk, offset);
}
eQxStatus Qxsys_Notif_SetPrimaryMessage(uint32_t handle, uint32_t total, const void* data, uint32_t* chunk,
                                        uint32_t offset) {
    return prv_set_text(handle, kAttrPrimary, total, data, chunk, offset);
}
eQxStatus Qxsys_Notif_SetSubtitle(uint32_t handle, uint32_t total, const void* data, uint32_t* chunk, uint32_t offset) {
    return prv_set_text(handle, kAttrSubtitle, total, data, chunk, offset);
}

eQxStatus Qxsys_Notif_SetActionLabel(uint32_t handle, bool positive, uint32_t total, const void* data, uint32_t* chunk,
                                     uint32_t offset) {
    // The action exists even without a label, so the flag is set before the total is looked at.
    // Flag and text are set under separate holds of the lock.
    eQxStatus rc = prv_set_flag(handle, positive ? kqx_notif_positive_action : kqx_notif_negative_action, true);
    if (rc != kqx_ok || total == 0) {
        return rc;
    }
    return prv_set_text(handle, positive ? kAttrPositive : kAttrNegative, total, data, chunk, offset);
}

// Delivers one chunk to every listed notification of the application whose name is still
// incomplete. Without such a notification chunk is unchanged and the result is still kqx_ok.
eQxStatus Qxsys_Notif_SetAppNameForApp(uint32_t app_key, uint32_t total, const void* data, uint32_t* chunk,
                                       uint32_t offset) {
    if (data == nullptr || chunk == nullptr) {
        return kqx_invalid_param;
    }
    tQxVosLock lock(&s_lock);
    // prv_set_attr may shorten its chunk argument, so each notification starts again from the size
    // the caller gave.
    uint32_t given = *chunk;
    for (uint8_t i = notifInfo.alloc_head; i != NOTIF_INVALID_IDX;) {
        tQxNotification* n = &notifInfo.slots[i];
        // Read in advance because prv_show may move this notification to another place in the
        // list.
        i = n->next;
        if (n->app_key != app_key || prv_has(n, kqx_notif_app_name_complete)) {
            continue;
        }
        uint32_t piece = given;
        if (prv_set_attr(n, kAttrAppName, total, data, &piece, offset)) {
            prv_set(n, kqx_notif_app_name_complete, true);
            if (prv_has(n, kqx_notif_show_on_app_name)) {
                prv_show(n);
            }
        }
        *chunk = piece;
    }
    return kqx_ok;
}

// Gives a notification the name that another one of the same application already has. 1 means a
// complete name was found and handed on, 0 that there was none or the handle is invalid.
int32_t Qxsys_Notif_ShareAppName(uint32_t handle) {
    tQxVosLock lock(&s_lock);
    tQxNotification* n = prv_slot(handle);
    if (n == nullptr) {
        return 0;
    }
    for (uint8_t i = notifInfo.alloc_head; i != NOTIF_INVALID_IDX; i = notifInfo.slots[i].next) {
        tQxNotification* o = &notifInfo.slots[i];
        const char* name = o != n ? prv_text(o, kAttrAppName) : nullptr;
        if (o->app_key == n->app_key && name != nullptr && prv_has(o, kqx_notif_app_name_complete) && name[0] != '\0') {
            // A copy is needed: handing the name on may have to allocate a block, and that can
            // free the very notification the name comes from.
            char copy[NOTIF_MAX_APP_NAME + 1];
            snprintf(copy, sizeof(copy), "%s", name);
            uint32_t length = static_cast<uint32_t>(strlen(copy));
            // Total and chunk are both the full length at offset 0, so the name arrives in one
            // piece. It reaches all notifications with this key that lack a name, not only this
            // one.
            Qxsys_Notif_SetAppNameForApp(n->app_key, length, copy, &length, 0);
            return 1;
        }
    }
    return 0;
}

// Call Qxsys_Notif_SetLocked on the handle first; without the lock, this and the getters below
// return kqx_invalid_param.
eQxStatus Qxsys_Notif_GetPrimaryMessage(uint32_t handle, const char** out) {
    return prv_get_text(handle, kAttrPrimary, out);
}
eQxStatus Qxsys_Notif_GetSecondaryMessage(uint32_t handle, const char** out) {
    return prv_get_text(handle, kAttrSecondary, out);
}
eQxStatus Qxsys_Notif_GetSubtitle(uint32_t handle, const char** out) {
    return prv_get_text(handle, kAttrSubtitle, out);
}
eQxStatus Qxsys_Notif_GetAppName(uint32_t handle, const char** out) { return prv_get_text(handle, kAttrAppName, out); }
eQxStatus Qxsys_Notif_GetActionLabel(uint32_t handle, bool positive, const char** out) {
    return prv_get_text(handle, positive ? kAttrPositive : kAttrNegative, out);
}
eQxStatus Qxsys_Notif_CopyPrimaryMessage(uint32_t handle, char* destination, uint32_t* size) {
    return prv_copy_text(handle, kAttrPrimary, destination, size);
}
eQxStatus Qxsys_Notif_CopySecondaryMessage(uint32_t handle, char* destination, uint32_t* size) {
    return prv_copy_text(handle, kAttrSecondary, destination, size);
}
