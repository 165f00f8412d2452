#include "qx_private/qx_util/qx_smo.h"

#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>

#include "qx_private/qx_system/qx_debug_log.h"

namespace {

// Node storage starts on an 8-byte boundary so the inline text or bytes that
// follow a node never share its last word.
constexpr size_t kQxSmoNodeSize = (sizeof(tQxSmo) + 7u) & ~static_cast<size_t>(7u);
// Nesting the builder accepts; formats are written by programmers, not peers.
constexpr uint32_t kQxSmoBuildMaxDepth = 64;

constexpr uint8_t kQxCborMajorUnsigned = 0;
constexpr uint8_t kQxCborMajorNegative = 1;
constexpr uint8_t kQxCborMajorBytes = 2;
constexpr uint8_t kQxCborMajorText = 3;
constexpr uint8_t kQxCborMajorArray = 4;
constexpr uint8_t kQxCborMajorMap = 5;
constexpr uint8_t kQxCborMajorTag = 6;
constexpr uint8_t kQxCborMajorSimple = 7;

}  // namespace

// ---------------------------------------------------------------------------
// Allocation

static void* prv_alloc(tQxSmoAllocator* allocator, size_t size) {
    if (allocator != nullptr && allocator->alloc != nullptr) {
        return allocator->alloc(allocator, size);
    }
    return std::malloc(size);
}

static void prv_free(tQxSmoAllocator* allocator, void* pointer) {
    if (pointer == nullptr) {
        return;
    }
    if (allocator != nullptr && allocator->free != nullptr) {
        allocator->free(allocator, pointer);
        return;
    }
    std::free(pointer);
}

// Lays out a node of kind in block, with room for capacity value bytes behind
// it (plus a terminator for text).
static tQxSmo* prv_node_init(void* block, tQxSmoAllocator* allocator, uint32_t kind, uint32_t capacity) {
    tQxSmo* node = static_cast<tQxSmo*>(block);
    std::memset(node, 0, sizeof(*node));
    node->kind = kind;
    node->allocator = allocator;
    node->capacity = capacity;
    if (kind == QX_SMO_TYPE_STRING) {
        node->value.text = reinterpret_cast<char*>(node) + kQxSmoNodeSize;
        node->value.text[0] = '\0';
    } else if (kind == QX_SMO_TYPE_BYTES) {
        node->value.bytes = capacity > 0 ? reinterpret_cast<uint8_t*>(node) + kQxSmoNodeSize : nullptr;
    }
    return node;
}

// A node of kind with room for capacity value bytes behind it (plus a terminator
// for text).
// name_room reserves bytes for a member name behind the value, so a decoded
// member costs one allocation instead of two (prv_inline_name).
static tQxSmo* prv_node_alloc(tQxSmoAllocator* allocator, uint32_t kind, uint32_t capacity, size_t name_room = 0) {
    size_t extra = 0;
    if (kind == QX_SMO_TYPE_STRING) {
        extra = static_cast<size_t>(capacity) + 1u;
    } else if (kind == QX_SMO_TYPE_BYTES) {
        extra = capacity;
    }
    void* block = prv_alloc(allocator, kQxSmoNodeSize + extra + name_room);
    if (block == nullptr) {
        return nullptr;
    }
    return prv_node_init(block, allocator, kind, capacity);
}

// ---------------------------------------------------------------------------
// Slabs for decoded trees

// A message decodes into many small nodes, and one heap allocation and one free
// each cost far more than the parse. Without an allocator of the caller's,
// decoded nodes are carved from slabs of 64 KiB. A slab is itself the
// allocator its nodes name, and it counts every block handed out through it
// (a later replacement node or name too, which comes from the heap once the
// slab is sealed or full); the last free releases it. A long-lived node can
// thus keep at most one slab alive.
namespace {
constexpr size_t kQxSmoSlabBytes = 64 * 1024;
// Blocks are carved on a node's own alignment: a coarser step leaves part of
// every small node unused and the tree spread over more memory.
constexpr size_t kQxSmoSlabAlign = alignof(tQxSmo);
constexpr size_t kQxSmoSlabLargest = kQxSmoSlabBytes / 8;

struct tQxSmoSlab {
    tQxSmoAllocator allocator;  // first: nodes hold its address
    std::atomic<uint32_t> blocks;
    uint32_t carved;  // blocks carved while decoding, added to blocks when sealed
    bool sealed;      // decoding is over; nothing more is carved from it
    size_t used;
    alignas(kQxSmoSlabAlign) unsigned char bytes[kQxSmoSlabBytes];
};
}  // namespace

static bool prv_in_slab(const tQxSmoSlab* slab, const void* pointer) {
    const unsigned char* p = static_cast<const unsigned char*>(pointer);
    return p >= slab->bytes && p < slab->bytes + kQxSmoSlabBytes;
}

// The next block of size bytes of a slab still being filled, or null when it
// has no room left. Only the decoding thread carves, so the count waits for
// the seal.
static inline void* prv_slab_carve(tQxSmoSlab* slab, size_t size) {
    const size_t rounded = (size + kQxSmoSlabAlign - 1) & ~(kQxSmoSlabAlign - 1);
    if (rounded > kQxSmoSlabBytes - slab->used) {
        return nullptr;
    }
    void* block = slab->bytes + slab->used;
    slab->used += rounded;
    ++slab->carved;
    return block;
}

static void* prv_slab_alloc(tQxSmoAllocator* allocator, size_t size) {
    tQxSmoSlab* slab = reinterpret_cast<tQxSmoSlab*>(allocator);
    if (!slab->sealed) {
        void* block = prv_slab_carve(slab, size);
        if (block != nullptr) {
            return block;
        }
    }
    void* block = std::malloc(size);
    if (block != nullptr) {
        slab->blocks.fetch_add(1, std::memory_order_relaxed);
    }
    return block;
}

// Takes count blocks off a slab's count; a sealed slab left with none goes.
static void prv_slab_release(tQxSmoSlab* slab, uint32_t count = 1) {
    if (slab->blocks.fetch_sub(count, std::memory_order_acq_rel) == count && slab->sealed) {
        slab->~tQxSmoSlab();
        std::free(slab);
    }
}

static void prv_slab_free(tQxSmoAllocator* allocator, void* pointer) {
    tQxSmoSlab* slab = reinterpret_cast<tQxSmoSlab*>(allocator);
    if (!prv_in_slab(slab, pointer)) {
        std::free(pointer);
    }
    prv_slab_release(slab);
}

static tQxSmoSlab* prv_slab_new() {
    void* memory = std::malloc(sizeof(tQxSmoSlab));
    if (memory == nullptr) {
        return nullptr;
    }
    tQxSmoSlab* slab = new (memory) tQxSmoSlab;
    slab->allocator.alloc = prv_slab_alloc;
    slab->allocator.free = prv_slab_free;
    slab->blocks.store(0, std::memory_order_relaxed);
    slab->carved = 0;
    slab->sealed = false;
    slab->used = 0;
    return slab;
}

// Seals a slab: one holding no block any more (or none at all) goes at once.
static void prv_slab_seal(tQxSmoSlab* slab) {
    if (slab == nullptr) {
        return;
    }
    // Frees during decoding (a refused message) may have taken the count below
    // the carved blocks; unsigned arithmetic comes out right once they are added.
    slab->blocks.fetch_add(slab->carved, std::memory_order_relaxed);
    slab->carved = 0;
    slab->sealed = true;
    // The decoder's own reference, taken when the slab was made.
    prv_slab_release(slab);
}

// Where a name reserved with the node sits: right behind the value bytes.
static char* prv_name_slot(tQxSmo* node) {
    size_t extra = 0;
    if (node->kind == QX_SMO_TYPE_STRING) {
        extra = static_cast<size_t>(node->capacity) + 1u;
    } else if (node->kind == QX_SMO_TYPE_BYTES) {
        extra = node->capacity;
    }
    return reinterpret_cast<char*>(node) + kQxSmoNodeSize + extra;
}

// A name inside the node's own block (a separate allocation never is). The
// value area ends at most capacity + 1 bytes in, whatever the kind became.
static bool prv_inline_name(const tQxSmo* node) {
    const char* base = reinterpret_cast<const char*>(node) + kQxSmoNodeSize;
    return node->name != nullptr && node->name >= base && node->name <= base + node->capacity + 1u;
}

static size_t prv_name_room(const tQxSmo* node) { return prv_inline_name(node) ? std::strlen(node->name) + 1u : 0u; }

static void prv_node_free(tQxSmo* node) {
    tQxSmoAllocator* allocator = node->allocator;
    if (!prv_inline_name(node)) {
        prv_free(allocator, node->name);
    }
    prv_free(allocator, node);
}

static tQxSmo* prv_create_string(tQxSmoAllocator* allocator, const char* text, uint32_t length, size_t name_room = 0) {
    tQxSmo* node = prv_node_alloc(allocator, QX_SMO_TYPE_STRING, length, name_room);
    if (node == nullptr) {
        return nullptr;
    }
    if (length > 0) {
        std::memcpy(node->value.text, text, length);
    }
    node->value.text[length] = '\0';
    node->length = length;
    return node;
}

static uint32_t prv_text_length(const char* text, uint32_t length) {
    if (text == nullptr) {
        return 0;
    }
    return length != 0 ? length : static_cast<uint32_t>(std::strlen(text));
}

// ---------------------------------------------------------------------------
// Nodes

tQxSmo* Qx_Smo_CreateObject(tQxSmoAllocator* allocator) { return prv_node_alloc(allocator, QX_SMO_TYPE_OBJECT, 0); }

tQxSmo* Qx_Smo_CreateArray(tQxSmoAllocator* allocator) { return prv_node_alloc(allocator, QX_SMO_TYPE_ARRAY, 0); }

tQxSmo* Qx_Smo_CreateString(tQxSmoAllocator* allocator, const char* text, uint32_t length) {
    return prv_create_string(allocator, text, prv_text_length(text, length));
}

static tQxSmo* prv_create_bytes(tQxSmoAllocator* allocator, const void* data, uint32_t length, size_t name_room) {
    if (data == nullptr) {
        length = 0;
    }
    tQxSmo* node = prv_node_alloc(allocator, QX_SMO_TYPE_BYTES, length, name_room);
    if (node == nullptr) {
        return nullptr;
    }
    if (length > 0) {
        std::memcpy(node->value.bytes, data, length);
    }
    node->length = length;
    return node;
}

tQxSmo* Qx_Smo_CreateBytes(tQxSmoAllocator* allocator, const void* data, uint32_t length) {
    return prv_create_bytes(allocator, data, length, 0);
}

tQxSmo* Qx_Smo_CreateInteger(tQxSmoAllocator* allocator, int64_t value) {
    tQxSmo* node = prv_node_alloc(allocator, QX_SMO_TYPE_INTEGER, 0);
    if (node != nullptr) {
        node->value.integer = value;
    }
    return node;
}

tQxSmo* Qx_Smo_CreateDouble(tQxSmoAllocator* allocator, double value) {
    tQxSmo* node = prv_node_alloc(allocator, QX_SMO_TYPE_DOUBLE, 0);
    if (node != nullptr) {
        node->value.number = value;
    }
    return node;
}

tQxSmo* Qx_Smo_CreateSymbol(tQxSmoAllocator* allocator, uint32_t symbol) {
    tQxSmo* node = prv_node_alloc(allocator, QX_SMO_TYPE_SYMBOL, 0);
    if (node != nullptr) {
        node->value.symbol = symbol;
    }
    return node;
}

// Hangs child last below container.
static inline void prv_link_last(tQxSmo* container, tQxSmo* child) {
    child->parent = container;
    child->prev = container->last_child;
    child->next = nullptr;
    if (container->last_child != nullptr) {
        container->last_child->next = child;
    } else {
        container->first_child = child;
    }
    container->last_child = child;
}

// has_name distinguishes an empty member name (kept) from none; the decoder's
// names point into the message and are not terminated. A node just made cannot
// hold the container, so the decoder and the builder skip the cycle check, which
// walks up the whole depth.
static eQxStatus prv_add_child(tQxSmo* container, const char* name, uint32_t name_length, bool has_name, tQxSmo* child,
                               bool check_cycle = false) {
    if (container == nullptr || child == nullptr || child->parent != nullptr || child->name != nullptr) {
        return QX_SMO_NOT_ALLOWED;
    }
    if (container->kind == QX_SMO_TYPE_ARRAY) {
        if (has_name) {
            return QX_SMO_NOT_ALLOWED;
        }
    } else if (container->kind != QX_SMO_TYPE_OBJECT) {
        return QX_SMO_NOT_ALLOWED;
    }
    // An unattached child is the root of its own tree: hanging it below one of
    // its own nodes would make a cycle that every walk would follow forever.
    for (const tQxSmo* up = check_cycle ? container : nullptr; up != nullptr; up = up->parent) {
        if (up == child) {
            return QX_SMO_NOT_ALLOWED;
        }
    }
    if (has_name) {
        char* copy = static_cast<char*>(prv_alloc(child->allocator, static_cast<size_t>(name_length) + 1u));
        if (copy == nullptr) {
            return QX_SMO_NO_MEMORY;
        }
        if (name_length > 0) {
            std::memcpy(copy, name, name_length);
        }
        copy[name_length] = '\0';
        child->name = copy;
    }
    prv_link_last(container, child);
    return QX_SMO_SUCCESS;
}

eQxStatus Qx_Smo_AddChild(tQxSmo* container, const char* name, uint32_t name_length, tQxSmo* child) {
    const bool has_name = name != nullptr;
    return prv_add_child(container, name, prv_text_length(name, name_length), has_name, child, true);
}

static void prv_unlink(tQxSmo* node) {
    tQxSmo* parent = node->parent;
    if (parent == nullptr) {
        return;
    }
    if (node->prev != nullptr) {
        node->prev->next = node->next;
    } else {
        parent->first_child = node->next;
    }
    if (node->next != nullptr) {
        node->next->prev = node->prev;
    } else {
        parent->last_child = node->prev;
    }
    node->parent = nullptr;
    node->next = nullptr;
    node->prev = nullptr;
}

namespace {
// Blocks freed through one slab and not yet taken off its count.
struct tQxSmoSlabReturns {
    tQxSmoSlab* slab;
    uint32_t blocks;
};
}  // namespace

static void prv_slab_return(tQxSmoSlabReturns* returns) {
    if (returns->slab != nullptr && returns->blocks > 0) {
        prv_slab_release(returns->slab, returns->blocks);
    }
    returns->slab = nullptr;
    returns->blocks = 0;
}

// Frees a node and its member name. A decoded tree's neighbours share a slab, so
// its blocks are counted off the slab's count in one step per run of them rather
// than one atomic step each; the count can only be higher than it should be while
// the run lasts, so no slab goes while a node in it is still to be freed.
static inline __attribute__((always_inline)) void prv_node_drop(tQxSmo* node, tQxSmoSlabReturns* returns) {
    tQxSmoAllocator* allocator = node->allocator;
    if (allocator == nullptr || allocator->free != prv_slab_free) {
        prv_node_free(node);
        return;
    }
    tQxSmoSlab* slab = reinterpret_cast<tQxSmoSlab*>(allocator);
    if (slab != returns->slab) {
        prv_slab_return(returns);
        returns->slab = slab;
    }
    if (node->name != nullptr && !prv_inline_name(node)) {
        if (!prv_in_slab(slab, node->name)) {
            std::free(node->name);
        }
        ++returns->blocks;
    }
    if (!prv_in_slab(slab, node)) {
        std::free(node);
    }
    ++returns->blocks;
}

eQxStatus Qx_Smo_Delete(tQxSmo* node) {
    if (node == nullptr) {
        return QX_SMO_SUCCESS;
    }
    prv_unlink(node);
    // Trees decoded from peers may be nested as deep as the message is long, so
    // the subtree is freed children first without recursion. The walk only
    // reads the links: a parent is reached again only once all its children are
    // gone, and is then freed without going down again.
    tQxSmoSlabReturns returns{};
    tQxSmo* current = node;
    for (;;) {
        while (current->first_child != nullptr) {
            current = current->first_child;
        }
        for (;;) {
            if (current == node) {
                prv_node_drop(current, &returns);
                prv_slab_return(&returns);
                return QX_SMO_SUCCESS;
            }
            tQxSmo* parent = current->parent;
            tQxSmo* next = current->next;
            prv_node_drop(current, &returns);
            if (next != nullptr) {
                current = next;
                break;
            }
            current = parent;
        }
    }
}

uint32_t Qx_Smo_GetChildCount(const tQxSmo* node) {
    uint32_t count = 0;
    for (const tQxSmo* c = node != nullptr ? node->first_child : nullptr; c != nullptr; c = c->next) {
        ++count;
    }
    return count;
}

tQxSmo* Qx_Smo_GetFirstChild(const tQxSmo* node) { return node != nullptr ? node->first_child : nullptr; }

tQxSmo* Qx_Smo_GetNext(const tQxSmo* node) { return node != nullptr ? node->next : nullptr; }

tQxSmo* Qx_Smo_GetParent(const tQxSmo* node) { return node != nullptr ? node->parent : nullptr; }

uint32_t Qx_Smo_GetType(const tQxSmo* node) { return node != nullptr ? node->kind : UINT32_MAX; }

const char* Qx_Smo_GetName(const tQxSmo* node) { return node != nullptr ? node->name : nullptr; }

static tQxSmo* prv_child_by_name(const tQxSmo* object, const char* name, size_t length) {
    if (object == nullptr || name == nullptr) {
        return nullptr;
    }
    for (tQxSmo* c = object->first_child; c != nullptr; c = c->next) {
        if (c->name != nullptr && std::strncmp(c->name, name, length) == 0 && c->name[length] == '\0') {
            return c;
        }
    }
    return nullptr;
}

tQxSmo* Qx_Smo_GetChildByName(const tQxSmo* object, const char* name) {
    return name != nullptr ? prv_child_by_name(object, name, std::strlen(name)) : nullptr;
}

tQxSmo* Qx_Smo_FindChild(const tQxSmo* object, const char* name) {
    tQxSmo* member = Qx_Smo_GetChildByName(object, name);
    return member != nullptr ? member->first_child : nullptr;
}

tQxSmo* Qx_Smo_Find(const tQxSmo* root, const char* path) {
    if (root == nullptr || path == nullptr || root->first_child == nullptr) {
        return nullptr;
    }
    const tQxSmo* current = root;
    const char* p = path;
    for (;;) {
        if (*p == '[') {
            ++p;
            if (*p < '0' || *p > '9') {
                return nullptr;
            }
            uint64_t index = 0;
            while (*p >= '0' && *p <= '9') {
                index = index * 10u + static_cast<uint64_t>(*p - '0');
                if (index > UINT32_MAX) {
                    return nullptr;
                }
                ++p;
            }
            if (*p != ']') {
                return nullptr;
            }
            ++p;
            const tQxSmo* child = current->first_child;
            for (uint64_t i = 0; child != nullptr && i < index; ++i) {
                child = child->next;
            }
            if (child == nullptr) {
                return nullptr;
            }
            current = child;
            if (*p != '\0' && *p != '.' && *p != '[') {
                return nullptr;
            }
        } else {
            const char* segment = p;
            while (*p != '\0' && *p != '.' && *p != '[') {
                ++p;
            }
            current = prv_child_by_name(current, segment, static_cast<size_t>(p - segment));
            if (current == nullptr) {
                return nullptr;
            }
        }
        if (*p == '\0') {
            return const_cast<tQxSmo*>(current);
        }
        if (*p == '.') {
            ++p;
        }
    }
}

const char* Qx_Smo_GetString(const tQxSmo* node) {
    return node != nullptr && node->kind == QX_SMO_TYPE_STRING ? node->value.text : nullptr;
}

const uint8_t* Qx_Smo_GetBytes(const tQxSmo* node, uint32_t* length) {
    if (node == nullptr || node->kind != QX_SMO_TYPE_BYTES) {
        if (length != nullptr) {
            *length = 0;
        }
        return nullptr;
    }
    if (length != nullptr) {
        *length = node->length;
    }
    return node->value.bytes;
}

int64_t Qx_Smo_GetInteger(const tQxSmo* node) {
    if (node == nullptr) {
        return 0;
    }
    if (node->kind == QX_SMO_TYPE_INTEGER) {
        return node->value.integer;
    }
    if (node->kind == QX_SMO_TYPE_DOUBLE) {
        // A double from a peer may be NaN or beyond the i64 range, where a plain
        // conversion is undefined: those saturate (NaN gives 0).
        const double d = node->value.number;
        if (std::isnan(d)) {
            return 0;
        }
        if (d >= 9223372036854775808.0) {
            return INT64_MAX;
        }
        if (d <= -9223372036854775808.0) {
            return INT64_MIN;
        }
        return static_cast<int64_t>(d);
    }
    return 0;
}

double Qx_Smo_GetDouble(const tQxSmo* node) {
    if (node == nullptr) {
        return 0.0;
    }
    if (node->kind == QX_SMO_TYPE_DOUBLE) {
        return node->value.number;
    }
    if (node->kind == QX_SMO_TYPE_INTEGER) {
        return static_cast<double>(node->value.integer);
    }
    return 0.0;
}

uint32_t Qx_Smo_GetSymbol(const tQxSmo* node) {
    return node != nullptr && node->kind == QX_SMO_TYPE_SYMBOL ? node->value.symbol : QX_SMO_SYMBOL_NULL;
}

// Puts replacement where node stands (name, parent, siblings, children) and frees node.
// A name kept inside node's block goes into the room the replacement was made with.
static void prv_replace(tQxSmo* node, tQxSmo* replacement) {
    if (prv_inline_name(node)) {
        char* slot = prv_name_slot(replacement);
        std::memcpy(slot, node->name, std::strlen(node->name) + 1u);
        replacement->name = slot;
    } else {
        replacement->name = node->name;
    }
    replacement->parent = node->parent;
    replacement->prev = node->prev;
    replacement->next = node->next;
    replacement->first_child = node->first_child;
    replacement->last_child = node->last_child;
    if (node->prev != nullptr) {
        node->prev->next = replacement;
    } else if (node->parent != nullptr) {
        node->parent->first_child = replacement;
    }
    if (node->next != nullptr) {
        node->next->prev = replacement;
    } else if (node->parent != nullptr) {
        node->parent->last_child = replacement;
    }
    for (tQxSmo* c = node->first_child; c != nullptr; c = c->next) {
        c->parent = replacement;
    }
    prv_free(node->allocator, node);
}

tQxSmo* Qx_Smo_SetString(tQxSmo* node, const char* text, uint32_t length) {
    if (node == nullptr || node->kind != QX_SMO_TYPE_STRING) {
        return node;
    }
    length = prv_text_length(text, length);
    if (length <= node->capacity) {
        if (length > 0) {
            std::memmove(node->value.text, text, length);
        }
        node->value.text[length] = '\0';
        node->length = length;
        return node;
    }
    tQxSmo* replacement = prv_create_string(node->allocator, text, length, prv_name_room(node));
    if (replacement == nullptr) {
        return nullptr;
    }
    prv_replace(node, replacement);
    return replacement;
}

tQxSmo* Qx_Smo_SetBytes(tQxSmo* node, const void* data, uint32_t length) {
    if (node == nullptr || node->kind != QX_SMO_TYPE_BYTES) {
        return node;
    }
    if (data == nullptr) {
        length = 0;
    }
    if (length <= node->capacity) {
        if (length > 0) {
            std::memmove(node->value.bytes, data, length);
        }
        node->length = length;
        return node;
    }
    tQxSmo* replacement = prv_create_bytes(node->allocator, data, length, prv_name_room(node));
    if (replacement == nullptr) {
        return nullptr;
    }
    prv_replace(node, replacement);
    return replacement;
}

eQxStatus Qx_Smo_SetInteger(tQxSmo* node, int64_t value) {
    if (node == nullptr || node->kind != QX_SMO_TYPE_INTEGER) {
        return QX_SMO_NOT_ALLOWED;
    }
    node->value.integer = value;
    return QX_SMO_SUCCESS;
}

eQxStatus Qx_Smo_SetDouble(tQxSmo* node, double value) {
    if (node == nullptr || node->kind != QX_SMO_TYPE_DOUBLE) {
        return QX_SMO_NOT_ALLOWED;
    }
    node->value.number = value;
    return QX_SMO_SUCCESS;
}

eQxStatus Qx_Smo_SetSymbol(tQxSmo* node, uint32_t symbol) {
    if (node == nullptr || node->kind != QX_SMO_TYPE_SYMBOL) {
        return QX_SMO_NOT_ALLOWED;
    }
    node->value.symbol = symbol;
    return QX_SMO_SUCCESS;
}

// ---------------------------------------------------------------------------
// Builder

namespace {
struct tQxSmoBuildFrame {
    tQxSmo* node;  // null when the container could not be made: its values are dropped
    uint32_t kind;
};
}  // namespace

static bool prv_is_member_gap(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\n' || c == '\r'; }

static tQxSmo* prv_build(tQxSmoAllocator* allocator, const char* format, va_list args) {
    if (format == nullptr || *format == '\0') {
        return nullptr;
    }
    tQxSmoBuildFrame stack[kQxSmoBuildMaxDepth];
    uint32_t depth = 0;
    tQxSmo* root = nullptr;
    bool have_top_value = false;
    bool failed = false;
    const char* name = nullptr;
    uint32_t name_length = 0;
    bool have_name = false;

    const char* p = format;
    while (*p != '\0' && !failed) {
        const bool in_object = depth > 0 && stack[depth - 1].kind == QX_SMO_TYPE_OBJECT;
        if (in_object && !have_name) {
            while (prv_is_member_gap(*p)) {
                ++p;
            }
            if (*p == '\0') {
                break;
            }
            if (*p == '}') {
                --depth;
                ++p;
                continue;
            }
            if (*p == ']') {
                failed = true;
                break;
            }
            if (*p == '=') {
                name = va_arg(args, const char*);
                if (name == nullptr) {
                    name = "";
                }
                name_length = static_cast<uint32_t>(std::strlen(name));
                have_name = true;
                ++p;
                continue;
            }
            const char* equals = std::strchr(p, '=');
            if (equals == nullptr) {
                failed = true;
                break;
            }
            name = p;
            name_length = static_cast<uint32_t>(equals - p);
            have_name = true;
            p = equals + 1;
            continue;
        }

        const char c = *p++;
        tQxSmo* node = nullptr;
        bool is_container = false;
        uint32_t kind = 0;
        switch (c) {
            case '{':
                node = Qx_Smo_CreateObject(allocator);
                is_container = true;
                kind = QX_SMO_TYPE_OBJECT;
                break;
            case '[':
                node = Qx_Smo_CreateArray(allocator);
                is_container = true;
                kind = QX_SMO_TYPE_ARRAY;
                break;
            case '}':
            case ']': {
                const uint32_t want = c == '}' ? QX_SMO_TYPE_OBJECT : QX_SMO_TYPE_ARRAY;
                if (have_name || depth == 0 || stack[depth - 1].kind != want) {
                    failed = true;
                } else {
                    --depth;
                }
                continue;
            }
            case 's': node = Qx_Smo_CreateString(allocator, va_arg(args, const char*), 0); break;
            case 'i': node = Qx_Smo_CreateInteger(allocator, va_arg(args, int)); break;
            case 'I': node = Qx_Smo_CreateInteger(allocator, va_arg(args, int64_t)); break;
            case 'f': node = Qx_Smo_CreateDouble(allocator, va_arg(args, double)); break;
            case 'b': {
                const void* data = va_arg(args, const void*);
                const int length = va_arg(args, int);
                node = Qx_Smo_CreateBytes(allocator, data, length > 0 ? static_cast<uint32_t>(length) : 0u);
                break;
            }
            case 'F': node = Qx_Smo_CreateSymbol(allocator, QX_SMO_SYMBOL_FALSE); break;
            case 'T': node = Qx_Smo_CreateSymbol(allocator, QX_SMO_SYMBOL_TRUE); break;
            case 'N': node = Qx_Smo_CreateSymbol(allocator, QX_SMO_SYMBOL_NULL); break;
            case 'U': node = Qx_Smo_CreateSymbol(allocator, QX_SMO_SYMBOL_UNDEFINED); break;
            default: continue;
        }

        if (depth == 0) {
            if (have_top_value) {
                Qx_Smo_Delete(node);
                failed = true;
                break;
            }
            have_top_value = true;
            root = node;
        } else {
            tQxSmo* parent = stack[depth - 1].node;
            const bool named = stack[depth - 1].kind == QX_SMO_TYPE_OBJECT;
            if (parent == nullptr ||
                (node != nullptr && prv_add_child(parent, name, name_length, named, node) != QX_SMO_SUCCESS)) {
                Qx_Smo_Delete(node);
                node = nullptr;
            }
            have_name = false;
        }
        if (is_container) {
            if (depth == kQxSmoBuildMaxDepth) {
                failed = true;
                break;
            }
            stack[depth].node = node;
            stack[depth].kind = kind;
            ++depth;
        }
    }

    if (failed || depth != 0 || !have_top_value || have_name) {
        Qx_Smo_Delete(root);
        return nullptr;
    }
    return root;
}

tQxSmo* Qx_Smo_Build(tQxSmoAllocator* allocator, const char* format, ...) {
    va_list args;
    va_start(args, format);
    tQxSmo* root = prv_build(allocator, format, args);
    va_end(args);
    return root;
}

// ---------------------------------------------------------------------------
// CBOR item decoder

namespace {
// One item head: the major type, the additional information, the argument it
// carries and the bytes it takes.
struct tQxCborHead {
    uint64_t argument;
    uint32_t size;
    uint8_t major;
    uint8_t info;
};
}  // namespace

// Reads the head at data, of which available (at least 1) bytes are there. Both
// decoders read every head here, so they agree on each truncation and refusal.
static inline eQxStatus prv_read_head(const uint8_t* data, size_t available, tQxCborHead* head) {
    const uint8_t initial = data[0];
    head->major = static_cast<uint8_t>(initial >> 5);
    head->info = static_cast<uint8_t>(initial & 0x1Fu);
    switch (head->info) {
        case 24:
            if (available < 2) {
                return QX_SMO_END_OF_DATA;
            }
            head->argument = data[1];
            head->size = 2;
            return QX_SMO_SUCCESS;
        case 25:
            if (available < 3) {
                return QX_SMO_END_OF_DATA;
            }
            head->argument = static_cast<uint64_t>(data[1]) << 8 | data[2];
            head->size = 3;
            return QX_SMO_SUCCESS;
        case 26:
            if (available < 5) {
                return QX_SMO_END_OF_DATA;
            }
            head->argument = static_cast<uint64_t>(data[1]) << 24 | static_cast<uint64_t>(data[2]) << 16 |
                             static_cast<uint64_t>(data[3]) << 8 | data[4];
            head->size = 5;
            return QX_SMO_SUCCESS;
        case 27:
            if (available < 9) {
                return QX_SMO_END_OF_DATA;
            }
            head->argument = static_cast<uint64_t>(data[1]) << 56 | static_cast<uint64_t>(data[2]) << 48 |
                             static_cast<uint64_t>(data[3]) << 40 | static_cast<uint64_t>(data[4]) << 32 |
                             static_cast<uint64_t>(data[5]) << 24 | static_cast<uint64_t>(data[6]) << 16 |
                             static_cast<uint64_t>(data[7]) << 8 | data[8];
            head->size = 9;
            return QX_SMO_SUCCESS;
        case 28:
        case 29:
        case 30:
        case 31: return QX_SMO_UNSUPPORTED;
        default:
            head->argument = head->info;
            head->size = 1;
            return QX_SMO_SUCCESS;
    }
}

static inline double prv_single(uint64_t argument) {
    const uint32_t bits = static_cast<uint32_t>(argument);
    float single;
    std::memcpy(&single, &bits, sizeof(single));
    return static_cast<double>(single);
}

static inline double prv_double(uint64_t argument) {
    double number;
    std::memcpy(&number, &argument, sizeof(number));
    return number;
}

eQxStatus Qx_Smo_Parse_CBOR(tQxSmoCborCallbacks* callbacks, const uint8_t* data, uint32_t* remaining) {
    if (remaining == nullptr || callbacks == nullptr) {
        return QX_SMO_INVALID;
    }
    const uint32_t available = *remaining;
    if (available == 0 || data == nullptr) {
        return QX_SMO_END_OF_DATA;
    }
    tQxCborHead head;
    const eQxStatus status = prv_read_head(data, available, &head);
    if (status != QX_SMO_SUCCESS) {
        return status;
    }
    const uint64_t argument = head.argument;
    const uint32_t used = head.size;

    switch (head.major) {
        case kQxCborMajorUnsigned:
        case kQxCborMajorNegative: {
            if (argument >= (1ull << 63)) {
                return QX_SMO_OUT_OF_RANGE;
            }
            const int64_t value = head.major == kQxCborMajorUnsigned ? static_cast<int64_t>(argument)
                                                                     : -1 - static_cast<int64_t>(argument);
            *remaining = available - used;
            return callbacks->on_integer != nullptr ? callbacks->on_integer(callbacks, value) : QX_SMO_SUCCESS;
        }
        case kQxCborMajorBytes:
        case kQxCborMajorText: {
            // A length that no u32 count can hold can never arrive, so it is out
            // of range rather than a wait for more data.
            if (argument > UINT32_MAX) {
                return QX_SMO_OUT_OF_RANGE;
            }
            const uint32_t length = static_cast<uint32_t>(argument);
            if (length > available - used) {
                return QX_SMO_END_OF_DATA;
            }
            const uint8_t* payload = data + used;
            *remaining = available - used - length;
            if (head.major == kQxCborMajorText) {
                const char* text = length > 0 ? reinterpret_cast<const char*>(payload) : nullptr;
                return callbacks->on_text != nullptr ? callbacks->on_text(callbacks, text, length) : QX_SMO_SUCCESS;
            }
            return callbacks->on_bytes != nullptr ? callbacks->on_bytes(callbacks, payload, length) : QX_SMO_SUCCESS;
        }
        case kQxCborMajorArray:
        case kQxCborMajorMap: {
            if (argument > UINT32_MAX) {
                return QX_SMO_OUT_OF_RANGE;
            }
            *remaining = available - used;
            const uint32_t count = static_cast<uint32_t>(argument);
            if (head.major == kQxCborMajorArray) {
                return callbacks->on_array_start != nullptr ? callbacks->on_array_start(callbacks, count)
                                                            : QX_SMO_SUCCESS;
            }
            return callbacks->on_map_start != nullptr ? callbacks->on_map_start(callbacks, count) : QX_SMO_SUCCESS;
        }
        case kQxCborMajorTag: return QX_SMO_UNSUPPORTED;
        case kQxCborMajorSimple:
        default: break;
    }

    const uint8_t info = head.info;
    if (info >= 20 && info <= 23) {
        *remaining = available - used;
        return callbacks->on_simple != nullptr ? callbacks->on_simple(callbacks, info - 20u) : QX_SMO_SUCCESS;
    }
    if (info == 26 || info == 27) {
        const double number = info == 26 ? prv_single(argument) : prv_double(argument);
        *remaining = available - used;
        return callbacks->on_double != nullptr ? callbacks->on_double(callbacks, number) : QX_SMO_SUCCESS;
    }
    return QX_SMO_UNSUPPORTED;
}

// ---------------------------------------------------------------------------
// CBOR tree decoder

// The tree decoder takes the items in one loop of its own instead of through
// the item decoder's callbacks: a message is mostly small items, and a call
// through a table per item and a function per node step cost more than the
// items themselves. It reads every head with prv_read_head and refuses what
// Qx_Smo_Parse_CBOR refuses, in the same order.

namespace {
struct tQxSmoDecodeFrame {
    tQxSmo* container;
    uint32_t items_left;  // values still to come (pairs for a map)
    tQxSmoDecodeFrame* parent;
    const char* name;  // pending member name, pointing into the message
    uint32_t name_length;
    bool has_name;
    bool map;  // the container is an object: its items alternate name and value
};

struct tQxSmoTreeDecoder {
    tQxSmoAllocator* tree_allocator;
    tQxSmoAllocator* scratch_allocator;
    tQxSmoSlab* slab;  // the slab being filled, when the caller gave no tree allocator
    tQxSmo* root;
    tQxSmoDecodeFrame* top;
    tQxSmoDecodeFrame* spare;  // frames done with, kept for the next container
};
}  // namespace

// The current slab is full: a fresh one takes its place and the full one is
// sealed. Null only when out of memory.
static __attribute__((noinline)) tQxSmoSlab* prv_decode_next_slab(tQxSmoTreeDecoder* d) {
    tQxSmoSlab* fresh = prv_slab_new();
    if (fresh == nullptr) {
        return nullptr;
    }
    prv_slab_seal(d->slab);
    fresh->blocks.store(1, std::memory_order_relaxed);  // the decoder's own
    d->slab = fresh;
    return fresh;
}

// A block of size bytes for a decoded node and the allocator it is to name: the
// caller's, or carved from the current slab in place (the slab's own alloc would
// do the same through a call); a block too big for a slab comes from the heap.
static inline void* prv_decode_block(tQxSmoTreeDecoder* d, size_t size, tQxSmoAllocator** owner) {
    if (d->tree_allocator == nullptr && size <= kQxSmoSlabLargest) {
        void* block = d->slab != nullptr ? prv_slab_carve(d->slab, size) : nullptr;
        if (block == nullptr) {
            // A fresh slab always has room for a block of at most kQxSmoSlabLargest.
            if (prv_decode_next_slab(d) == nullptr) {
                return nullptr;
            }
            block = prv_slab_carve(d->slab, size);
        }
        *owner = &d->slab->allocator;
        return block;
    }
    *owner = d->tree_allocator;
    return prv_alloc(d->tree_allocator, size);
}

// Member names and most texts of a message are a few bytes long, where a call
// to memcpy costs more than the copy: up to 16 bytes move as at most two
// overlapping words each way, read only from inside the source.
static inline void prv_copy_short(char* destination, const uint8_t* source, size_t length) {
    if (length > 16) {
        std::memcpy(destination, source, length);
    } else if (length >= 8) {
        uint64_t head;
        uint64_t tail;
        std::memcpy(&head, source, 8);
        std::memcpy(&tail, source + length - 8, 8);
        std::memcpy(destination, &head, 8);
        std::memcpy(destination + length - 8, &tail, 8);
    } else if (length >= 4) {
        uint32_t head;
        uint32_t tail;
        std::memcpy(&head, source, 4);
        std::memcpy(&tail, source + length - 4, 4);
        std::memcpy(destination, &head, 4);
        std::memcpy(destination + length - 4, &tail, 4);
    } else if (length > 0) {
        destination[0] = static_cast<char>(source[0]);
        destination[length / 2] = static_cast<char>(source[length / 2]);
        destination[length - 1] = static_cast<char>(source[length - 1]);
    }
}

// Makes the node of a decoded item in one block: the node, its value (length
// bytes of text, terminated, or of bytes) and the pending member name, and hangs
// it last in the innermost open container, closing that container when this was
// its last item. The first node made is the root. Null when out of memory.
static inline __attribute__((always_inline)) tQxSmo* prv_decode_node(tQxSmoTreeDecoder* d, uint32_t kind,
                                                                     const uint8_t* value, uint32_t length) {
    tQxSmoDecodeFrame* const frame = d->top;
    const size_t name_room = frame != nullptr && frame->has_name ? static_cast<size_t>(frame->name_length) + 1u : 0u;
    const size_t extra = kind == QX_SMO_TYPE_STRING  ? static_cast<size_t>(length) + 1u
                         : kind == QX_SMO_TYPE_BYTES ? static_cast<size_t>(length)
                                                     : 0u;
    tQxSmoAllocator* owner = nullptr;
    void* block = prv_decode_block(d, kQxSmoNodeSize + extra + name_room, &owner);
    if (block == nullptr) {
        return nullptr;
    }
    tQxSmo* node = prv_node_init(block, owner, kind, length);
    prv_copy_short(reinterpret_cast<char*>(node) + kQxSmoNodeSize, value, length);
    if (kind == QX_SMO_TYPE_STRING) {
        node->value.text[length] = '\0';
    }
    node->length = length;
    if (frame == nullptr) {
        d->root = node;
        return node;
    }
    if (name_room > 0) {
        char* slot = reinterpret_cast<char*>(node) + kQxSmoNodeSize + extra;
        prv_copy_short(slot, reinterpret_cast<const uint8_t*>(frame->name), frame->name_length);
        slot[frame->name_length] = '\0';
        node->name = slot;
        frame->has_name = false;
        frame->name = nullptr;
        frame->name_length = 0;
    }
    // A node just made has no parent and no name of its own, and the container
    // is an object or an array: nothing for prv_add_child to refuse.
    prv_link_last(frame->container, node);
    if (--frame->items_left == 0) {
        d->top = frame->parent;
        frame->parent = d->spare;
        d->spare = frame;
    }
    return node;
}

// Opens a frame for a container node with items to come.
static eQxStatus prv_decode_open(tQxSmoTreeDecoder* d, tQxSmo* container, uint32_t items) {
    tQxSmoDecodeFrame* frame = d->spare;
    if (frame != nullptr) {
        d->spare = frame->parent;
    } else {
        frame = static_cast<tQxSmoDecodeFrame*>(prv_alloc(d->scratch_allocator, sizeof(tQxSmoDecodeFrame)));
        if (frame == nullptr) {
            return QX_SMO_NO_MEMORY;
        }
    }
    std::memset(frame, 0, sizeof(*frame));
    frame->container = container;
    frame->items_left = items;
    frame->map = container->kind == QX_SMO_TYPE_OBJECT;
    frame->parent = d->top;
    d->top = frame;
    return QX_SMO_SUCCESS;
}

// Takes the item at *cursor: a node, or the pending member name of the open
// object. On success *cursor moves past the item.
static inline eQxStatus prv_decode_item(tQxSmoTreeDecoder* d, const uint8_t** cursor, const uint8_t* end) {
    const uint8_t* p = *cursor;
    tQxCborHead head;
    const eQxStatus status = prv_read_head(p, static_cast<size_t>(end - p), &head);
    if (status != QX_SMO_SUCCESS) {
        return status;
    }
    p += head.size;
    // Map keys must be text: any other item where a key belongs is refused rather
    // than silently reshaping the map around it.
    tQxSmoDecodeFrame* const frame = d->top;
    const bool at_key = frame != nullptr && frame->map && !frame->has_name;
    const uint64_t argument = head.argument;
    tQxSmo* node = nullptr;
    uint32_t items = 0;
    switch (head.major) {
        case kQxCborMajorUnsigned:
        case kQxCborMajorNegative:
            if (argument >= (1ull << 63)) {
                return QX_SMO_OUT_OF_RANGE;
            }
            if (at_key) {
                return QX_SMO_UNSUPPORTED;
            }
            node = prv_decode_node(d, QX_SMO_TYPE_INTEGER, nullptr, 0);
            if (node != nullptr) {
                node->value.integer = head.major == kQxCborMajorUnsigned ? static_cast<int64_t>(argument)
                                                                         : -1 - static_cast<int64_t>(argument);
            }
            break;
        case kQxCborMajorBytes:
        case kQxCborMajorText: {
            if (argument > UINT32_MAX) {
                return QX_SMO_OUT_OF_RANGE;
            }
            const uint32_t length = static_cast<uint32_t>(argument);
            if (length > static_cast<size_t>(end - p)) {
                return QX_SMO_END_OF_DATA;
            }
            const uint8_t* payload = p;
            p += length;
            if (head.major == kQxCborMajorText) {
                if (at_key) {
                    // Empty names are kept too: has_name tells them from none.
                    frame->name = length > 0 ? reinterpret_cast<const char*>(payload) : nullptr;
                    frame->name_length = length;
                    frame->has_name = true;
                    *cursor = p;
                    return QX_SMO_SUCCESS;
                }
                node = prv_decode_node(d, QX_SMO_TYPE_STRING, payload, length);
            } else {
                if (at_key) {
                    return QX_SMO_UNSUPPORTED;
                }
                node = prv_decode_node(d, QX_SMO_TYPE_BYTES, payload, length);
            }
            break;
        }
        case kQxCborMajorArray:
        case kQxCborMajorMap:
            if (argument > UINT32_MAX) {
                return QX_SMO_OUT_OF_RANGE;
            }
            if (at_key) {
                return QX_SMO_UNSUPPORTED;
            }
            items = static_cast<uint32_t>(argument);
            node =
                prv_decode_node(d, head.major == kQxCborMajorMap ? QX_SMO_TYPE_OBJECT : QX_SMO_TYPE_ARRAY, nullptr, 0);
            break;
        case kQxCborMajorSimple:
            if (head.info >= 20 && head.info <= 23) {
                if (at_key) {
                    return QX_SMO_UNSUPPORTED;
                }
                node = prv_decode_node(d, QX_SMO_TYPE_SYMBOL, nullptr, 0);
                if (node != nullptr) {
                    node->value.symbol = head.info - 20u;
                }
            } else if (head.info == 26 || head.info == 27) {
                if (at_key) {
                    return QX_SMO_UNSUPPORTED;
                }
                node = prv_decode_node(d, QX_SMO_TYPE_DOUBLE, nullptr, 0);
                if (node != nullptr) {
                    node->value.number = head.info == 26 ? prv_single(argument) : prv_double(argument);
                }
            } else {
                return QX_SMO_UNSUPPORTED;
            }
            break;
        case kQxCborMajorTag:
        default: return QX_SMO_UNSUPPORTED;
    }
    if (node == nullptr) {
        return QX_SMO_NO_MEMORY;
    }
    *cursor = p;
    return items > 0 ? prv_decode_open(d, node, items) : QX_SMO_SUCCESS;
}

eQxStatus Qx_Smo_Deserialize_CBOR(tQxSmoAllocator* tree_allocator, tQxSmoAllocator* scratch_allocator,
                                  const uint8_t* data, uint32_t length, tQxSmo** root) {
    if (root == nullptr) {
        return QX_SMO_INVALID;
    }
    *root = nullptr;
    if (length == 0 || data == nullptr) {
        return QX_SMO_END_OF_DATA;
    }
    tQxSmoTreeDecoder d{};
    d.tree_allocator = tree_allocator;
    d.scratch_allocator = scratch_allocator;

    const uint8_t* cursor = data;
    const uint8_t* const end = data + length;
    eQxStatus status = QX_SMO_SUCCESS;
    // Decoding ends when no frame is open after a node: bytes after the first
    // complete item are not read.
    do {
        if (cursor == end) {
            status = QX_SMO_INCOMPLETE;
            break;
        }
        status = prv_decode_item(&d, &cursor, end);
    } while (status == QX_SMO_SUCCESS && d.top != nullptr);

    while (d.top != nullptr) {
        tQxSmoDecodeFrame* parent = d.top->parent;
        prv_free(scratch_allocator, d.top);
        d.top = parent;
    }
    while (d.spare != nullptr) {
        tQxSmoDecodeFrame* next = d.spare->parent;
        prv_free(scratch_allocator, d.spare);
        d.spare = next;
    }
    if (status != QX_SMO_SUCCESS) {
        Qx_Smo_Delete(d.root);
        prv_slab_seal(d.slab);
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Qx_Smo: CBOR refused at byte %u of %u: status %d",
                    static_cast<unsigned>(cursor - data), static_cast<unsigned>(length), static_cast<int>(status));
        return status;
    }
    prv_slab_seal(d.slab);
    *root = d.root;
    return QX_SMO_SUCCESS;
}

// ---------------------------------------------------------------------------
// CBOR writers

static bool prv_measuring(char** cursor) { return cursor == nullptr || *cursor == nullptr; }

// While measuring, available is a running count that must not wrap.
static eQxStatus prv_count(uint32_t* available, uint64_t bytes) {
    if (bytes > UINT32_MAX - *available) {
        return QX_SMO_NO_SPACE;
    }
    *available += static_cast<uint32_t>(bytes);
    return QX_SMO_SUCCESS;
}

static uint32_t prv_head_size(uint64_t argument) {
    if (argument <= 23u) {
        return 1;
    }
    if (argument <= 0xFFu) {
        return 2;
    }
    if (argument <= 0xFFFFu) {
        return 3;
    }
    if (argument <= 0xFFFFFFFFu) {
        return 5;
    }
    return 9;
}

// The caller has checked the room.
static void prv_put_head(char** cursor, uint32_t* available, uint8_t major, uint64_t argument) {
    uint8_t* out = reinterpret_cast<uint8_t*>(*cursor);
    const uint32_t size = prv_head_size(argument);
    const uint8_t top = static_cast<uint8_t>(major << 5);
    if (size == 1) {
        out[0] = static_cast<uint8_t>(top | argument);
    } else {
        static constexpr uint8_t kInfo[] = {0, 0, 24, 25, 0, 26, 0, 0, 0, 27};
        out[0] = static_cast<uint8_t>(top | kInfo[size]);
        for (uint32_t i = 1; i < size; ++i) {
            out[i] = static_cast<uint8_t>(argument >> (8u * (size - 1u - i)));
        }
    }
    *cursor += size;
    *available -= size;
}

static eQxStatus prv_write_head(char** cursor, uint32_t* available, uint8_t major, uint64_t argument) {
    if (available == nullptr) {
        return QX_SMO_INVALID;
    }
    const uint32_t size = prv_head_size(argument);
    if (prv_measuring(cursor)) {
        return prv_count(available, size);
    }
    if (*available < size) {
        return QX_SMO_NO_SPACE;
    }
    prv_put_head(cursor, available, major, argument);
    return QX_SMO_SUCCESS;
}

// A head and length payload bytes (data null: the room is left for the caller).
static eQxStatus prv_write_payload(char** cursor, uint32_t* available, uint8_t major, const void* data, uint32_t length,
                                   char** payload_position) {
    if (available == nullptr) {
        return QX_SMO_INVALID;
    }
    const uint32_t head = prv_head_size(length);
    if (prv_measuring(cursor)) {
        if (payload_position != nullptr) {
            *payload_position = nullptr;
        }
        return prv_count(available, static_cast<uint64_t>(head) + length);
    }
    if (*available < head || *available - head < length) {
        return QX_SMO_NO_SPACE;
    }
    prv_put_head(cursor, available, major, length);
    if (payload_position != nullptr) {
        *payload_position = *cursor;
    }
    if (data != nullptr && length > 0) {
        std::memcpy(*cursor, data, length);
    }
    *cursor += length;
    *available -= length;
    return QX_SMO_SUCCESS;
}

eQxStatus Qx_Smo_Serialize_CBOR_Object(char** cursor, uint32_t* available, uint32_t pair_count) {
    return prv_write_head(cursor, available, kQxCborMajorMap, pair_count);
}

eQxStatus Qx_Smo_Serialize_CBOR_Array(char** cursor, uint32_t* available, uint32_t count) {
    return prv_write_head(cursor, available, kQxCborMajorArray, count);
}

eQxStatus Qx_Smo_Serialize_CBOR_String(char** cursor, uint32_t* available, const char* text, uint32_t length) {
    if (text != nullptr && length == 0) {
        length = static_cast<uint32_t>(std::strlen(text));
    }
    return prv_write_payload(cursor, available, kQxCborMajorText, text, length, nullptr);
}

eQxStatus Qx_Smo_Serialize_CBOR_StringPrep(char** cursor, uint32_t* available, uint32_t length, char** text) {
    char* position = nullptr;
    const eQxStatus status = prv_write_payload(cursor, available, kQxCborMajorText, nullptr, length, &position);
    if (text != nullptr) {
        *text = status == QX_SMO_SUCCESS ? position : nullptr;
    }
    return status;
}

eQxStatus Qx_Smo_Serialize_CBOR_Bytes(char** cursor, uint32_t* available, const void* data, uint32_t length) {
    return prv_write_payload(cursor, available, kQxCborMajorBytes, data, length, nullptr);
}

eQxStatus Qx_Smo_Serialize_CBOR_Integer(char** cursor, uint32_t* available, int64_t value) {
    if (value < 0) {
        return prv_write_head(cursor, available, kQxCborMajorNegative, ~static_cast<uint64_t>(value));
    }
    return prv_write_head(cursor, available, kQxCborMajorUnsigned, static_cast<uint64_t>(value));
}

eQxStatus Qx_Smo_Serialize_CBOR_Double(char** cursor, uint32_t* available, double value) {
    if (available == nullptr) {
        return QX_SMO_INVALID;
    }
    if (prv_measuring(cursor)) {
        return prv_count(available, 9);
    }
    if (*available < 9) {
        return QX_SMO_NO_SPACE;
    }
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    uint8_t* out = reinterpret_cast<uint8_t*>(*cursor);
    out[0] = 0xFB;
    for (uint32_t i = 0; i < 8; ++i) {
        out[1 + i] = static_cast<uint8_t>(bits >> (56u - 8u * i));
    }
    *cursor += 9;
    *available -= 9;
    return QX_SMO_SUCCESS;
}

eQxStatus Qx_Smo_Serialize_CBOR_Symbol(char** cursor, uint32_t* available, uint32_t symbol) {
    if (available == nullptr || symbol > QX_SMO_SYMBOL_UNDEFINED) {
        return QX_SMO_INVALID;
    }
    if (prv_measuring(cursor)) {
        return prv_count(available, 1);
    }
    if (*available < 1) {
        return QX_SMO_NO_SPACE;
    }
    **cursor = static_cast<char>(0xF4u + symbol);
    *cursor += 1;
    *available -= 1;
    return QX_SMO_SUCCESS;
}

static eQxStatus prv_write_node(const tQxSmo* node, bool is_root, char** cursor, uint32_t* available) {
    if (!is_root && node->name != nullptr) {
        const eQxStatus status =
            Qx_Smo_Serialize_CBOR_String(cursor, available, node->name, static_cast<uint32_t>(std::strlen(node->name)));
        if (status != QX_SMO_SUCCESS) {
            return status;
        }
    }
    switch (node->kind) {
        case QX_SMO_TYPE_OBJECT: return Qx_Smo_Serialize_CBOR_Object(cursor, available, Qx_Smo_GetChildCount(node));
        case QX_SMO_TYPE_ARRAY: return Qx_Smo_Serialize_CBOR_Array(cursor, available, Qx_Smo_GetChildCount(node));
        case QX_SMO_TYPE_STRING:
            return prv_write_payload(cursor, available, kQxCborMajorText, node->value.text, node->length, nullptr);
        case QX_SMO_TYPE_BYTES:
            return prv_write_payload(cursor, available, kQxCborMajorBytes, node->value.bytes, node->length, nullptr);
        case QX_SMO_TYPE_INTEGER: return Qx_Smo_Serialize_CBOR_Integer(cursor, available, node->value.integer);
        case QX_SMO_TYPE_DOUBLE: return Qx_Smo_Serialize_CBOR_Double(cursor, available, node->value.number);
        case QX_SMO_TYPE_SYMBOL: return Qx_Smo_Serialize_CBOR_Symbol(cursor, available, node->value.symbol);
        default: return QX_SMO_INVALID;
    }
}

// Depth first in child order, without recursion: decoded trees can be deep.
static eQxStatus prv_write_tree(const tQxSmo* root, char** cursor, uint32_t* available) {
    const tQxSmo* current = root;
    for (;;) {
        const eQxStatus status = prv_write_node(current, current == root, cursor, available);
        if (status != QX_SMO_SUCCESS) {
            return status;
        }
        const bool container = current->kind == QX_SMO_TYPE_OBJECT || current->kind == QX_SMO_TYPE_ARRAY;
        if (container && current->first_child != nullptr) {
            current = current->first_child;
            continue;
        }
        while (current != root && current->next == nullptr) {
            current = current->parent;
        }
        if (current == root) {
            return QX_SMO_SUCCESS;
        }
        current = current->next;
    }
}

eQxStatus Qx_Smo_Serialize_CBOR(const tQxSmo* root, char* buffer, uint32_t* size) {
    if (size == nullptr) {
        return QX_SMO_INVALID;
    }
    if (root == nullptr) {
        *size = 0;
        return QX_SMO_INVALID;
    }
    if (buffer == nullptr) {
        uint32_t count = 0;
        const eQxStatus status = prv_write_tree(root, nullptr, &count);
        *size = status == QX_SMO_SUCCESS ? count : 0;
        return status;
    }
    char* cursor = buffer;
    uint32_t available = *size;
    const eQxStatus status = prv_write_tree(root, &cursor, &available);
    *size = status == QX_SMO_SUCCESS ? static_cast<uint32_t>(cursor - buffer) : 0;
    return status;
}

eQxStatus Qx_Smo_Serialize(const tQxSmo* root, uint32_t format, char* buffer, uint32_t* size) {
    if (format != QX_SMO_FORMAT_CBOR) {
        if (size != nullptr) {
            *size = 0;
        }
        return QX_SMO_UNSUPPORTED;
    }
    return Qx_Smo_Serialize_CBOR(root, buffer, size);
}

eQxStatus Qx_Smo_Deserialize(tQxSmoAllocator* tree_allocator, tQxSmoAllocator* scratch_allocator, uint32_t format,
                             const uint8_t* data, uint32_t length, tQxSmo** root) {
    if (format != QX_SMO_FORMAT_CBOR) {
        if (root != nullptr) {
            *root = nullptr;
        }
        return QX_SMO_UNSUPPORTED;
    }
    return Qx_Smo_Deserialize_CBOR(tree_allocator, scratch_allocator, data, length, root);
}
