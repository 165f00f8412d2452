#pragma once
// The view stack: views entering (constructed, read, "load"), leaving
// ("unload", close animation, "finish", removal), reset and re-read, the
// system-event traversals of a view, and the "a" link actions.
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

int32_t send_system_event(PELUview* view, int32_t root, int64_t time, uint32_t code, int64_t x, int64_t y,
                          int64_t value, int64_t must_be_zero);
int32_t send_load_event(PELUview* view, int32_t root, int64_t time, uint32_t code, int64_t x, int64_t y, int64_t value);
int32_t send_pause_resume_event(PELUview* view, int32_t root, int64_t time, uint32_t code, int64_t x, int64_t y,
                                int64_t value);
int32_t send_orientate_event(PELUview* view, int32_t root, int64_t time, int64_t x, int64_t y);
int32_t send_error_event(PELUview* view, int64_t undefined, int64_t time, uint32_t code, int64_t status, int64_t mode,
                         int64_t stage, int64_t zero);

int32_t read_svgml_view(PELUview* view, uint32_t mode);
int32_t load_svgml_view(PELUview* view, void* application, PELUappViewCallback callback, PELUappScriptCallback script,
                        const char* path, uint32_t flags);
PELUview* open_svgml_view(PELUview* view, void* application, PELUappViewCallback callback, const char* path,
                          uint32_t flags);
int32_t unload_svgml_view(PELUview* view, uint32_t flags);
int32_t close_svgml_view(PELUview* view);
int32_t reset_svgml_view(PELUview* view);
int32_t finish_svgml_view(PELUview* view);
PELUview* purge_svgml_views(PELUglueContext* ctx);
int32_t move_svgml_view(PELUview* list, PELUview* view);
int32_t reload_svgml_views(PELUview* list, int64_t time);

int32_t follow_svgml_links(PELUview* view, int32_t element, uint32_t code, int64_t x, int64_t y, void* application,
                           PELUappViewCallback callback, int32_t announce);
int32_t close_svgml_overlay(PELUview* view, int32_t element, uint32_t code);

// The view's application context and callbacks (the document's callback words).
void* pelu_view_application(PELUview* view);
PELUappViewCallback pelu_view_callback(PELUview* view);
PELUappScriptCallback pelu_view_script(PELUview* view);
// Constructs a document of the runtime on top of the list.
PELUview* pelu_construct_view(PELUview* opener, PELUglueContext* ctx, const char* path, int32_t width, int32_t height,
                              uint32_t flags, void* application, PELUappViewCallback callback,
                              PELUappScriptCallback script);
// Deletes a view; the views it opened get its own opener.
void pelu_delete_view(PELUview* view);
// The view's size: its display size where set, else its viewport size.
void pelu_view_size(PELUview* view, int32_t* width, int32_t* height);
