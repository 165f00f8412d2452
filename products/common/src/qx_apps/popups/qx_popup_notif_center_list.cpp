// The notification center's list side: the table of at most 30 stored
// notifications built from the records' NotificationCenterExpression sections,
// ordered newest first.
#include <algorithm>
#include <cstring>

#include "products/common/src/qx_apps/popups/qx_popup_notif_center.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_system/qx_debug_log.h"

// Keeps a fixed table of notification entries in step with the stored records and answers lookups
// by index, position or section. BuildNotifIdList is the way in: it drops entries whose record is
// gone, walks the sections to fill free slots, then sorts and recounts. The lookups and the
// removal rely on that last step, since they take the first s_count slots to be in use and newest
// first. A walk starts over when the section cache changes, so its callbacks must stand seeing one
// section twice.
static constexpr char kQxSource[] = "products/common/src/qx_apps/popups/qx_popup_notif_center_list.cpp";

namespace {

constexpr uint32_t kHolder = kqx_swb_client_notification_center;
constexpr uint32_t kCenterType = 37;

tQxNotifCenterEntry s_entries[QX_NOTIF_CENTER_MAX] = {};
uint32_t s_count = 0;
bool s_started = false;

// A slot is free when its timestamp holds QX_NOTIF_CENTER_FREE; the other fields play no part in
// that test.
void prv_free(tQxNotifCenterEntry* e) { *e = tQxNotifCenterEntry{0, 0, 0, 0, QX_NOTIF_CENTER_FREE}; }

// Free slots are known by a marker written into them, so the table has to be reset once before its
// first use. NotifCenter_ResetList sets s_started, which keeps later calls from wiping the table
// again.
void prv_start() {
    if (!s_started) {
        NotifCenter_ResetList();
    }
}

bool prv_used(const tQxNotifCenterEntry& e) { return e.timestamp != QX_NOTIF_CENTER_FREE; }

void prv_assert(uint32_t line, const char* func, const char* expr) {
    (void)ASSERT_Log(0, reinterpret_cast<uintptr_t>(&prv_assert), kQxSource, line, func, expr);
}

// Walks the NotificationCenter sections of all records, at most 30 of them;
// visit(section, record). A change of the section cache restarts the walk.
template <typename Fn>
eQxStatus prv_walk(const char* func, Fn visit) {
    // Makes one attempt plus up to QX_SWB_VISIT_RETRIES more. Visits made before a restart are not
    // undone, so visit must give the same result when a section comes round again.
    for (uint32_t attempt = 0; attempt <= QX_SWB_VISIT_RETRIES; ++attempt) {
        tQxSwbSectionIter iter{};
        eQxStatus rc = Qx_Switchboard_DataAccess_SectionIterInit(&iter, 0, 0, kCenterType);
        if (rc != kqx_ok) {
            prv_assert(__LINE__, func, "kqx_ok == rc");
            glueReportError(22, func, __LINE__);
            return rc;
        }
        bool restart = false;
        for (uint32_t n = 0; n < QX_NOTIF_CENTER_MAX; ++n) {
            uint32_t section = 0;
            uint32_t record = 0;
            rc = Qx_Switchboard_DataAccess_SectionIterNext(&iter, &section, &record);
            // This status is the iterator's end mark, not an error, so it is turned into kqx_ok.
            // Stopping at the section limit also counts as success.
            if (rc == kqx_msg_handled) {
                rc = kqx_ok;
                break;
            }
            if (rc == kqx_swb_cache_changed) {
                prv_assert(__LINE__, func, "section cache changed");
                restart = true;
                break;
            }
            if (rc != kqx_ok) {
                break;
            }
            visit(section, record);
            rc = kqx_ok;
        }
        (void)Qx_Switchboard_DataAccess_SectionIterDeinit(&iter);
        if (restart) {
            continue;
        }
        if (rc != kqx_ok) {
            prv_assert(__LINE__, func, "kqx_ok == rc");
            glueReportError(22, func, __LINE__);
        }
        return rc;
    }
    // Reached when the last attempt, like those before it, was cut short by a cache change.
    return kqx_busy;
}

// The timestamp field of a NotificationCommon (field 7) or alert (field 3) section.
eQxStatus prv_timestamp(uint32_t section, uint32_t field, bool* has, uint64_t* time) {
    *has = false;
    return PopupNotifRecords_WalkSection(section, kHolder,
                                         [&](pb_istream_t* stream, uint32_t tag, pb_wire_type_t type) {
                                             // The callback returns 0 for a field it leaves
                                             // unread, 1 for one it has read and -1 when reading
                                             // failed.
                                             if (tag != field) {
                                                 return 0;
                                             }
                                             *has = true;
                                             return PopupNotifRecords_Varint(stream, type, time) ? 1 : -1;
                                         });
}

// Decodes a NotificationCenter section into an entry.
eQxStatus prv_populate(tQxNotifCenterEntry* e, uint32_t section, uint32_t record) {
    bool has_common = false;
    bool has_alert = false;
    uint64_t common = 0;
    uint64_t alert = 0;
    eQxStatus rc =
        PopupNotifRecords_WalkSection(section, kHolder, [&](pb_istream_t* stream, uint32_t tag, pb_wire_type_t type) {
            if (tag == 1) {
                has_common = true;
                return PopupNotifRecords_Varint(stream, type, &common) ? 1 : -1;
            }
            if (tag == 5) {
                has_alert = true;
                return PopupNotifRecords_Varint(stream, type, &alert) ? 1 : -1;
            }
            return 0;
        });
    if (rc != kqx_ok) {
        return rc;
    }
    // The walk above yields just the ids of the linked sections; the time is then read from the
    // chosen one in a second walk. The common section wins when both links are present.
    bool has_time = false;
    uint64_t time = 0;
    if (has_common) {
        rc = prv_timestamp(static_cast<uint32_t>(common), 7, &has_time, &time);
        if (rc != kqx_ok) {
            return rc;
        }
        // A missing time is logged but the entry is kept with 0, which sorts it behind entries
        // that have a time.
        if (!has_time) {
            prv_assert(__LINE__, "BuildNotifIdList", "n_cmn_exp.has_timestamp");
        }
        *e = tQxNotifCenterEntry{record, static_cast<uint32_t>(common), 0, section, has_time ? time : 0};
        return kqx_ok;
    }
    if (has_alert) {
        rc = prv_timestamp(static_cast<uint32_t>(alert), 3, &has_time, &time);
        if (rc != kqx_ok) {
            return rc;
        }
        if (!has_time) {
            prv_assert(__LINE__, "BuildNotifIdList", "trigger.has_timestamp");
        }
        *e = tQxNotifCenterEntry{record, 0, static_cast<uint32_t>(alert), section, has_time ? time : 0};
        return kqx_ok;
    }
    prv_assert(__LINE__, "BuildNotifIdList", "false");
    return kqx_error;
}

}  // namespace

void NotifCenter_ResetList() {
    for (tQxNotifCenterEntry& e : s_entries) {
        prv_free(&e);
    }
    s_count = 0;
    s_started = true;
}

void PruneNotifList() {
    prv_start();
    // Marks are gathered over the whole walk and slots are freed afterwards, so a failed walk
    // leaves the table as it was. Freed slots leave gaps and s_count is not changed here; the sort
    // and recount in BuildNotifIdList close them.
    bool marked[QX_NOTIF_CENTER_MAX] = {};
    eQxStatus rc = prv_walk("PruneNotifList", [&](uint32_t, uint32_t record) {
        for (uint32_t i = 0; i < QX_NOTIF_CENTER_MAX; ++i) {
            if (prv_used(s_entries[i]) && s_entries[i].record_id == record) {
                marked[i] = true;
            }
        }
    });
    if (rc != kqx_ok) {
        return;
    }
    for (uint32_t i = 0; i < QX_NOTIF_CENTER_MAX; ++i) {
        if (!marked[i]) {
            prv_free(&s_entries[i]);
        }
    }
}

int32_t BuildNotifIdList() {
    PruneNotifList();
    eQxStatus rc = prv_walk("BuildNotifIdList", [&](uint32_t section, uint32_t record) {
        tQxNotifCenterEntry* slot = nullptr;
        // A record already listed keeps its entry and is not decoded again. A record with several
        // sections therefore gets one entry, from the first section that decodes.
        for (tQxNotifCenterEntry& e : s_entries) {
            if (prv_used(e) && e.record_id == record) {
                slot = &e;
                break;
            }
        }
        if (slot == nullptr) {
            for (tQxNotifCenterEntry& e : s_entries) {
                if (!prv_used(e)) {
                    slot = &e;
                    break;
                }
            }
        }
        if (slot == nullptr || (prv_used(*slot) && slot->record_id == record)) {
            return;
        }
        tQxNotifCenterEntry entry{};
        eQxStatus prc = prv_populate(&entry, section, record);
        // A section that cannot be decoded is logged and left out; the slot stays free and the
        // walk goes on.
        if (prc != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "%s:%d ERROR! | populating center_section_id %d failed! rc: %d.",
                        "BuildNotifIdList", __LINE__, static_cast<int>(section), static_cast<int>(prc));
            return;
        }
        *slot = entry;
    });
    if (rc != kqx_ok) {
        return 22;
    }
    std::stable_sort(std::begin(s_entries), std::end(s_entries),
                     [](const tQxNotifCenterEntry& a, const tQxNotifCenterEntry& b) {
                         // Putting free slots last packs the used ones into indexes 0 to s_count -
                         // 1. Entries with equal times are ordered by the higher center section,
                         // so their order does not depend on which slot they were in.
                         if (prv_used(a) != prv_used(b)) {
                             return prv_used(a);
                         }
                         if (a.timestamp != b.timestamp) {
                             return a.timestamp > b.timestamp;
                         }
                         return a.center_section > b.center_section;
                     });
    s_count = 0;
    for (const tQxNotifCenterEntry& e : s_entries) {
        s_count += prv_used(e) ? 1 : 0;
    }
    return 0;
}

uint32_t NotifCenter_GetCount() { return s_count; }

// The pointer leads into the table itself, so a rebuild, removal or reset can change what it
// shows.
const tQxNotifCenterEntry* NotifCenter_GetEntry(uint32_t index) {
    return index < s_count ? &s_entries[index] : nullptr;
}

// Positions start at 1 for the oldest entry and run against the indexes: with s_count 5, position
// 1 is index 4 and position 5 is index 0.
const tQxNotifCenterEntry* NotifCenter_EntryForPosition(uint32_t position) {
    return position >= 1 && position <= s_count ? &s_entries[s_count - position] : nullptr;
}

// prv_populate sets one of the two section ids and leaves the other 0, so the nonzero one serves
// as the key.
uint32_t NotifCenter_EntryKey(const tQxNotifCenterEntry* entry) {
    if (entry == nullptr) {
        return 0;
    }
    return entry->notif_common_section != 0 ? entry->notif_common_section : entry->alert_section;
}

// The inverse of NotifCenter_EntryForPosition: index 1 of 5 gives position 4. As positions start
// at 1, 0 means not found.
uint32_t NotifCenter_PositionOfSection(uint32_t center_section) {
    for (uint32_t i = 0; i < s_count; ++i) {
        if (s_entries[i].center_section == center_section) {
            return s_count - i;
        }
    }
    return 0;
}

int32_t NotifCenter_RemoveEntryForIndex(uint32_t position) {
    if (position < 1 || position > s_count) {
        glueReportError(22, "RemoveEntryForIndex", __LINE__);
        prv_assert(__LINE__, "RemoveEntryForIndex", "false");
        return 22;
    }
    uint32_t index = s_count - position;
    // Shifting keeps the used slots packed without a new sort. Removing position 2 of 5 clears
    // index 3 and moves index 4 into it; older entries keep their positions and newer ones drop by
    // one. The record is not touched, so a later BuildNotifIdList lists it again if its section is
    // still found.
    for (uint32_t i = index; i + 1 < QX_NOTIF_CENTER_MAX; ++i) {
        s_entries[i] = s_entries[i + 1];
    }
    prv_free(&s_entries[QX_NOTIF_CENTER_MAX - 1]);
    --s_count;
    return 0;
}
