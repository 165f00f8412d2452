#pragma once
// The library's internal interface: view, widget and pointer operations on
// element offsets that the public interface and the built-in widgets call.
// Most widget operations are events sent from the application (-2) to the
// element, so its handler decides what they mean. Element 0 means none (the
// root where said); an event sent to none ends at the view callback.
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

// Widget commands of push buttons: the command number of an id text, 0 for none.
uint32_t pelu_command_code(const char* name);
uint32_t get_command_code(PELUview* view, uint32_t name_id);

int32_t animate_widget(PELUview* view, int32_t element, uint32_t code, uint32_t mode);
int32_t close_view(PELUview* view);
int32_t find_image_element(PELUview* view, int32_t element, uint32_t flags, const char* path);
int32_t find_text_element(PELUview* view, int32_t element, uint32_t flags, const char* path);
int32_t find_widget(PELUview* view, int32_t element, uint32_t flags, const char* path);
int32_t get_next_element(PELUview* view, int32_t from, int32_t to, uint32_t kind, uint32_t flags);
PELUview* get_next_view(PELUview* view);
PELUview* get_previous_view(PELUview* view);
int32_t get_element_offset(PELUview* view, uint32_t handle);
int64_t get_time(PELUview* view);
const char* get_view_id(PELUview* view);
const char* get_widget_class(PELUview* view, int32_t element);
const char* get_widget_id(PELUview* view, int32_t element);
const char* get_widget_type(PELUview* view, int32_t element);
int32_t get_widget_image(PELUview* view, int32_t element, int32_t length, char* buffer);
int32_t get_widget_mode(PELUview* view, int32_t element, int32_t* mode);
int32_t get_widget_text(PELUview* view, int32_t element, int32_t length, int32_t* answer, char* buffer);
int32_t get_widget_value(PELUview* view, int32_t element, int32_t* value);
int32_t load_view(PELUview* view, void* application, PELUappViewCallback callback, const char* path, uint32_t flags);
int32_t load_view_2(PELUview* view, void* application, PELUappViewCallback callback, const char* path, uint32_t flags);
int32_t move_view_top(PELUview* view);
PELUview* open_view(PELUview* view, void* application, PELUappViewCallback callback, const char* path, uint32_t flags);
int32_t post_redisplay(PELUview* view);
int32_t release_pointer(PELUview* view, int32_t element);
int32_t release_resource(PELUview* view, uint32_t resource);
int32_t reload_view(PELUview* view);
int32_t reset_pointer(PELUview* view);
int32_t reset_view(PELUview* view);
int32_t send_event(PELUview* view, int32_t element, uint32_t code, int64_t x, int64_t y, int64_t value,
                   int64_t must_be_zero);
int32_t set_image_element_href(PELUview* view, int32_t element, int64_t length, const char* text);
int32_t set_text_element_text(PELUview* view, int32_t element, int64_t length, const char* text);
int32_t set_timer(PELUview* view, int64_t delay, uint64_t value);
int32_t set_widget_image(PELUview* view, int32_t element, const char* text);
int32_t set_widget_mode(PELUview* view, int32_t element, int64_t mode, int64_t update);
int32_t set_widget_state(PELUview* view, int32_t element, int64_t state, int64_t mode);
int32_t set_widget_text(PELUview* view, int32_t element, int64_t length, const char* text);
int32_t set_widget_value(PELUview* view, int32_t element, int64_t value, int64_t mode);
int32_t signal_main_thread(PELUview* view, uint64_t value);
int32_t terminate(PELUview* view, int32_t code);
int32_t unload_view(PELUview* view, uint32_t flags);
int32_t is_scroll_indicator(PELUview* view, int32_t element);
int32_t is_position_observer(PELUview* view, int32_t element);
// 1 when the element is a scrolling list that follows a finger put on any of its items.
int32_t is_touch_list(PELUview* view, int32_t element);
int32_t send_indicator_value(PELUview* view, int32_t source, int32_t target, int64_t time, int32_t a, int32_t b,
                             int32_t c, int64_t mode);
int32_t send_position_observer_data(PELUview* view, int32_t source, int32_t target, int64_t time, int64_t kind,
                                    int32_t x, int32_t y);
