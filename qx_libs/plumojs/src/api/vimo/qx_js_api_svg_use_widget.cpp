// The members of use elements: a use element instantiates a widget of the UI
// library, whose text, image, value, mode and state are reached through the
// library's widget interface rather than through attributes.
#include <cstring>

#include "qx_libs/plumojs/src/api/plumo_api_error.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/plumo_api_util_args.h"
#include "qx_libs/plumojs/src/api/qx_js_api_display.h"
#include "qx_libs/plumojs/src/api/vimo/qx_js_api_svg.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "source/pelu/libpelu/event/event_api.h"

namespace {

// Byte size of the stack buffers in the text and image getters. Their last byte is forced to zero,
// so a script gets at most 95 bytes.
constexpr int32_t kTextSize = 96;
// Marks a value the library did not supply. prv_value_get stores it before the call and answers
// undefined when it is still there afterwards.
constexpr int32_t kNoValue = static_cast<int32_t>(0x80000000u);

struct tQxStateName {
    const char* name;
    uint32_t code;
};
// Read in both directions: prv_state_get turns a reported code into its name, prv_state_set a name
// into the code it sends. prv_highlight_set uses 22 and 23 from here as plain numbers, so they
// have to change together.
const tQxStateName kStates[] = {
    {"selected", 20}, {"unselected", 21}, {"highlighted", 22}, {"unhighlighted", 23},
    {"expanded", 24}, {"collapsed", 25},  {"enabled", 26},     {"disabled", 27},
};

uint32_t prv_id(const char* name) { return plumo_magic_id_of(name); }

int32_t prv_offset(const tQxPlumoElemAssoc* b) { return static_cast<int32_t>(plumo_assoc_offset(b)); }

tQxJsValue prv_text_get(tQxJsValue, tQxJsValue self, const tQxJsValue*, uint32_t) {
    tQxPlumoElemAssoc* b = plumo_element_from_object(self);
    if (b == nullptr) return plumo_error_nonexistent_element();
    char text[kTextSize] = {};
    int32_t answer = 0;
    get_widget_text(b->view, prv_offset(b), kTextSize, &answer, text);
    // The string call below reads up to a zero byte; a text that filled all 96 bytes would have
    // none without this line.
    text[kTextSize - 1] = '\0';
    return Qx_JsEngine_StringZ(text);
}

tQxJsValue prv_image_get(tQxJsValue, tQxJsValue self, const tQxJsValue*, uint32_t) {
    tQxPlumoElemAssoc* b = plumo_element_from_object(self);
    if (b == nullptr) return plumo_error_nonexistent_element();
    char text[kTextSize] = {};
    get_widget_image(b->view, prv_offset(b), kTextSize, text);
    text[kTextSize - 1] = '\0';
    return Qx_JsEngine_StringZ(text);
}

// A text setter: parse first, then the binding, then the library's setter.
tQxJsValue prv_set_string(tQxJsValue self, const tQxJsValue* args, uint32_t argc, bool image) {
    char* text = nullptr;
    tPlumoArgDesc desc = {&text, kqx_plumo_arg_string_alloc, 0, 0};
    tQxJsValue err = plumo_args_parse(argc, args, &desc, 1, true);
    // An undefined result means the argument was parsed; anything else is an error value that goes
    // back to the caller unreleased.
    if (!Qx_JsEngine_IsUndefined(err)) return err;
    Qx_JsEngine_Release(err);
    tQxPlumoElemAssoc* b = plumo_element_from_object(self);
    if (b == nullptr) {
        // The parse has already allocated the string, so this exit has to free it just as the
        // normal one does.
        Qx_Plumoport_Free(text);
        return plumo_error_nonexistent_element();
    }
    if (image) {
        set_widget_image(b->view, prv_offset(b), text);
    } else {
        // Widening the unsigned constant keeps it positive, 2147483648; going through int32_t, as
        // kNoValue does, would give -2147483648.
        set_widget_text(b->view, prv_offset(b), static_cast<int64_t>(0x80000000u), text);
    }
    Qx_Plumoport_Free(text);
    // The redraw is requested once the widget has its new content. The state and highlight setters
    // make neither of these two calls.
    post_redisplay(b->view);
    Qx_Plumoport_Display_Invalidate();
    return Qx_JsEngine_Undefined();
}

tQxJsValue prv_text_set(tQxJsValue, tQxJsValue self, const tQxJsValue* args, uint32_t argc) {
    return prv_set_string(self, args, argc, false);
}
tQxJsValue prv_image_set(tQxJsValue, tQxJsValue self, const tQxJsValue* args, uint32_t argc) {
    return prv_set_string(self, args, argc, true);
}

tQxJsValue prv_value_get(tQxJsValue, tQxJsValue self, const tQxJsValue*, uint32_t) {
    tQxPlumoElemAssoc* b = plumo_element_from_object(self);
    if (b == nullptr) return plumo_error_nonexistent_element();
    int32_t value = kNoValue;
    get_widget_value(b->view, prv_offset(b), &value);
    // Because of the marker, a widget whose real value is -2147483648 also reads as undefined.
    return value == kNoValue ? Qx_JsEngine_Undefined() : Qx_JsEngine_Number(value);
}

tQxJsValue prv_mode_get(tQxJsValue, tQxJsValue self, const tQxJsValue*, uint32_t) {
    tQxPlumoElemAssoc* b = plumo_element_from_object(self);
    if (b == nullptr) return plumo_error_nonexistent_element();
    int32_t mode = 0;
    get_widget_mode(b->view, prv_offset(b), &mode);
    return Qx_JsEngine_Number(mode);
}

// Shared by the value and mode setters. The number is parsed before the element is looked up, so a
// wrong argument is reported even when the element is gone. Nothing is allocated here, so the
// early returns have nothing to free.
tQxJsValue prv_set_number(tQxJsValue self, const tQxJsValue* args, uint32_t argc, bool mode) {
    int32_t value = 0;
    tPlumoArgDesc desc = {&value, kqx_plumo_arg_int32, 0, 0};
    tQxJsValue err = plumo_args_parse(argc, args, &desc, 1, true);
    if (!Qx_JsEngine_IsUndefined(err)) return err;
    Qx_JsEngine_Release(err);
    tQxPlumoElemAssoc* b = plumo_element_from_object(self);
    if (b == nullptr) return plumo_error_nonexistent_element();
    if (mode) {
        set_widget_mode(b->view, prv_offset(b), value, 0);
    } else {
        set_widget_value(b->view, prv_offset(b), value, 0);
    }
    post_redisplay(b->view);
    Qx_Plumoport_Display_Invalidate();
    return Qx_JsEngine_Undefined();
}

tQxJsValue prv_value_set(tQxJsValue, tQxJsValue self, const tQxJsValue* args, uint32_t argc) {
    return prv_set_number(self, args, argc, false);
}
tQxJsValue prv_mode_set(tQxJsValue, tQxJsValue self, const tQxJsValue* args, uint32_t argc) {
    return prv_set_number(self, args, argc, true);
}

// The state the last setstate event reported; undefined for any other code.
tQxJsValue prv_state_get(tQxJsValue, tQxJsValue self, const tQxJsValue*, uint32_t) {
    tQxPlumoElemAssoc* b = plumo_element_from_object(self);
    if (b == nullptr) return plumo_error_nonexistent_element();
    for (const tQxStateName& s : kStates) {
        // A status of 24 returns "expanded"; a status of 0 matches no row and falls through to
        // undefined.
        if (s.code == b->status) return Qx_JsEngine_StringZ(s.name);
    }
    return Qx_JsEngine_Undefined();
}

tQxJsValue prv_state_set(tQxJsValue, tQxJsValue self, const tQxJsValue* args, uint32_t argc) {
    tQxPlumoElemAssoc* b = plumo_element_from_object(self);
    if (b == nullptr) return plumo_error_nonexistent_element();
    // A missing argument and a name without a known id both end as kPlumoMagicNone: the call then
    // returns undefined and sends no state.
    uint32_t id = argc > 0 ? plumo_magic_id_from_value(args[0]) : kPlumoMagicNone;
    if (id == kPlumoMagicNone) return Qx_JsEngine_Undefined();
    uint32_t code = 25;  // every other known name collapses
    // 'enabled' finds its row and sends 26; 'open' has an id but no row, so 25 stays.
    for (const tQxStateName& s : kStates) {
        if (prv_id(s.name) == id) code = s.code;
    }
    // The status word follows the setstate events, not this call.
    set_widget_state(b->view, prv_offset(b), code, 0);
    return Qx_JsEngine_Undefined();
}

// Reading answers with an error whatever the receiver is, as self is not looked at.
tQxJsValue prv_highlight_get(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    return plumo_error_create(kqx_js_error_common, "Not implemented");
}

// The warning comes before the argument is parsed, so it is issued for an invalid value too.
tQxJsValue prv_highlight_set(tQxJsValue, tQxJsValue self, const tQxJsValue* args, uint32_t argc) {
    plumo_warn_deprecated(".highlight = true", ".state('highlight')", "1.1 BETA3");
    bool on = false;
    tPlumoArgDesc desc = {&on, kqx_plumo_arg_boolean, 0, 0};
    tQxJsValue err = plumo_args_parse(argc, args, &desc, 1, true);
    if (!Qx_JsEngine_IsUndefined(err)) return err;
    Qx_JsEngine_Release(err);
    tQxPlumoElemAssoc* b = plumo_element_from_object(self);
    if (b == nullptr) return plumo_error_nonexistent_element();
    set_widget_state(b->view, prv_offset(b), on ? 22 : 23, 0);
    return Qx_JsEngine_Undefined();
}

}  // namespace

void plumo_use_widget_init(tQxJsValue prototype) {
    plumo_define_accessor(prototype, prv_id("text"), prv_text_get, prv_text_set);
    plumo_define_accessor(prototype, prv_id("image"), prv_image_get, prv_image_set);
    plumo_define_accessor(prototype, prv_id("value"), prv_value_get, prv_value_set);
    plumo_define_accessor(prototype, prv_id("mode"), prv_mode_get, prv_mode_set);
    plumo_define_accessor(prototype, prv_id("state"), prv_state_get, prv_state_set);
    plumo_define_accessor(prototype, prv_id("highlight"), prv_highlight_get, prv_highlight_set);
}
