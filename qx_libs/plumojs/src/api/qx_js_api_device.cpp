/*
 * Builds the script-visible device object from the answers of the device port. Initialisation
 * registers two global classes; the getter then constructs the module class by name, and that
 * constructor builds the device instance and attaches it, so initialisation has to run first. Text
 * and sync time are accessors that ask the port again on every read, while the screen size is
 * measured once and stored on the prototype.
 */
#include "qx_libs/plumojs/src/api/qx_js_api_device.h"

#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/qx_js_api_require.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/api/qx_js_api_device.cpp";

static const tQxJsApiVersion kV2 = {2, 0, 0, ""};
static const tQxJsApiVersion kV4 = {4, 0, 0, ""};

// A false port result becomes undefined without looking at the buffer, so a failed query does not
// reach scripts as an empty string.
static tQxJsValue prv_text_or_undefined(bool ok, const char* text) {
    return ok ? Qx_JsEngine_StringZ(text) : Qx_JsEngine_Undefined();
}

static tQxJsValue prv_get_last_sync(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    struct tm when = {};
    if (!Qx_Plumoport_Device_GetLastSyncTime(&when)) {
        return Qx_JsEngine_Undefined();
    }
    return plumo_create_date(&when);
}
static tQxJsValue prv_get_firmware(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    // One byte more than the 23 characters the port may write, and zero-filled, so the text stays
    // terminated; the two-character model id gets 3 bytes for the same reason.
    char text[24] = {};
    // The second argument is only the buffer's address, so the order in which the two arguments
    // are evaluated does not matter: the port has filled the buffer before the helper reads it.
    return prv_text_or_undefined(Qx_Plumoport_Device_GetFirmwareVersion(text, sizeof(text)), text);
}
static tQxJsValue prv_get_model_id(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    char text[3] = {};
    return prv_text_or_undefined(Qx_Plumoport_Device_GetModelId(text, sizeof(text)), text);
}
static tQxJsValue prv_get_type(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    char text[8] = {};
    return prv_text_or_undefined(Qx_Plumoport_Device_GetType(text, sizeof(text)), text);
}
static tQxJsValue prv_get_model_name(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    char text[12] = {};
    return prv_text_or_undefined(Qx_Plumoport_Device_GetModelName(text, sizeof(text)), text);
}
static tQxJsValue prv_get_body_color(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    char text[17] = {};
    return prv_text_or_undefined(Qx_Plumoport_Device_GetBodyColor(text, sizeof(text)), text);
}

static tQxJsValue prv_device_ctor(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    return Qx_JsEngine_Undefined();
}

static tQxJsValue prv_module_ctor(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t) {
    tQxJsValue device = plumo_construct(plumo_magic_id_of("Device"), nullptr, 0);
    plumo_define_data_property(this_value, plumo_magic_id_of("me"), device, false);
    if (Qx_JsAPI_Version_IsSupportedByApp(&kV2)) {
        plumo_define_data_property(this_value, plumo_magic_id_of("default"), device, false);
    }
    // Drops the constructor's own reference once the module's properties refer to the device.
    Qx_JsEngine_Release(device);
    return Qx_JsEngine_Undefined();
}

// The screen a script lays out for: the compatibility size it runs in, or the panel.
static void prv_screen_size(uint16_t* size) {
    uint8_t compat = 0;
    tQxPlumoJsRuntime* runtime = Qx_JContext_GetRuntime();
    // All three conditions must hold; a failed query, a zero mode or no runtime falls through to
    // the panel size.
    if (Qx_JContext_GetCompatMode(&compat) == 0 && compat != 0 && runtime != nullptr) {
        size[0] = runtime->compat_width;
        size[1] = runtime->compat_height;
        return;
    }
    // The call that fills size is the assert's own argument, so dropping the assert would leave
    // the caller's zeros in place.
    Qx_Plumoport_Assert(Qx_JContext_GetDisplaySize(size) == 0, "determine_screen_size(&screen_size) == kqx_plumo_ok",
                        kQxSource, __LINE__);
}

void Qx_JsAPI_Device_Init() {
    Qx_JsEngine_Release(plumo_create_global_class(plumo_magic_id_of("DeviceModule"), prv_module_ctor));
    tQxJsValue proto = plumo_create_global_class(plumo_magic_id_of("Device"), prv_device_ctor);
    plumo_define_accessor(proto, plumo_magic_id_of("lastSyncTime"), prv_get_last_sync, nullptr);
    plumo_define_accessor(proto, plumo_magic_id_of("firmwareVersion"), prv_get_firmware, nullptr);
    plumo_define_accessor(proto, plumo_magic_id_of("modelId"), prv_get_model_id, nullptr);
    plumo_define_accessor(proto, plumo_magic_id_of("type"), prv_get_type, nullptr);
    plumo_define_accessor(proto, plumo_magic_id_of("modelName"), prv_get_model_name, nullptr);
    if (Qx_JsAPI_Version_IsSupportedByApp(&kV4)) {
        plumo_define_accessor(proto, plumo_magic_id_of("bodyColor"), prv_get_body_color, nullptr);
    }
    // Read once here, so a compatibility size set after this point does not reach the screen
    // object.
    uint16_t size[2] = {0, 0};
    prv_screen_size(size);
    tQxJsValue screen = Qx_JsEngine_Object();
    tQxJsValue width = Qx_JsEngine_Number(size[0]);
    tQxJsValue height = Qx_JsEngine_Number(size[1]);
    plumo_define_data_property(screen, plumo_magic_id_of("width"), width, false);
    plumo_define_data_property(screen, plumo_magic_id_of("height"), height, false);
    Qx_JsEngine_Release(width);
    Qx_JsEngine_Release(height);
    plumo_define_data_property(proto, plumo_magic_id_of("screen"), screen, false);
    Qx_JsEngine_Release(screen);
    Qx_JsEngine_Release(proto);
}

// Nothing is kept between calls: each one constructs another module object, and with it another
// device instance.
tQxJsValue Qx_JsAPI_Device_Get() { return plumo_construct(plumo_magic_id_of("DeviceModule"), nullptr, 0); }
