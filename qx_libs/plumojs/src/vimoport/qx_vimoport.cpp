#include "qx_libs/plumojs/src/vimoport/qx_vimoport.h"

#include <cstring>

#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "source/pelu/libpelu/glue/glue_common.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "source/pelu/libpelu/event/event_api.h"
#include "source/pelu/libpelu/svgml/svgml_attributes.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/vimoport/qx_vimoport.cpp";

void Qx_Vimoport_SetDisabledWidgets(const char* const* names, uint32_t count) {
    if (names == nullptr || count == 0) return;
    auto* glue = static_cast<PELUglueContext*>(Qx_JContext_GetGlueContext());
    if (glue == nullptr) return;  // no UI library context (a service)
    Qx_Plumoport_Assert(glueSetDisabledWidgets(glue, names, count) == 0, "glueSetDisabledWidgets(...) == 0", kQxSource,
                        __LINE__);
}

PELUelementHandle Qx_Vimoport_GetElementHandle(PELUview* view, uint32_t offset) {
    return create_temporary_xml_elem_handle(view, offset == 0 ? PELUundefined : offset);
}

int32_t Qx_Vimoport_DeleteElementHandle(PELUview* view, PELUelementHandle handle) {
    return peluDeleteElementHandle(view, handle);
}

PELUelementHandle Qx_Vimoport_GetTopmostElement(PELUview* view) { return peluGetTopmostElement(view); }

// The element's record and the field of the attribute; null when it has none.
static uint8_t* prv_field(PELUview* view, PELUelementHandle handle, uint32_t code, uint32_t* type,
                          uint32_t* kind_word) {
    PELUelementOffset offset = get_xml_elem_handle_offset(view, handle);
    uint8_t* record = offset != PELUundefined ? get_svgml_elem(view, offset, 0) : nullptr;
    *kind_word = 0;
    if (record == nullptr) {
        return nullptr;
    }
    memcpy(kind_word, record, sizeof(*kind_word));
    uint32_t type_bits = 0;
    uint32_t at = get_elem_attribute_offset(record, code, &type_bits);
    if (at == PELUundefined || type_bits == 0) {
        return nullptr;
    }
    *type = type_bits >> 8;
    return record + at;
}

uint8_t* Qx_Vimoport_GetAttributeField(PELUview* view, PELUelementHandle handle, uint32_t code, uint32_t* type) {
    uint32_t kind_word = 0;
    uint32_t t = 0;
    uint8_t* p = prv_field(view, handle, code, &t, &kind_word);
    if (type != nullptr) *type = t;
    return p;
}

uint32_t Qx_Vimoport_AttributeCode(const char* name) {
    PELUattributeHandle d = name != nullptr ? find_xml_attribute_by_name(name, strlen(name)) : 0;
    return d != 0 ? (d & 0x1FFFu) : 0;
}

template <typename T>
static T prv_load(const uint8_t* p) {
    T v;
    memcpy(&v, p, sizeof(v));
    return v;
}

template <typename T>
static void prv_store(uint8_t* p, T v) {
    memcpy(p, &v, sizeof(v));
}

bool Qx_Vimoport_GetAttribute(PELUview* view, PELUelementHandle handle, uint32_t code, int32_t* value) {
    uint32_t type = 0;
    uint32_t kind_word = 0;
    uint8_t* p = prv_field(view, handle, code, &type, &kind_word);
    if (p == nullptr) {
        plumo_logf(4, "Invalid attribute: 0x%x for SVGELEM type: 0x%x\n", code, kind_word);
        return false;
    }
    switch (type) {
        case 1: *value = prv_load<int8_t>(p); return true;
        case 2: {
            uint16_t raw = prv_load<uint16_t>(p);
            if (raw == 0x8000 || raw == 0xC000) return false;
            *value = static_cast<int16_t>(raw);
            return true;
        }
        case 3:
        case 5:
        case 6: {
            uint32_t raw = prv_load<uint32_t>(p);
            if (raw == 0x80000000u || raw == 0xC0000000u) return false;
            *value = static_cast<int32_t>(raw);
            return true;
        }
        case 7: {
            uint32_t raw = prv_load<uint32_t>(p);
            if (raw == 0x80000000u || raw == 0x40000000u) return false;
            *value = static_cast<int16_t>(raw & 0xFFFF);
            return true;
        }
        case 8:
        case 20: *value = prv_load<uint16_t>(p); return true;
        case 10: {
            uint32_t raw = prv_load<uint32_t>(p);
            if (raw == 0x80000000u) return false;
            *value = static_cast<int32_t>(raw);
            return true;
        }
        case 18: {
            uint16_t raw = prv_load<uint16_t>(p);
            if (raw == 0x8000 || raw == 0xC000) return false;
            *value = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(raw))) << 8);
            return true;
        }
        default: plumo_logf(4, "Attribute type not handled: 0x%x\n", type); return false;
    }
}

int32_t Qx_Vimoport_SetAttribute(PELUview* view, PELUelementHandle handle, uint32_t code, int32_t value, bool defined) {
    uint32_t type = 0;
    uint32_t kind_word = 0;
    uint8_t* p = prv_field(view, handle, code, &type, &kind_word);
    if (p == nullptr) {
        plumo_logf(4, "Invalid attribute: 0x%x for SVGELEM type: 0x%x", code, kind_word);
        return 22;
    }
    auto u = static_cast<uint32_t>(value);
    switch (type) {
        case 1: prv_store<uint8_t>(p, defined ? static_cast<uint8_t>(u) : 0xC0); return 0;
        case 2: prv_store<uint16_t>(p, defined ? static_cast<uint16_t>(u) : 0xC000); return 0;
        case 3:
        case 6: prv_store<uint32_t>(p, defined ? u : 0xC0000000u); return 0;
        case 5:
            if (defined && (u == 0x80000000u || u == 0xC0000000u)) {
                u -= 1;
            }
            prv_store<uint32_t>(p, defined ? u : 0xC0000000u);
            return 0;
        case 7: prv_store<uint32_t>(p, defined ? (u & 0xFFFF) : 0x80000000u); return 0;
        case 10: prv_store<uint32_t>(p, defined ? u : 0x80000000u); return 0;
        case 18: {
            uint16_t raw = 0xC000;
            if (defined) {
                raw = static_cast<uint16_t>(static_cast<uint32_t>(value / 256));
            }
            prv_store<uint16_t>(p, raw);
            return 0;
        }
        default: plumo_logf(4, "Attribute type not handled: 0x%x", type); return 22;
    }
}

const char* Qx_Vimoport_GetViewHref(PELUview* view) { return peluGetViewHref(view); }

static constexpr uint32_t kLoadAbove = 0x100000;

int32_t Qx_Vimoport_LoadView(PELUview* view, const char* path, bool synchronous) {
    if (view == nullptr || path == nullptr) return 22;
    return synchronous ? load_view_2(view, nullptr, nullptr, path, kLoadAbove)
                       : load_view(view, nullptr, nullptr, path, kLoadAbove);
}

PELUview* Qx_Vimoport_OpenView(PELUview* view, const char* path) {
    if (view == nullptr || path == nullptr) return nullptr;
    return open_view(view, nullptr, nullptr, path, 0);
}

void Qx_Vimoport_UnloadView(PELUview* view) {
    Qx_Plumoport_Assert(unload_view(view, 0) == 0, "unload_view(view, 0) == 0", kQxSource, __LINE__);
}

void Qx_Vimoport_DeleteView(PELUview* view) { delete_svgml(view); }
