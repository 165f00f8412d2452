#pragma once
// The UI event loop: set-up of one application's views, renderer and canvas,
// the platform callbacks registered with the glue, the enter and leave steps
// that bracket every callback, the animation tick on its 10 ms grid, the
// signal values and the exit.
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

// Runs the application: builds the views of the definition in place of the
// empty root view and hands the thread to the host main loop.
int32_t event_loop(PELUview* root, int32_t x, int32_t y, void* application,
                   const PELUapplicationDefinition* definition);
// Builds the documents of the definition and reads the non-definition ones.
int32_t load_initial_views(PELUglueContext* ctx, const PELUapplicationDefinition* definition, void* application);

// Enter: 1 when this call entered the loop (and must leave it), 0 when nested,
// negative (-22, reported) without an event context.
int32_t pelu_event_enter_actions(PELUglueContext* ctx);
// Leave: drains the queue, keeps the view stack in order and schedules the tick.
void pelu_event_leave_actions(PELUglueContext* ctx, int64_t now);
// 0 inside the loop; else reports and answers 13 (22 for an unusable view).
int32_t check_pelu_api_entry(PELUview* view, const char* name);

// The next animation tick for an earliest due time, from the last tick and now.
int64_t pelu_next_animation_tick(int64_t last_tick, int64_t now, int64_t earliest_due);

// Host callbacks.
int32_t glue_open(PELUglueContext* ctx, uint32_t tick, void* document);
int32_t glue_exit(PELUglueContext* ctx, uint32_t tick);
int32_t glue_signal(PELUglueContext* ctx, uint32_t tick, uint64_t value);
int32_t glue_display(PELUglueContext* ctx, uint32_t tick);
int32_t glue_reshape(PELUglueContext* ctx, uint32_t tick, int32_t width, int32_t height);
int32_t glue_orientation(PELUglueContext* ctx, uint32_t tick, int32_t orientation);
int32_t dispatch_orientation(PELUglueContext* ctx, uint32_t tick);
int32_t glue_execute_callback(PELUglueContext* ctx, uint32_t tick, int32_t (*function)(PELUglueContext*, void*),
                              void* argument);
// The older start entry.
int32_t glueMain(PELUglueContext* ctx, int32_t value, void* argument);
// Posts 1 or 2 to the application thread (else 22).
int32_t signal_reload_views(PELUglueContext* ctx, uint64_t value);

// Animation step and tick.
int32_t animate_svgml_views(PELUglueContext* ctx, int64_t now);
int32_t animation_tick_callback(PELUglueContext* ctx, uint32_t tick, uint32_t due);
void change_topmost_view(PELUglueContext* ctx, PELUview* old_view, PELUview* new_view);

// Asks for one redraw per frame.
void pelu_request_redraw(PELUglueContext* ctx);
// The bottom and top views of the context's list.
PELUview* pelu_first_view(PELUglueContext* ctx);
PELUview* pelu_last_view(PELUglueContext* ctx);
// Puts a view on top of the list.
void pelu_raise_view(PELUview* view);
