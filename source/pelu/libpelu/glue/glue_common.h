#pragma once
// The UI library's side of its glue: the per-application glue context, its typed
// slots, option word, value table and clocks, the list of disabled widget types
// and the resource cache's two ROM file tables. The library never touches the
// operating system itself: everything it needs from its host goes through this
// record and the host's glue functions (qx_private/qx_gui/qx_gui_glue_galem_common.h).
#include <cstddef>
#include <cstdint>

// Every glue context starts with this word.
constexpr uint32_t PELU_GLUE_MAGIC = 0x20000108u;

// The library's error numbers (errno-like; 0 is success).
constexpr int32_t PELU_ERR_NO_ENTRY = 2;
constexpr int32_t PELU_ERR_NO_DEVICE = 6;
constexpr int32_t PELU_ERR_IO = 7;
constexpr int32_t PELU_ERR_BAD_INDEX = 9;
constexpr int32_t PELU_ERR_NO_MEMORY = 12;
constexpr int32_t PELU_ERR_BUSY = 16;
constexpr int32_t PELU_ERR_EXISTS = 17;
constexpr int32_t PELU_ERR_INVALID = 22;

// The glue context's pseudo value that asks glueGetTime for the host wall clock.
#define PELU_GLUE_WALL_CLOCK (reinterpret_cast<PELUglueContext*>(static_cast<intptr_t>(-1)))

// Element handle slots of a new context (value 13).
constexpr uint32_t PELU_GLUE_HANDLE_SLOTS = 300;

// Option word bits.
enum ePeluGlueOption : uint32_t {
    kpelu_option_exec = 2,  // started through the public run call
    kpelu_option_markup_open_type = 5,
    kpelu_option_rom_files = 8,   // resources come from the ROM file tables
    kpelu_option_benchmark = 11,  // the view list is drawn value-12 times per frame
    kpelu_option_text_box_metrics = 12,
    kpelu_option_accept_unnamed_top = 13,
    kpelu_option_autotest = 16,
    kpelu_option_grid = 17,
    kpelu_option_autotest_render = 21,
    kpelu_option_premultiply_alpha = 24,
    kpelu_option_align_rom_16 = 25,  // texture rows aligned to 16 pixels
    kpelu_option_rotated = 26,       // display turned by 180 degrees
    kpelu_option_reloading = 27,
};

struct PELUglueContext;
struct PELUview;
struct PELUcache;
struct PELUcacheSlot;  // a ROM file entry has the cache slot's layout
struct PELUgraphics;
struct PELUfontContext;
struct PELUshaperContext;
struct PELUcanvas;

// Library callbacks kept in the glue context.
typedef int32_t (*PELUexitCallback)(PELUview* first_view, void* application);
typedef int32_t (*PELUopenCallback)(PELUview* first_view, void* application, void* argument);
// The trace hook: (view, element, target, time, code, value, first, second).
typedef void (*PELUtraceHook)(PELUview* view, int32_t element, int32_t target, int64_t time, uint32_t code,
                              int64_t value, int64_t first, int64_t second);
// Widget type name -> type handle (0 when unknown); class kind 2 marks a composite
// class, which also gives its private data size and base class name.
typedef uint32_t (*PELUtypeToTypeHandleCallback)(PELUview* view, const char* name, int32_t* class_kind, void** handler,
                                                 uint32_t* private_size, const char** base_class);
// Type handle (0xFF01-0xFFFE, or a document name id) -> type name; outputs as above.
typedef const char* (*PELUtypeHandleToTypeCallback)(PELUview* view, uint32_t type_handle, int32_t* class_kind,
                                                    void** handler, uint32_t* private_size, const char** base_class);

// The glue context: zero-filled at creation, one per running application, used
// only on that application's thread.
struct PELUglueContext {
    uint32_t magic;
    uint8_t value5;
    uint16_t values1to4[4];
    uint16_t value8;
    float window_scale;  // canvas to window; below 0.0001 means 1.0
    uint32_t options;
    int64_t time_offset;  // ms added to the host clock by glueGetTime
    int64_t debug_time;   // 0 off, else the frozen library time in ms
    int64_t debug_steps;  // sum of |steps| given to glueSetDebugTime
    uint32_t value12;     // repeat count of the benchmark drawing
    void* attached;       // freed with the context
    PELUcache* cache;
    PELUgraphics* graphics;
    PELUfontContext* font;
    PELUshaperContext* shaper;
    PELUcanvas* canvas;
    PELUview* svgml;  // first view of the view list
    void* handle;
    void* event;
    void* data;
    void* autotest;
    void* thread;
    void* flashfs;
    void* system_value;  // second word given to glueSetSystemContext
    void* system;        // the host's per-application record
    void* application;   // handed back to the application callbacks
    void* application_definition;
    PELUexitCallback exit_callback;
    PELUopenCallback open_callback;
    PELUtypeToTypeHandleCallback type_to_type_handle;
    PELUtypeHandleToTypeCallback type_handle_to_type;
    uint32_t value13;               // element handle slots
    const char** disabled_widgets;  // sorted by strcmp; the strings are the caller's
    uint32_t disabled_widget_count;
    int64_t test_time;         // 0 off, else the frozen library clock in ms (glueSetTestTime)
    PELUtraceHook trace_hook;  // null when none
};
static_assert(offsetof(PELUglueContext, window_scale) == 16, "scale follows the small values");
static_assert(offsetof(PELUglueContext, time_offset) == 24, "clocks start at byte 24");
static_assert(offsetof(PELUglueContext, attached) == 56, "pointer slots start at byte 56");

// True for a non-null context that carries the magic word.
bool glueIsValidContext(const PELUglueContext* ctx);
// The same, reporting 22 under the caller's name and line when it is not.
bool glueCheckContext(const PELUglueContext* ctx, const char* name, int32_t line);

// Slots: setters return 0 (22 on a bad context), getters the slot (null on a bad context).
int32_t glueSetCacheContext(PELUglueContext* ctx, PELUcache* cache);
PELUcache* glueGetCacheContext(PELUglueContext* ctx);
int32_t glueSetFlashfsContext(PELUglueContext* ctx, void* flashfs);
void* glueGetFlashfsContext(PELUglueContext* ctx);
int32_t glueSetGraphicsContext(PELUglueContext* ctx, PELUgraphics* graphics);
PELUgraphics* glueGetGraphicsContext(PELUglueContext* ctx);
int32_t glueSetFontContext(PELUglueContext* ctx, PELUfontContext* font);
PELUfontContext* glueGetFontContext(PELUglueContext* ctx);
int32_t glueSetShaperContext(PELUglueContext* ctx, PELUshaperContext* shaper);
PELUshaperContext* glueGetShaperContext(PELUglueContext* ctx);
int32_t glueSetCanvasContext(PELUglueContext* ctx, PELUcanvas* canvas);
PELUcanvas* glueGetCanvasContext(PELUglueContext* ctx);
int32_t glueSetSvgmlContext(PELUglueContext* ctx, PELUview* svgml);
PELUview* glueGetSvgmlContext(PELUglueContext* ctx);
int32_t glueSetHandleContext(PELUglueContext* ctx, void* handle);
void* glueGetHandleContext(PELUglueContext* ctx);
int32_t glueSetEventContext(PELUglueContext* ctx, void* event);
void* glueGetEventContext(PELUglueContext* ctx);
int32_t glueSetDataContext(PELUglueContext* ctx, void* data);
void* glueGetDataContext(PELUglueContext* ctx);
int32_t glueSetAutotestContext(PELUglueContext* ctx, void* autotest);
void* glueGetAutotestContext(PELUglueContext* ctx);
int32_t glueSetThreadContext(PELUglueContext* ctx, void* thread);
void* glueGetThreadContext(PELUglueContext* ctx);
int32_t glueSetApplicationContext(PELUglueContext* ctx, void* application);
void* glueGetApplicationContext(PELUglueContext* ctx);
int32_t glueSetApplicationDefinition(PELUglueContext* ctx, void* definition);
void* glueGetApplicationDefinition(PELUglueContext* ctx);
int32_t glueSetExitCallback(PELUglueContext* ctx, PELUexitCallback callback);
PELUexitCallback glueGetExitCallback(PELUglueContext* ctx);
int32_t glueSetOpenCallback(PELUglueContext* ctx, PELUopenCallback callback);
PELUopenCallback glueGetOpenCallback(PELUglueContext* ctx);
int32_t glueSetTraceHook(PELUglueContext* ctx, PELUtraceHook hook);
PELUtraceHook glueGetTraceHook(PELUglueContext* ctx);
int32_t glueSetTypeToTypeHandleCallback(PELUglueContext* ctx, PELUtypeToTypeHandleCallback callback);
PELUtypeToTypeHandleCallback glueGetTypeToTypeHandleCallback(PELUglueContext* ctx);
int32_t glueSetTypeHandleToTypeCallback(PELUglueContext* ctx, PELUtypeHandleToTypeCallback callback);
PELUtypeHandleToTypeCallback glueGetTypeHandleToTypeCallback(PELUglueContext* ctx);

// Stores the host record and a second word once: 17 (reported) when either is set.
int32_t glueSetSystemContext(PELUglueContext* ctx, void* system, void* value);
void* glueGetSystemContext(PELUglueContext* ctx);

// Ids 1-4 and 8 store u16 values, 5 a u8, 12 and 13 u32 values; any other id is
// reported and the call still returns 0. (glueGetValue is the host's.)
int32_t glueSetValue(PELUglueContext* ctx, uint32_t id, uint32_t value);

// Option bits; neither checks the magic word (0 for a null context).
int32_t glueSetFlag(PELUglueContext* ctx, uint32_t bit, int32_t on);  // the previous bit
int32_t glueGetFlag(PELUglueContext* ctx, uint32_t bit);

// Window = (int)(canvas x scale + 0.5) and the inverse; both return 0.
int32_t glueConvertCanvasSizeToWindowSize(PELUglueContext* ctx, int32_t w, int32_t h, int32_t* window_w,
                                          int32_t* window_h);
int32_t glueConvertWindowSizeToCanvasSize(PELUglueContext* ctx, int32_t w, int32_t h, int32_t* canvas_w,
                                          int32_t* canvas_h);

// Clocks, in ms. PELU_GLUE_WALL_CLOCK gives the host wall clock; a context gives the
// test time while one is set, else the real-time clock plus its offset; a bad
// context reports and gives 0.
int64_t glueGetTime(PELUglueContext* ctx);
// Offset = ms - the real-time clock; 22 for the wall-clock pseudo context or a bad one.
int32_t glueSetTime(PELUglueContext* ctx, int64_t ms);
int64_t glueGetDebugTime(PELUglueContext* ctx);
// Freezes the library time (first at the current tick) and moves it by steps x 10 ms;
// steps 0 clears it and returns 0, else returns the new debug time.
int64_t glueSetDebugTime(PELUglueContext* ctx, int64_t steps);
// The test clock freezes glueGetTime at ms (0 turns it off) until it is reset;
// 0 when it is off (and for a bad context, reported; the setters give 22 then).
int64_t glueGetTestTime(PELUglueContext* ctx);
int32_t glueSetTestTime(PELUglueContext* ctx, int64_t ms);
int32_t glueResetTestTime(PELUglueContext* ctx);
int32_t gluePrintMemoryUsage(PELUglueContext* ctx);
int32_t glueResetMemoryPoolUsed(PELUglueContext* ctx);
// The host's time() in seconds; 0, or 22 for a null output.
int32_t glueGetEpochSeconds(int64_t* seconds);

// Disabled widget types: names strictly ascending by strcmp (else 22, list cleared);
// the pointer array is copied (12 when that fails), the strings stay the caller's.
int32_t glueSetDisabledWidgets(PELUglueContext* ctx, const char* const* names, uint32_t count);
int32_t glueClearDisabledWidgets(PELUglueContext* ctx);
const char* const* glueGetDisabledWidgets(PELUglueContext* ctx, uint32_t* count);

// Sets option bits from command-line words; unknown words are ignored. Returns 0.
int32_t glueParseOptions(PELUglueContext* ctx, int32_t count, const char* const* arguments);

// ROM file tables of the resource cache. Entry 0 of a table is its header.
int32_t get_rom_files_count(PELUcache* cache, uint32_t table);  // 0 for a missing table; 6 reported for >= 2
int32_t glueGetRomFileTableCount(PELUcache* cache);
// The entry, or null (6 for a bad or missing table, 9 for an entry out of range).
const PELUcacheSlot* get_rom_file(PELUcache* cache, uint32_t table, int32_t entry);
// For an entry whose texture slot is -n: the table (0 or 1) whose entry n it is, else 0x80000000.
int32_t glueGetRomFileIndex(PELUcache* cache, const PELUcacheSlot* entry);
// The fields of an entry, in record order.
int32_t get_rom_file_index(const PELUcacheSlot* entry);     // texture slot
uint32_t get_rom_file_version(const PELUcacheSlot* entry);  // serial
uint32_t get_rom_file_format(const PELUcacheSlot* entry);
uint32_t get_rom_file_pad(const PELUcacheSlot* entry);
uint8_t get_rom_file_inset_top(const PELUcacheSlot* entry);
uint8_t get_rom_file_inset_bottom(const PELUcacheSlot* entry);
uint8_t get_rom_file_inset_left(const PELUcacheSlot* entry);
uint8_t get_rom_file_inset_right(const PELUcacheSlot* entry);
int16_t get_rom_file_width(const PELUcacheSlot* entry);
int16_t get_rom_file_height(const PELUcacheSlot* entry);
int32_t get_rom_file_size(const PELUcacheSlot* entry);
const void* get_rom_file_data(const PELUcacheSlot* entry);
