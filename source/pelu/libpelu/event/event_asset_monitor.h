#pragma once
// The asset monitor: a thread per UI context that watches up to five source
// resource folders ("RESOURCES_DIRECTORY") and copies every changed file over
// its counterpart in the matching target folder ("RESOURCES_TARGET"), only
// where the target already has that file, then asks the application thread to
// re-read every view (signal 2). On this host the folders are watched with
// inotify, one watch per folder and subfolder (new subfolders are added).
// The thread ends with the UI context it serves.
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

constexpr uint32_t PELU_ASSET_DIRECTORIES = 5;
constexpr uint32_t PELU_ASSET_PATH_BYTES = 256;

typedef char PELUassetPaths[PELU_ASSET_DIRECTORIES][PELU_ASSET_PATH_BYTES];

// One monitor, kept in the glue context's thread slot while it runs. The
// application thread writes everything before the thread starts; afterwards
// the thread reads the lists and writes `done` (release) as its last act.
struct PELUassetMonitor {
    PELUglueContext* glue;
    PELUassetPaths sources;
    PELUassetPaths targets;
    int32_t wake[2];  // pipe: a byte on it ends the thread
    void* watches;    // the folders' watches, the thread's once it runs
    int32_t done;
    int32_t busy;  // 1 (release) while the thread handles a batch of changes
};

// Parses a ":"-separated list of up to five paths into entries: absolute ones
// (or with a drive letter) as they are, others appended to the work path after
// one trailing component of it is removed for each leading "../"; a trailing
// "/" is removed. 0, or 22 for a missing argument.
int32_t update_resource_directory(PELUglueContext* ctx, const char* list, PELUassetPaths out);

// Application thread, from the event loop: stops a monitor the context still
// has, parses both lists and starts the thread. 0; 22 (reported) without a
// context, or, with the document error "Invalid path", when a source entry has
// no target entry; 12 without memory; the thread starter's failure.
int32_t start_asset_monitor(PELUglueContext* ctx);
// Application thread, when the UI context ends: wakes the thread and waits
// until it is out of its loop, then frees the monitor. 0 (also without one).
int32_t stop_asset_monitor(PELUglueContext* ctx);

// The thread's body (argument: the monitor).
void* monitor_assets(void* argument);
// The change callback, on the monitor's thread: the folders in which something
// changed. Returns the number of files copied, or 22 when a path matches no
// source entry (the rest of the call is abandoned).
int32_t event_stream_callback(PELUassetMonitor* monitor, uint32_t count, const char* const* paths);
