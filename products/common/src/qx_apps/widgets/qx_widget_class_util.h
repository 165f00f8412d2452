#pragma once
// Small steps the product class handlers share: element offsets of handles,
// markup events posted or called between elements, and attribute writes by
// name.
#include <cstdint>

#include "source/pelu/libpelu/event/pelu.h"

// True when the handle names an svg or use element.
bool Qx_Class_IsWidgetElement(PELUview* view, uint32_t element);
// The element offset of a handle (the roles -1 and -2), 0x80000000 when none.
int32_t Qx_Class_Offset(PELUview* view, uint32_t handle);
// Posts (queues) or calls a markup event from source to target (handles; a
// target of PELU_HANDLE_APPLICATION is the application).
int32_t Qx_Class_Post(PELUview* view, uint32_t source, uint32_t target, int64_t time, uint32_t markup_code,
                      int64_t value, int64_t first, int64_t second);
int32_t Qx_Class_Call(PELUview* view, uint32_t source, uint32_t target, int64_t time, uint32_t markup_code,
                      int64_t value, int64_t first, int64_t second);
// Attribute writes by name; 22 when the element lacks the attribute.
int32_t Qx_Class_SetLength(PELUview* view, uint32_t element, const char* name, float percentage, float pixels);
int32_t Qx_Class_SetFloat(PELUview* view, uint32_t element, const char* name, float value);
int32_t Qx_Class_SetText(PELUview* view, uint32_t element, const char* name, const char* text);
// A length attribute read by name; false when missing or undefined.
bool Qx_Class_GetLength(PELUview* view, uint32_t element, const char* name, PELUlengthValue* out);
// An integer attribute read by name; 22 when missing, the value (maybe
// undefined) otherwise.
int32_t Qx_Class_GetInt(PELUview* view, uint32_t element, const char* name, int32_t* out);
int32_t Qx_Class_SetInt(PELUview* view, uint32_t element, const char* name, int32_t value);
