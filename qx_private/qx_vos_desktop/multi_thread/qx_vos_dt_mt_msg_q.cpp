#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

#include <pthread.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"

static constexpr char kQxSource[] = "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q";

static constexpr uint8_t kQueueHandleType = kqx_handle_type_msg_queue;
static constexpr uint32_t kChannelPoolBytes = 2560;
static constexpr uint8_t kNotInTable = 0xFF;

// One queue; a heap record owned by the OS layer, freed with its handle.
struct tQxVosMsgQueue {
    char name[QX_VOS_MSG_QUEUE_NAME_SIZE];
    uint16_t depth;
    uint8_t* slots;  // depth x slot_size bytes
    uint16_t read_index;
    uint16_t write_index;
    volatile uint8_t non_empty;  // full when set and the indexes are equal
    uint8_t slot_size;
    uint8_t message_size;
    uint8_t table_index;  // position in s_queues, kNotInTable before it is published
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    tQxVosMsgQueueHandle handle;
    uint16_t waiters;       // receivers inside their wait, under mutex
    volatile uint8_t gone;  // set by the delete; the last waiter out frees the record
};

// The first 12 bytes of a slot. Slots are message size + 12 bytes apart, so a
// slot need not be aligned for its u32: the header is copied, never cast.
struct tQxVosMsgHeader {
    uint16_t type;
    uint16_t subtype;
    uint32_t time;
    uint8_t length;
    uint8_t reserved[3];
};
static_assert(sizeof(tQxVosMsgHeader) == QX_VOS_MSG_HEADER_SIZE, "a slot's header is 12 bytes");

// A channel's block keeps its own copy of the queue's name rather than the
// queue's record: the queue may be deleted (its record freed) and made again
// under the same name while the channel lives, and each send finds it by name.
struct tQxVosMsgChannel {
    char queue_name[QX_VOS_MSG_QUEUE_NAME_SIZE];
    tQxVosMsgChannelCloseFn on_close;
    void* ctx;
};
static_assert(sizeof(tQxVosMsgChannel) == 32, "channel blocks are 32 bytes");

static std::once_flag s_init_once;

static tQxHandleTable s_queue_handles;
static std::array<tQxHandleEntry, QX_VOS_MAX_MSG_QUEUES> s_queue_entries;
static tQxHandleTable s_channel_handles;
static std::array<tQxHandleEntry, QX_VOS_MAX_MSG_CHANNELS> s_channel_entries;
static tQxVosBlockPool s_channel_pool;

// The queue table: where Find looks names up. Taken innermost.
static pthread_mutex_t s_queue_table_mutex = PTHREAD_MUTEX_INITIALIZER;
static std::array<tQxVosMsgQueue*, QX_VOS_MAX_MSG_QUEUES> s_queues{};

static void prv_lock_table(tQxHandleTable* table) {
    QX_CHECK_AT(Qx_Vos_MutexLock(&table->mutex, QX_VOS_WAIT_FOREVER) == kqx_ok, kQxSource, 329);
}

static void prv_unlock_table(tQxHandleTable* table) {
    QX_CHECK_AT(Qx_Vos_MutexUnlock(&table->mutex) == kqx_ok, kQxSource, 334);
}

// Looks the queue up for the calling process and returns it with its own mutex
// held. The "MQueue" table's mutex is held until then, so a delete cannot free
// the record between the lookup and the lock: the delete's release waits for
// the queue's mutex.
static tQxVosMsgQueue* prv_lock_queue(tQxVosMsgQueueHandle handle) {
    prv_lock_table(&s_queue_handles);
    auto* queue = static_cast<tQxVosMsgQueue*>(
        Qx_Handle_Get(&s_queue_handles, handle, Qx_Vos_GetCurrentProcessId(), kQueueHandleType));
    if (queue != nullptr) {
        pthread_mutex_lock(&queue->mutex);
    }
    prv_unlock_table(&s_queue_handles);
    return queue;
}

static void prv_free_queue(tQxVosMsgQueue* queue) {
    pthread_cond_destroy(&queue->cond);
    pthread_mutex_destroy(&queue->mutex);
    std::free(queue->slots);
    std::free(queue);
}

// The queue's delete path, run by the handle table once the handle is gone:
// through Qx_Vos_MsgQueueDelete, or the clean-up of the owner's ended process.
static eQxStatus prv_queue_release(void* object) {
    auto* queue = static_cast<tQxVosMsgQueue*>(object);
    {
        tQxVosLock lock(&s_queue_table_mutex);
        if (queue->table_index != kNotInTable && s_queues[queue->table_index] == queue) {
            s_queues[queue->table_index] = nullptr;
        }
    }
    // A send that found the record before the handle went holds this mutex; let it
    // finish. Receivers still waiting are woken all at once; the condition cannot
    // be destroyed under them, so the last one to leave frees the record.
    pthread_mutex_lock(&queue->mutex);
    queue->gone = 1;
    const bool idle = queue->waiters == 0;
    if (!idle) {
        pthread_cond_broadcast(&queue->cond);
    }
    pthread_mutex_unlock(&queue->mutex);
    if (idle) {
        prv_free_queue(queue);
    }
    return kqx_ok;
}

static eQxStatus prv_channel_release(void* object) {
    auto* channel = static_cast<tQxVosMsgChannel*>(object);
    prv_lock_table(&s_channel_handles);
    tQxVosMsgChannelCloseFn on_close = channel->on_close;
    void* ctx = channel->ctx;
    std::memset(channel, 0, sizeof(*channel));
    QX_CHECK_AT(Qx_Vos_BlockRelease(channel) == kqx_ok, kQxSource, 394);
    prv_unlock_table(&s_channel_handles);
    if (on_close != nullptr) {
        on_close(ctx);
    }
    return kqx_ok;
}

static void prv_init() {
    QX_CHECK_AT(Qx_Handle_Init(&s_queue_handles, s_queue_entries.data(), QX_VOS_MAX_MSG_QUEUES,
                               QX_VOS_MSG_QUEUES_PER_APP, QX_VOS_MSG_QUEUES_SYSTEM, 0, "MQueue") == kqx_ok,
                kQxSource, 318);
    QX_CHECK_AT(Qx_Handle_Init(&s_channel_handles, s_channel_entries.data(), QX_VOS_MAX_MSG_CHANNELS,
                               QX_VOS_MSG_CHANNELS_PER_APP, QX_VOS_MSG_CHANNELS_SYSTEM, 0, "Chan") == kqx_ok,
                kQxSource, 320);
    QX_CHECK_AT(Qx_Vos_BlockPoolCreate(&s_channel_pool, "ChannelHandles", nullptr, sizeof(tQxVosMsgChannel),
                                       kChannelPoolBytes) == kqx_ok,
                kQxSource, 322);
}

eQxStatus Qx_Vos_MsgQueueInit() {
    std::call_once(s_init_once, prv_init);
    return kqx_ok;
}

tQxVosMsgQueueHandle Qx_Vos_MsgQueueCreate(const char* name, int16_t depth, uint32_t message_size) {
    auto* queue = static_cast<tQxVosMsgQueue*>(std::calloc(1, sizeof(tQxVosMsgQueue)));
    if (queue == nullptr) {
        return kqx_handle_err_not_initialised;
    }
    if (name == nullptr || std::strlen(name) >= QX_VOS_MSG_QUEUE_NAME_SIZE) {
        std::free(queue);
        return kqx_handle_err_not_initialised;
    }
    // A depth below 1 has no slot to hold a message, and a slot's size must fit its byte.
    if (depth < 1 || message_size > QX_VOS_MSG_MAX_SIZE) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "queue \"%s\": bad depth %d or message size %u", name, depth, message_size);
        std::free(queue);
        return kqx_handle_err_not_initialised;
    }

    std::strcpy(queue->name, name);
    queue->depth = static_cast<uint16_t>(depth);
    queue->slot_size = static_cast<uint8_t>(message_size + QX_VOS_MSG_HEADER_SIZE);
    queue->message_size = static_cast<uint8_t>(message_size);
    queue->table_index = kNotInTable;
    queue->slots = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(queue->depth) * queue->slot_size));
    if (queue->slots == nullptr) {
        std::free(queue);
        return kqx_handle_err_not_initialised;
    }
    if (pthread_mutex_init(&queue->mutex, nullptr) != 0) {
        std::free(queue->slots);
        std::free(queue);
        return kqx_handle_err_not_initialised;
    }
    if (pthread_cond_init(&queue->cond, nullptr) != 0) {
        pthread_mutex_destroy(&queue->mutex);
        std::free(queue->slots);
        std::free(queue);
        return kqx_handle_err_not_initialised;
    }

    // The table entry is taken before the handle, so a full table is told apart
    // from a used-up quota. Find skips the entry until its handle is set.
    bool placed = false;
    {
        tQxVosLock lock(&s_queue_table_mutex);
        for (uint32_t i = 0; i < s_queues.size(); ++i) {
            if (s_queues[i] == nullptr) {
                s_queues[i] = queue;
                queue->table_index = static_cast<uint8_t>(i);
                placed = true;
                break;
            }
        }
    }
    if (!placed) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "queue \"%s\": the queue table is full", name);
        prv_free_queue(queue);
        return kqx_handle_err_not_initialised;
    }

    uint32_t process = Qx_Vos_GetCurrentProcessId();
    tQxHandle handle = Qx_Handle_Create(&s_queue_handles, queue, process, kQueueHandleType,
                                        Qx_AppId_IsSystem(process) ? 1 : 0, prv_queue_release);
    {
        tQxVosLock lock(&s_queue_table_mutex);
        if (handle <= 0) {
            s_queues[queue->table_index] = nullptr;
        } else {
            queue->handle = handle;
        }
    }
    if (handle <= 0) {
        prv_free_queue(queue);
    }
    return handle;
}

eQxStatus Qx_Vos_MsgQueueDelete(tQxVosMsgQueueHandle handle) {
    if (handle == 0) {
        return kqx_error;
    }
    uint32_t process = Qx_Vos_GetCurrentProcessId();
    QX_CHECK_AT(Qx_Handle_Get(&s_queue_handles, handle, process, kQueueHandleType) != nullptr, kQxSource, 161);
    // The record goes with its handle (prv_queue_release).
    return Qx_Handle_Delete(&s_queue_handles, handle, process);
}

eQxStatus Qx_Vos_MsgQueueSend(tQxVosMsgQueueHandle handle, uint16_t type, uint16_t subtype, uint32_t time,
                              const void* data, uint32_t length) {
    if (handle <= 0) {
        return kqx_invalid_param;
    }
    tQxVosMsgQueue* queue = prv_lock_queue(handle);
    if (queue == nullptr) {
        return kqx_invalid_param;
    }
    if (queue->non_empty && queue->read_index == queue->write_index) {
        pthread_mutex_unlock(&queue->mutex);
        return kqx_queue_full;
    }
    uint8_t* slot = queue->slots + static_cast<size_t>(queue->write_index) * queue->slot_size;
    tQxVosMsgHeader header = {type, subtype, time, 0, {0, 0, 0}};
    if (data != nullptr && length != 0) {
        if (length > queue->message_size) {
            pthread_mutex_unlock(&queue->mutex);
            return kqx_invalid_param;
        }
        std::memcpy(slot + QX_VOS_MSG_HEADER_SIZE, data, length);
        header.length = static_cast<uint8_t>(length);
    }
    std::memcpy(slot, &header, sizeof(header));

    queue->write_index = static_cast<uint16_t>(queue->write_index + 1 == queue->depth ? 0 : queue->write_index + 1);
    if (!queue->non_empty) {
        pthread_cond_signal(&queue->cond);
    }
    queue->non_empty = 1;
    pthread_mutex_unlock(&queue->mutex);
    return kqx_ok;
}

static uint64_t prv_now_ms() { return Qx_Vos_MonotonicUs() / 1000u; }

// Waits, with the queue's mutex held, until a message is there or the queue is
// deleted (gone set): 0, kqx_queue_empty for a poll, kqx_timeout. A wake-up that
// finds the queue still empty waits only for what is left of the limit.
static eQxStatus prv_wait_non_empty(tQxVosMsgQueue* queue, int32_t timeout_ms) {
    if (queue->non_empty) {
        return kqx_ok;
    }
    if (timeout_ms == 0) {
        return kqx_queue_empty;
    }
    uint32_t limit = static_cast<uint32_t>(timeout_ms);
    if (limit == QX_VOS_WAIT_FOREVER) {
        while (!queue->non_empty && !queue->gone) {
            Qx_Vos_CondTimedWait(&queue->cond, &queue->mutex, QX_VOS_WAIT_FOREVER, &queue->non_empty);
        }
        return kqx_ok;
    }
    uint64_t deadline = prv_now_ms() + limit;
    uint32_t wait_ms = limit;
    while (!queue->non_empty && !queue->gone) {
        if (Qx_Vos_CondTimedWait(&queue->cond, &queue->mutex, wait_ms, &queue->non_empty) == kqx_timeout) {
            return queue->non_empty ? kqx_ok : kqx_timeout;
        }
        if (queue->non_empty || queue->gone) {
            break;
        }
        uint64_t now = prv_now_ms();
        if (now + QX_VOS_WAIT_STEP_MS >= deadline) {
            return kqx_timeout;
        }
        wait_ms = static_cast<uint32_t>(deadline - now);
    }
    return kqx_ok;
}

eQxStatus Qx_Vos_MsgQueueReceive(tQxVosMsgQueueHandle handle, int32_t timeout_ms, uint16_t* type, uint16_t* subtype,
                                 uint32_t* time, void* buffer, uint32_t buffer_size, uint32_t* length) {
    if (handle == 0) {
        return kqx_error;
    }
    if (type == nullptr || subtype == nullptr || time == nullptr || buffer == nullptr) {
        return kqx_invalid_param;
    }
    tQxVosMsgQueue* queue = prv_lock_queue(handle);
    QX_CHECK_AT(queue != nullptr, kQxSource, 193);

    ++queue->waiters;
    eQxStatus status = prv_wait_non_empty(queue, timeout_ms);
    --queue->waiters;
    if (queue->gone) {
        // Deleted while this receiver waited: the queue is no longer there.
        const bool last = queue->waiters == 0;
        pthread_mutex_unlock(&queue->mutex);
        if (last) {
            prv_free_queue(queue);
        }
        return kqx_invalid_param;
    }
    if (status != kqx_ok) {
        pthread_mutex_unlock(&queue->mutex);
        return status;
    }
    const uint8_t* slot = queue->slots + static_cast<size_t>(queue->read_index) * queue->slot_size;
    tQxVosMsgHeader header;
    std::memcpy(&header, slot, sizeof(header));
    *type = header.type;
    *subtype = header.subtype;
    *time = header.time;
    if (buffer_size != 0) {
        if (buffer_size < header.length) {
            pthread_mutex_unlock(&queue->mutex);
            return kqx_error;
        }
        std::memcpy(buffer, slot + QX_VOS_MSG_HEADER_SIZE, header.length);
    }
    if (length != nullptr) {
        *length = header.length;
    }
    queue->read_index = static_cast<uint16_t>(queue->read_index + 1 == queue->depth ? 0 : queue->read_index + 1);
    if (queue->read_index == queue->write_index) {
        queue->non_empty = 0;
    }
    pthread_mutex_unlock(&queue->mutex);
    return kqx_ok;
}

tQxVosMsgQueueHandle Qx_Vos_MsgQueueFind(const char* name) {
    if (name == nullptr) {
        return QX_VOS_MSG_QUEUE_NOT_FOUND;
    }
    tQxVosMsgQueueHandle found = QX_VOS_MSG_QUEUE_NOT_FOUND;
    // A record stays alive while it is in the table (its release clears the entry
    // under this mutex first), and its name never changes once published.
    tQxVosLock lock(&s_queue_table_mutex);
    for (const tQxVosMsgQueue* queue : s_queues) {
        if (queue != nullptr && queue->handle > 0 && std::strcmp(queue->name, name) == 0) {
            found = queue->handle;
            break;
        }
    }
    return found;
}

bool Qx_Vos_MsgQueueIsValid(tQxVosMsgQueueHandle handle) { return handle != 0; }

bool Qx_Vos_MsgQueueIsAccessible(tQxVosMsgQueueHandle handle, uint32_t process_id) {
    if (handle < 1) {
        return false;
    }
    prv_lock_table(&s_queue_handles);
    bool visible = Qx_Handle_Get(&s_queue_handles, handle, Qx_Vos_GetCurrentProcessId(), kQueueHandleType) != nullptr;
    bool allowed = Qx_AppId_IsSystem(process_id) || Qx_Handle_GetOwner(&s_queue_handles, handle) == process_id;
    prv_unlock_table(&s_queue_handles);
    return visible && allowed;
}

bool Qx_Vos_MsgQueueCheckAccess(tQxVosMsgQueueHandle handle, uint32_t process_id) {
    return Qx_Vos_MsgQueueIsAccessible(handle, process_id);
}

uint32_t Qx_Vos_MsgQueueGetMaxMsgSize(tQxVosMsgQueueHandle handle) {
    if (handle == 0) {
        return 0;
    }
    tQxVosMsgQueue* queue = prv_lock_queue(handle);
    QX_CHECK_AT(queue != nullptr, kQxSource, 381);
    uint32_t size = queue->message_size;
    pthread_mutex_unlock(&queue->mutex);
    return size;
}

eQxStatus Qx_Vos_MsgQueueGetCounts(tQxVosMsgQueueHandle handle, uint32_t* used, uint32_t* free_slots) {
    if (handle <= 0) {
        return kqx_invalid_param;
    }
    tQxVosMsgQueue* queue = prv_lock_queue(handle);
    if (queue == nullptr) {
        return kqx_invalid_param;
    }
    uint32_t in_use = 0;
    if (!queue->non_empty) {
        in_use = 0;
    } else if (queue->read_index == queue->write_index) {
        in_use = queue->depth;
    } else {
        in_use = (queue->write_index + queue->depth - queue->read_index) % queue->depth;
    }
    uint32_t depth = queue->depth;
    pthread_mutex_unlock(&queue->mutex);
    if (used != nullptr) {
        *used = in_use;
    }
    if (free_slots != nullptr) {
        *free_slots = depth - in_use;
    }
    return kqx_ok;
}

// Handle types are a byte: a message type beyond it names no channel.
static bool prv_channel_type_ok(uint32_t message_type) { return message_type != 0 && message_type <= 0xFF; }

tQxVosMsgChannelHandle Qx_Vos_MsgChannelOpen(tQxVosMsgQueueHandle queue_handle, uint32_t message_type,
                                             tQxVosMsgChannelCloseFn on_close, void* ctx) {
    QX_CHECK_AT(on_close != nullptr, kQxSource, 405);
    QX_CHECK_AT(message_type != 0, kQxSource, 407);
    if (!prv_channel_type_ok(message_type)) {
        return kqx_handle_err_bad_argument;
    }
    uint32_t process = Qx_Vos_GetCurrentProcessId();

    prv_lock_table(&s_queue_handles);
    if (!Qx_Vos_MsgQueueIsAccessible(queue_handle, process)) {
        prv_unlock_table(&s_queue_handles);
        return kqx_handle_err_not_permitted;
    }
    prv_lock_table(&s_channel_handles);
    auto* channel = static_cast<tQxVosMsgChannel*>(Qx_Vos_BlockAllocate(&s_channel_pool));
    auto* queue =
        static_cast<tQxVosMsgQueue*>(Qx_Handle_Get(&s_queue_handles, queue_handle, process, kQueueHandleType));
    tQxVosMsgChannelHandle result = 0;
    if (channel != nullptr && queue != nullptr) {
        // The name is fixed once the queue exists, and the record cannot go while
        // the "MQueue" table's mutex is held.
        std::memcpy(channel->queue_name, queue->name, sizeof(channel->queue_name));
        channel->on_close = on_close;
        channel->ctx = ctx;
        result = Qx_Handle_Create(&s_channel_handles, channel, process, static_cast<uint8_t>(message_type), 0,
                                  prv_channel_release);
    }
    if (result <= 0 && channel != nullptr) {
        QX_CHECK_AT(Qx_Vos_BlockRelease(channel) == kqx_ok, kQxSource, 449);
    }
    prv_unlock_table(&s_channel_handles);
    prv_unlock_table(&s_queue_handles);
    return result;
}

// Copies the channel's queue name for the calling process; false when the
// channel is unknown for that type.
static bool prv_channel_queue_name(tQxVosMsgChannelHandle channel_handle, uint32_t message_type,
                                   char (&name)[QX_VOS_MSG_QUEUE_NAME_SIZE]) {
    if (!prv_channel_type_ok(message_type)) {
        return false;
    }
    prv_lock_table(&s_channel_handles);
    const auto* channel = static_cast<const tQxVosMsgChannel*>(Qx_Handle_Get(
        &s_channel_handles, channel_handle, Qx_Vos_GetCurrentProcessId(), static_cast<uint8_t>(message_type)));
    if (channel != nullptr) {
        std::memcpy(name, channel->queue_name, sizeof(name));
    }
    prv_unlock_table(&s_channel_handles);
    return channel != nullptr;
}

eQxStatus Qx_Vos_MsgChannelSend(tQxVosMsgChannelHandle channel, uint32_t message_type, uint16_t subtype, uint32_t time,
                                const void* data, uint32_t length) {
    char name[QX_VOS_MSG_QUEUE_NAME_SIZE];
    if (!prv_channel_queue_name(channel, message_type, name)) {
        return kqx_object_unavailable;
    }
    // Posted with the "Chan" mutex released: a send takes the "MQueue" table's
    // mutex, which comes before the "Chan" mutex.
    tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueFind(name);
    if (queue <= 0) {
        return kqx_invalid_param;
    }
    return Qx_Vos_MsgQueueSend(queue, static_cast<uint16_t>(message_type), subtype, time, data, length);
}

tQxVosMsgQueueHandle Qx_Vos_MsgChannelGetQueue(tQxVosMsgChannelHandle channel, uint32_t message_type) {
    char name[QX_VOS_MSG_QUEUE_NAME_SIZE];
    if (!prv_channel_queue_name(channel, message_type, name)) {
        return 0;
    }
    return Qx_Vos_MsgQueueFind(name);
}

eQxStatus Qx_Vos_MsgChannelClose(tQxVosMsgChannelHandle channel) {
    return Qx_Handle_Delete(&s_channel_handles, channel, Qx_Vos_GetCurrentProcessId());
}

bool Qx_Vos_MsgChannelIsValidFor(tQxVosMsgChannelHandle channel, uint32_t message_type, uint32_t process_id) {
    if (!prv_channel_type_ok(message_type)) {
        return false;
    }
    return Qx_Handle_Check(&s_channel_handles, channel, process_id, static_cast<uint8_t>(message_type)) == kqx_ok;
}

bool Qx_Vos_MsgChannelIsValid(tQxVosMsgChannelHandle channel, uint32_t message_type) {
    return Qx_Vos_MsgChannelIsValidFor(channel, message_type, Qx_Vos_GetCurrentProcessId());
}

tQxHandleTable* Qx_Vos_MsgQueueHandleTable() { return &s_queue_handles; }

tQxHandleTable* Qx_Vos_MsgChannelHandleTable() { return &s_channel_handles; }
