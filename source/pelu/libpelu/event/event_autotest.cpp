// The autotest of views (see the header).
#include "source/pelu/libpelu/event/event_autotest.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "source/pelu/libpelu/event/event_api.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_keys.h"
#include "source/pelu/libpelu/event/event_loop.h"
#include "source/pelu/libpelu/event/event_pointer.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/event/event_timers.h"
#include "source/pelu/libpelu/event/event_views.h"
#include "source/pelu/libpelu/graphics/save_graphics_image.h"
#include "source/pelu/libpelu/pelulib/pelu_log.h"
#include "source/pelu/libpelu/pelulib/pelu_thread.h"
#include "source/pelu/libpelu/svgml/parse_svgml.h"
#include "source/pelu/libpelu/svgml/print_svgml.h"
#include "source/pelu/libpelu/svgml/svgml_state.h"

namespace {

constexpr const char* k_own_markup = "<svg id='autotest' viewport-fill='#000000'/>";
// Longest pause between two looks of the waiting thread at the state in prv_find, so it also
// bounds how late the thread notices a finished view or a cancel.
constexpr int32_t k_poll_ms = 200;
constexpr int64_t k_settle_ms = 1000;
constexpr uint64_t k_signal_reread = 3;

// The acquire load pairs with the release store in prv_store_state: a thread that sees a new state
// also sees the paths written before it. The two threads share the run through this, without a
// lock.
int32_t prv_load_state(const PELUautotest* context) { return __atomic_load_n(&context->state, __ATOMIC_ACQUIRE); }
bool prv_cancelled(const PELUautotest* context) { return __atomic_load_n(&context->cancel, __ATOMIC_ACQUIRE) != 0; }
// Used by end_autotest as a count of one-millisecond sleeps, so the application thread may be held
// for about 30 seconds before it gives up.
constexpr int32_t k_end_wait_ms = 30000;
void prv_store_state(PELUautotest* context, int32_t state) {
    __atomic_store_n(&context->state, state, __ATOMIC_RELEASE);
}

// A second character ':' counts as absolute whatever follows, so "c:x" passes as well as "c:/x".
// The test for an empty string comes first so that path[1] is not read past its end.
bool prv_absolute(const char* path) { return path[0] == '/' || path[0] == '\\' || (path[0] != '\0' && path[1] == ':'); }

// Cuts text that is too long to PELU_AUTOTEST_PATH_BYTES - 1 characters and still terminates it.
// The out buffer must have that full size, and text must not lie inside it, because snprintf does
// not allow overlap.
void prv_copy(char* out, const char* text) { std::snprintf(out, PELU_AUTOTEST_PATH_BYTES, "%s", text); }

bool prv_public(PELUglueContext* ctx) { return glueGetFlag(ctx, PELU_OPT_PUBLIC_EVENTS) != 0; }

// With public events on, the view gets the variant that first translates handle and event code;
// both variants end in the same autotest_callback.
PELUappViewCallback prv_own_callback(PELUglueContext* ctx) {
    return prv_public(ctx) ? autotest_callback_v2 : autotest_callback;
}
PELUappViewCallback prv_view_callback(PELUglueContext* ctx) {
    return prv_public(ctx) ? view_callback_v2 : autotest_view_callback;
}

// Every missing folder of path, mode 0755.
int32_t prv_mkpath(const char* path) {
    size_t n = std::strlen(path);
    if (n >= PELU_AUTOTEST_PATH_BYTES) return glueReportError(PELU_ERR_IO, "mkpath", __LINE__), PELU_ERR_IO;
    char part[PELU_AUTOTEST_PATH_BYTES];
    // Starts at 1 so that the leading "/" is not taken for an empty folder name. For "/a/b" it
    // makes "/a" at i = 2 and "/a/b" at i = 4, the end of the string. An empty path makes nothing
    // and succeeds.
    for (size_t i = 1; i <= n; ++i) {
        if (i < n && path[i] != '/') continue;
        std::memcpy(part, path, i);
        part[i] = '\0';
        // A folder that already exists is the normal case, since prv_find calls this again before
        // each view.
        if (mkdir(part, 0755) != 0 && errno != EEXIST) {
            return glueReportError(PELU_ERR_IO, "mkpath", __LINE__), PELU_ERR_IO;
        }
    }
    return 0;
}

// The run of the slot that application names, or null when it is not the current one.
PELUautotest* prv_run(PELUview* view, void* application) {
    if (view == nullptr) return nullptr;
    auto* context = static_cast<PELUautotest*>(glueGetAutotestContext(view->glue));
    // The application pointer is compared, not followed, before it matches the slot. An event that
    // arrives after the run was freed therefore finds no run instead of reading released memory.
    return context != nullptr && context == application ? context : nullptr;
}

// The autotest's own view: black, full screen, on top of the list.
PELUview* prv_build_own_view(PELUview* view, PELUautotest* context) {
    PELUglueContext* ctx = view->glue;
    auto w = static_cast<int32_t>(view->data->viewport_width);
    auto h = static_cast<int32_t>(view->data->viewport_height);
    // The run is passed as the view's application pointer; prv_run later compares it with the slot
    // to accept the signal events of this view.
    PELUview* own = pelu_construct_view(nullptr, ctx, "autotest", w, h, 0, context, prv_own_callback(ctx), nullptr);
    if (own == nullptr) return nullptr;
    own->opener = view;
    int32_t status = create_parser(own);
    if (status == 0) {
        status = parse_svgml_buffer(own, -1, k_own_markup);
        if (status == 0) status = parse_svgml_finish(own);
        // Runs whether or not the parse succeeded, so the parser does not outlive this block.
        delete_parser(own);
    }
    if (status == 0 && own->end > own->start) status = complete_svgml_load(own);
    // A parse that reports success but leaves no elements (end not past start) is treated as a
    // failure too. The view is deleted here; the run still belongs to the caller, who frees it.
    if (status != 0 || own->end <= own->start) {
        pelu_delete_view(own);
        return nullptr;
    }
    update_svgml_view_coverage(own);
    PELUeventContext* ec = pelu_view_event_context(view);
    send_system_event(own, static_cast<int32_t>(own->start), PELU_TIME_NOW, kpelu_ev_load,
                      ec != nullptr ? ec->pointer_x : 0, ec != nullptr ? ec->pointer_y : 0, PELU_WORD_UNDEFINED, 0);
    return own;
}

// Hands one view (state 2) or the end (state 1) to the application thread.
void prv_hand_over(PELUautotest* context, int32_t state) {
    // Read before the state is stored: once state 1 is visible the application thread may free the
    // run, so context must not be touched after the store.
    PELUglueContext* glue = context->glue;
    prv_store_state(context, state);
    glueSignalMainThread(glue, PELU_AUTOTEST_SIGNAL);
}

// Writes one output file of a tested view: 0, or 22 (reported) when it cannot be opened or written.
template <typename F>
int32_t prv_write(const char* path, const char* where, F write) {
    // Writes through the given callback and removes the file again on failure. The caller's path
    // has to stay unchanged until this returns, as it is needed for the removal.
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        glueReportDocumentError(nullptr, 0, PELU_ERR_INVALID, "Cannot open file", path, nullptr);
        return glueReportError(PELU_ERR_INVALID, where, __LINE__), PELU_ERR_INVALID;
    }
    int32_t status = write(file);
    // Buffered data may reach the disk only at fclose, so a failure there counts as a failed
    // write. An earlier error from the callback is kept in preference to it.
    if (std::fclose(file) != 0 && status == 0) status = PELU_ERR_INVALID;
    if (status != 0) {
        // no half-written file for the comparing tool to trip over
        std::remove(path);
        glueReportError(status, where, __LINE__);
    }
    return status;
}

// The tested view is done (saved or failed): off the list, and the thread goes on.
void prv_view_done(PELUview* view, PELUautotest* context) {
    // The unload comes first and the store last. As soon as the state is idle, the thread resets
    // context's paths and may fill in the next view's, so nothing may read them after the store.
    unload_svgml_view(view, PELU_BUILD_NO_CLOSE_ANIMATION);
    prv_store_state(context, kpelu_autotest_idle);
}

void prv_save_view(PELUview* view, PELUautotest* context) {
    // The extra 8 bytes leave room for the four-character suffix after an output path of full
    // length, so the suffix is not cut off.
    char path[PELU_AUTOTEST_PATH_BYTES + 8];
    std::snprintf(path, sizeof(path), "%s.png", context->output);
    PELUgraphics* graphics = glueGetGraphicsContext(view->glue);
    // The result is not used: a failed image is reported, but the markup is still written and the
    // walk goes on. The suffix is added to the whole name, so "a.view" gives "a.view.png" and
    // "a.view.xml".
    prv_write(path, "write_png_file",
              [&](FILE* file) { return graphics != nullptr ? save_graphics_image(graphics, file) : PELU_ERR_INVALID; });
    std::snprintf(path, sizeof(path), "%s.xml", context->output);
    prv_write(path, "write_xml_file", [&](FILE* file) {
        print_svgml(file, view, 0, 0, 0);
        // Failed writes while printing show up in the stream's error flag, which is turned into a
        // status here so that prv_write drops the file.
        return std::ferror(file) ? PELU_ERR_INVALID : 0;
    });
}

// The names of one folder's entries that pass `take`, sorted (the walk's order
// does not depend on the file system's).
template <typename F>
int32_t prv_entries(const char* folder, F take, std::vector<std::string>* names) {
    DIR* dir = opendir(folder);
    if (dir == nullptr) {
        glueReportDocumentError(nullptr, 0, PELU_ERR_INVALID, "Cannot open file", folder, nullptr);
        return glueReportError(PELU_ERR_INVALID, "find_views", __LINE__), PELU_ERR_INVALID;
    }
    for (dirent* e = readdir(dir); e != nullptr; e = readdir(dir)) {
        // Skips hidden entries and, with them, "." and "..", which would otherwise make prv_find
        // descend into the same folder again without end.
        if (e->d_name[0] == '.') continue;
        std::string full = std::string(folder) + "/" + e->d_name;
        struct stat st = {};
        // stat follows symbolic links, so a link to a folder is seen as a folder. An entry that
        // cannot be examined, for instance because it has just vanished, is passed over without an
        // error.
        if (stat(full.c_str(), &st) != 0) continue;
        if (take(e->d_name, st)) names->push_back(e->d_name);
    }
    // A failure to close is reported but does not discard the names already read.
    if (closedir(dir) != 0) glueReportError(PELU_ERR_INVALID, "find_views", __LINE__);
    std::sort(names->begin(), names->end());
    return 0;
}

bool prv_ends_with(const std::string& text, const char* tail) {
    size_t n = std::strlen(tail);
    // The length test must come first: size() - n is unsigned and would wrap round for a text
    // shorter than the tail.
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// Walks one folder on the autotest thread: its ".view" files first, then its subfolders by
// recursion, except those ending in ".app". The run's three path buffers serve both as the walk's
// position and as the message to the application thread, so they are extended in place and put
// back afterwards. With load "" and subfolder "s", the file "b.view" is loaded as "s/b.view".
int32_t prv_find(PELUautotest* context) {
    std::vector<std::string> files;
    std::vector<std::string> folders;
    int32_t status = prv_entries(
        context->input,
        [](const std::string& name, const struct stat& st) {
            return S_ISREG(st.st_mode) && prv_ends_with(name, ".view");
        },
        &files);
    if (status != 0) return status;
    status = prv_entries(
        context->input,
        [](const std::string& name, const struct stat& st) {
            return S_ISDIR(st.st_mode) && !prv_ends_with(name, ".app");
        },
        &folders);
    if (status != 0) return status;
    char input[PELU_AUTOTEST_PATH_BYTES];
    char output[PELU_AUTOTEST_PATH_BYTES];
    char load[PELU_AUTOTEST_PATH_BYTES];
    // Local copies of the position at this depth; each recursion level keeps its own, so a deeper
    // level cannot disturb the paths restored here.
    prv_copy(input, context->input);
    prv_copy(output, context->output);
    prv_copy(load, context->load);
    for (const std::string& name : files) {
        // Must run before the joins below, while output still names the folder and not the view. A
        // folder is thus created just when there is a view to save.
        status = prv_mkpath(context->output);
        if (status != 0) return status;
        autotest_join_path(context->input, name.c_str());
        autotest_join_path(context->output, name.c_str());
        autotest_join_path(context->load, name.c_str());
        pelu_log("PELU: Autotest view %s", context->input);
        if (prv_cancelled(context)) return 0;
        // From here until the wait below ends, the paths belong to the application thread: it
        // loads from load and later saves to output. On a cancel the wait ends early, which works
        // because end_autotest is then holding the application thread.
        prv_hand_over(context, kpelu_autotest_view_wanted);
        while (prv_load_state(context) == kpelu_autotest_view_wanted && !prv_cancelled(context)) pelu_sleep(k_poll_ms);
        prv_copy(context->input, input);
        prv_copy(context->output, output);
        prv_copy(context->load, load);
    }
    for (const std::string& name : folders) {
        if (prv_cancelled(context)) return 0;
        // subfolders do not extend the output path: their images land beside the others
        autotest_join_path(context->input, name.c_str());
        autotest_join_path(context->load, name.c_str());
        // The paths are restored before the status is looked at, so the caller gets them back as
        // they were even on failure. An error in a subfolder ends the whole walk.
        status = prv_find(context);
        prv_copy(context->input, input);
        prv_copy(context->load, load);
        if (status != 0) return status;
    }
    return 0;
}

}  // namespace

// Works on the text alone, without asking the file system, and rewrites path in place with "/" as
// separator. "C:\a\..\b" becomes "C:/b", "a//./b" becomes "a/b", and a relative path that cancels
// out, such as "a/..", becomes empty. Path must be a buffer of PELU_AUTOTEST_PATH_BYTES.
void autotest_normalise_path(char* path) {
    if (path == nullptr || path[0] == '\0') return;
    bool absolute = path[0] == '/' || path[0] == '\\';
    std::string drive;
    const char* p = path;
    // The drive is set aside so that ".." cannot remove it. "C:x" without a separator after the
    // colon stays relative to the drive.
    if (!absolute && path[1] == ':') {
        drive.assign(path, 2);
        p += 2;
        absolute = p[0] == '/' || p[0] == '\\';
    }
    std::vector<std::string> parts;
    std::string part;
    auto flush = [&] {
        if (part.empty() || part == ".") {
        } else if (part == ".." && !parts.empty() && parts.back() != "..") {
            // A ".." takes back the component before it, unless that is itself a ".." that was
            // kept. So in the relative "../../x" both are kept and the path is unchanged.
            parts.pop_back();
        } else if (part == ".." && absolute) {
            // above the root stays at the root
        } else {
            parts.push_back(part);
        }
        part.clear();
    };
    for (; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\')
            flush();
        else
            part += *p;
    }
    // The loop closes a component at a separator; the last one has none after it and is closed
    // here.
    flush();
    std::string out = drive + (absolute ? "/" : "");
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += "/";
        out += parts[i];
    }
    if (out.empty() && !parts.empty()) out = ".";
    prv_copy(path, out.c_str());
}

// Appends name to path in place and normalises the result: "/t" with "../x" gives "/x". An
// absolute name replaces path, as does a name joined to an empty path, which is how an empty load
// prefix yields plain file names. An empty name leaves path merely normalised.
void autotest_join_path(char* path, const char* name) {
    if (path == nullptr || name == nullptr) return;
    if (prv_absolute(name) || path[0] == '\0') {
        prv_copy(path, name);
    } else if (name[0] != '\0') {
        std::string joined = std::string(path) + "/" + name;
        prv_copy(path, joined.c_str());
    }
    autotest_normalise_path(path);
}

void autotest_environment_path(PELUglueContext* ctx, const char* variable, const char* fallback, bool relative_to_work,
                               char* out) {
    const char* value = std::getenv(variable);
    // The fallback applies when the variable is not set; one that is set to an empty string keeps
    // its empty value.
    if (value == nullptr) value = fallback;
    if (!relative_to_work || prv_absolute(value)) {
        prv_copy(out, value);
    } else {
        char work[PELU_AUTOTEST_PATH_BYTES] = {};
        if (glueGetWorkPath(ctx, work, sizeof(work)) != 0) work[0] = '\0';
        // With the work path "/w/a/b", the value "../../autotest" becomes "/w/autotest" after
        // normalising. An empty value gives the work path itself.
        std::string joined = std::string(work) + "/" + value;
        prv_copy(out, joined.c_str());
    }
    autotest_normalise_path(out);
}

// Starts a run on the application thread and returns at once. The autotest thread then finds the
// views and hands them over one by one, while autotest_callback and autotest_view_callback load,
// save and unload them. Each failure below undoes what was set up until then, so that a later call
// can start afresh.
int32_t autotest_views(PELUview* view) {
    if (view == nullptr || !glueIsValidContext(view->glue) || view->data == nullptr) {
        return glueReportError(PELU_ERR_INVALID, "autotest_views", __LINE__), PELU_ERR_INVALID;
    }
    PELUglueContext* ctx = view->glue;
    if (glueGetAutotestContext(ctx) != nullptr) {
        // one run at a time: the running one keeps its context, view and thread
        return glueReportError(PELU_ERR_EXISTS, "autotest_views", __LINE__), PELU_ERR_EXISTS;
    }
    pelu_log("PELU: Autotest started");
    // Zeroed memory matters: cancel, done and views_done are not set anywhere before the thread
    // starts.
    auto* context = static_cast<PELUautotest*>(glueCallocMemory(ctx, 0, 1, sizeof(PELUautotest)));
    if (context == nullptr) {
        glueReportError(PELU_ERR_NO_MEMORY, "create_autotest_context", __LINE__);
        return glueReportError(PELU_ERR_NO_MEMORY, "autotest_views", __LINE__), PELU_ERR_NO_MEMORY;
    }
    context->glue = ctx;
    autotest_environment_path(ctx, "AUTOTEST_INPUT", "", true, context->input);
    autotest_environment_path(ctx, "AUTOTEST_OUTPUT", "../../autotest", true, context->output);
    autotest_environment_path(ctx, "AUTOTEST_PREFIX", "", false, context->load);
    reset_pointer(view);
    reset_long_keypress_detection(view);
    // Taken before the autotest's own view is built, so it is the view that was last until now.
    context->view = pelu_last_view(ctx);
    PELUview* own = prv_build_own_view(view, context);
    if (own == nullptr) {
        glueFreeMemory(ctx, context);
        glueReportError(PELU_ERR_INVALID, "build_svgml_view", __LINE__);
        return PELU_ERR_INVALID;
    }
    // The slot is filled once the own view exists, so a failed build has just the run to free.
    // Until this point prv_run finds no run, and events of the new view are ignored.
    glueSetAutotestContext(ctx, context);
    context->own_view = own;
    // The previous value is kept for the end of the run. It also decides about the test clock: the
    // clock is reset later only if the option was off before.
    context->saved_option = glueSetFlag(ctx, PELU_OPT_AUTOTEST, 1);
    glueSetTestTime(ctx, PELU_AUTOTEST_CLOCK_SECONDS * 1000);
    // From here on the run is shared with the thread, so its paths and settings have to be
    // complete before this call.
    int32_t status = create_thread(autotest_thread, context);
    if (status != 0) {
        glueSetFlag(ctx, PELU_OPT_AUTOTEST, context->saved_option);
        if (context->saved_option == 0) glueResetTestTime(ctx);
        // The slot is emptied before the view is unloaded and the run freed, so an event during
        // the unload does not find a run that is being taken down.
        glueSetAutotestContext(ctx, nullptr);
        unload_svgml_view(own, PELU_BUILD_NO_CLOSE_ANIMATION);
        glueFreeMemory(ctx, context);
        return glueReportError(status, "autotest_views", __LINE__), status;
    }
    return 0;
}

// The walk's result is not used: a failed walk ends in the same way as a complete one, because the
// application thread needs the final state to take the run down. Whichever ending is chosen, the
// thread must not touch the run after announcing it.
void* autotest_thread(void* argument) {
    auto* context = static_cast<PELUautotest*>(argument);
    find_views(context);
    if (prv_cancelled(context)) {
        // the ending application frees the run once it sees this
        __atomic_store_n(&context->done, 1, __ATOMIC_RELEASE);
        return nullptr;
    }
    // the application thread frees the run once it sees state 1
    prv_hand_over(context, kpelu_autotest_finished);
    return nullptr;
}

// Called on the application thread to end a run early. It asks the thread to stop, waits until the
// thread has let go of the run, then restores the option and clock and frees the run. Without a
// run it returns 0.
int32_t end_autotest(PELUglueContext* ctx) {
    auto* context = static_cast<PELUautotest*>(glueGetAutotestContext(ctx));
    if (context == nullptr) return 0;
    __atomic_store_n(&context->cancel, 1, __ATOMIC_RELEASE);
    // after state 1 the thread no longer touches the run; else it says so
    auto let_go = [&] {
        // Both endings must count. If cancel is set just after the thread's last look at it, the
        // thread finishes through state 1 and never sets done.
        return prv_load_state(context) == kpelu_autotest_finished || __atomic_load_n(&context->done, __ATOMIC_ACQUIRE);
    };
    for (int32_t waited = 0; !let_go() && waited < k_end_wait_ms; ++waited) pelu_sleep(1);
    // After the time limit the run stays allocated and in its slot, because the thread may still
    // be using it. The cancel request stays in force too.
    if (!let_go()) return glueReportError(PELU_ERR_BUSY, "end_autotest", __LINE__), PELU_ERR_BUSY;
    glueSetFlag(ctx, PELU_OPT_AUTOTEST, context->saved_option);
    if (context->saved_option == 0) glueResetTestTime(ctx);
    glueSetAutotestContext(ctx, nullptr);
    glueFreeMemory(ctx, context);
    return 0;
}

int32_t find_views(PELUautotest* context) {
    if (context == nullptr) return PELU_ERR_INVALID;
    // With input and output the same, the images would land among the views, so nothing is walked
    // and the run ends with no views. Both paths were normalised before, so "/a/./b" and "/a/b"
    // compare as equal.
    if (std::strcmp(context->input, context->output) == 0) return 0;
    return prv_find(context);
}

// The application thread's side of the hand-over, called for the autotest's own view. The signal
// just says that something changed; the state tells what, either a view to load or the end of the
// run.
int32_t autotest_callback(PELUview* view, uint32_t, void* application, int64_t, uint32_t code, int64_t value, int64_t,
                          int64_t) {
    if (code != kpelu_ev_signal || static_cast<uint64_t>(value) != PELU_AUTOTEST_SIGNAL) return 0;
    PELUautotest* context = prv_run(view, application);
    if (context == nullptr) return 0;
    // Fetched now because the finishing branch still needs it after the view has been unloaded.
    PELUglueContext* ctx = view->glue;
    int32_t state = prv_load_state(context);
    if (state == kpelu_autotest_view_wanted) {
        // Counted before loading, so the total in the final log includes views that failed to
        // load.
        ++context->views_done;
        int32_t status = load_svgml_view(view, context, prv_view_callback(ctx), nullptr, context->load, 0);
        // a view that cannot even be placed would hold the thread for ever
        if (status != 0) prv_store_state(context, kpelu_autotest_idle);
    } else if (state == kpelu_autotest_finished) {
        unload_svgml_view(view, PELU_BUILD_NO_CLOSE_ANIMATION);
        glueSetFlag(ctx, PELU_OPT_AUTOTEST, context->saved_option);
        if (context->saved_option == 0) glueResetTestTime(ctx);
        pelu_log("PELU: Autotest completed: %d views", context->views_done);
        // The slot is emptied before the memory is released. A signal still under way is then
        // turned down by prv_run.
        glueSetAutotestContext(ctx, nullptr);
        glueFreeMemory(ctx, context);
        if (glueGetFlag(ctx, kpelu_option_autotest)) glueExit(ctx, 0);
        glueSignalMainThread(ctx, k_signal_reread);
    }
    return 0;
}

// Follows one tested view from loading to saving. The state must still be "view wanted"; once
// prv_view_done has set it to idle, further events are ignored until the next hand-over.
int32_t autotest_view_callback(PELUview* view, uint32_t, void* application, int64_t, uint32_t code, int64_t, int64_t,
                               int64_t) {
    PELUautotest* context = prv_run(view, application);
    if (context == nullptr || prv_load_state(context) != kpelu_autotest_view_wanted) return 0;
    switch (code) {
        case kpelu_ev_preload:
            // the view renders and settles for a second before it is saved
            set_event_timer(view, PELU_REF_APPLICATION, k_settle_ms, 0);
            break;
        case kpelu_ev_timer:
            // Saving has to come first: it needs the view still loaded and the output path still
            // in place, and prv_view_done gives up both.
            prv_save_view(view, context);
            prv_view_done(view, context);
            break;
        case kpelu_ev_error:
            // a view that does not read is skipped, so the walk goes on
            prv_view_done(view, context);
            break;
        default: break;
    }
    return 0;
}

namespace {

// The public convention back to the internal one: 22 (reported) for a stale handle.
template <typename F>
int32_t prv_from_public(const char* name, PELUview* view, uint32_t element, uint32_t code, int64_t* first,
                        int64_t* second, F call) {
    if (view == nullptr) return glueReportError(PELU_ERR_INVALID, name, __LINE__), PELU_ERR_INVALID;
    // Element 0 means that the event has no element, and is passed on as undefined. A handle other
    // than 0 that resolves to nothing is an error.
    int32_t offset = element == 0 ? PELU_REF_UNDEFINED : get_element_offset(view, element);
    if (element != 0 && offset == PELU_REF_UNDEFINED) {
        return glueReportError(PELU_ERR_INVALID, name, __LINE__), PELU_ERR_INVALID;
    }
    // Takes the two arguments by pointer so that it can change them along with the code; it must
    // therefore run before the call below.
    uint32_t internal = map_pelu_event_to_xml_event_args(code, first, second);
    return call(static_cast<uint32_t>(offset), internal);
}

}  // namespace

int32_t autotest_callback_v2(PELUview* view, uint32_t element, void* application, int64_t time, uint32_t code,
                             int64_t value, int64_t first, int64_t second) {
    // The lambda captures by reference on purpose: first and second are read when it runs, after
    // the mapping, so autotest_callback gets the mapped values. A capture by value would pass on
    // the public ones.
    return prv_from_public("autotest_callback_v2", view, element, code, &first, &second, [&](uint32_t e, uint32_t c) {
        return autotest_callback(view, e, application, time, c, value, first, second);
    });
}

int32_t view_callback_v2(PELUview* view, uint32_t element, void* application, int64_t time, uint32_t code,
                         int64_t value, int64_t first, int64_t second) {
    return prv_from_public("view_callback_v2", view, element, code, &first, &second, [&](uint32_t e, uint32_t c) {
        return autotest_view_callback(view, e, application, time, c, value, first, second);
    });
}
