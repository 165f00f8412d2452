#pragma once
// Widget types and composite classes: the sorted tables, the 16-bit type
// handles, the lookups by name and by handle, and the widget call interface
// of composite-class handlers.
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

constexpr uint32_t PELU_BUILTIN_TYPES = 31;
constexpr uint32_t PELU_APPLICATION_TYPES = 75;
constexpr uint32_t PELU_LIBRARY_CLASSES = 6;
constexpr uint32_t PELU_PRODUCT_CLASSES = 3;
constexpr uint32_t PELU_FIRST_TYPE_HANDLE = 0xFF01;

struct PELUwidgetTypeTable {
    const PELUwidgetType* rows;
    uint32_t count;
};
struct PELUwidgetClassTable {
    const PELUwidgetClass* rows;
    uint32_t count;
};
const PELUwidgetTypeTable& pelu_builtin_types();
const PELUwidgetTypeTable& pelu_application_types();
// Installs the product's widget type rows (75 rows, the names of the stand-in
// table in the same order); null puts the stand-in rows back. 22 for a table
// that differs in its names. Called once at start-up, before any view loads.
int32_t pelu_set_application_types(const PELUwidgetType* rows, uint32_t count);
const PELUwidgetClassTable& pelu_library_classes();
const PELUwidgetClassTable& pelu_product_classes();
// Installs the product's three class rows appended to the library's classes
// (the names of the stand-in rows, in the same order); null puts the stand-in
// rows back. 22 for a table that differs in its names or version. Called once
// at start-up, before any view loads.
int32_t pelu_set_product_classes(const PELUwidgetClass* rows, uint32_t count);

// Type kind of a lookup: 1 internal convention, 2 public (a class).
constexpr int32_t PELU_KIND_TYPE = 1;
constexpr int32_t PELU_KIND_CLASS = 2;

// The glue's type-to-type-handle callback: the handle (0 when nothing is found).
uint32_t search_type_callback(PELUview* view, const char* name, int32_t* kind, void** handler, uint32_t* private_size,
                              const char** base);
// The glue's type-handle-to-type callback: the type's name, null for none.
const char* get_type_callback(PELUview* view, uint32_t type, int32_t* kind, void** handler, uint32_t* private_size,
                              const char** base);

int32_t peluCallBaseWidgetEventHandler(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
                                       int64_t value, int64_t first, int64_t second, const PELUwidgetClass* row);
int32_t peluCallWidgetEventHandler(PELUview* view, uint32_t source, uint32_t target, int64_t time, uint32_t code,
                                   int64_t value, int64_t first, int64_t second);
void* peluGetWidgetContext(PELUview* view, uint32_t element, const PELUwidgetClass* row);
int32_t peluSetWidgetTimer(PELUview* view, uint32_t element, int64_t delay, uint64_t value);

// The internal handler of a type name in the built-in and application tables
// (disabled names skipped), or null.
PELUinternalHandler pelu_type_handler_by_name(PELUglueContext* ctx, const char* name);

// Element handle <-> offset at the public interface (1 system, 2 application).
int32_t pelu_handle_to_offset(PELUview* view, uint32_t handle);
uint32_t pelu_offset_to_handle(PELUview* view, int32_t offset, bool* temporary);
