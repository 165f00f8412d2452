#pragma once
// Events: the two numberings and their conversions, the 40-entry event ring,
// delivery to the nearest typed element or the application's callbacks, the
// named-handler registry and the trace hooks.
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

int32_t post_event_handler(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code, int64_t value,
                           int64_t first, int64_t second);
int32_t call_event_handler(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code, int64_t value,
                           int64_t first, int64_t second);
// The element that hears an event sent to the target: the target or the
// nearest element round it with a type or a script; undefined when none does.
int32_t event_receiver(PELUview* view, int32_t target);
int32_t call_event_callback(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code, int64_t value,
                            int64_t first, int64_t second);
int32_t process_event_queue(PELUeventContext* ec);
int32_t invoke_view_callback(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code, int64_t value,
                             int64_t first, int64_t second);
int32_t script_event_callback(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                              int64_t value, int64_t first, int64_t second);
// The event poster a document records (the document model's callback form).
int32_t post_event_callback(PELUview* view, uint32_t source, uint32_t target, int64_t time, uint32_t code,
                            uint32_t value, uint32_t first, uint32_t second);

int32_t register_event_handler(PELUglueContext* ctx, const char* name, PELUinternalHandler handler);
int32_t unregister_event_handler(PELUglueContext* ctx, const char* name);

// Conversions; out-of-range codes report 22 and give 0.
uint32_t map_xml_event_to_pelu_event(uint32_t code);
uint32_t map_pelu_event_to_xml_event(uint32_t code);
// With the argument words (first and second change for setstate and setvalue).
uint32_t map_xml_event_to_pelu_event_args(uint32_t code, int64_t* first, int64_t* second);
uint32_t map_pelu_event_to_xml_event_args(uint32_t code, int64_t* first, int64_t* second);
int64_t map_xml_state_to_pelu_state(int64_t state);
int64_t map_pelu_state_to_xml_state(int64_t state);

// Trace hooks of the debug keys.
void trace_event(PELUview* view, int32_t element, int32_t target, int64_t time, uint32_t code, int64_t value,
                 int64_t first, int64_t second);
void trace_callback(PELUview* view, int32_t element, int32_t target, int64_t time, uint32_t code, int64_t value,
                    int64_t first, int64_t second);
void pelu_set_trace_hook(PELUglueContext* ctx, PELUtraceHook hook);
PELUtraceHook pelu_get_trace_hook(PELUglueContext* ctx);
// One traced word: "UNDEF", decimal below 1024, "%04X", or "%04X:%04X".
void pelu_format_trace_word(int64_t word, char* out, uint32_t size);

// The host's system callback and its user data (target -3).
void pelu_set_system_callback(PELUglueContext* ctx, PELUsystemCallback callback, void* user);
