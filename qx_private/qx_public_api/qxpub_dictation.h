#pragma once
// The public dictation interface: one dictation at a time on the voice
// service, handed out as a handle, its events forwarded to the application's
// queue as kqx_msg_dictation messages with recognised text in blocks of a
// dedicated pool. The simulated voice service offers no dictation, so a start
// opens nothing.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_system/qx_handle.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

constexpr uint32_t QX_DICTATION_BLOCK_SIZE = 2048;
constexpr uint32_t QX_DICTATION_MUTEX_MS = 20000;

// A four-letter locale code packed big-endian ("dede" = 0x64656465).
constexpr uint32_t Qxpub_Dictation_Locale(const char (&code)[5]) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8) | static_cast<uint8_t>(code[3]);
}

// The payload of kqx_msg_dictation subtype 1 with text (24 bytes).
struct tQxDictationTextMsg {
    const char* text;
    uint64_t size;
    void* block;
};
static_assert(sizeof(tQxDictationTextMsg) == 24, "the text message carries 24 bytes");

struct tQxDictationStatus {
    uint32_t status;
    uint32_t detail;
};

// The voice service's dictation side: the simulated service's entry points,
// replaceable for tests. The callback receives (event 0 state, 1 text, 2
// stopped; data; size).
typedef eQxStatus (*tQxDictationVoiceCallback)(uint32_t event, const void* data, uint32_t size);
struct tQxDictationVoiceOps {
    uint32_t (*get_status)(uint32_t* detail);
    eQxStatus (*set_language)(uint32_t language);  // also starts listening
    eQxStatus (*set_result_callback)(tQxDictationVoiceCallback callback);
    eQxStatus (*stop_listening)(uint32_t language);
    eQxStatus (*cancel)();
    eQxStatus (*acquire)();
    void (*release)();
};
// null puts the simulated service back.
void Qxpub_Dictation_SetVoiceOps(const tQxDictationVoiceOps* ops);

// 0; 3 when the mutex or handle table cannot be made; the pool's status.
eQxStatus Qxpub_Dictation_Init();
// Deletes what Init made (start-up never calls it; tests do).
void Qxpub_Dictation_Deinit();
// The voice language of a locale code; 0 for none of the 19.
uint32_t Qxpub_Dictation_LanguageOf(uint32_t locale);
// A handle > 0, or 0 when none was opened.
tQxHandle Qxpub_Dictation_Start(tQxVosMsgQueueHandle queue, uint32_t locale);
// Asks the service to listen again for the session; 0, or 3.
eQxStatus Qxpub_Dictation_Listen(tQxHandle handle);
// Asks the service to stop listening; 0, or 3.
eQxStatus Qxpub_Dictation_Stop(tQxHandle handle);
eQxStatus Qxpub_Dictation_StopListening(tQxHandle handle);
eQxStatus Qxpub_Dictation_Cancel(tQxHandle handle);
// The handle deletion's status, or 3.
eQxStatus Qxpub_Dictation_Close(tQxHandle handle);
// 0 with the mapped status and detail; a null output is fatal.
eQxStatus Qxpub_Dictation_GetStatus(tQxHandle ignored, tQxDictationStatus* out);
// 0 with text and terminator when length exceeds the text size; 3 otherwise.
eQxStatus Qxpub_Dictation_GetText(tQxHandle handle, char* buffer, uint32_t length);
bool Qxpub_Dictation_IsValidHandle(tQxHandle handle);
// The handle's release callback: frees the record's text block.
eQxStatus Qxpub_Dictation_ReleaseBlock(void* record);
