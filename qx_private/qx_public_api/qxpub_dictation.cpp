/*
 * Runs one dictation session at a time on the voice service and carries its events to the
 * application's queue. Init makes the block pool, the mutex and the one-entry handle table; Start
 * then fills the single record and registers the callback. On the service's thread the callback
 * copies a text into a pool block and posts a message pointing at it, while GetText copies the
 * same block out for the application. Both threads share the static context under a recursive
 * mutex, and ready is tested before locking because the mutex exists only after Init.
 */
#include "qx_private/qx_public_api/qxpub_dictation.h"

#include <cstring>

#include "qx_libs/fw-voice/src/qx_voice_sim.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"

static constexpr char kQxSource[] = "qx_private/qx_public_api/qxpub_dictation.cpp";

namespace {
// The data of the open session. text and block hold the same pointer: text is what GetText reads,
// block is what goes back to the pool, and both are null while no text is held. language is kept
// so that Listen and Stop can pass it again.
struct tQxDictationRecord {
    const char* text;
    uint64_t size;
    void* block;
    tQxVosMsgQueueHandle queue;
    uint32_t language;
};

// count is 0 or 1, because Start refuses a second session, and active is that session's handle or
// 0.
struct tQxDictationContext {
    tQxVosMutex mutex;
    tQxHandleTable table;
    tQxHandleEntry entries[1];
    uint8_t count;
    tQxHandle active;
    tQxDictationRecord record;
    tQxVosBlockPool pool;
    bool ready;
};

eQxStatus prv_sim_set_language(uint32_t language) { return Qx_VoiceSim_StartDictation(language); }
eQxStatus prv_sim_set_callback(tQxDictationVoiceCallback callback) {
    return Qx_VoiceSim_RegisterDictationCallback(callback);
}
eQxStatus prv_sim_stop(uint32_t language) { return Qx_VoiceSim_StopDictation(language); }

// Filled by position, so the entries must keep the order of the members of tQxDictationVoiceOps.
const tQxDictationVoiceOps kSimulatedService = {
    &Qx_VoiceSim_GetStatus,       &prv_sim_set_language, &prv_sim_set_callback, &prv_sim_stop,
    &Qx_VoiceSim_CancelDictation, &Qx_VoiceSim_Acquire,  &Qx_VoiceSim_Release,
};
}  // namespace

static tQxDictationContext s_ctx{};
static const tQxDictationVoiceOps* s_voice = &kSimulatedService;

// Only the pointer is kept, so a replacement table must stay alive for as long as it is in use.
void Qxpub_Dictation_SetVoiceOps(const tQxDictationVoiceOps* ops) {
    s_voice = ops != nullptr ? ops : &kSimulatedService;
}

// A wait longer than QX_DICTATION_MUTEX_MS fails the check, which is fatal, so callers need no
// error path for the lock.
static void prv_lock() { QX_CHECK_AT(Qx_Vos_MutexLock(&s_ctx.mutex, QX_DICTATION_MUTEX_MS) == kqx_ok, kQxSource, 60); }
static void prv_unlock() { QX_CHECK_AT(Qx_Vos_MutexUnlock(&s_ctx.mutex) == kqx_ok, kQxSource, 63); }

using tQxDictationLock = tQxVosCallsLock<prv_lock, prv_unlock>;

eQxStatus Qxpub_Dictation_Init() {
    if (s_ctx.ready) {
        return kqx_ok;
    }
    // Made in a local first, so a failure here returns the pool's status and leaves the context
    // untouched.
    tQxVosBlockPool pool{};
    eQxStatus rc = Qx_Vos_BlockPoolCreate(&pool, "VoiceDict Response", nullptr, QX_DICTATION_BLOCK_SIZE, 2056);
    if (rc != kqx_ok) {
        return rc;
    }
    // The reset has to come before the pool is stored, or it would wipe the pool again.
    s_ctx = tQxDictationContext{};
    s_ctx.pool = pool;
    bool mutex_made = Qx_Vos_MutexCreate(&s_ctx.mutex, "Qxpub Dict Mutex") == kqx_ok;
    // The table is tried only once the mutex exists, and a failure of either undoes just what was
    // made.
    bool table_made = mutex_made && Qx_Handle_Init(&s_ctx.table, s_ctx.entries, 1, 1, 1, 0, "Dict") == kqx_ok;
    if (!table_made) {
        if (mutex_made) {
            QX_CHECK_AT(Qx_Vos_MutexDelete(&s_ctx.mutex) == kqx_ok, kQxSource, 80);
        }
        QX_CHECK_AT(Qx_Vos_BlockPoolDelete(&s_ctx.pool) == kqx_ok, kQxSource, 82);
        return kqx_error;
    }
    s_ctx.ready = true;
    return kqx_ok;
}

void Qxpub_Dictation_Deinit() {
    if (!s_ctx.ready) {
        return;
    }
    // Deleting the handle runs ReleaseBlock, which locks the mutex and returns the text block to
    // the pool. It therefore comes before both are deleted, and while ready is still true.
    if (QX_HANDLE_IS_VALID(s_ctx.active)) {
        (void)Qx_Handle_Delete(&s_ctx.table, s_ctx.active, Qx_Vos_GetCurrentProcessId());
    }
    (void)Qx_Vos_MutexDelete(&s_ctx.mutex);
    (void)Qx_Vos_BlockPoolDelete(&s_ctx.pool);
    s_ctx = tQxDictationContext{};
}

uint32_t Qxpub_Dictation_LanguageOf(uint32_t locale) {
    static constexpr struct {
        uint32_t locale;
        uint32_t language;
    } kLanguages[] = {
        {Qxpub_Dictation_Locale("cscz"), 17}, {Qxpub_Dictation_Locale("dede"), 4},
        {Qxpub_Dictation_Locale("enus"), 1},  {Qxpub_Dictation_Locale("eses"), 5},
        {Qxpub_Dictation_Locale("frfr"), 2},  {Qxpub_Dictation_Locale("idid"), 20},
        {Qxpub_Dictation_Locale("itit"), 3},  {Qxpub_Dictation_Locale("jajp"), 9},
        {Qxpub_Dictation_Locale("kokr"), 8},  {Qxpub_Dictation_Locale("nbno"), 21},
        {Qxpub_Dictation_Locale("nono"), 21}, {Qxpub_Dictation_Locale("nlnl"), 7},
        {Qxpub_Dictation_Locale("plpl"), 16}, {Qxpub_Dictation_Locale("ptbr"), 18},
        {Qxpub_Dictation_Locale("roro"), 15}, {Qxpub_Dictation_Locale("ruru"), 19},
        {Qxpub_Dictation_Locale("svse"), 6},  {Qxpub_Dictation_Locale("zhcn"), 10},
        {Qxpub_Dictation_Locale("zhtw"), 11},
    };
    // Codes are compared as packed numbers: "dede" is 0x64656465 and gives 4. A code without a row
    // gives 0, which Start takes as a refusal.
    for (const auto& row : kLanguages) {
        if (row.locale == locale) {
            return row.language;
        }
    }
    return 0;
}

// The record's text block back to the pool; the caller holds the mutex.
static void prv_drop_text() {
    // An empty record releases nothing, so calling this twice in a row does no harm.
    if (s_ctx.record.block != nullptr) {
        (void)Qx_Vos_BlockRelease(s_ctx.record.block);
    }
    s_ctx.record.text = nullptr;
    s_ctx.record.size = 0;
    s_ctx.record.block = nullptr;
}

// The argument is ignored because there is just one record, and that is the one emptied.
eQxStatus Qxpub_Dictation_ReleaseBlock(void*) {
    if (!s_ctx.ready) {
        return kqx_ok;
    }
    tQxDictationLock lock;
    prv_drop_text();
    return kqx_ok;
}

// The voice service's events, on its own thread.
static eQxStatus prv_dictation_callback(uint32_t event, const void* data, uint32_t size) {
    tQxDictationLock lock;
    QX_CHECK_AT(
        Qx_Handle_Get(&s_ctx.table, s_ctx.active, Qx_Vos_GetCurrentProcessId(), kqx_handle_type_dictation) != nullptr &&
            s_ctx.record.queue > 0,
        kQxSource, 150);
    // Neither event carries a payload. Stopped shares subtype 1 with text, so the payload is what
    // tells the two apart.
    if (event == 0 || event == 2) {
        return Qx_Vos_MsgQueueSend(s_ctx.record.queue, kqx_msg_dictation, event == 0 ? 0 : 1, 0, nullptr, 0);
    }
    QX_CHECK_AT(event == 1, kQxSource, 156);
    QX_CHECK_AT(data != nullptr, kQxSource, 157);
    // The extra byte is for the terminator, so the longest text is 2047 bytes. The sum is done in
    // 64 bits because 0xFFFFFFFF + 1 would wrap to 0 in 32 bits and pass.
    if (static_cast<uint64_t>(size) + 1 > QX_DICTATION_BLOCK_SIZE) {
        (void)ASSERT_Log(0, reinterpret_cast<uintptr_t>(&prv_dictation_callback), kQxSource, 160,
                         "prv_dictation_callback", "size + 1 <= block size");
        Qx_DebugLog(kQxDebugLogLevel_Error, "Response too big. Got %u bytes. Limit=%u bytes", size,
                    QX_DICTATION_BLOCK_SIZE);
        return kqx_not_found;
    }
    // Taken before the old text is dropped, so when the pool has no block left the earlier text
    // stays readable.
    auto* block = static_cast<char*>(Qx_Vos_BlockAllocate(&s_ctx.pool));
    if (block == nullptr) {
        (void)ASSERT_Log(0, reinterpret_cast<uintptr_t>(&prv_dictation_callback), kQxSource, 168,
                         "prv_dictation_callback", "block != NULL");
        return kqx_no_resources;
    }
    std::memcpy(block, data, size);
    block[size] = '\0';
    // A text that follows another takes the record; the earlier block goes back.
    prv_drop_text();
    s_ctx.record.text = block;
    s_ctx.record.size = size;
    s_ctx.record.block = block;
    // Only the pointer travels. The block still belongs to the record and goes back to the pool
    // with the next text or when the handle is deleted.
    tQxDictationTextMsg msg{block, size, block};
    if (Qx_Vos_MsgQueueSend(s_ctx.record.queue, kqx_msg_dictation, 1, 0, &msg, sizeof(msg)) != kqx_ok) {
        prv_drop_text();
        return kqx_error;
    }
    return kqx_ok;
}

tQxHandle Qxpub_Dictation_Start(tQxVosMsgQueueHandle queue, uint32_t locale) {
    if (!s_ctx.ready) {
        return 0;
    }
    tQxDictationLock lock;
    if (s_ctx.count != 0 || QX_HANDLE_IS_VALID(s_ctx.active)) {
        return 0;
    }
    // Stored before the checks; a locale that is not in the table leaves 0 here and opens nothing.
    s_ctx.record.language = Qxpub_Dictation_LanguageOf(locale);
    if (s_ctx.record.language == 0 || queue <= 0) {
        return 0;
    }
    s_ctx.record.queue = queue;
    // set_language also starts listening and is called only when the status is 0; with another
    // status the session opens without it.
    if (s_voice->get_status(nullptr) == 0 && s_voice->set_language(s_ctx.record.language) != kqx_ok) {
        s_ctx.record.queue = 0;
        return 0;
    }
    s_voice->release();
    tQxHandle handle = Qx_Handle_Create(&s_ctx.table, &s_ctx.record, Qx_Vos_GetCurrentProcessId(),
                                        kqx_handle_type_dictation, 0, &Qxpub_Dictation_ReleaseBlock);
    if (QX_HANDLE_IS_VALID(handle)) {
        // The callback has fatal checks on the active handle and the queue, so both are in place
        // before it is registered.
        s_ctx.active = handle;
        if (s_voice->set_result_callback(&prv_dictation_callback) == kqx_ok) {
            ++s_ctx.count;
            return handle;
        }
    }
    s_ctx.active = 0;
    if (QX_HANDLE_IS_VALID(handle)) {
        // The release callback takes the mutex this thread holds (it is recursive).
        (void)Qx_Handle_Delete(&s_ctx.table, handle, Qx_Vos_GetCurrentProcessId());
    }
    s_ctx.record.queue = 0;
    // Takes back the service released above, since no session came of it.
    QX_CHECK_AT(s_voice->acquire() == kqx_ok, kQxSource, 230);
    return 0;
}

// The caller holds the mutex. The handle must be the active one and also be found in the table for
// the current process and the dictation type.
static bool prv_is_open(tQxHandle handle) {
    return s_ctx.ready && QX_HANDLE_IS_VALID(handle) && handle == s_ctx.active &&
           Qx_Handle_Get(&s_ctx.table, handle, Qx_Vos_GetCurrentProcessId(), kqx_handle_type_dictation) != nullptr;
}

eQxStatus Qxpub_Dictation_Listen(tQxHandle handle) {
    if (!s_ctx.ready) {
        return kqx_error;
    }
    tQxDictationLock lock;
    if (!prv_is_open(handle) || s_voice->set_language(s_ctx.record.language) != kqx_ok) {
        return kqx_error;
    }
    return kqx_ok;
}

eQxStatus Qxpub_Dictation_Stop(tQxHandle handle) {
    if (!s_ctx.ready) {
        return kqx_error;
    }
    tQxDictationLock lock;
    if (!prv_is_open(handle) || s_voice->stop_listening(s_ctx.record.language) != kqx_ok) {
        return kqx_error;
    }
    return kqx_ok;
}

eQxStatus Qxpub_Dictation_StopListening(tQxHandle handle) { return Qxpub_Dictation_Stop(handle); }

// Leaves the handle open with its record and count, so Close is still needed afterwards.
eQxStatus Qxpub_Dictation_Cancel(tQxHandle handle) {
    if (!s_ctx.ready) {
        return kqx_error;
    }
    tQxDictationLock lock;
    if (!prv_is_open(handle) || s_voice->cancel() != kqx_ok) {
        return kqx_error;
    }
    return kqx_ok;
}

eQxStatus Qxpub_Dictation_Close(tQxHandle handle) {
    if (!s_ctx.ready) {
        return kqx_error;
    }
    tQxDictationLock lock;
    // Nothing has been cleared yet at this point, so if the service refuses, the session stays
    // open and Close can be called again.
    if (!prv_is_open(handle) || s_voice->acquire() != kqx_ok) {
        return kqx_error;
    }
    s_voice->release();
    // Guards the decrement: an 8-bit count of 0 would wrap to 255 and block later starts.
    QX_CHECK_AT(s_ctx.count >= 1 && s_ctx.count <= 2, kQxSource, 280);
    --s_ctx.count;
    s_ctx.active = 0;
    s_ctx.record.queue = 0;
    // Runs ReleaseBlock, which also drops a text that was never fetched.
    return Qx_Handle_Delete(&s_ctx.table, handle, Qx_Vos_GetCurrentProcessId());
}

eQxStatus Qxpub_Dictation_GetStatus(tQxHandle, tQxDictationStatus* out) {
    QX_CHECK_AT(out != nullptr, kQxSource, 290);
    // Indexed by the service's status: 6 becomes 0 and 7 becomes 6, while 8 and above pass through
    // unmapped.
    static constexpr uint32_t kStatus[8] = {0, 1, 2, 3, 4, 5, 0, 6};
    uint32_t detail = 0;
    uint32_t status = 0;
    // Before Init there is no mutex to take, yet the status can still be asked for.
    if (s_ctx.ready) {
        tQxDictationLock lock;
        status = s_voice->get_status(&detail);
    } else {
        status = s_voice->get_status(&detail);
    }
    out->status = status < 8 ? kStatus[status] : status;
    out->detail = detail;
    return kqx_ok;
}

eQxStatus Qxpub_Dictation_GetText(tQxHandle handle, char* buffer, uint32_t length) {
    if (!s_ctx.ready) {
        return kqx_error;
    }
    tQxDictationLock lock;
    // The terminator needs a byte too: a text of 5 bytes is refused with a length of 5 and copied
    // with 6. The text stays in the record and can be read again.
    if (!prv_is_open(handle) || buffer == nullptr || s_ctx.record.text == nullptr || length <= s_ctx.record.size) {
        return kqx_error;
    }
    std::memcpy(buffer, s_ctx.record.text, s_ctx.record.size);
    buffer[s_ctx.record.size] = '\0';
    return kqx_ok;
}

bool Qxpub_Dictation_IsValidHandle(tQxHandle handle) {
    if (!s_ctx.ready) {
        return false;
    }
    tQxDictationLock lock;
    // Asks the table alone, without comparing the handle with the active one as prv_is_open does.
    return QX_HANDLE_IS_VALID(handle) &&
           Qx_Handle_Get(&s_ctx.table, handle, Qx_Vos_GetCurrentProcessId(), kqx_handle_type_dictation) != nullptr;
}
