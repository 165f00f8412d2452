#pragma once
// The autotest of views: renders every ".view" file below "AUTOTEST_INPUT" one
// after the other inside the running application and writes, for each, the
// frame as "<name>.png" and the view's markup as "<name>.xml" under
// "AUTOTEST_OUTPUT". A worker thread walks the folders; the application thread
// loads, shows and saves each view. The library clock stays frozen at the test
// time for the whole run.
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

constexpr uint32_t PELU_AUTOTEST_PATH_BYTES = 512;
// The library clock during a run, in seconds.
constexpr int64_t PELU_AUTOTEST_CLOCK_SECONDS = 598974600;
// Signal values of the run: the thread's hand-over, and the re-read at its end.
constexpr uint64_t PELU_AUTOTEST_SIGNAL = 9;

// States of a run.
enum ePeluAutotestState : int32_t {
    kpelu_autotest_idle = 0,
    kpelu_autotest_finished = 1,
    kpelu_autotest_view_wanted = 2,
};

// One run, owned by the glue context's autotest slot while it lasts. `state` is
// the only field both threads touch: the thread writes the paths, then stores
// 2 or 1 with release order; the application thread reads it with acquire
// order and stores 0 when a view is done.
struct PELUautotest {
    PELUglueContext* glue;
    PELUview* view;      // the top of the list when the run started
    PELUview* own_view;  // the black full-screen view the tested views go on
    int32_t state;
    int32_t cancel;  // the application ends: the thread stops walking
    int32_t done;    // the cancelled thread has let go of the run
    int32_t views_done;
    int32_t saved_option;
    char input[PELU_AUTOTEST_PATH_BYTES];
    char output[PELU_AUTOTEST_PATH_BYTES];
    char load[PELU_AUTOTEST_PATH_BYTES];
};

// Starts a run on the application thread inside the loop: 0, 12 without memory,
// 17 while a run is going (nothing changes then), 22 for a bad view or when the
// autotest's own view cannot be built, or the thread starter's failure.
int32_t autotest_views(PELUview* view);

// The application ends while a run goes on (from its exit, before its views
// go): the thread is told to stop and waited for, the option and clock are put
// back and the run is freed. 0, also without a run; 16 (reported) when the
// thread did not let go, which then keeps the run.
int32_t end_autotest(PELUglueContext* ctx);

// The worker thread's body (argument: the run).
void* autotest_thread(void* argument);
// The recursive walk of the input folder; 0, or 22 when a folder cannot be
// opened, 7 when an output path is too long.
int32_t find_views(PELUautotest* context);

// View callbacks of the autotest's own view and of each tested view, and their
// forms for the public event convention (option bit 2).
int32_t autotest_callback(PELUview* view, uint32_t element, void* application, int64_t time, uint32_t code,
                          int64_t value, int64_t first, int64_t second);
int32_t autotest_view_callback(PELUview* view, uint32_t element, void* application, int64_t time, uint32_t code,
                               int64_t value, int64_t first, int64_t second);
int32_t autotest_callback_v2(PELUview* view, uint32_t element, void* application, int64_t time, uint32_t code,
                             int64_t value, int64_t first, int64_t second);
int32_t view_callback_v2(PELUview* view, uint32_t element, void* application, int64_t time, uint32_t code,
                         int64_t value, int64_t first, int64_t second);

// Path helpers of the run (buffers of PELU_AUTOTEST_PATH_BYTES).
// Resolves "." and "..", collapses repeated separators and drops a trailing one.
void autotest_normalise_path(char* path);
// Replaces path by name when name is absolute, else appends "/" and name (no
// "/" when either side is empty); then normalises.
void autotest_join_path(char* path, const char* name);
// An environment path: the variable or its default, taken as is when absolute
// (or with a drive letter), else appended to the work path; normalised.
void autotest_environment_path(PELUglueContext* ctx, const char* variable, const char* fallback, bool relative_to_work,
                               char* out);
