#pragma once
// The thin layer through which the UI bindings call the UI library: element
// handles, attribute fields by attribute code, and view loading and unloading.
// Application thread only.
#include <cstdint>

#include "source/pelu/libpelu/event/pelu.h"

// The widget types the UI library refuses for this application (names sorted);
// a null list or zero count does nothing.
void Qx_Vimoport_SetDisabledWidgets(const char* const* names, uint32_t count);
// Temporary handle of an element offset; offset 0 stands for no element.
PELUelementHandle Qx_Vimoport_GetElementHandle(PELUview* view, uint32_t offset);
int32_t Qx_Vimoport_DeleteElementHandle(PELUview* view, PELUelementHandle handle);
PELUelementHandle Qx_Vimoport_GetTopmostElement(PELUview* view);
// Reads an attribute field; false when the element has none or it holds no value.
bool Qx_Vimoport_GetAttribute(PELUview* view, PELUelementHandle handle, uint32_t code, int32_t* value);
// The attribute's field in the element's record and its value type; null when
// the element has none.
uint8_t* Qx_Vimoport_GetAttributeField(PELUview* view, PELUelementHandle handle, uint32_t code, uint32_t* type);
// The attribute code (position and value type) of a markup attribute name; 0 for none.
uint32_t Qx_Vimoport_AttributeCode(const char* name);
// Writes an attribute field (defined false: the inherit marker); 0 or 22.
int32_t Qx_Vimoport_SetAttribute(PELUview* view, PELUelementHandle handle, uint32_t code, int32_t value, bool defined);
const char* Qx_Vimoport_GetViewHref(PELUview* view);
// Loads a document above the view: synchronously (read and its load event sent
// before the call returns) or later (the result arrives as a load-result event).
int32_t Qx_Vimoport_LoadView(PELUview* view, const char* path, bool synchronous);
// Opens a document without pushing it (widget definitions).
PELUview* Qx_Vimoport_OpenView(PELUview* view, const char* path);
void Qx_Vimoport_UnloadView(PELUview* view);
void Qx_Vimoport_DeleteView(PELUview* view);
