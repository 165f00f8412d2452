/*
 * Reads one field out of a message, by key and optional array index, behind one function shape for
 * JSON and CBOR. The JSON side hands the work to Qx_Json_FindKey and Qx_Json_ExtractValue. The
 * CBOR side makes a single forward pass: the item decoder reports an item through the callbacks
 * into a tQxCborItem, a phase decides what that item means, and a stack of frames tracks the open
 * containers. Both set written to 0 first, so it stays 0 on failure.
 */
#include "qx_private/qx_util/qx_field_reader.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "qx_private/qx_util/qx_smo.h"

namespace {
// Open containers the CBOR reader follows; messages nested deeper are refused.
constexpr uint32_t kQxCborReadMaxDepth = 8;
// Room for the text form of a scalar ("%f" of a large double is cut here).
constexpr uint32_t kQxCborTextFormSize = 128;

enum eQxCborItemKind : uint32_t {
    kqx_cbor_item_integer,
    kqx_cbor_item_double,
    kqx_cbor_item_simple,
    kqx_cbor_item_text,
    kqx_cbor_item_bytes,
    kqx_cbor_item_map,
    kqx_cbor_item_array,
};

// What the item decoder reported for the last item.
struct tQxCborItem {
    tQxSmoCborCallbacks callbacks;  // first: the callbacks' ctx is the item
    uint32_t kind;
    int64_t integer;
    double number;
    uint32_t symbol;
    const char* data;
    uint32_t length;  // string bytes, or the count of a map or array head
};

// done counts finished items, so in a map an even done means the next item is a key and an odd one
// a value. A map of 2 pairs has 4 items, with keys at done 0 and 2.
struct tQxCborFrame {
    bool is_map;
    uint64_t items;  // a map of n pairs holds 2n items
    uint64_t done;
};

// The read moves from searching to value_next, then for a container to copying or walking; walking
// turns to copying when the chosen element is itself a non-empty container. A null key starts at
// value_next.
enum eQxCborPhase : uint32_t {
    kqx_cbor_phase_searching,
    kqx_cbor_phase_value_next,  // key found: the next item is the value
    kqx_cbor_phase_walking,     // walking the elements of the indexed array
    kqx_cbor_phase_copying,     // copying a container's bytes
};
}  // namespace

// The extern declarations in the header give these const pointers external linkage; without them
// they would be local to this file.
const tQxFieldReaderFn kQxJsonFieldReader = Qx_Json_ReadField;
const tQxFieldReaderFn kQxCborFieldReader = Qx_Cbor_ReadField;

eQxStatus Qx_Json_ReadField(const char* data, int32_t length, const char* key, int32_t index, char* dst, int32_t size,
                            int32_t* written) {
    if (written != nullptr) {
        *written = 0;
    }
    // Reads data[length], so the buffer must hold length + 1 bytes. The terminator is what stops
    // the scans that follow.
    if (data == nullptr || length < 0 || data[length] != '\0') {
        return kqx_json_not_terminated;
    }
    const char* start = nullptr;
    const eQxStatus status = Qx_Json_FindKey(data, key, index, &start);
    if (status != kqx_ok) {
        return status;
    }
    // Checked here because Qx_Json_ExtractValue takes a null dst as a request to measure and would
    // report success. A lookup error still comes first.
    if (dst == nullptr || size <= 0) {
        return kqx_json_no_room;
    }
    return Qx_Json_ExtractValue(start, nullptr, dst, size, written);
}

// The cast holds only while callbacks is the first member of tQxCborItem, since both then share
// one address.
static tQxCborItem* prv_item(tQxSmoCborCallbacks* ctx) { return reinterpret_cast<tQxCborItem*>(ctx); }

static eQxStatus prv_on_integer(tQxSmoCborCallbacks* ctx, int64_t value) {
    prv_item(ctx)->kind = kqx_cbor_item_integer;
    prv_item(ctx)->integer = value;
    return kqx_ok;
}

static eQxStatus prv_on_double(tQxSmoCborCallbacks* ctx, double value) {
    prv_item(ctx)->kind = kqx_cbor_item_double;
    prv_item(ctx)->number = value;
    return kqx_ok;
}

static eQxStatus prv_on_simple(tQxSmoCborCallbacks* ctx, uint32_t symbol) {
    prv_item(ctx)->kind = kqx_cbor_item_simple;
    prv_item(ctx)->symbol = symbol;
    return kqx_ok;
}

static eQxStatus prv_on_text(tQxSmoCborCallbacks* ctx, const char* text, uint32_t length) {
    prv_item(ctx)->kind = kqx_cbor_item_text;
    prv_item(ctx)->data = text;
    prv_item(ctx)->length = length;
    return kqx_ok;
}

static eQxStatus prv_on_bytes(tQxSmoCborCallbacks* ctx, const uint8_t* data, uint32_t length) {
    prv_item(ctx)->kind = kqx_cbor_item_bytes;
    prv_item(ctx)->data = reinterpret_cast<const char*>(data);
    prv_item(ctx)->length = length;
    return kqx_ok;
}

static eQxStatus prv_on_map(tQxSmoCborCallbacks* ctx, uint32_t pairs) {
    prv_item(ctx)->kind = kqx_cbor_item_map;
    prv_item(ctx)->length = pairs;
    return kqx_ok;
}

static eQxStatus prv_on_array(tQxSmoCborCallbacks* ctx, uint32_t count) {
    prv_item(ctx)->kind = kqx_cbor_item_array;
    prv_item(ctx)->length = count;
    return kqx_ok;
}

// The text form of a scalar item: its bytes for strings, else printed into scratch.
static void prv_text_form(const tQxCborItem& item, char (&scratch)[kQxCborTextFormSize], const char** text,
                          uint32_t* length) {
    static const char* const kSymbols[] = {"false", "true", "null", "undefined"};
    int printed = 0;
    switch (item.kind) {
        case kqx_cbor_item_text:
        case kqx_cbor_item_bytes:
            *text = item.data;
            *length = item.length;
            return;
        case kqx_cbor_item_integer: printed = std::snprintf(scratch, sizeof(scratch), "%" PRId64, item.integer); break;
        case kqx_cbor_item_double: printed = std::snprintf(scratch, sizeof(scratch), "%f", item.number); break;
        case kqx_cbor_item_simple:
            // Symbols 0 to 3 index kSymbols in its order; a higher one becomes empty text of
            // length 0.
            printed = std::snprintf(scratch, sizeof(scratch), "%s", item.symbol < 4 ? kSymbols[item.symbol] : "");
            break;
        default: break;
    }
    // snprintf returns the length it wanted, not what it stored: 1e300 wants 308 characters, and
    // the cap below then reports the 127 kept.
    if (printed < 0) {
        printed = 0;
    }
    *text = scratch;
    *length = static_cast<uint32_t>(printed) < sizeof(scratch) ? static_cast<uint32_t>(printed)
                                                               : static_cast<uint32_t>(sizeof(scratch) - 1);
}

static eQxStatus prv_copy_out(const char* source, uint32_t length, char* dst, int32_t size, int32_t* written) {
    if (dst == nullptr || size <= 0) {
        return kqx_json_no_room;
    }
    // size counts the terminator, so 3 bytes need size 4. A value that does not fit leaves dst as
    // empty text, not a prefix.
    if (length > static_cast<uint32_t>(size - 1)) {
        dst[0] = '\0';
        return kqx_json_no_room;
    }
    if (length > 0) {
        std::memcpy(dst, source, length);
    }
    dst[length] = '\0';
    if (written != nullptr) {
        *written = static_cast<int32_t>(length);
    }
    return kqx_ok;
}

static eQxStatus prv_copy_scalar(const tQxCborItem& item, char* dst, int32_t size, int32_t* written) {
    char scratch[kQxCborTextFormSize];
    const char* text = nullptr;
    uint32_t length = 0;
    prv_text_form(item, scratch, &text, &length);
    return prv_copy_out(text, length, dst, size, written);
}

eQxStatus Qx_Cbor_ReadField(const char* data, int32_t length, const char* key, int32_t index, char* dst, int32_t size,
                            int32_t* written) {
    if (written != nullptr) {
        *written = 0;
    }
    // Tested before the null check, so a length of 0 reads as a missing key even with data null.
    if (length == 0) {
        return kqx_json_key_not_found;
    }
    if (data == nullptr || length < 0) {
        return kqx_json_not_terminated;
    }
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data);
    const size_t key_length = key != nullptr ? std::strlen(key) : 0;

    tQxCborItem item{};
    item.callbacks.on_integer = prv_on_integer;
    item.callbacks.on_double = prv_on_double;
    item.callbacks.on_simple = prv_on_simple;
    item.callbacks.on_text = prv_on_text;
    item.callbacks.on_bytes = prv_on_bytes;
    item.callbacks.on_map_start = prv_on_map;
    item.callbacks.on_array_start = prv_on_array;

    tQxCborFrame stack[kQxCborReadMaxDepth];
    uint32_t depth = 0;
    uint32_t phase = key != nullptr ? kqx_cbor_phase_searching : kqx_cbor_phase_value_next;
    uint32_t array_depth = 0;
    uint32_t copy_depth = 0;
    uint32_t copy_start = 0;
    const uint32_t total = static_cast<uint32_t>(length);
    uint32_t pos = 0;

    while (pos < total) {
        const uint32_t item_start = pos;
        // remaining goes in as the bytes left and comes back as the bytes left after this item.
        uint32_t remaining = total - pos;
        if (Qx_Smo_Parse_CBOR(&item.callbacks, bytes + pos, &remaining) != QX_SMO_SUCCESS) {
            return kqx_json_not_terminated;
        }
        pos = total - remaining;
        const bool container = item.kind == kqx_cbor_item_map || item.kind == kqx_cbor_item_array;
        // Guards the push onto stack below; an empty container at this depth is refused too,
        // though it would not be pushed.
        if (container && depth == kQxCborReadMaxDepth) {
            return kqx_json_not_terminated;
        }
        const uint32_t count = container ? item.length : 0;

        switch (phase) {
            case kqx_cbor_phase_searching: {
                const bool at_key = depth > 0 && stack[depth - 1].is_map && stack[depth - 1].done % 2 == 0;
                if (at_key && !container) {
                    char scratch[kQxCborTextFormSize];
                    const char* text = nullptr;
                    uint32_t text_length = 0;
                    // Keys are compared by text form, so the integer key 7 matches "7". A
                    // container used as a key is not compared.
                    prv_text_form(item, scratch, &text, &text_length);
                    if (text_length == key_length && (key_length == 0 || std::memcmp(text, key, key_length) == 0)) {
                        // The key itself is still counted as done below, so the next pass sees its
                        // value.
                        phase = kqx_cbor_phase_value_next;
                    }
                }
                break;
            }
            case kqx_cbor_phase_value_next:
                if (!container) {
                    // A scalar counts as its own element 0, so index 0 and a negative index both
                    // return it.
                    if (index >= 1) {
                        return kqx_json_index_past_end;
                    }
                    return prv_copy_scalar(item, dst, size, written);
                }
                if (item.kind == kqx_cbor_item_map && index >= 1) {
                    return kqx_json_index_past_end;
                }
                // A map is copied whole for index 0 as well as for a negative index. An empty
                // container is complete at its head, so the head bytes are the value.
                if (item.kind == kqx_cbor_item_map || index < 0) {
                    if (count == 0) {
                        return prv_copy_out(data + item_start, pos - item_start, dst, size, written);
                    }
                    phase = kqx_cbor_phase_copying;
                    copy_start = item_start;
                    // The depth once this container is pushed; falling below it means the last
                    // item inside has been read.
                    copy_depth = depth + 1;
                } else {
                    if (static_cast<uint32_t>(index) >= count) {
                        return kqx_json_index_past_end;
                    }
                    phase = kqx_cbor_phase_walking;
                    array_depth = depth + 1;
                }
                break;
            case kqx_cbor_phase_walking:
                // done is the position of the current element, and the depth test leaves out
                // nested items. In [10, [20, 21], 30] with index 2, 20 and 21 arrive one level
                // deeper and 30 arrives with done 2.
                if (depth == array_depth && stack[depth - 1].done == static_cast<uint64_t>(index)) {
                    if (!container) {
                        return prv_copy_scalar(item, dst, size, written);
                    }
                    if (count == 0) {
                        return prv_copy_out(data + item_start, pos - item_start, dst, size, written);
                    }
                    phase = kqx_cbor_phase_copying;
                    copy_start = item_start;
                    copy_depth = depth + 1;
                }
                break;
            default: break;
        }

        // A non-empty container is counted in its parent when its last item is done, not at its
        // head.
        if (container && count > 0) {
            tQxCborFrame& frame = stack[depth++];
            frame.is_map = item.kind == kqx_cbor_item_map;
            // 64 bits hold 2n for a 32-bit n without wrapping.
            frame.items = frame.is_map ? 2u * static_cast<uint64_t>(count) : count;
            frame.done = 0;
        } else {
            // A scalar, or an empty container complete at its head, completes
            // one item of its container, which may complete its own in turn.
            while (depth > 0) {
                tQxCborFrame& frame = stack[depth - 1];
                // For [[1]] the scalar finishes the inner array, which is popped and then finishes
                // the outer one.
                if (++frame.done < frame.items) {
                    break;
                }
                --depth;
            }
        }

        // After the bookkeeping, pos is just past the container's last byte, so the copied range
        // covers the head and everything in it.
        if (phase == kqx_cbor_phase_copying && depth < copy_depth) {
            return prv_copy_out(data + copy_start, pos - copy_start, dst, size, written);
        }
        if (phase == kqx_cbor_phase_walking && depth < array_depth) {
            return kqx_json_index_past_end;
        }
    }

    // The data ended inside an open container or between a key and its value:
    // the message is cut short.
    if (phase != kqx_cbor_phase_searching || depth > 0) {
        return kqx_json_not_terminated;
    }
    return kqx_json_key_not_found;
}
