#pragma once
// The GUI application context and the static description an application fills
// for it: one context per application thread, placed at the start of the
// application's heap block and beginning with the host glue record. Set-up, the
// language file, private data and the accessors.
#include <cstddef>
#include <cstdint>

#include "external_libs/vimo/source/i18n/uifwk_i18n.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

struct tQxGuiAppContext;
typedef PELUglueContext tQxGuiGlueContext;

constexpr uint32_t QX_GUI_APP_PRIVATE_SLOTS = 4;
constexpr uint64_t QX_GUI_APP_DEFAULT_HEAP = 0x1d800;
constexpr uint64_t QX_GUI_APP_RETRY_HEAP = 6144;
constexpr uint64_t QX_GUI_APP_REGION_SIZE = 1048576;
constexpr uint64_t QX_GUI_APP_GLYPH_BYTES = 700;  // glyph pool bytes per glyph cache entry
constexpr uint64_t QX_GUI_APP_MIN_MSG_SIZE = 32;
constexpr uint64_t QX_GUI_APP_MAX_MSG_SIZE = 48;
constexpr uint32_t QX_GUI_APP_MIN_QUEUE_DEPTH = 15;
constexpr uint32_t QX_GUI_APP_EVENT_CONTEXT_SIZE = 12424;
constexpr uint32_t QX_GUI_APP_SCREEN_SIZE = 336;
// The UI library's allocation kinds the framework uses.
constexpr int32_t QX_GUI_APP_KIND_PRIVATE = 1;
constexpr int32_t QX_GUI_APP_KIND_BUFFER = 6;

typedef void (*tQxGuiAppHook)(tQxGuiAppContext* context);
typedef eQxStatus (*tQxGuiAppMsgFn)(tQxGuiAppContext* context, uint16_t type, uint16_t subtype, const void* payload);
typedef void* (*tQxGuiAppHeapAlloc)(size_t size);
typedef void (*tQxGuiAppHeapFree)(void* block);
typedef void (*tQxGuiAppCallback)(void);

// Where an application's translated texts come from: one entry per locale.
struct tQxGuiAppLanguage {
    uint32_t capacity;  // bytes of the language buffer
    uint32_t count;     // entries
    const tUifwkI18nLocaleRow* entries;
};

// Filled by the application before OnCreate; read, never written, by the
// framework. Null hooks are skipped.
struct tQxGuiAppDescriptor {
    void* app_data;
    void* app_user;
    tQxGuiAppCallback app_callback1;
    tQxGuiAppCallback app_callback2;
    tQxGuiAppHook created;  // the window exists, before the first view is loaded
    tQxGuiAppHook foreground;
    tQxGuiAppHook background;
    tQxGuiAppHook paused;
    tQxGuiAppHook resumed;
    tQxGuiAppHook pre_frame_tick;  // after the UI library's due timers, before the paint
    tQxGuiAppHook exit;            // first step of the teardown
    tQxGuiAppMsgFn message;        // kqx_msg_handled (8): consumed
    tQxGuiAppMsgFn early_message;  // the first look, before the framework acts
    tQxGuiAppHook language_changed;
    const tQxGuiAppLanguage* language;  // may be null
    uint64_t private_size;              // zeroed private state; 0: none
    uint64_t message_size;              // payload bytes per message: < 32 counts as 32, 49 or more is fatal
    uint64_t heap_size;                 // 0: 0x1d800
    tQxGuiAppHeapAlloc heap_alloc;      // required
    uint64_t glyph_entries;             // 0: 100
    uint64_t kerning_entries;           // 0: 200
    uint32_t queue_depth;               // < 15 counts as 15
    uint32_t view_mode;                 // 1: document is the application's markup and must be given
    const void* document;
    // Gives the heap block back once the thread is done with it; null leaves it
    // with the thread (a process on the watch frees it with the process).
    tQxGuiAppHeapFree heap_free;
};
static_assert(sizeof(tQxGuiAppDescriptor) == 192, "the descriptor is 192 bytes");

enum eQxGuiAppState : uint32_t {
    kqx_gui_app_state_init = 0,
    kqx_gui_app_state_created = 1,
    kqx_gui_app_state_foreground = 2,
    kqx_gui_app_state_background = 3,
    kqx_gui_app_state_failed = 4,
};

struct tQxGuiAppPrivateSlot {
    const void* owner;  // null: empty
    void* data;
};

// One per application thread; the host glue record comes first.
struct tQxGuiAppContext {
    tQxGuiVimoCtx host;
    tQxGuiGlueContext* glue;
    tQxVosMsgQueueHandle queue;  // "appq%x"
    uint8_t system;
    uint8_t paused;
    uint8_t closing;         // the loop ends after the current message
    uint8_t window_deleted;  // handed to the window manager; only its closing notice is awaited
    uint8_t input_disabled;
    uint8_t first_paint_reported;
    const tQxGuiAppDescriptor* descriptor;
    tQxGuiAppPrivateSlot private_slots[QX_GUI_APP_PRIVATE_SLOTS];
    uint64_t message_size;
    void* receive_buffer;
    uint32_t state;  // eQxGuiAppState
    int32_t settings_h;
    void* default_definition;
    // Held by the framework for the teardown.
    void* default_callbacks;
    void* heap_block;
    void* region;
    uint32_t app_id;
    int32_t window;  // the window handle (also in the host record)
};

// ---- set-up (the application's own thread) ----

// A new context in kqx_gui_app_state_init: heap, region, queue, glue context,
// receive buffer, private data, settings handle and language file.
tQxGuiAppContext* appCommon_InitContext(const tQxGuiAppDescriptor* descriptor);
// Loads the language file of the current locale into *buffer (made with the
// record's capacity when null); failures leave no texts.
void appCommon_InitLang(tQxGuiAppContext* context, const tQxGuiAppLanguage* language, uint32_t* size, void** buffer);
// Host record set-up and release (the UI engine's side of the context).
eQxStatus Qx_Gui_VimoCtx_Init(tQxGuiVimoCtx* host, uint64_t glyph_entries, uint64_t kerning_entries, void* pool0,
                              uint64_t pool0_size, void* heap, uint64_t heap_size, void* region, uint64_t region_size,
                              tQxVosMsgQueueHandle queue, uint32_t app_id);
eQxStatus Qx_Gui_VimoCtx_Deinit(tQxGuiGlueContext* glue, tQxGuiVimoCtx* host);
eQxStatus Qx_Gui_VimoCtx_ResetPort(tQxGuiGlueContext* glue, tQxGuiGluePort* port);

// ---- services on a context ----

// The translated text: null for a null view, "NO SVGML" without an application
// context, "NO TRANS" for an id not in the table.
const char* appCommon_GetText(PELUview* view, int32_t string_id);
// The context's own private block (the descriptor's private size must not be 0).
void* appCommon_GetPrivateData(const tQxGuiAppContext* context);
// The owner's block, or null.
void* appCommon_GetPrivateDataFor(const tQxGuiAppContext* context, const void* owner);
// A library's own block of size bytes kept under owner: 0; 1 null context or
// owner or size 0; 17 the owner has one; 18 the four slots are taken; 2 no memory.
eQxStatus Qx_Gui_App_AttachPrivateData(tQxGuiAppContext* context, const void* owner, size_t size);
// Frees every private block (the context's end).
void Qx_Gui_App_ReleasePrivateData(tQxGuiAppContext* context);

// Accessors; a null context ends the process.
tQxGuiGlueContext* appCommon_GetGlueContext(const tQxGuiAppContext* context);
tQxVosMsgQueueHandle appCommon_GetQueue(const tQxGuiAppContext* context);
int32_t appCommon_GetWindow(const tQxGuiAppContext* context);
int32_t Qx_Gui_App_GetSettingsHandle(const tQxGuiAppContext* context);
const tQxGuiAppDescriptor* Qx_Gui_App_GetDescriptor(const tQxGuiAppContext* context);
