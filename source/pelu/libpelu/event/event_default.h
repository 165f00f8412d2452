#pragma once
// The default behaviour of every widget (bubbling, state styles and
// animations, text and image access, "change", links) and the simplest
// built-in widgets on top of it: check, push, toggle, radio and panorama
// buttons, static widgets, the null type and the widget container.
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

int32_t default_widget_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code, int64_t value,
                             int64_t first, int64_t second);
int32_t check_button_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code, int64_t value,
                           int64_t first, int64_t second);
int32_t push_button_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code, int64_t value,
                          int64_t first, int64_t second);
int32_t toggle_button_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code, int64_t value,
                            int64_t first, int64_t second);
int32_t radio_button_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code, int64_t value,
                           int64_t first, int64_t second);
int32_t panoramaview_button_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code,
                                  int64_t value, int64_t first, int64_t second);
int32_t static_image_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code, int64_t value,
                           int64_t first, int64_t second);
int32_t static_text_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code, int64_t value,
                          int64_t first, int64_t second);
int32_t static_textarea_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code,
                              int64_t value, int64_t first, int64_t second);
int32_t null_type_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code, int64_t value,
                        int64_t first, int64_t second);
int32_t widget_container_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code,
                               int64_t value, int64_t first, int64_t second);
int32_t start_event_animation(PELUview* view, int32_t element, int64_t time, uint32_t code, uint32_t mode);

// Helpers the widgets share.
// A widget element: an `svg` or `use` record.
bool pelu_is_widget_element(PELUview* view, int32_t element);
// A `text`, `textArc` or `textArea` record; an `image` record.
bool pelu_is_text_element(PELUview* view, int32_t element);
bool pelu_is_image_element(PELUview* view, int32_t element);
// An int attribute ("value", "mode") of a widget; PELU_WORD_UNDEFINED when undefined or missing.
int64_t pelu_widget_int(PELUview* view, int32_t element, uint32_t attribute);
int32_t pelu_set_widget_int(PELUview* view, int32_t element, uint32_t attribute, int32_t value);
