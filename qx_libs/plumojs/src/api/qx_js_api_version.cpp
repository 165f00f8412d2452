#include "qx_libs/plumojs/src/api/qx_js_api_version.h"

#include <cstdio>

static const tQxJsApiVersion kCurrent = {8, 2, 0, ""};

const tQxJsApiVersion* Qx_JsAPI_Version_GetCurrent() { return &kCurrent; }

void Qx_JsAPI_Version_ToString(const tQxJsApiVersion* version, char* buffer, uint32_t size) {
    if (buffer == nullptr || size == 0) {
        return;
    }
    if (version == nullptr) {
        buffer[0] = '\0';
        return;
    }
    snprintf(buffer, size, "%hu.%hu.%hu%s%s", version->major, version->minor, version->patch,
             version->tag[0] != '\0' ? "-" : "", version->tag);
}
