// libFuzzer entry for the JSON and CBOR readers. The first byte picks the key,
// the index and the window; the rest is the message. JSON readers get a
// NUL-terminated copy (what every caller hands them); CBOR readers get a copy of
// exactly the message's length, so a read past it is an address-sanitizer report.
#include <cstdint>
#include <cstring>
#include <memory>

#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_util/qx_field_reader.h"
#include "qx_private/qx_util/qx_json.h"
#include "qx_private/qx_util/qx_smo.h"

namespace {

struct Window {
    const char* data;
    size_t size;
    size_t pos;
};

int32_t prv_read(char* dst, int32_t room, void* user) {
    Window* w = static_cast<Window*>(user);
    size_t n = w->size - w->pos;
    if (n > static_cast<size_t>(room)) {
        n = static_cast<size_t>(room);
    }
    std::memcpy(dst, w->data + w->pos, n);
    w->pos += n;
    return static_cast<int32_t>(n);
}

bool prv_element(char*, void*) { return true; }

}  // namespace

// Refused messages log a debug line each; at fuzzing rates that is all the
// fuzzer would do.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Qx_DebugLog_SetLevel(kQxDebugLogLevel_Error);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 20)) {
        return 0;
    }
    static const char* const kKeys[] = {"id", "params", "a", "list", nullptr, ""};
    const uint8_t select = data[0];
    const char* key = kKeys[select % 6];
    const int32_t index = static_cast<int32_t>((select >> 3) % 5) - 1;
    ++data;
    --size;

    std::unique_ptr<char[]> text(new char[size + 1]);
    std::memcpy(text.get(), data, size);
    text[size] = '\0';
    char dst[64];
    int32_t written = 0;
    const char* start = nullptr;
    int32_t length = 0;
    Qx_Json_GetValue(text.get(), key, index, dst, sizeof(dst));
    Qx_Json_GetValueSpan(text.get(), key, index, &start, &length);
    Qx_Json_ReadField(text.get(), static_cast<int32_t>(size), key, index, dst, sizeof(dst), &written);
    Qx_Json_GetKeyAt(text.get(), select % 4, dst, sizeof(dst));
    if (Qx_Json_FindKey(text.get(), key, 0, &start) == kqx_ok) {
        const size_t window = 16 + (select % 48);
        std::unique_ptr<char[]> buf(new char[window + 1]);
        Window source{text.get(), std::strlen(text.get()), 0};
        const int32_t offset = static_cast<int32_t>(start - text.get());
        // Start the window at the element so its offset is inside the first fill.
        source.pos = static_cast<size_t>(offset);
        Qx_Json_ForEachElement(buf.get(), static_cast<int32_t>(window), 0, dst, sizeof(dst), 0, prv_read, &source,
                               prv_element, nullptr);
    }

    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size > 0 ? size : 1]);
    std::memcpy(bytes.get(), data, size);
    const char* message = reinterpret_cast<const char*>(bytes.get());
    Qx_Cbor_ReadField(message, static_cast<int32_t>(size), key, index, dst, sizeof(dst), &written);

    tQxSmo* root = nullptr;
    if (Qx_Smo_Deserialize_CBOR(nullptr, nullptr, bytes.get(), static_cast<uint32_t>(size), &root) == QX_SMO_SUCCESS) {
        uint32_t needed = 0;
        if (Qx_Smo_Serialize_CBOR(root, nullptr, &needed) == QX_SMO_SUCCESS) {
            std::unique_ptr<char[]> out(new char[needed > 0 ? needed : 1]);
            uint32_t room = needed;
            if (Qx_Smo_Serialize_CBOR(root, out.get(), &room) != QX_SMO_SUCCESS || room != needed) {
                __builtin_trap();
            }
        }
        Qx_Smo_Find(root, "a.list[1]");
        Qx_Smo_Delete(root);
    }
    return 0;
}
