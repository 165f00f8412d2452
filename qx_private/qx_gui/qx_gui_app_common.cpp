// The GUI application context: its memory, queue, glue context, private data,
// settings handle and language file, and the accessors libraries call.
#include "qx_private/qx_gui/qx_gui_app_common.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_vos_i18n_sim.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "qx_private/qx_settings/qx_settings_mgr.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "source/pelu/libpelu/svgml/svgml.h"

static constexpr char kQxSource[] = "qx_private/qx_gui/qx_gui_app_common";
static constexpr uint64_t kDefaultGlyphEntries = 100;
static constexpr uint64_t kDefaultKerningEntries = 200;

// Logs an assertion without stopping the caller. It serves the failures a context can live with,
// such as an unopened settings handle or unusable texts; the ones it cannot live with go through
// QX_CHECK_AT.
static void prv_report(uintptr_t fn, uint32_t line, const char* func, const char* expr) {
    ASSERT_Log(2, fn, kQxSource, line, func, expr);
}

// ---- the host record ----

eQxStatus Qx_Gui_VimoCtx_Init(tQxGuiVimoCtx* host, uint64_t glyph_entries, uint64_t kerning_entries, void* pool0,
                              uint64_t pool0_size, void* heap, uint64_t heap_size, void* region, uint64_t region_size,
                              tQxVosMsgQueueHandle queue, uint32_t app_id) {
    // The glyph pool is cut from the end of the region. The default 100 entries take 70000 bytes
    // and leave 978576 of the 1048576 in front of it. 1497 entries still fit, while 1498 need
    // 1048600 bytes and fail the check.
    const uint64_t glyph_pool = glyph_entries * QX_GUI_APP_GLYPH_BYTES;
    QX_CHECK_AT(region_size >= glyph_pool, kQxSource, 29);
    // Entry i of starts and entry i of sizes describe the same pool, so both lists must keep one
    // order.
    void* starts[QX_GUI_VIMO_POOLS] = {pool0, heap, region, static_cast<uint8_t*>(region) + (region_size - glyph_pool)};
    const uint64_t sizes[QX_GUI_VIMO_POOLS] = {pool0_size, heap_size, region_size - glyph_pool, glyph_pool};
    for (uint32_t i = 0; i < QX_GUI_VIMO_POOLS; ++i) {
        host->pools[i].index = static_cast<int8_t>(i);
        host->pools[i].owner = host;
        host->pools[i].free_list = starts[i];
        host->pools[i].size = sizes[i];
    }
    host->glyph_capacity = static_cast<uint32_t>(glyph_entries);
    host->kerning_capacity = static_cast<uint32_t>(kerning_entries);
    host->queue = queue;
    host->process_id = app_id;
    return kqx_ok;
}

// The block is freed through the glue context, which therefore has to be alive still. Clearing the
// pointer makes a second call do nothing.
eQxStatus Qx_Gui_VimoCtx_Deinit(tQxGuiGlueContext* glue, tQxGuiVimoCtx* host) {
    if (host->language_block != nullptr) {
        glueFreeMemory(glue, host->language_block);
        host->language_block = nullptr;
        host->language_size = 0;
    }
    return kqx_ok;
}

eQxStatus Qx_Gui_VimoCtx_ResetPort(tQxGuiGlueContext* glue, tQxGuiGluePort* port) {
    (void)glue;
    memset(port, 0, sizeof(*port));
    return kqx_ok;
}

// ---- set-up ----

tQxGuiAppContext* appCommon_InitContext(const tQxGuiAppDescriptor* descriptor) {
    QX_CHECK_AT(descriptor != nullptr && descriptor->heap_alloc != nullptr, kQxSource, 63);
    const uint32_t app_id = Qx_Vos_GetCurrentProcessId();
    // Without a size of its own the application gets 0x1d800 (120832) bytes. If that or the
    // requested size cannot be had, one smaller attempt follows, and heap_size is changed with it
    // because the pool size is worked out from it below.
    uint64_t heap_size = descriptor->heap_size != 0 ? descriptor->heap_size : QX_GUI_APP_DEFAULT_HEAP;
    void* heap = descriptor->heap_alloc(heap_size);
    if (heap == nullptr) {
        heap_size = QX_GUI_APP_RETRY_HEAP;
        heap = descriptor->heap_alloc(heap_size);
    }
    // The context is placed at the start of the block, so a block smaller than the context is as
    // fatal as none.
    QX_CHECK_AT(heap != nullptr && heap_size >= sizeof(tQxGuiAppContext), kQxSource, 71);
    // Later steps rely on these zeros: a null slot owner means a free slot, and a null language
    // block makes appCommon_InitLang allocate one.
    memset(heap, 0, heap_size);
    auto* context = static_cast<tQxGuiAppContext*>(heap);
    context->heap_block = heap;
    context->app_id = app_id;

    void* region = calloc(1, QX_GUI_APP_REGION_SIZE);
    QX_CHECK_AT(region != nullptr, kQxSource, 78);
    context->region = region;

    const uint64_t glyphs = descriptor->glyph_entries != 0 ? descriptor->glyph_entries : kDefaultGlyphEntries;
    const uint64_t kernings = descriptor->kerning_entries != 0 ? descriptor->kerning_entries : kDefaultKerningEntries;
    // A size of 0 becomes 32 and 40 stays 40; 49 passes this line and fails the check below.
    uint64_t message_size =
        descriptor->message_size < QX_GUI_APP_MIN_MSG_SIZE ? QX_GUI_APP_MIN_MSG_SIZE : descriptor->message_size;
    QX_CHECK_AT(message_size <= QX_GUI_APP_MAX_MSG_SIZE, kQxSource, 85);
    context->message_size = message_size;

    char name[16];
    // The id is written in hex, so application 26 gets "appq1a". Even eight hex digits fit, with
    // 13 of the 16 bytes used.
    snprintf(name, sizeof(name), "appq%x", app_id);
    const uint32_t depth =
        descriptor->queue_depth < QX_GUI_APP_MIN_QUEUE_DEPTH ? QX_GUI_APP_MIN_QUEUE_DEPTH : descriptor->queue_depth;
    context->queue = Qx_Vos_MsgQueueCreate(name, static_cast<uint16_t>(depth), static_cast<uint32_t>(message_size));
    QX_CHECK_AT(context->queue > 0, kQxSource, 93);

    // The UI library's general pool is the rest of the heap block, from the
    // first aligned address after the context.
    const uintptr_t pool = (reinterpret_cast<uintptr_t>(heap) + sizeof(tQxGuiAppContext) + 3) & ~uintptr_t{3};
    // Rounding the start up can skip up to 3 bytes, so the size is measured from the rounded
    // address and not from the end of the context.
    const uint64_t pool_size = heap_size - (pool - reinterpret_cast<uintptr_t>(heap));
    (void)Qx_Gui_VimoCtx_Init(&context->host, glyphs, kernings, nullptr, 0, reinterpret_cast<void*>(pool), pool_size,
                              region, QX_GUI_APP_REGION_SIZE, context->queue, app_id);

    // The glue context is created from the host record, so the pools and the queue must be filled
    // in before this.
    context->glue = glueCreateContext(&context->host);
    QX_CHECK_AT(context->glue != nullptr && context->glue->magic == PELU_GLUE_MAGIC, kQxSource, 103);
    (void)glueSetSystemContext(context->glue, &context->host, nullptr);
    (void)glueSetApplicationContext(context->glue, context);
    (void)Qx_Gui_VimoCtx_ResetPort(context->glue, &context->host.display_port);

    // This has the same size as a queue message, so one received payload fits.
    context->receive_buffer = glueAllocMemory(context->glue, QX_GUI_APP_KIND_BUFFER, message_size);
    QX_CHECK_AT(context->receive_buffer != nullptr, kQxSource, 110);

    context->descriptor = descriptor;
    // The context itself is the owner of slot 0. appCommon_GetPrivateData finds the block by that
    // key, and three slots remain for libraries.
    if (descriptor->private_size != 0) {
        tQxGuiAppPrivateSlot& slot = context->private_slots[0];
        void* data = glueAllocMemory(context->glue, QX_GUI_APP_KIND_PRIVATE, descriptor->private_size);
        QX_CHECK_AT(data != nullptr, kQxSource, 117);
        memset(data, 0, descriptor->private_size);
        slot = {context, data};
    }

    // A handle of 0 or below is reported and kept; start-up goes on without settings.
    context->settings_h = Qx_SettingsMgr_Open(1, context->queue);
    if (context->settings_h <= 0) {
        prv_report(reinterpret_cast<uintptr_t>(&appCommon_InitContext), 125, "appCommon_InitContext",
                   "QX_HANDLE_IS_VALID(priv->settings_h)");
    }
    // Texts come last because loading them allocates and reads files through the glue context made
    // above.
    appCommon_InitLang(context, descriptor->language, &context->host.language_size, &context->host.language_block);
    context->state = kqx_gui_app_state_init;
    return context;
}

void appCommon_InitLang(tQxGuiAppContext* context, const tQxGuiAppLanguage* language, uint32_t* size, void** buffer) {
    if (language == nullptr || language->entries == nullptr || language->count == 0) {
        return;
    }
    auto fail = [](uint32_t line) {
        prv_report(reinterpret_cast<uintptr_t>(&appCommon_InitLang), line, "appCommon_InitLang", "false");
    };
    uint32_t locale = 0;
    // When no row suits the current locale, the first row serves as the fallback, so the order of
    // the entries matters.
    const tUifwkI18nLocaleRow* entry = Qx_Vos_I18n_FindLocaleEntry(language->count, language->entries, &locale);
    if (entry == nullptr) {
        entry = &language->entries[0];
    }
    context->host.language_code = locale;
    // The buffer has the fixed capacity and not the size of one file, so a larger file must be
    // refused before it is read.
    if (entry->size > language->capacity) {
        fail(151);
        return;
    }
    FILE* file = entry->path != nullptr ? glueFileOpen(context->glue, entry->path, "rb") : nullptr;
    if (file == nullptr) {
        return;
    }
    // A buffer the caller already holds is used again. Its capacity is the same for each locale,
    // so a later load in another language needs no new allocation.
    if (*buffer == nullptr) {
        *buffer = glueAllocMemory(context->glue, QX_GUI_APP_KIND_BUFFER, language->capacity);
        if (*buffer == nullptr) {
            glueFileClose(context->glue, file);
            fail(162);
            return;
        }
        *size = language->capacity;
    }
    const size_t got = glueFileRead(context->glue, *buffer, 1, entry->size, file);
    glueFileClose(context->glue, file);
    // A short read or an invalid table must not stay reachable. Once the pointer is null,
    // appCommon_GetText answers "NO TRANS" and does not look into the block.
    if (got != entry->size || Qx_Vos_I18n_ValidateTable(*buffer, entry->size) != kqx_ok) {
        glueFreeMemory(context->glue, *buffer);
        *buffer = nullptr;
        *size = 0;
        fail(174);
    }
}

// ---- services ----

const char* appCommon_GetText(PELUview* view, int32_t string_id) {
    if (view == nullptr) {
        return nullptr;
    }
    PELUglueContext* glue = view->glue;
    // The application context was attached to the glue context in appCommon_InitContext, which is
    // how a bare view leads back to the texts.
    auto* context = glue != nullptr ? static_cast<tQxGuiAppContext*>(glueGetApplicationContext(glue)) : nullptr;
    if (context == nullptr) {
        return "NO SVGML";
    }
    const char* text = context->host.language_block != nullptr
                           ? Qx_Vos_I18n_GetTextPtr(context->host.language_block, string_id)
                           : nullptr;
    return text != nullptr ? text : "NO TRANS";
}

void* appCommon_GetPrivateData(const tQxGuiAppContext* context) {
    // Asking for a private block that the descriptor never requested is a programming error and
    // fatal; appCommon_GetPrivateDataFor returns null instead.
    QX_CHECK_AT(context != nullptr && context->descriptor != nullptr && context->descriptor->private_size != 0,
                kQxSource, 200);
    return appCommon_GetPrivateDataFor(context, context);
}

eQxStatus Qx_Gui_App_AttachPrivateData(tQxGuiAppContext* context, const void* owner, size_t size) {
    if (context == nullptr || owner == nullptr || size == 0) {
        return kqx_invalid_param;
    }
    tQxGuiAppPrivateSlot* free_slot = nullptr;
    // The loop does not stop at the first empty slot, since the owner may already sit in a later
    // one and must then be refused.
    for (tQxGuiAppPrivateSlot& slot : context->private_slots) {
        if (slot.owner == owner) {
            return kqx_busy;
        }
        if (slot.owner == nullptr && free_slot == nullptr) {
            free_slot = &slot;
        }
    }
    if (free_slot == nullptr) {
        return kqx_not_available;
    }
    // The slot is filled after the allocation has succeeded, so a failure leaves it free for
    // another try.
    void* data = glueAllocMemory(context->glue, QX_GUI_APP_KIND_PRIVATE, size);
    if (data == nullptr) {
        return kqx_no_resources;
    }
    *free_slot = {owner, data};
    return kqx_ok;
}

void* appCommon_GetPrivateDataFor(const tQxGuiAppContext* context, const void* owner) {
    if (context == nullptr || owner == nullptr) {
        return nullptr;
    }
    for (const tQxGuiAppPrivateSlot& slot : context->private_slots) {
        if (slot.owner == owner) {
            return slot.data;
        }
    }
    return nullptr;
}

// The blocks go back through the glue context, so this has to run before that context is
// destroyed. Emptied slots are skipped by a second call.
void Qx_Gui_App_ReleasePrivateData(tQxGuiAppContext* context) {
    if (context == nullptr) {
        return;
    }
    for (tQxGuiAppPrivateSlot& slot : context->private_slots) {
        if (slot.owner != nullptr) {
            glueFreeMemory(context->glue, slot.data);
            slot = {};
        }
    }
}

// ---- accessors ----

tQxGuiGlueContext* appCommon_GetGlueContext(const tQxGuiAppContext* context) {
    QX_CHECK_AT(context != nullptr, kQxSource, 252);
    return context->glue;
}

tQxVosMsgQueueHandle appCommon_GetQueue(const tQxGuiAppContext* context) {
    QX_CHECK_AT(context != nullptr, kQxSource, 257);
    return context->queue;
}

int32_t appCommon_GetWindow(const tQxGuiAppContext* context) {
    QX_CHECK_AT(context != nullptr, kQxSource, 262);
    return context->window;
}

int32_t Qx_Gui_App_GetSettingsHandle(const tQxGuiAppContext* context) {
    QX_CHECK_AT(context != nullptr, kQxSource, 267);
    return context->settings_h;
}

const tQxGuiAppDescriptor* Qx_Gui_App_GetDescriptor(const tQxGuiAppContext* context) {
    QX_CHECK_AT(context != nullptr, kQxSource, 272);
    return context->descriptor;
}
