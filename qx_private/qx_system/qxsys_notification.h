#pragma once
// The notification store of the notification centre: at most 30 phone
// notifications ordered by time, with their texts in blocks of one pool,
// duplicate detection by checksum, expiry, eviction of the oldest, and the
// added, removed, new-call and end-call events for subscribed queues.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

constexpr uint32_t NOTIF_MAX = 30;
constexpr uint8_t NOTIF_INVALID_IDX = 255;
constexpr uint32_t NOTIF_BLOCK_SIZE = 693;
constexpr uint32_t NOTIF_BLOCK_USABLE = 692;
constexpr uint32_t NOTIF_POOL_BYTES = 3520;
constexpr uint32_t NOTIF_SEQUENCE_MAX = 0xFFFFFE;
constexpr uint32_t NOTIF_MAX_PRIMARY = 80;
constexpr uint32_t NOTIF_MAX_SECONDARY = 508;
constexpr uint32_t NOTIF_MAX_SUBTITLE = 50;
constexpr uint32_t NOTIF_MAX_APP_NAME = 16;
constexpr uint32_t NOTIF_MAX_LABEL = 16;
constexpr uint32_t NOTIF_CALL_TIMEOUT_MS = 20001;
constexpr uint32_t NOTIF_MAX_AGE_S = 86401;
constexpr uint8_t NOTIF_CATEGORY_CALL = 1;
constexpr uint8_t NOTIF_CATEGORY_SCHEDULE = 5;
constexpr uint8_t NOTIF_CATEGORY_MAX = 11;
constexpr uint8_t NOTIF_ICON_MAX = 22;

// Flag bits.
enum eQxNotifFlag : uint16_t {
    kqx_notif_visible = 1u << 0,
    kqx_notif_in_use = 1u << 2,
    kqx_notif_locked = 1u << 3,
    kqx_notif_positive_action = 1u << 4,
    kqx_notif_negative_action = 1u << 5,
    kqx_notif_removal_pending = 1u << 6,
    kqx_notif_block_from_pool = 1u << 7,
    kqx_notif_silent = 1u << 8,
    kqx_notif_has_block = 1u << 9,
    kqx_notif_flag10 = 1u << 10,
    kqx_notif_flag11 = 1u << 11,
    kqx_notif_app_name_complete = 1u << 12,
    kqx_notif_show_on_app_name = 1u << 13,
    kqx_notif_flag14 = 1u << 14,
    kqx_notif_reclaimable = 1u << 15,
};

// Events of kqx_msg_notification, each with the 4-byte handle.
enum eQxNotifEvent : uint16_t {
    kqx_notif_event_added = 1,
    kqx_notif_event_removed = 2,
    kqx_notif_event_new_call = 4,
    kqx_notif_event_end_call = 8,
};

struct tQxNotification {
    uint32_t handle;  // index << 24 | sequence; 0 while free
    uint8_t next;     // next newer (free list: next free)
    uint8_t prev;     // next older
    uint16_t flags;
    uint8_t category;
    uint16_t primary_length;
    uint16_t secondary_length;
    uint16_t subtitle_length;
    uint16_t positive_length;
    uint16_t negative_length;
    uint16_t app_name_length;
    uint8_t icon_id;
    uint16_t checksum;
    uint32_t uid;
    uint32_t generation;
    uint32_t created;
    uint32_t datetime;
    uint32_t sort_time;
    uint32_t app_key;
    char* primary;
    char* block;  // starts with the secondary message
    char* positive_label;
    char* negative_label;
    char* subtitle;
};

eQxStatus Qxsys_Notif_Init();
eQxStatus Qxsys_Notif_PoolInit();
// A new handle; 0 when every notification is locked.
uint32_t Qxsys_Notif_NotificationGet(uint32_t uid);
eQxStatus Qxsys_Notif_Show(uint32_t handle);
eQxStatus Qxsys_Notif_Resort(uint32_t handle);
eQxStatus Qxsys_Notif_SetLocked(uint32_t handle, uint8_t lock);
eQxStatus Qxsys_Notif_Delete(uint32_t handle);
void Qxsys_Notif_CheckTimeout();
bool Qxsys_Notif_DismissAll();
void Qxsys_Notif_RemoveAll();
uint32_t Qxsys_Notif_GetLatest();
eQxStatus Qxsys_Notif_GetPrevious(uint32_t handle, uint32_t* out_handle);
eQxStatus Qxsys_Notif_GetNext(uint32_t handle, uint32_t* out_handle);
bool Qxsys_Notif_GetPosition(uint32_t handle, uint32_t* out_position, uint32_t* out_count);
uint32_t Qxsys_Notif_GetVisibleCount();
uint32_t Qxsys_Notif_GetNewCount();
void Qxsys_Notif_ClearNewCount();
uint32_t Qxsys_Notif_FindByUid(uint32_t uid);
eQxStatus Qxsys_Notif_IsDuplicate(uint32_t handle);
eQxStatus Qxsys_Notif_GetAge(uint32_t handle, uint32_t* out_seconds);
eQxStatus Qxsys_Notif_RegisterClient(tQxVosMsgQueueHandle queue, uint16_t mask);
eQxStatus Qxsys_Notif_UnregisterClient(tQxVosMsgQueueHandle queue);
void Qxsys_Notif_PrintAll();

eQxStatus Qxsys_Notif_SetCategory(uint32_t handle, uint8_t category);
int32_t Qxsys_Notif_GetCategory(uint32_t handle);
eQxStatus Qxsys_Notif_SetIconId(uint32_t handle, uint8_t icon_id);
uint8_t Qxsys_Notif_GetIconId(uint32_t handle);
eQxStatus Qxsys_Notif_SetUid(uint32_t handle, uint32_t uid);
uint32_t Qxsys_Notif_GetUid(uint32_t handle);
eQxStatus Qxsys_Notif_SetAppKey(uint32_t handle, uint32_t key);
uint32_t Qxsys_Notif_GetAppKey(uint32_t handle);
eQxStatus Qxsys_Notif_SetDatetime(uint32_t handle, uint32_t seconds);
eQxStatus Qxsys_Notif_GetDatetime(uint32_t handle, uint32_t* out_seconds);
eQxStatus Qxsys_Notif_SetSortTime(uint32_t handle, uint32_t seconds);
uint32_t Qxsys_Notif_GetSortTime(uint32_t handle);
eQxStatus Qxsys_Notif_SetSortTimeFromDatetime(uint32_t handle);
eQxStatus Qxsys_Notif_SetSilent(uint32_t handle, bool silent);
bool Qxsys_Notif_IsSilent(uint32_t handle);
eQxStatus Qxsys_Notif_SetActions(uint32_t handle, bool positive, bool negative);
eQxStatus Qxsys_Notif_GetActions(uint32_t handle, bool* out_positive, bool* out_negative);
eQxStatus Qxsys_Notif_SetShowOnAppName(uint32_t handle, bool show);
bool Qxsys_Notif_GetShowOnAppName(uint32_t handle);
eQxStatus Qxsys_Notif_HasAppName(uint32_t handle, bool* out);
eQxStatus Qxsys_Notif_SetFlag10(uint32_t handle);
bool Qxsys_Notif_GetFlag10(uint32_t handle);
eQxStatus Qxsys_Notif_SetFlag11(uint32_t handle, bool value);
eQxStatus Qxsys_Notif_GetFlag11(uint32_t handle, bool* out);
eQxStatus Qxsys_Notif_SetFlag14(uint32_t handle, bool value);
bool Qxsys_Notif_GetFlag14(uint32_t handle);
bool Qxsys_Notif_HasText(uint32_t handle);
bool Qxsys_Notif_IsCallSlot(uint32_t slot);

// Texts arrive in chunks: the total length, the chunk, its length (cut in place
// when the text is truncated) and its offset in the text.
eQxStatus Qxsys_Notif_SetSecondaryMessage(uint32_t handle, uint32_t total, const void* data, uint32_t* chunk,
                                          uint32_t offset);
eQxStatus Qxsys_Notif_SetPrimaryMessage(uint32_t handle, uint32_t total, const void* data, uint32_t* chunk,
                                        uint32_t offset);
eQxStatus Qxsys_Notif_SetSubtitle(uint32_t handle, uint32_t total, const void* data, uint32_t* chunk, uint32_t offset);
eQxStatus Qxsys_Notif_SetActionLabel(uint32_t handle, bool positive, uint32_t total, const void* data, uint32_t* chunk,
                                     uint32_t offset);
eQxStatus Qxsys_Notif_SetAppNameForApp(uint32_t app_key, uint32_t total, const void* data, uint32_t* chunk,
                                       uint32_t offset);
int32_t Qxsys_Notif_ShareAppName(uint32_t handle);
// Pointers into the store, valid only while the notification is locked.
eQxStatus Qxsys_Notif_GetPrimaryMessage(uint32_t handle, const char** out);
eQxStatus Qxsys_Notif_GetSecondaryMessage(uint32_t handle, const char** out);
eQxStatus Qxsys_Notif_GetSubtitle(uint32_t handle, const char** out);
eQxStatus Qxsys_Notif_GetAppName(uint32_t handle, const char** out);
eQxStatus Qxsys_Notif_GetActionLabel(uint32_t handle, bool positive, const char** out);
eQxStatus Qxsys_Notif_CopyPrimaryMessage(uint32_t handle, char* destination, uint32_t* size);
eQxStatus Qxsys_Notif_CopySecondaryMessage(uint32_t handle, char* destination, uint32_t* size);

// Calls to the layers above, installed at their start-up. Dismiss all routes
// event 55 through this hook (the notification records install theirs); the
// always-on display state comes from the window manager's Qx_WM_IsAodActive.
typedef eQxStatus (*tQxNotifRouteFn)(uint32_t record_id, uint32_t event_id, uint32_t context);
void Qxsys_Notif_SetRouteHook(tQxNotifRouteFn hook);
typedef bool (*tQxNotifAodFn)();
void Qxsys_Notif_SetAodHook(tQxNotifAodFn hook);
