#pragma once
// Loaded markup documents: the view record, its document data, creation and
// deletion, and the document's name buffers (every tag, attribute and id text of
// a document is a name id into them).
#include <cstddef>
#include <cstdint>

#include "source/pelu/libpelu/glue/glue_common.h"

struct svgmlbuffer;
struct PELUhandleTable;
struct PELUparser;

// A byte offset of an element record in one document's element space.
typedef uint32_t PELUelementOffset;
// A generation-checked reference to an element (slot and generation).
typedef uint32_t PELUelementHandle;

constexpr PELUelementOffset PELUundefined = 0x80000000u;
// Element space of a new document: [4, 4).
constexpr PELUelementOffset PELU_SVGML_START_OFFSET = 4;

// Flag word A (creation flags and further bits the document model reads).
constexpr uint32_t PELU_VIEW_A_MAP_MODE = 1u << 2;    // a loaded image is used in place
constexpr uint32_t PELU_VIEW_A_CONTIGUOUS = 1u << 4;  // one block, reallocated as it grows
constexpr uint32_t PELU_VIEW_A_ALL_DRAWN = 1u << 7;
constexpr uint32_t PELU_VIEW_A_UNLOAD_NOW = 1u << 19;

// Flag word B (document state).
constexpr uint32_t PELU_VIEW_B_MAPPED = 1u << 0;     // mapped image to release
constexpr uint32_t PELU_VIEW_B_READ_ONLY = 1u << 1;  // element bytes belong to a mapped image
constexpr uint32_t PELU_VIEW_B_PARSING = 1u << 3;
constexpr uint32_t PELU_VIEW_B_LOADING = 1u << 4;     // the load event is being delivered
constexpr uint32_t PELU_VIEW_B_FRAGMENTED = 1u << 6;  // bytes moved since the last compaction
constexpr uint32_t PELU_VIEW_B_SKIP_TEXT_REFRESH = 1u << 11;
constexpr uint32_t PELU_VIEW_B_12 = 1u << 12;
constexpr uint32_t PELU_VIEW_B_DRAWING_MASK = 0x1FFu << 16;  // recomputed with the coverage
constexpr uint32_t PELU_VIEW_B_EDITABLE = 1u << 18;

// The document's event callback: (view, element offset, element offset, now,
// event code, three further values).
typedef int32_t (*PELUviewCallback)(PELUview* view, uint32_t offset, uint32_t target, int64_t now, uint32_t code,
                                    uint32_t a, uint32_t b, uint32_t c);

// The document data of a view (pool 6, zero-filled at creation).
struct svgmlumem {
    char name[256];
    uint32_t error;
    uint32_t viewport_width;
    uint32_t viewport_height;
    uint32_t target_width;  // PELUundefined: no scaling
    uint32_t target_height;
    uint16_t parser_name_id;
    uint64_t document_id;
    uintptr_t callback_values[3];
    PELUviewCallback callback;
    int64_t unload_time;
    uint32_t running_unload;
    PELUelementOffset tracked[6];  // pointer and focus targets of the runtime
    uint32_t image_element_base;
    const uint8_t* image;
    uint32_t image_length;
    uint32_t rom_name_size;
    const uint8_t* rom_names;
    uint32_t ram_name_capacity;
    uint32_t ram_name_used;
    uint8_t* ram_names;
    PELUelementOffset first_style;
    PELUparser* parser;
    uint32_t bytes_inserted;
    uint32_t bytes_deleted;
    uint32_t bytes_moved;
    // Layout bookkeeping of the element search (cleared with the parser state).
    void* layout_pointers[2];
    uint32_t layout_words[2][4];
    PELUelementOffset inspected;                  // element outlined by the debug overlay
    uint16_t script;                              // name id of the script a `link` names
    struct PELUdrawingContext* drawing_contexts;  // of the document's canvas elements
    int64_t next_animation;                       // when the animations next want to run; 0 none
    // The UI runtime's own bookkeeping of the view: where and when the pointer
    // last went down in it.
    int64_t press_time;
    int32_t press_x;
    int32_t press_y;
    uint8_t stop;  // set while a pointer event's delivery must end
};

// A loaded markup document; one per view on the glue context's view list.
struct PELUview {
    PELUview* next;      // the view above
    PELUview* previous;  // the view below
    PELUview* opener;    // the view that opened it
    PELUglueContext* glue;
    svgmlumem* data;
    svgmlbuffer* cursor;  // block of the last lookup; NULL while the document has no blocks
    PELUhandleTable* handles;
    uint32_t flags_a;
    uint32_t flags_b;
    PELUelementOffset start;  // the root element
    PELUelementOffset end;
};
static_assert(sizeof(PELUview) == 72, "view record layout");

// Sizes the memory report shows for the records of one document.
constexpr uint32_t PELU_VIEW_RECORD_BYTES = 72;
constexpr uint32_t PELU_VIEW_DATA_BYTES = 508;

// Name ids.
constexpr uint32_t PELU_NAME_EMPTY = 0;
constexpr uint32_t PELU_NAME_NONE = 2;    // no such name
constexpr uint32_t PELU_NAME_HEADER = 4;  // bytes before the first entry
constexpr uint32_t PELU_NAME_MAX_BYTES = 65280;
constexpr uint32_t PELU_NAME_STEP = 20000;  // growth of the RAM buffer
constexpr uint32_t PELU_NAME_MAX_LENGTH = 255;

// Creates a document record with an empty element space and the glue context's
// handle context; the first view of a context becomes its list's first view.
PELUview* create_svgml(PELUglueContext* ctx, const char* name, int32_t width, int32_t height, uint32_t flags,
                       uintptr_t value1, uintptr_t value2, uintptr_t value3, PELUviewCallback callback);
// Unlinks the view, frees its handles, element space, names, data and record.
void delete_svgml(PELUview* view);

// Id of a known name: 0 for "", 2 when absent.
uint32_t find_svgml_name(PELUview* view, const char* text);
// Id of a name, appended to the RAM buffer when new; 0 on failure.
uint32_t create_svgml_name_n(PELUview* view, const char* text, size_t length);
uint32_t create_svgml_name(PELUview* view, const char* text);
inline bool is_valid_svgml_name(uint32_t id) { return id != PELU_NAME_NONE; }
// Shrinks the RAM buffer to its used length.
int32_t compact_svgml_names(PELUview* view);
// Text of a name id; "" for 0 and for ids that do not start an entry.
const char* get_svgml_name_string(PELUview* view, uint32_t id);

struct tPeluNameStats {
    uint32_t rom_names;
    uint32_t rom_bytes;
    uint32_t ram_names;
    uint32_t ram_capacity;
    uint32_t ram_used;
};
int32_t get_svgml_name_stats(PELUview* view, tPeluNameStats* stats);
// After records were copied from another document: replaces each name id in the
// copied range [first, first + bytes) by the id of the same text in this document.
int32_t copy_svgml_names(PELUview* view, PELUelementOffset first, PELUview* source, PELUelementOffset source_first,
                         uint32_t bytes);
