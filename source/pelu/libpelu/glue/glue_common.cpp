/*
 * Keeps the state that one PELUglueContext shares between its users: pointers and callbacks, small
 * values, option bits, clocks and the list of disabled widget names. Most entry points first run
 * the context through glueCheckContext, which reports a bad one under the caller's name, and only
 * then read or change a field. The ROM functions at the end work on a PELUcache or one of its
 * entries instead, reading those records through local mirror structs. Results are mostly 0 or a
 * PELU_ERR code, while getters fall back to zero or null.
 */
#include "source/pelu/libpelu/glue/glue_common.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "source/pelu/libpelu/pelulib/pelu_time.h"

static constexpr char kGlueSource[] = "source/pelu/libpelu/glue/glue_common";

// The null test has to come first, because reading the magic number dereferences the pointer.
bool glueIsValidContext(const PELUglueContext* ctx) { return ctx != nullptr && ctx->magic == PELU_GLUE_MAGIC; }

// The name and line come from the caller, so the report points at the entry point that got the bad
// context and not at this helper.
bool glueCheckContext(const PELUglueContext* ctx, const char* name, int32_t line) {
    if (glueIsValidContext(ctx)) {
        return true;
    }
    glueReportError(PELU_ERR_INVALID, name, line);
    return false;
}

// ---- slots ----

#define PELU_GLUE_SLOT(Name, field, Type)                        \
    int32_t glueSet##Name(PELUglueContext* ctx, Type value) {    \
        if (!glueCheckContext(ctx, "glueSet" #Name, __LINE__)) { \
            return PELU_ERR_INVALID;                             \
        }                                                        \
        ctx->field = value;                                      \
        return 0;                                                \
    }                                                            \
    Type glueGet##Name(PELUglueContext* ctx) {                   \
        if (!glueCheckContext(ctx, "glueGet" #Name, __LINE__)) { \
            return nullptr;                                      \
        }                                                        \
        return ctx->field;                                       \
    }

// Each line below expands to a setter and a getter for one context field. The setter overwrites
// the old pointer without releasing it, so ownership stays outside the context. The getter returns
// null both for an unset slot and for an invalid context; only the latter also makes a report.
PELU_GLUE_SLOT(CacheContext, cache, PELUcache*)
PELU_GLUE_SLOT(FlashfsContext, flashfs, void*)
PELU_GLUE_SLOT(GraphicsContext, graphics, PELUgraphics*)
PELU_GLUE_SLOT(FontContext, font, PELUfontContext*)
PELU_GLUE_SLOT(ShaperContext, shaper, PELUshaperContext*)
PELU_GLUE_SLOT(CanvasContext, canvas, PELUcanvas*)
PELU_GLUE_SLOT(SvgmlContext, svgml, PELUview*)
PELU_GLUE_SLOT(HandleContext, handle, void*)
PELU_GLUE_SLOT(EventContext, event, void*)
PELU_GLUE_SLOT(DataContext, data, void*)
PELU_GLUE_SLOT(AutotestContext, autotest, void*)
PELU_GLUE_SLOT(ThreadContext, thread, void*)
PELU_GLUE_SLOT(ApplicationContext, application, void*)
PELU_GLUE_SLOT(ApplicationDefinition, application_definition, void*)
PELU_GLUE_SLOT(ExitCallback, exit_callback, PELUexitCallback)
PELU_GLUE_SLOT(OpenCallback, open_callback, PELUopenCallback)
PELU_GLUE_SLOT(TraceHook, trace_hook, PELUtraceHook)
PELU_GLUE_SLOT(TypeToTypeHandleCallback, type_to_type_handle, PELUtypeToTypeHandleCallback)
PELU_GLUE_SLOT(TypeHandleToTypeCallback, type_handle_to_type, PELUtypeHandleToTypeCallback)

#undef PELU_GLUE_SLOT

int32_t glueSetSystemContext(PELUglueContext* ctx, void* system, void* value) {
    if (!glueCheckContext(ctx, "glueSetSystemContext", __LINE__)) {
        return PELU_ERR_INVALID;
    }
    // The host record is bound once, when the application is set up.
    if (ctx->system != nullptr || ctx->system_value != nullptr) {
        glueReportError(PELU_ERR_EXISTS, "glueSetSystemContext", __LINE__);
        return PELU_ERR_EXISTS;
    }
    // The test above looks at both fields, so one non-null pointer is enough to count as bound.
    // Storing two nulls succeeds but leaves the record open for a later binding.
    ctx->system = system;
    ctx->system_value = value;
    return 0;
}

void* glueGetSystemContext(PELUglueContext* ctx) {
    if (!glueCheckContext(ctx, "glueGetSystemContext", __LINE__)) {
        return nullptr;
    }
    return ctx->system;
}

// ---- values and options ----

int32_t glueSetValue(PELUglueContext* ctx, uint32_t id, uint32_t value) {
    if (!glueCheckContext(ctx, "glueSetValue", __LINE__)) {
        return PELU_ERR_INVALID;
    }
    // Values are narrowed to the width of their field, and the high bits are dropped without a
    // report: 70000 under id 1 is stored as 4464, and 300 under id 5 as 44.
    switch (id) {
        case 1:
        case 2:
        case 3:
        // Ids 1 to 4 share one array and are one-based, so id 1 lands in element 0 and id 4 in
        // element 3.
        case 4: ctx->values1to4[id - 1] = static_cast<uint16_t>(value); break;
        case 5: ctx->value5 = static_cast<uint8_t>(value); break;
        case 8: ctx->value8 = static_cast<uint16_t>(value); break;
        case 12: ctx->value12 = value; break;
        case 13: ctx->value13 = value; break;
        default:
            // Callers go on with whatever they set before: only the report tells.
            glueReportError(PELU_ERR_INVALID, "glueSetValue", __LINE__);
            break;
    }
    return 0;
}

// Returns the state before the change, so a caller can set a flag for a while and then put it
// back. With options at 5, turning bit 1 on gives 7 and returns 0.
int32_t glueSetFlag(PELUglueContext* ctx, uint32_t bit, int32_t on) {
    // Shifting a 32-bit value by 32 or more is undefined, hence the limit. The 0 returned here
    // looks the same as a flag that was clear.
    if (ctx == nullptr || bit >= 32) {
        return 0;
    }
    uint32_t mask = 1u << bit;
    int32_t previous = (ctx->options & mask) != 0 ? 1 : 0;
    if (on != 0) {
        ctx->options |= mask;
    } else {
        ctx->options &= ~mask;
    }
    return previous;
}

int32_t glueGetFlag(PELUglueContext* ctx, uint32_t bit) {
    if (ctx == nullptr || bit >= 32) {
        return 0;
    }
    return (ctx->options & (1u << bit)) != 0 ? 1 : 0;
}

// A scale that was left at zero, or is negative or tiny, is replaced by 1.0 in the context itself.
// This keeps the reciprocal in prv_convert from dividing by zero.
static float prv_scale(PELUglueContext* ctx) {
    if (ctx->window_scale < 0.0001f) {
        ctx->window_scale = 1.0f;
    }
    return ctx->window_scale;
}

// Scales both sizes (or divides them) by the window scale, rounding half up.
static int32_t prv_convert(PELUglueContext* ctx, int32_t w, int32_t h, int32_t* out_w, int32_t* out_h, bool to_window,
                           const char* name, int32_t line) {
    if (!glueCheckContext(ctx, name, line)) {
        return PELU_ERR_INVALID;
    }
    float scale = prv_scale(ctx);
    // With a scale of 1.5, a canvas width of 101 becomes 151.5, and adding 0.5 before the cast
    // gives 152. The way back computes about 101.33 and ends at 101 again.
    float factor = to_window ? scale : 1.0f / scale;
    // Either output may be null when the caller needs just one of the two sizes.
    if (out_w != nullptr) {
        *out_w = static_cast<int32_t>(static_cast<float>(w) * factor + 0.5f);
    }
    if (out_h != nullptr) {
        *out_h = static_cast<int32_t>(static_cast<float>(h) * factor + 0.5f);
    }
    return 0;
}

int32_t glueConvertCanvasSizeToWindowSize(PELUglueContext* ctx, int32_t w, int32_t h, int32_t* window_w,
                                          int32_t* window_h) {
    return prv_convert(ctx, w, h, window_w, window_h, true, "glueConvertCanvasSizeToWindowSize", __LINE__);
}

int32_t glueConvertWindowSizeToCanvasSize(PELUglueContext* ctx, int32_t w, int32_t h, int32_t* canvas_w,
                                          int32_t* canvas_h) {
    return prv_convert(ctx, w, h, canvas_w, canvas_h, false, "glueConvertWindowSizeToCanvasSize", __LINE__);
}

// ---- clocks ----

int64_t glueGetTime(PELUglueContext* ctx) {
    // PELU_GLUE_WALL_CLOCK is a marker and not a real context, so it must be recognised before the
    // context check would reject or read it.
    if (ctx == PELU_GLUE_WALL_CLOCK) {
        return static_cast<int64_t>(pelu_time_ms());
    }
    if (!glueCheckContext(ctx, "glueGetTime", __LINE__)) {
        return 0;
    }
    // A non-zero test time overrides the running clock and stays fixed until it is changed, so
    // repeated calls return the same value.
    if (ctx->test_time != 0) {
        return ctx->test_time;
    }
    return glueGetSystemTimeMs() + ctx->time_offset;
}

int32_t glueSetTime(PELUglueContext* ctx, int64_t ms) {
    if (ctx == PELU_GLUE_WALL_CLOCK || !glueIsValidContext(ctx)) {
        glueReportError(PELU_ERR_INVALID, "glueSetTime", __LINE__);
        return PELU_ERR_INVALID;
    }
    // Only the distance to the system clock is kept, so the time set here goes on running. If the
    // system clock reads 1000 and ms is 5000, the offset is 4000, and at 1250 glueGetTime returns
    // 5250. A test time that is set still hides this.
    ctx->time_offset = ms - glueGetSystemTimeMs();
    return 0;
}

int64_t glueGetDebugTime(PELUglueContext* ctx) {
    if (!glueCheckContext(ctx, "glueGetDebugTime", __LINE__)) {
        return 0;
    }
    return ctx->debug_time;
}

int64_t glueSetDebugTime(PELUglueContext* ctx, int64_t steps) {
    if (!glueCheckContext(ctx, "glueSetDebugTime", __LINE__)) {
        return 0;
    }
    // Zero steps is the reset: the debug clock goes back to its unset state, and the next non-zero
    // call starts from the current ticks again.
    if (steps == 0) {
        ctx->debug_time = 0;
        ctx->debug_steps = 0;
        return 0;
    }
    // A debug time of 0 means not started, so the first step is taken from the current tick count.
    if (ctx->debug_time == 0) {
        ctx->debug_time = glueGetTicks();
    }
    // Each step moves the clock by 10, and a negative count moves it back, while debug_steps adds
    // up the distance in both directions. Starting at tick 5000, 3 steps give 5030 and then -1
    // gives 5020, with debug_steps at 4.
    ctx->debug_time += steps * 10;
    ctx->debug_steps += steps < 0 ? -steps : steps;
    return ctx->debug_time;
}

int64_t glueGetTestTime(PELUglueContext* ctx) {
    if (!glueCheckContext(ctx, "glueGetTestTime", __LINE__)) {
        return 0;
    }
    return ctx->test_time;
}

int32_t glueSetTestTime(PELUglueContext* ctx, int64_t ms) {
    if (!glueCheckContext(ctx, "glueSetTestTime", __LINE__)) {
        return PELU_ERR_INVALID;
    }
    ctx->test_time = ms;
    return 0;
}

// Zero switches the test clock off, which is why 0 itself cannot be used as a test time.
int32_t glueResetTestTime(PELUglueContext* ctx) { return glueSetTestTime(ctx, 0); }

// The pool statistics have no meaning on this host.
#define PELU_GLUE_NOTHING(Name, Args)                  \
    int32_t Name Args {                                \
        if (!glueCheckContext(ctx, #Name, __LINE__)) { \
            return PELU_ERR_INVALID;                   \
        }                                              \
        return 0;                                      \
    }

// The macro body refers to ctx, so the parameter in the argument list must have that name. An
// invalid context is still reported and returned as an error.
PELU_GLUE_NOTHING(gluePrintMemoryUsage, (PELUglueContext * ctx))
PELU_GLUE_NOTHING(glueResetMemoryPoolUsed, (PELUglueContext * ctx))

#undef PELU_GLUE_NOTHING

int32_t glueGetEpochSeconds(int64_t* seconds) {
    // This takes no context, so neither the offset from glueSetTime nor a test time affects the
    // result.
    if (seconds == nullptr) {
        glueReportError(PELU_ERR_INVALID, "glueGetEpochSeconds", __LINE__);
        return PELU_ERR_INVALID;
    }
    *seconds = static_cast<int64_t>(time(nullptr));
    return 0;
}

// ---- disabled widget types ----

int32_t glueClearDisabledWidgets(PELUglueContext* ctx) {
    if (!glueCheckContext(ctx, "glueClearDisabledWidgets", __LINE__)) {
        return PELU_ERR_INVALID;
    }
    // Only the pointer array belongs to the context. The strings it points to are not freed.
    if (ctx->disabled_widgets != nullptr) {
        glueFreeMemory(ctx, const_cast<char**>(ctx->disabled_widgets));
    }
    // Clearing pointer and count together keeps the getter from handing out freed memory and makes
    // a second clear harmless.
    ctx->disabled_widgets = nullptr;
    ctx->disabled_widget_count = 0;
    return 0;
}

int32_t glueSetDisabledWidgets(PELUglueContext* ctx, const char* const* names, uint32_t count) {
    if (!glueCheckContext(ctx, "glueSetDisabledWidgets", __LINE__)) {
        return PELU_ERR_INVALID;
    }
    // The old list goes before the new one is checked. Null names or a zero count therefore simply
    // clear it, and any failure below leaves the list empty instead of restoring the old one.
    glueClearDisabledWidgets(ctx);
    if (names == nullptr || count == 0) {
        return 0;
    }
    // The host looks names up by binary search, so the order is the caller's promise.
    for (uint32_t i = 0; i < count; ++i) {
        // Names must be strictly ascending in strcmp order, so duplicates fail too: "button",
        // "image" passes, while "image", "image" compares as 0 and is rejected. The test on i
        // avoids reading before the first name.
        if (names[i] == nullptr || (i > 0 && strcmp(names[i - 1], names[i]) >= 0)) {
            glueReportError(PELU_ERR_INVALID, "glueSetDisabledWidgets", __LINE__);
            return PELU_ERR_INVALID;
        }
    }
    void* copy = glueAllocMemory(ctx, 1, sizeof(const char*) * count);
    if (copy == nullptr) {
        return PELU_ERR_NO_MEMORY;
    }
    // This copies the pointers and not the characters, so the strings must stay alive as long as
    // the list is in use.
    memcpy(copy, names, sizeof(const char*) * count);
    ctx->disabled_widgets = static_cast<const char**>(copy);
    ctx->disabled_widget_count = count;
    return 0;
}

// The result is the context's own array, valid until the list is next set or cleared. For an
// invalid context the count is left untouched.
const char* const* glueGetDisabledWidgets(PELUglueContext* ctx, uint32_t* count) {
    if (!glueCheckContext(ctx, "glueGetDisabledWidgets", __LINE__)) {
        return nullptr;
    }
    if (count != nullptr) {
        *count = ctx->disabled_widget_count;
    }
    return ctx->disabled_widgets;
}

// ---- command-line options ----

namespace {
struct tGlueOptionRow {
    const char* word;
    uint32_t bits;          // option bits set
    const char* not_built;  // report for a feature this build leaves out, else null
};
// Words must match exactly, and two spellings may share a bit, as the two --use-rom options do.
// Rows with a not_built text carry no bits, so they change nothing in the context.
constexpr tGlueOptionRow kGlueOptions[] = {
    {"--align-rom-files-16-pixels", 1u << kpelu_option_align_rom_16, nullptr},
    {"--autotest", (1u << kpelu_option_autotest) | (1u << kpelu_option_autotest_render), nullptr},
    {"--premultiply-alpha", 1u << kpelu_option_premultiply_alpha, nullptr},
    {"--use-romfs", 1u << kpelu_option_rom_files, nullptr},
    {"--use-rom-files", 1u << kpelu_option_rom_files, nullptr},
    {"--ci-test", 0, "Compiled WITHOUT_UNIT_TEST"},
    {"--create-romfs", 0, "Compiled WITHOUT_CREATE_ROMFS"},
    {"--create-rom-files", 0, "Compiled WITHOUT_CREATE_ROMFS"},
    {"--create-romfs-for-opengles", 0, "Compiled WITHOUT_CREATE_ROMFS"},
    {"--create-romfs-for-vglite", 0, "Compiled WITHOUT_CREATE_ROMFS"},
    {"--use-flashfs", 0, "Compiled WITHOUT_FLASHFS"},
};
}  // namespace

int32_t glueParseOptions(PELUglueContext* ctx, int32_t count, const char* const* arguments) {
    if (!glueCheckContext(ctx, "glueParseOptions", __LINE__)) {
        return PELU_ERR_INVALID;
    }
    // A null argument array counts as having no options, and null elements within it are skipped.
    for (int32_t i = 0; arguments != nullptr && i < count; ++i) {
        if (arguments[i] == nullptr) {
            continue;
        }
        for (const tGlueOptionRow& row : kGlueOptions) {
            if (strcmp(arguments[i], row.word) != 0) {
                continue;
            }
            // Bits are only added here, so repeating an option does no harm and flags set earlier
            // survive. A word found in no row is passed over without a report.
            ctx->options |= row.bits;
            // Asking for a feature that is left out makes a report but does not stop the parsing,
            // and the function still returns 0.
            if (row.not_built != nullptr) {
                glueReportDocumentError(kGlueSource, __LINE__, PELU_ERR_INVALID, row.not_built, nullptr, nullptr);
            }
            break;
        }
    }
    return 0;
}

// ---- ROM file tables ----

namespace {
// The resource cache's slot record, which is also a ROM file entry (64 bytes),
// and the start of the cache record up to its ROM table pointers. The glue reads
// them here so that it does not depend on the cache module.
struct tRomEntry {
    PELUglueContext* ctx;
    uint32_t name_hash;
    int32_t index;  // texture slot: minus the entry's position in its table
    uint32_t version;
    // As a signed 16-bit number this limits a table to 32767 entries.
    int16_t age;  // the header entry: the table's entry count, header included
    uint8_t busy;
    uint8_t loading;
    uint32_t format;
    uint32_t pad;
    uint8_t insets[4];  // top, bottom, left, right
    int16_t width;
    int16_t height;
    int32_t data_size;
    int32_t capacity;
    uint64_t mapping;
    uint8_t* data;
};
// These checks hold with 8-byte pointers and stop the build if a field is moved or resized, since
// entries are reached by casting and by indexing in 64-byte steps.
static_assert(sizeof(tRomEntry) == 64, "a ROM entry is a 64-byte cache slot record");
static_assert(offsetof(tRomEntry, format) == 24 && offsetof(tRomEntry, data) == 56, "cache slot layout");

// Only a prefix of the real cache record, so it is meant for reading through a cast pointer and
// says nothing about the cache's full size.
struct tCacheHead {
    PELUglueContext* ctx;
    void* mutex;
    uint32_t state;
    int32_t held_bytes;
    const tRomEntry* rom_files[2];
};
static_assert(offsetof(tCacheHead, rom_files) == 24, "the ROM tables follow the cache's first 24 bytes");

// Must equal the length of rom_files, as it bounds both the loops and the table numbers that
// callers pass in.
constexpr uint32_t kRomTables = 2;

// A missing entry reads as all zeros.
const tRomEntry kNoEntry = {};

// Putting a zeroed entry in place of null lets the getters below read a field without a null check
// of their own.
const tRomEntry* prv_entry(const PELUcacheSlot* entry) {
    return entry != nullptr ? reinterpret_cast<const tRomEntry*>(entry) : &kNoEntry;
}

// The table number is not checked here, so callers must keep it below kRomTables. A null cache
// gives the same result as a table that is not set.
const tRomEntry* prv_table(PELUcache* cache, uint32_t table) {
    return cache != nullptr ? reinterpret_cast<const tCacheHead*>(cache)->rom_files[table] : nullptr;
}
}  // namespace

int32_t get_rom_files_count(PELUcache* cache, uint32_t table) {
    if (table >= kRomTables) {
        glueReportError(PELU_ERR_NO_DEVICE, "get_rom_files_count", __LINE__);
        return 0;
    }
    const tRomEntry* rom = prv_table(cache, table);
    // The count includes the header, so a table with 10 files returns 11. A table that is not set
    // returns 0 without a report.
    return rom != nullptr ? rom[0].age : 0;
}

int32_t glueGetRomFileTableCount(PELUcache* cache) {
    int32_t count = 0;
    for (uint32_t t = 0; t < kRomTables; ++t) {
        count += prv_table(cache, t) != nullptr ? 1 : 0;
    }
    return count;
}

const PELUcacheSlot* get_rom_file(PELUcache* cache, uint32_t table, int32_t entry) {
    // Checking the number before the lookup keeps prv_table inside its array. A bad number, a null
    // cache and an unset table all end in the same error.
    const tRomEntry* rom = table < kRomTables ? prv_table(cache, table) : nullptr;
    if (rom == nullptr) {
        glueReportError(PELU_ERR_NO_DEVICE, "get_rom_file", __LINE__);
        return nullptr;
    }
    // Entry 0 is accepted and yields the header; files start at 1 and the last valid entry is the
    // header's count minus one.
    if (entry < 0 || entry >= rom[0].age) {
        glueReportError(PELU_ERR_BAD_INDEX, "get_rom_file", __LINE__);
        return nullptr;
    }
    return reinterpret_cast<const PELUcacheSlot*>(&rom[entry]);
}

// Returns the number of the table that holds the entry, not its position; get_rom_file_index gives
// the raw index field.
int32_t glueGetRomFileIndex(PELUcache* cache, const PELUcacheSlot* entry) {
    // The smallest 32-bit integer marks "not found", which cannot be confused with table 0 or 1.
    constexpr int32_t kNotRom = static_cast<int32_t>(0x80000000u);
    // ROM files carry a negative index, so zero or above ends the search at once. A null entry
    // reads as index 0 and leaves here too.
    if (prv_entry(entry)->index >= 0) {
        return kNotRom;
    }
    // Negating in 64 bits keeps the smallest 32-bit index from overflowing.
    int64_t n = -static_cast<int64_t>(prv_entry(entry)->index);
    for (uint32_t t = 0; t < kRomTables; ++t) {
        const tRomEntry* rom = prv_table(cache, t);
        // The range check precedes the indexing, and the address decides the match because both
        // tables can have an entry at the same position. An entry with index -3 gives n = 3, and
        // if it is element 3 of the second table the result is 1.
        if (rom != nullptr && n < rom[0].age && &rom[n] == prv_entry(entry)) {
            return static_cast<int32_t>(t);
        }
    }
    return kNotRom;
}

// For a null entry this getter and those below return 0, or null for the data, so callers cannot
// tell a missing entry from a field that is zero.
int32_t get_rom_file_index(const PELUcacheSlot* entry) { return prv_entry(entry)->index; }
uint32_t get_rom_file_version(const PELUcacheSlot* entry) { return prv_entry(entry)->version; }
uint32_t get_rom_file_format(const PELUcacheSlot* entry) { return prv_entry(entry)->format; }
uint32_t get_rom_file_pad(const PELUcacheSlot* entry) { return prv_entry(entry)->pad; }
uint8_t get_rom_file_inset_top(const PELUcacheSlot* entry) { return prv_entry(entry)->insets[0]; }
uint8_t get_rom_file_inset_bottom(const PELUcacheSlot* entry) { return prv_entry(entry)->insets[1]; }
uint8_t get_rom_file_inset_left(const PELUcacheSlot* entry) { return prv_entry(entry)->insets[2]; }
uint8_t get_rom_file_inset_right(const PELUcacheSlot* entry) { return prv_entry(entry)->insets[3]; }
int16_t get_rom_file_width(const PELUcacheSlot* entry) { return prv_entry(entry)->width; }
int16_t get_rom_file_height(const PELUcacheSlot* entry) { return prv_entry(entry)->height; }
int32_t get_rom_file_size(const PELUcacheSlot* entry) { return prv_entry(entry)->data_size; }
// Hands out the pointer stored in the entry without copying the data; get_rom_file_size returns
// the size field that goes with it.
const void* get_rom_file_data(const PELUcacheSlot* entry) { return prv_entry(entry)->data; }
