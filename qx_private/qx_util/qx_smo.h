#pragma once
// Trees of typed nodes (maps, arrays, text, byte strings, integers, doubles,
// simple values) and their CBOR form: a streaming item decoder, a decoder that
// builds a tree, and writers that either measure or write. Definite lengths
// only, shortest heads, big-endian.
#include <cstddef>
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// Statuses of this library (its own small numbering, carried in eQxStatus).
constexpr eQxStatus QX_SMO_SUCCESS = kqx_ok;
constexpr eQxStatus QX_SMO_INVALID = QxStatus(1);      // symbol above 3, node of unknown kind
constexpr eQxStatus QX_SMO_NOT_ALLOWED = QxStatus(2);  // child refused
constexpr eQxStatus QX_SMO_UNSUPPORTED = QxStatus(3);  // unsupported CBOR item or format
constexpr eQxStatus QX_SMO_END_OF_DATA = QxStatus(4);
constexpr eQxStatus QX_SMO_NO_SPACE = QxStatus(5);
constexpr eQxStatus QX_SMO_OUT_OF_RANGE = QxStatus(6);
constexpr eQxStatus QX_SMO_NO_MEMORY = QxStatus(7);
constexpr eQxStatus QX_SMO_INCOMPLETE = QxStatus(8);

enum eQxSmoType : uint32_t {
    QX_SMO_TYPE_OBJECT = 0,  // CBOR map
    QX_SMO_TYPE_ARRAY = 1,
    QX_SMO_TYPE_STRING = 2,  // text
    QX_SMO_TYPE_BYTES = 3,
    QX_SMO_TYPE_INTEGER = 4,  // i64
    QX_SMO_TYPE_DOUBLE = 5,
    QX_SMO_TYPE_SYMBOL = 6,  // simple value
};

enum eQxSmoSymbol : uint32_t {
    QX_SMO_SYMBOL_FALSE = 0,
    QX_SMO_SYMBOL_TRUE = 1,
    QX_SMO_SYMBOL_NULL = 2,
    QX_SMO_SYMBOL_UNDEFINED = 3,
};

enum eQxSmoFormat : uint32_t {
    QX_SMO_FORMAT_CBOR = 0,
};

// A null allocator argument anywhere means the process heap.
struct tQxSmoAllocator {
    void* (*alloc)(tQxSmoAllocator* allocator, size_t size);
    void (*free)(tQxSmoAllocator* allocator, void* pointer);
};

// One allocation per node; the text or bytes of a string or byte-string node
// follow the node in the same allocation. Member names are separate
// allocations, except a decoded member's, which follows its value. Decoded
// nodes come from slabs that the tree's nodes share, unless the caller gives
// its own tree allocator.
struct tQxSmo {
    char* name;  // null for array elements and unattached nodes
    tQxSmo* parent;
    tQxSmo* first_child;
    tQxSmo* last_child;
    tQxSmo* next;
    tQxSmo* prev;
    uint32_t kind;  // eQxSmoType
    union {
        char* text;  // string: always terminated
        uint8_t* bytes;
        int64_t integer;
        double number;
        uint32_t symbol;
    } value;
    uint32_t length;    // bytes of a byte string or of a string's text
    uint32_t capacity;  // bytes the node's own allocation holds for its value
    tQxSmoAllocator* allocator;
};

// Nodes. Each creator returns a new unattached node, or null when out of memory.
tQxSmo* Qx_Smo_CreateObject(tQxSmoAllocator* allocator);
tQxSmo* Qx_Smo_CreateArray(tQxSmoAllocator* allocator);
// length 0 with a text means its whole length; a null text gives an empty string.
tQxSmo* Qx_Smo_CreateString(tQxSmoAllocator* allocator, const char* text, uint32_t length);
tQxSmo* Qx_Smo_CreateBytes(tQxSmoAllocator* allocator, const void* data, uint32_t length);
tQxSmo* Qx_Smo_CreateInteger(tQxSmoAllocator* allocator, int64_t value);
tQxSmo* Qx_Smo_CreateDouble(tQxSmoAllocator* allocator, double value);
tQxSmo* Qx_Smo_CreateSymbol(tQxSmoAllocator* allocator, uint32_t symbol);

// Appends child as last child of container: an object takes it with or without a
// name, an array only without; other containers, a child already attached or
// named, or a child that holds the container: 2. name_length 0: the whole name.
eQxStatus Qx_Smo_AddChild(tQxSmo* container, const char* name, uint32_t name_length, tQxSmo* child);
// Unlinks node from its parent and frees it with its subtree and member names.
eQxStatus Qx_Smo_Delete(tQxSmo* node);

uint32_t Qx_Smo_GetChildCount(const tQxSmo* node);
tQxSmo* Qx_Smo_GetFirstChild(const tQxSmo* node);
tQxSmo* Qx_Smo_GetNext(const tQxSmo* node);
tQxSmo* Qx_Smo_GetParent(const tQxSmo* node);
uint32_t Qx_Smo_GetType(const tQxSmo* node);
const char* Qx_Smo_GetName(const tQxSmo* node);
// First child whose member name equals name exactly.
tQxSmo* Qx_Smo_GetChildByName(const tQxSmo* object, const char* name);
// First child of the member called name (first element of an array member).
tQxSmo* Qx_Smo_FindChild(const tQxSmo* object, const char* name);
// The node that a path such as a.b[2] reaches from root, or null.
tQxSmo* Qx_Smo_Find(const tQxSmo* root, const char* path);

const char* Qx_Smo_GetString(const tQxSmo* node);
const uint8_t* Qx_Smo_GetBytes(const tQxSmo* node, uint32_t* length);
int64_t Qx_Smo_GetInteger(const tQxSmo* node);  // a double converted toward zero
double Qx_Smo_GetDouble(const tQxSmo* node);
uint32_t Qx_Smo_GetSymbol(const tQxSmo* node);  // QX_SMO_SYMBOL_NULL for other kinds

// A longer value moves the node into a new allocation in the same place of the
// tree; the node now holding the value is returned (null when out of memory,
// the old node then unchanged). Another kind of node is returned untouched.
tQxSmo* Qx_Smo_SetString(tQxSmo* node, const char* text, uint32_t length);
tQxSmo* Qx_Smo_SetBytes(tQxSmo* node, const void* data, uint32_t length);
// 0 when node has that kind, else 2 and nothing changes.
eQxStatus Qx_Smo_SetInteger(tQxSmo* node, int64_t value);
eQxStatus Qx_Smo_SetDouble(tQxSmo* node, double value);
eQxStatus Qx_Smo_SetSymbol(tQxSmo* node, uint32_t symbol);

// Builds a tree from a format: "{" "}" object, "[" "]" array, in an object each
// member is "name=" (or a lone "=" taking the name from the next argument, a
// text) then its value; "s" text, "i" int, "I" i64, "f" double, "b" data and int
// length, "F" "T" "N" "U" false, true, null, undefined. White space and commas
// before a member name are passed over; other unknown characters are skipped.
// Null when the format is empty or malformed (the partial tree is freed).
tQxSmo* Qx_Smo_Build(tQxSmoAllocator* allocator, const char* format, ...);

// The item decoder's callbacks; each receives the table's own address, so a
// caller embeds the table at the start of its state. A non-zero status from a
// callback is returned by Qx_Smo_Parse_CBOR (the item is already taken).
struct tQxSmoCborCallbacks {
    eQxStatus (*on_integer)(tQxSmoCborCallbacks* ctx, int64_t value);
    eQxStatus (*on_double)(tQxSmoCborCallbacks* ctx, double value);
    eQxStatus (*on_simple)(tQxSmoCborCallbacks* ctx, uint32_t symbol);
    eQxStatus (*on_text)(tQxSmoCborCallbacks* ctx, const char* text, uint32_t length);
    eQxStatus (*on_bytes)(tQxSmoCborCallbacks* ctx, const uint8_t* data, uint32_t length);
    eQxStatus (*on_map_start)(tQxSmoCborCallbacks* ctx, uint32_t pair_count);
    eQxStatus (*on_array_start)(tQxSmoCborCallbacks* ctx, uint32_t element_count);
};

// Decodes one item head at data (and a string's payload) out of *remaining bytes;
// on success *remaining drops by the bytes taken. On an error nothing is taken.
eQxStatus Qx_Smo_Parse_CBOR(tQxSmoCborCallbacks* callbacks, const uint8_t* data, uint32_t* remaining);
// Decodes the first complete item of data into a new tree; on failure *root is
// null and nothing stays allocated.
eQxStatus Qx_Smo_Deserialize_CBOR(tQxSmoAllocator* tree_allocator, tQxSmoAllocator* scratch_allocator,
                                  const uint8_t* data, uint32_t length, tQxSmo** root);

// Item writers. A null cursor (or *cursor null) only measures: *available then
// receives the running count. Writing needs room, else 5.
eQxStatus Qx_Smo_Serialize_CBOR_Object(char** cursor, uint32_t* available, uint32_t pair_count);
eQxStatus Qx_Smo_Serialize_CBOR_Array(char** cursor, uint32_t* available, uint32_t count);
// length 0 with a text: its whole length. A null text with a length skips the room.
eQxStatus Qx_Smo_Serialize_CBOR_String(char** cursor, uint32_t* available, const char* text, uint32_t length);
// Writes the head and hands back where the caller writes length text bytes.
eQxStatus Qx_Smo_Serialize_CBOR_StringPrep(char** cursor, uint32_t* available, uint32_t length, char** text);
eQxStatus Qx_Smo_Serialize_CBOR_Bytes(char** cursor, uint32_t* available, const void* data, uint32_t length);
eQxStatus Qx_Smo_Serialize_CBOR_Integer(char** cursor, uint32_t* available, int64_t value);
eQxStatus Qx_Smo_Serialize_CBOR_Double(char** cursor, uint32_t* available, double value);
eQxStatus Qx_Smo_Serialize_CBOR_Symbol(char** cursor, uint32_t* available, uint32_t symbol);

// With a buffer, *size gives its room and receives the bytes written (0 on
// failure); with a null buffer, *size receives the bytes needed.
eQxStatus Qx_Smo_Serialize_CBOR(const tQxSmo* root, char* buffer, uint32_t* size);

// Format QX_SMO_FORMAT_CBOR goes to the CBOR functions; any other gives 3.
eQxStatus Qx_Smo_Serialize(const tQxSmo* root, uint32_t format, char* buffer, uint32_t* size);
eQxStatus Qx_Smo_Deserialize(tQxSmoAllocator* tree_allocator, tQxSmoAllocator* scratch_allocator, uint32_t format,
                             const uint8_t* data, uint32_t length, tQxSmo** root);
