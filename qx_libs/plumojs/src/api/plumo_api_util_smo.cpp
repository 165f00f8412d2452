#include "qx_libs/plumojs/src/api/plumo_api_util_smo.h"

#include "qx_libs/plumojs/src/api/plumo_api_error.h"

// The conversions arrive with the developer bridge's CBOR work; until then every
// value is refused as unsupported, so callers report their own CBOR errors.
eQxStatus Qx_JsCbor_Decode(tQxSmoAllocator*, const uint8_t*, uint32_t, tQxJsValue* value) {
    if (value != nullptr) {
        *value = kQxJsNoValue;
    }
    return QX_SMO_UNSUPPORTED;
}

bool plumo_smo_encode(tQxJsValue, uint8_t** buffer, uint32_t* length, tQxJsValue* error, tQxJsCborEncodeHook,
                      void*) {
    *buffer = nullptr;
    *length = 0;
    *error = plumo_error_create(kqx_js_error_common, "Failed to calculate size from cbor");
    return false;
}
