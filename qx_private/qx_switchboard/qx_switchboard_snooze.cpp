/*
 * Hides a record for an interval and brings it back when a timer fires. A snooze request finds or
 * fills a slot for the section, counts one snooze off, lists the slot by trigger time, rewrites
 * the count in the record file and announces the record as removed; the timer handler later
 * announces it as added. The slot then stays listed but idle, so the next snooze of the section
 * goes on from the remembered count. One timer serves all slots and is armed for the first listed
 * one. Handlers and queries take the record store's lock, and Init must run before requests
 * arrive.
 */
#include "qx_private/qx_switchboard/qx_switchboard_snooze.h"

#include <atomic>
#include <cstring>

#include <pb_decode.h>
#include <pb_encode.h>

#include "products/common/src/vimo_stubs/qx_service_thread_queue_sim.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_switchboard/qx_switchboard_data_access.h"
#include "qx_private/qx_switchboard/qx_switchboard_endpoints.h"
#include "qx_private/qx_switchboard/qx_switchboard_record_store.h"
#include "qx_private/qx_switchboard/qx_switchboard_util.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr char kQxSource[] = "qx_private/qx_switchboard/qx_switchboard_snooze";

namespace {
// Idle marks are the largest values, so an idle trigger time lies beyond the clock and an idle
// sort key is not below any running one.
constexpr uint32_t kIdle32 = 0xFFFFFFFFu;
constexpr uint64_t kIdle64 = UINT64_MAX;

tQxSwbSnoozeSlot s_slots[QX_SWB_SNOOZE_SLOTS];
tQxutilList s_list;
tQxVosTimerHandle s_timer;
// Installed without the store's lock, so it is atomic to let one thread set it while another runs
// the snooze handler.
std::atomic<tQxSwbPopupDiscardFn> s_discard_hook{nullptr};

static_assert(offsetof(tQxSwbSnoozeSlot, trigger_second) == sizeof(tQxutilListNode),
              "the list's sort key follows the node");

bool prv_before(uint32_t new_key, uint32_t listed_key) { return listed_key < new_key; }

// Takes the slot out of the list before the memset, which would otherwise wipe the links its
// neighbours depend on. The zeroed record id marks the slot free, and the idle values keep it from
// counting as a running snooze.
void prv_free(tQxSwbSnoozeSlot* slot) {
    Qxutil_List_Remove(&slot->node);
    memset(slot, 0, sizeof(*slot));
    slot->snoozes_left = kIdle32;
    slot->interval_ms = kIdle32;
    slot->trigger_second = kIdle32;
    slot->trigger_time_ms = kIdle64;
}

// Relies on prv_free zeroing the node: a null next means the slot is not in the list.
bool prv_linked(const tQxSwbSnoozeSlot* slot) { return slot->node.next != nullptr; }

uint64_t prv_now_ms() {
    uint64_t now = 0;
    Qx_Vos_GetTimeMs64(&now);
    return now;
}

tQxSwbSnoozeSlot* prv_find_section(uint32_t section_id) {
    for (tQxSwbSnoozeSlot& slot : s_slots) {
        if (slot.record_id != 0 && prv_linked(&slot) && slot.section_id == section_id) {
            return &slot;
        }
    }
    return nullptr;
}

// Has to follow each change of trigger_second, since the list does not notice a changed key by
// itself.
void prv_reinsert(tQxSwbSnoozeSlot* slot) {
    Qxutil_List_Remove(&slot->node);
    Qxutil_List_InsertSorted(&s_list, &slot->node);
}

// Both interval and count are required; a nonzero return makes DecodeSnooze give -2 and the
// handler free the slot. The optional carried value is kept only to be written back unchanged.
int32_t prv_fill_slot(void* user_data, const tQxSwbSnooze* body) {
    tQxSwbSnoozeSlot* slot = static_cast<tQxSwbSnoozeSlot*>(user_data);
    if (!body->has_interval_s || !body->has_remaining) {
        return -1;
    }
    slot->snoozes_left = body->remaining;
    slot->interval_ms = body->interval_s * 1000u;
    slot->has_field1 = body->has_carried ? 1 : 0;
    slot->field1 = body->carried;
    return 0;
}

// Applies the same tests as the handler's path, but needs no slot, so user_data may be null.
int32_t prv_can_snooze(void* user_data, const tQxSwbSnooze* body) {
    return body->has_interval_s && body->has_remaining && body->remaining != 0 ? 0 : -1;
}

// A varint written in exactly width bytes (non-minimal forms are valid).
bool prv_put_padded_varint(pb_ostream_t* stream, uint64_t value, uint32_t width) {
    for (uint32_t i = 0; i < width; ++i) {
        pb_byte_t byte = static_cast<pb_byte_t>(value & 0x7F);
        value >>= 7;
        // Each byte but the last has the continuation bit set, even when the bits above it are
        // zero. Value 2 in width 2 becomes 0x82 0x00, which decodes to 2 again.
        if (i + 1 < width) {
            byte |= 0x80;
        }
        if (!pb_write(stream, &byte, 1)) {
            return false;
        }
    }
    // Bits left over mean the width was too small for the value.
    return value == 0;
}

uint32_t prv_varint_size(uint64_t value) {
    uint32_t n = 1;
    // Each byte carries seven bits: 127 takes one byte, 128 takes two, and zero still takes one.
    while (value >= 0x80) {
        value >>= 7;
        ++n;
    }
    return n;
}
}  // namespace

void Qx_Switchboard_SetPopupDiscardHook(tQxSwbPopupDiscardFn hook) { s_discard_hook.store(hook); }

eQxStatus Qx_Switchboard_EndpointSnooze_Init() {
    eQxStatus rc = Qx_Switchboard_Router_Register(SWBID_EVENT_SNOOZE, Qxsys_ServiceThread_GetQueue(0), 0);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Can't register for SWBID_EVENT_SNOOZE");
        return rc;
    }
    rc = Qx_Vos_TimerCreate(&s_timer, Qxsys_ServiceThread_GetQueue(0), QX_SWB_SNOOZE_TIMER_SUBTYPE);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Can't create timer for snooze");
    } else if ((rc = Qxutil_List_Init(&s_list, prv_before)) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Can't initiate timer list for snooze");
    }
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Can't create and register with timer");
        return rc;
    }
    // prv_free works on the slot's node, so the slot is zeroed first and then given its idle
    // values.
    for (tQxSwbSnoozeSlot& slot : s_slots) {
        memset(&slot, 0, sizeof(slot));
        prv_free(&slot);
    }
    return kqx_ok;
}

tQxVosTimerHandle Qx_Switchboard_EndpointSnooze_GetTimer() { return s_timer; }

void Qx_Switchboard_EndpointSnooze_ResetForTest() {
    // Slots are emptied while the timer still exists; the zeroed handle afterwards prevents a
    // second delete.
    Qx_Switchboard_EndpointSnooze_ClearAll();
    if (s_timer != 0) {
        Qx_Vos_TimerDelete(s_timer);
        s_timer = 0;
    }
}

int32_t Qx_Switchboard_DecodeSnooze(FILE* file, uint32_t length, tQxSwbSnoozeFn fn, void* user_data) {
    if (file == nullptr || fn == nullptr) {
        return -1;
    }
    pb_istream_t stream;
    // The file must stand at the first byte of the body, as length limits how far the decoder
    // reads from there.
    Qx_Switchboard_Util_FileInputStream(file, length, &stream);
    tQxSwbSnooze body = tQxSwbSnooze_init_zero;
    if (!pb_decode(&stream, tQxSwbSnooze_fields, &body)) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Error parsing incoming switchboard record [%s]",
                    Qx_Switchboard_Util_ErrText(&stream));
        return -1;
    }
    if (fn(user_data, &body) != 0) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "callback not successfully executed for snooze expression");
        return -2;
    }
    return 0;
}

int32_t Qx_Switchboard_UpdateSnooze(uint64_t file_offset, const tQxSwbSnooze* body, uint32_t record_id,
                                    uint32_t old_length) {
    // The 2 stands for the one-byte tags of fields 2 and 3; field 1 adds its tag and value only
    // when present.
    uint32_t minimal = 2 + prv_varint_size(body->interval_s) + prv_varint_size(body->remaining) +
                       (body->has_carried ? 1 + prv_varint_size(body->carried) : 0);
    // The count absorbs the slack when its encoding shrinks. With interval 600 and a count going
    // from 128 to 127, the old body has 6 bytes and the new one needs 5, so the count is written
    // in 2 bytes as 0xFF 0x00 and the length stays 6.
    uint32_t remaining_width = prv_varint_size(body->remaining) + (old_length > minimal ? old_length - minimal : 0);
    uint8_t buffer[QX_SWB_SNOOZE_BUFFER];
    pb_ostream_t stream = pb_ostream_from_buffer(buffer, sizeof(buffer));
    // A body cannot grow in place, a length of 128 or more would need a second prefix byte, and a
    // 64-bit varint has at most 10 bytes.
    bool ok = old_length >= minimal && old_length < 0x80 && remaining_width <= 10;
    ok = ok && pb_encode_varint(&stream, old_length);
    if (ok && body->has_carried) {
        ok = pb_encode_tag(&stream, PB_WT_VARINT, 1) && pb_encode_varint(&stream, body->carried);
    }
    ok = ok && pb_encode_tag(&stream, PB_WT_VARINT, 2) && pb_encode_varint(&stream, body->interval_s);
    ok = ok && pb_encode_tag(&stream, PB_WT_VARINT, 3) &&
         prv_put_padded_varint(&stream, body->remaining, remaining_width);
    // The total must be exactly the old body plus its prefix byte; otherwise bytes of the
    // neighbouring data would be overwritten or stale ones left behind. Nothing has been written
    // to the file yet at this point.
    if (!ok || stream.bytes_written != old_length + 1) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to encode snooze expression");
        return -1;
    }
    if (Qx_Switchboard_RecordStore_WriteRecord(record_id, static_cast<int64_t>(file_offset), SEEK_SET, buffer,
                                               static_cast<uint32_t>(stream.bytes_written)) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to update the snooze expression from record %u in the file",
                    record_id);
        return -2;
    }
    return 0;
}

eQxStatus Qx_Switchboard_EndpointSnooze_Handle(const tQxSwbEndpointMsg* msg) {
    QX_CHECK_AT(msg != nullptr, kQxSource, __LINE__);
    // The slots are shared with record deletion on other threads, under the store's lock.
    tQxSwbStoreLock lock;
    const uint32_t section_id = msg->context;
    // Zeroed because the CloseSection at the end runs on each path, also when no section was
    // opened.
    tQxSwbOpenSection open = {};
    eQxStatus rc = kqx_ok;
    uint32_t type = 0;
    rc = Qx_Switchboard_DataAccess_GetSectionType(section_id, &type);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed retrieving type for section %lu:%lu, err=%d",
                    static_cast<unsigned long>(msg->record_id), static_cast<unsigned long>(section_id), rc);
    } else if (type != kqx_swb_section_snooze) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Section %lu:%lu not an Snooze Expression (type=%lu)",
                    static_cast<unsigned long>(msg->record_id), static_cast<unsigned long>(section_id),
                    static_cast<unsigned long>(type));
        rc = kqx_object_unavailable;
    } else {
        rc = Qx_Switchboard_OpenSection(section_id, kqx_swb_client_endpoint_snooze, &open);
    }
    long body_position = -1;
    if (rc == kqx_ok) {
        // The position is that of the first body byte. It must be above 0 because the length
        // prefix sits one byte before it.
        body_position = ftell(open.file);
        if (body_position <= 0) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Error getting offset of the snooze expression %u in the file",
                        section_id);
        }
    }
    if (rc == kqx_ok && body_position > 0) {
        // A slot left from an earlier snooze of this section already holds the count and interval,
        // so the file is decoded only when there is none.
        tQxSwbSnoozeSlot* slot = prv_find_section(section_id);
        bool fresh = false;
        if (slot == nullptr) {
            for (tQxSwbSnoozeSlot& s : s_slots) {
                if (s.record_id == 0) {
                    slot = &s;
                    break;
                }
            }
            if (slot == nullptr) {
                Qx_DebugLog(kQxDebugLogLevel_Error, "Can't get any slot for snooze timer");
                rc = kqx_error;
            } else {
                fresh = true;
                // The ids are set before decoding; if that fails, prv_free clears them and the
                // slot is free again. The lock keeps others from seeing it half filled.
                slot->record_id = open.record_id;
                slot->section_id = section_id;
                if (Qx_Switchboard_DecodeSnooze(open.file, open.length, prv_fill_slot, slot) != 0) {
                    prv_free(slot);
                    slot = nullptr;
                    rc = kqx_error;
                } else {
                    Qxutil_List_NodeInit(&slot->node);
                }
            }
        }
        // A section with no snooze left is refused; nothing changes.
        if (slot != nullptr && (slot->snoozes_left == 0 || slot->snoozes_left == kIdle32)) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "No snooze left for section %u", section_id);
            if (fresh) {
                prv_free(slot);
            }
            slot = nullptr;
            rc = kqx_error;
        }
        if (slot != nullptr) {
            --slot->snoozes_left;
            slot->trigger_time_ms = prv_now_ms() + slot->interval_ms;
            // The key is the next whole second after the trigger: both 10000 ms and 10500 ms give
            // 11. The exact time stays in trigger_time_ms, which the timer handler compares.
            slot->trigger_second = static_cast<uint32_t>(slot->trigger_time_ms / 1000u + 1u);
            prv_reinsert(slot);
            tQxutilListNode* first = nullptr;
            // The timer is set only when this slot comes first; otherwise it is already due for an
            // earlier slot, and the handler arms it for the next one.
            if (Qxutil_List_GetFirst(&s_list, &first) == kqx_ok && first == &slot->node) {
                rc = Qx_Vos_TimerEnableRelNow(s_timer, slot->interval_ms);
            }
            // The body is rebuilt in full from the slot, with the interval turned back into
            // seconds: 600000 ms is written as 600.
            tQxSwbSnooze body = tQxSwbSnooze_init_zero;
            body.has_carried = slot->has_field1 != 0;
            body.carried = slot->field1;
            body.has_interval_s = true;
            body.interval_s = slot->interval_ms / 1000u;
            body.has_remaining = true;
            body.remaining = slot->snoozes_left;
            // Writing starts at the length prefix, one byte before the body.
            if (rc == kqx_ok && Qx_Switchboard_UpdateSnooze(static_cast<uint64_t>(body_position - 1), &body,
                                                            open.record_id, open.length) != 0) {
                rc = kqx_error;
            }
            if (rc != kqx_ok) {
                // After a failed timer or write the slot is given up, so the record is not hidden
                // and a later request reads the count from the file again. A timer left armed does
                // no harm: its handler looks at the list afresh.
                prv_free(slot);
            } else {
                // Sent after the slot has its trigger time, so IsRecordHidden already answers true
                // for whoever handles the change.
                Qx_Switchboard_NotifyRecordStoreChange(kqx_swb_change_removed, open.record_id);
                // Loaded once, so the null test and the call use the same pointer. A popup that
                // fails to close is only logged, as the snooze itself has taken effect.
                tQxSwbPopupDiscardFn discard = s_discard_hook.load();
                if (discard != nullptr && discard(QX_SWB_NOTIFICATION_CENTER_POPUP) != kqx_ok) {
                    Qx_DebugLog(kQxDebugLogLevel_Error, "Can't close the notification center popup");
                }
            }
        }
    }
    Qx_Switchboard_CloseSection(&open);
    // Reached on success and failure alike once the lock is taken, so the message's reference is
    // given back just once.
    if (msg->record_id != 0) {
        Qx_Switchboard_RecordStore_ReleaseReference(msg->record_id, kqx_swb_client_endpoint_snooze);
    }
    return rc;
}

eQxStatus Qx_Switchboard_EndpointSnooze_HandleTimer(uint16_t type, uint16_t subtype, uint32_t time, uint64_t payload) {
    if (type != kqx_msg_timer || subtype != QX_SWB_SNOOZE_TIMER_SUBTYPE) {
        return kqx_ok;
    }
    tQxSwbStoreLock lock;
    // Each pass handles the first listed slot and then reads the clock again, so several snoozes
    // that are due end in one timer message.
    for (;;) {
        uint64_t now = prv_now_ms();
        tQxutilListNode* first = nullptr;
        if (Qxutil_List_GetFirst(&s_list, &first) != kqx_ok || first == nullptr) {
            return kqx_ok;
        }
        // The node is the slot's first member, so its address is also the slot's.
        tQxSwbSnoozeSlot* slot = reinterpret_cast<tQxSwbSnoozeSlot*>(first);
        if (slot->trigger_time_ms > now) {
            // An idle slot at the head means there is nothing to wait for, so the timer stays off.
            if (slot->trigger_time_ms != kIdle64) {
                Qx_Vos_TimerEnableRelNow(s_timer, static_cast<uint32_t>(slot->trigger_time_ms - now));
            }
            return kqx_ok;
        }
        uint32_t record_id = slot->record_id;
        // The slot goes idle before the change is announced, so IsRecordHidden no longer holds the
        // record back when its sections are added. It stays in the list with its remaining count
        // for the next snooze.
        slot->trigger_time_ms = kIdle64;
        slot->trigger_second = kIdle32;
        prv_reinsert(slot);
        Qx_Switchboard_NotifyRecordStoreChange(kqx_swb_change_added, record_id);
    }
}

void Qx_Switchboard_EndpointSnooze_RemoveRecord(uint32_t record_id) {
    if (record_id == 0) {
        // Zero marks free slots, so it is not a record to look for.
        return;
    }
    tQxSwbStoreLock lock;
    for (tQxSwbSnoozeSlot& slot : s_slots) {
        // The loop goes on after a match, because slots are kept per section and a record may own
        // several.
        if (slot.record_id == record_id) {
            prv_free(&slot);
        }
    }
}

bool Qx_Switchboard_EndpointSnooze_IsRecordHidden(uint32_t record_id) {
    if (record_id == 0) {
        return false;
    }
    tQxSwbStoreLock lock;
    for (const tQxSwbSnoozeSlot& slot : s_slots) {
        // An idle slot only remembers the count; a set trigger time is what hides the record.
        if (slot.record_id == record_id && slot.trigger_time_ms != kIdle64) {
            return true;
        }
    }
    return false;
}

const tQxSwbSnoozeSlot* Qx_Switchboard_EndpointSnooze_GetFirst() {
    tQxSwbStoreLock lock;
    tQxutilListNode* first = nullptr;
    // A null link means the list has not been initialised yet, so it must not be asked for its
    // first node.
    if (s_list.links.next == nullptr || Qxutil_List_GetFirst(&s_list, &first) != kqx_ok) {
        return nullptr;
    }
    return reinterpret_cast<const tQxSwbSnoozeSlot*>(first);
}

void Qx_Switchboard_EndpointSnooze_ClearAll() {
    tQxSwbStoreLock lock;
    // Drops the slots without announcing any change, so records hidden at that moment are not
    // brought back by this call.
    for (tQxSwbSnoozeSlot& slot : s_slots) {
        prv_free(&slot);
    }
}

bool Qx_Switchboard_SnoozeAvailable(uint32_t section_id) {
    uint32_t type = 0;
    eQxStatus rc = Qx_Switchboard_DataAccess_GetSectionType(section_id, &type);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed retrieving type for section %u, err=%d", section_id, rc);
        return false;
    }
    if (type != kqx_swb_section_snooze) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Section %u not an Snooze Expression (type=%u)", section_id, type);
        return false;
    }
    tQxSwbOpenSection open;
    if (Qx_Switchboard_OpenSection(section_id, kqx_swb_client_popup_notif_single, &open) != kqx_ok) {
        return false;
    }
    // Reads the count from the file and leaves the slots alone; the two agree because the handler
    // writes each new count back before it reports success.
    bool available = Qx_Switchboard_DecodeSnooze(open.file, open.length, prv_can_snooze, nullptr) == 0;
    Qx_Switchboard_CloseSection(&open);
    return available;
}
