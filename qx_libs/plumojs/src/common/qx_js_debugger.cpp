/*
 * Writes the JavaScript heap graph to a file as one CBOR document, using a fixed buffer. The
 * capture first puts a head with the type and field names into the buffer and opens an array of
 * unknown length. The engine's heap walk then calls back once per node or edge, and each callback
 * appends its items, emptying the buffer into the file when space runs short. A break byte closes
 * the array at the end. The writer is shared by all steps, and an error noted in it makes the
 * whole capture fail.
 */
#include "qx_libs/plumojs/src/common/qx_js_debugger.h"

#include <cstring>

#include "qx_libs/plumojs/src/engine/qx_js_engine.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_fs.h"
#include "qx_private/qx_util/qx_smo.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/common/qx_js_debugger";

const char* const kQxJsSnapshotTypeNames[kQxJsSnapshotTypeCount] = {
    "Hidden",      "Array",         "String",         "Object",        "Code",         "Sourcemap",
    "Closure",     "Native",        "hidden",         "lexenv",        "prototype",    "bind",
    "this",        "bindargs",      "element",        "property",      "propertyname", "propertyget",
    "propertyset", "promiseresult", "promisefulfill", "promisereject", "scope"};

namespace {

constexpr uint32_t kBufferSize = 2048;
// The space a single node or edge may take. The callbacks make sure of this much before encoding,
// so a record is never split between two writes.
constexpr uint32_t kNodeWindow = 64;
constexpr uint32_t kEdgeWindow = 32;
constexpr uint32_t kFirstEdgeIndex = 8;

// The bytes in buffer up to used are waiting to be written. Nothing clears error once it is set,
// so a later write that succeeds does not turn a damaged file into a good result.
struct tSnapshotWriter {
    int32_t file;
    uint8_t error;
    uint64_t used;
    uint8_t buffer[kBufferSize];
};

}  // namespace

// An encoding that does not fit is treated as a programming error and asserted, not returned, so
// windows and head must be large enough by design.
#define QX_SNAPSHOT_WRITE(call) \
    Qx_Plumoport_Assert(QX_SMO_SUCCESS == (call), "QX_SMO_SUCCESS == " #call, kQxSource, __LINE__)

uint32_t Qx_JsDebugger_NodeTypeIndex(uint32_t node_type) {
    return node_type <= kqx_js_heap_node_native ? node_type : 0;
}

uint32_t Qx_JsDebugger_EdgeTypeIndex(uint32_t edge_type) {
    // The first edge types follow the eight node names in order, so type 0 becomes index 8. Scope
    // takes the last row, 23 - 1 = 22, and must stay last in the name table.
    if (edge_type <= kqx_js_heap_edge_promisereject) {
        return kFirstEdgeIndex + edge_type;
    }
    if (edge_type == kqx_js_heap_edge_scope) {
        return kQxJsSnapshotTypeCount - 1;
    }
    // 14, the stored entries of a Map, has no name of its own: they are its elements.
    if (edge_type == 14) {
        return kFirstEdgeIndex + kqx_js_heap_edge_element;
    }
    return kFirstEdgeIndex + kqx_js_heap_edge_hidden;
}

uint32_t Qx_JsDebugger_CutUtf8(const char* text, uint32_t size, uint32_t room) {
    if (size <= room) {
        return size;
    }
    // text[room] may be read because size is greater than room. For the bytes 61 C3 A9 and room 2,
    // the byte at 2 is a continuation, so n drops to 1, where C3 starts a character, and the
    // result is 1.
    uint32_t n = room;
    // Back over continuation bytes to the start of the character that does not fit.
    while (n > 0 && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80) {
        --n;
    }
    return n;
}

// Empties the buffer into the file when less than a window is free; false when
// the write failed (the report is then dropped, and the next one tries again).
static bool prv_make_room(tSnapshotWriter* w, uint32_t window) {
    // With 2000 bytes used 48 are free: an edge, which needs 32, still goes in, while a node,
    // which needs 64, empties the buffer first.
    if (kBufferSize - w->used >= window) {
        return true;
    }
    // A short write counts as a failure too. The used count is then kept, so the buffer stays full
    // until a later attempt succeeds.
    int32_t n = Qx_Plumoport_Fs_Write(w->buffer, 1, static_cast<uint32_t>(w->used), w->file);
    if (n != static_cast<int32_t>(w->used)) {
        w->error = 1;
        return false;
    }
    w->used = 0;
    return true;
}

// A text string cut to what the window still holds, less the room of its head;
// null when nothing is left for it.
static void prv_write_repr(char** cursor, uint32_t* available, const char* text, uint32_t size) {
    // A CBOR string of up to 255 bytes has a head of at most two bytes, and the node window of 64
    // keeps the text below that. The test also keeps the subtraction below from wrapping.
    if (text == nullptr || *available <= 2) {
        QX_SNAPSHOT_WRITE(Qx_Smo_Serialize_CBOR_Symbol(cursor, available, QX_SMO_SYMBOL_NULL));
        return;
    }
    uint32_t n = Qx_JsDebugger_CutUtf8(text, size, *available - 2);
    // Not even the first character fits, so null is written; an empty string is kept for text that
    // really is empty.
    if (n == 0 && size > 0) {
        QX_SNAPSHOT_WRITE(Qx_Smo_Serialize_CBOR_Symbol(cursor, available, QX_SMO_SYMBOL_NULL));
        return;
    }
    char* out = nullptr;
    QX_SNAPSHOT_WRITE(Qx_Smo_Serialize_CBOR_StringPrep(cursor, available, n, &out));
    if (n > 0) {
        memcpy(out, text, n);
    }
}

static void prv_node(void* data, const tQxJsHeapNode* node) {
    tSnapshotWriter* w = static_cast<tSnapshotWriter*>(data);
    if (!prv_make_room(w, kNodeWindow)) {
        return;
    }
    char* cursor = reinterpret_cast<char*>(w->buffer + w->used);
    char* start = cursor;
    uint32_t available = kNodeWindow;
    QX_SNAPSHOT_WRITE(Qx_Smo_Serialize_CBOR_Integer(&cursor, &available, Qx_JsDebugger_NodeTypeIndex(node->type)));
    QX_SNAPSHOT_WRITE(Qx_Smo_Serialize_CBOR_Integer(&cursor, &available, node->id));
    QX_SNAPSHOT_WRITE(Qx_Smo_Serialize_CBOR_Integer(&cursor, &available, node->size));
    // With a source position the fourth item is an array of source id, line, column and text;
    // without one it is the text alone. The array head announces four elements, so prv_write_repr
    // must add the last one in either case.
    if (node->source_id != 0) {
        QX_SNAPSHOT_WRITE(Qx_Smo_Serialize_CBOR_Array(&cursor, &available, 4));
        QX_SNAPSHOT_WRITE(Qx_Smo_Serialize_CBOR_Integer(&cursor, &available, node->source_id));
        QX_SNAPSHOT_WRITE(Qx_Smo_Serialize_CBOR_Integer(&cursor, &available, node->line));
        QX_SNAPSHOT_WRITE(Qx_Smo_Serialize_CBOR_Integer(&cursor, &available, node->column));
    }
    prv_write_repr(&cursor, &available, node->repr, node->repr_size);
    w->used += static_cast<uint64_t>(cursor - start);
}

static void prv_edge(void* data, const tQxJsHeapEdge* edge) {
    tSnapshotWriter* w = static_cast<tSnapshotWriter*>(data);
    if (!prv_make_room(w, kEdgeWindow)) {
        return;
    }
    char* cursor = reinterpret_cast<char*>(w->buffer + w->used);
    char* start = cursor;
    uint32_t available = kEdgeWindow;
    QX_SNAPSHOT_WRITE(Qx_Smo_Serialize_CBOR_Integer(&cursor, &available, Qx_JsDebugger_EdgeTypeIndex(edge->type)));
    QX_SNAPSHOT_WRITE(Qx_Smo_Serialize_CBOR_Integer(&cursor, &available, edge->from));
    QX_SNAPSHOT_WRITE(Qx_Smo_Serialize_CBOR_Integer(&cursor, &available, edge->to));
    // Id 0 means no name. Null is written in its place, so an edge always takes four items; a node
    // takes four as well, and the leading type index tells a reader which of the two follows.
    if (edge->name_id != 0) {
        QX_SNAPSHOT_WRITE(Qx_Smo_Serialize_CBOR_Integer(&cursor, &available, edge->name_id));
    } else {
        QX_SNAPSHOT_WRITE(Qx_Smo_Serialize_CBOR_Symbol(&cursor, &available, QX_SMO_SYMBOL_NULL));
    }
    w->used += static_cast<uint64_t>(cursor - start);
}

static void prv_write_names(char** cursor, uint32_t* available, const char* const* names, uint32_t count) {
    QX_SNAPSHOT_WRITE(Qx_Smo_Serialize_CBOR_Array(cursor, available, count));
    for (uint32_t i = 0; i < count; ++i) {
        QX_SNAPSHOT_WRITE(Qx_Smo_Serialize_CBOR_String(cursor, available, names[i], 0));
    }
}

bool Qx_JsDebugger_CaptureHeapSnapshot(const char* path) {
    // The writer lives on the caller's stack: a snapshot must not need the
    // heap it describes.
    tSnapshotWriter writer;
    tSnapshotWriter* w = &writer;
    memset(w, 0, sizeof(*w));
    w->file = Qx_Plumoport_Fs_Open(path, "w");
    if (Qx_Plumoport_Fs_IsInvalid(w->file)) {
        return false;
    }
    static const char* const kNodeFields[] = {"id", "size", "repr"};
    static const char* const kEdgeFields[] = {"from", "to", "name"};
    char* cursor = reinterpret_cast<char*>(w->buffer);
    uint32_t available = kBufferSize;
    // These heads state their sizes in advance: two members in the document, meta and items, and
    // three in meta. Adding a member means changing the number in its head.
    QX_SNAPSHOT_WRITE(Qx_Smo_Serialize_CBOR_Object(&cursor, &available, 2));
    QX_SNAPSHOT_WRITE(Qx_Smo_Serialize_CBOR_String(&cursor, &available, "meta", 0));
    QX_SNAPSHOT_WRITE(Qx_Smo_Serialize_CBOR_Object(&cursor, &available, 3));
    QX_SNAPSHOT_WRITE(Qx_Smo_Serialize_CBOR_String(&cursor, &available, "types", 0));
    prv_write_names(&cursor, &available, kQxJsSnapshotTypeNames, kQxJsSnapshotTypeCount);
    QX_SNAPSHOT_WRITE(Qx_Smo_Serialize_CBOR_String(&cursor, &available, "nodeFields", 0));
    prv_write_names(&cursor, &available, kNodeFields, 3);
    QX_SNAPSHOT_WRITE(Qx_Smo_Serialize_CBOR_String(&cursor, &available, "edgeFields", 0));
    prv_write_names(&cursor, &available, kEdgeFields, 3);
    QX_SNAPSHOT_WRITE(Qx_Smo_Serialize_CBOR_String(&cursor, &available, "items", 0));
    Qx_Plumoport_Assert(available >= 1, "available >= 1", kQxSource, __LINE__);
    *cursor++ = static_cast<char>(0x9F);  // the items: an array of open length
    // The opening byte was stored by hand and is not in available, hence the extra one. With 1700
    // bytes left the head took 348, and used becomes 349.
    w->used = kBufferSize - available + 1;

    tQxJsHeapSink sink = {prv_node, prv_edge, w};
    if (Qx_JsEngine_WalkHeapGraph(&sink, nullptr, nullptr) != kqx_ok) {
        w->error = 1;
    }
    if (w->error == 0) {
        // The closing byte needs one free place, so a buffer that is exactly full is written out
        // first.
        if (w->used == kBufferSize && !prv_make_room(w, 1)) {
            w->error = 1;
        } else {
            w->buffer[w->used++] = 0xFF;
            int32_t n = Qx_Plumoport_Fs_Write(w->buffer, 1, static_cast<uint32_t>(w->used), w->file);
            if (n != static_cast<int32_t>(w->used)) {
                w->error = 1;
            }
        }
    }
    Qx_Plumoport_Fs_Close(w->file);
    return w->error == 0;
}
