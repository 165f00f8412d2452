/*
 * Lets console commands print, search, change and drive the markup of the topmost view, either of
 * the running application or of the system. A view command picks one of these two contexts, takes
 * its mutex, looks up the view and, in most cases, an element named on the line. A small lock
 * holder gives the mutex back on every way out, and earlier where a command goes on to sleep,
 * redraw or dispatch another command. The GUI side hands in its functions and the root command
 * table through setters, and the mutexes must be created before the first lock.
 */
#include "products/common/src/vimo_stubs/test_commands/qxsys_mfgSimXmlTable.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_mftest_records.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/test_commands/qxsys_mfgSimScriptTable.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_gui/qx_gui_wm.h"
#include "source/pelu/libpelu/event/event_api.h"
#include "source/pelu/libpelu/event/event_autotest.h"
#include "source/pelu/libpelu/event/event_pending.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/svgml/print_svgml.h"
#include "source/pelu/libpelu/svgml/svgml_attributes.h"
#include "source/pelu/libpelu/svgml/svgml_geometry.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"

// Set by start-up from "--simulator-app-autotest" and by "xml app-autotest".
int simulator_app_autotest = 0;

static constexpr char kQxSource[] = "products/common/src/vimo_stubs/test_commands/qxsys_mfgSimXmlTable";

// One mutex for each context, so a command working on the system view does not hold up the
// application's, and the other way round.
static tQxVosMutex s_app_mutex;
static tQxVosMutex s_sys_mutex;

// Must run before anything locks a context. A mutex that cannot be created trips the check.
void Qx_MfgSimXml_Init() {
    QX_CHECK_AT(Qx_Vos_MutexCreate(&s_app_mutex, "CliAppMutex") == kqx_ok, kQxSource, 20);
    QX_CHECK_AT(Qx_Vos_MutexCreate(&s_sys_mutex, "CliSysAppMutex") == kqx_ok, kQxSource, 21);
}

eQxStatus Qx_MfgSimXml_LockGuiContext(uint8_t app, uint8_t console) {
    tQxVosMutex* mutex = app != 0 ? &s_app_mutex : &s_sys_mutex;
    for (;;) {
        // The wait is cut into periods of QX_MFGSIMXML_LOCK_MS so that a long block is reported,
        // once for each period that runs out.
        if (Qx_Vos_MutexLock(mutex, QX_MFGSIMXML_LOCK_MS) == kqx_ok) {
            return kqx_ok;
        }
        Qx_Print_Format("ERROR: %s thread failed to obtain %s mutex lock in %dms\r\n", console != 0 ? "CLI" : "GUI",
                        app != 0 ? "App" : "Sys", static_cast<int>(QX_MFGSIMXML_LOCK_MS));
        fflush(stdout);
        // The console gives up and holds nothing; a GUI thread waits on, since
        // ending the process would lose the state of every application.
        if (console != 0) {
            return kqx_timeout;
        }
    }
}

// The same lock without a status. For a GUI thread, with console 0, nothing is lost by that: the
// call returns only once the mutex is held.
void Qx_MfgSimXml_LockGuiContextHook(uint8_t app, uint8_t console) { (void)Qx_MfgSimXml_LockGuiContext(app, console); }

// The app value must be the one used for the lock, since it alone selects which of the two mutexes
// is released.
void Qx_MfgSimXml_UnlockGuiContext(uint8_t app) {
    QX_CHECK_AT(Qx_Vos_MutexUnlock(app != 0 ? &s_app_mutex : &s_sys_mutex) == kqx_ok, kQxSource, 36);
}

// Both pointers are null until their setters run. They are atomic so that one thread may set them
// while another reads, but only the pointer is kept, so the tables behind them must stay alive.
static std::atomic<const tQxMftestCmd*> s_root_table{nullptr};
static std::atomic<const tQxMfgSimXmlGuiOps*> s_gui_ops{nullptr};

void Qx_MfgSimXml_SetGuiOps(const tQxMfgSimXmlGuiOps* ops) { s_gui_ops.store(ops); }

void Qx_MfgSimXml_SetRootTable(const tQxMftestCmd* table) { s_root_table.store(table); }

// Chooses the context from a trailing "-sys" or "-app" and removes that word by lowering the
// count: "xmlget id fill -sys" goes from 4 words to 3. The caller must therefore use the lowered
// count for its own optional words. The result is null when no GUI functions are set or the chosen
// context does not exist, and app is filled in either way.
void* Qx_MfgSimXml_PickGuiContextEx(int32_t* count, char** words, uint8_t* app) {
    int8_t chosen = -1;
    // The command word itself is never taken for an option.
    if (*count > 1) {
        const char* last = words[*count - 1];
        if (strcmp(last, "-sys") == 0 || strcmp(last, "-app") == 0) {
            chosen = last[1] == 'a' ? 1 : 0;
            --*count;
        }
    }
    const tQxMfgSimXmlGuiOps* ops = s_gui_ops.load();
    // With no option on the line, a running application is preferred over the system.
    if (chosen < 0) {
        chosen = ops != nullptr && ops->is_app_running() ? 1 : 0;
    }
    *app = static_cast<uint8_t>(chosen);
    if (ops == nullptr) {
        return nullptr;
    }
    return chosen != 0 ? ops->app_context() : ops->system_context();
}

void* Qx_MfgSimXml_PickGuiContext(int32_t* count, char** words) {
    uint8_t app = 0;
    return Qx_MfgSimXml_PickGuiContextEx(count, words, &app);
}

// Accepts a null context and answers null for it, as it does when a view, its glue or the graphics
// context is absent, so a caller needs only one test.
PELUglueContext* Qx_MfgSimXml_GlueOf(void* context) {
    const tQxMfgSimXmlGuiOps* ops = s_gui_ops.load();
    PELUview* view = ops != nullptr && context != nullptr ? ops->top_view(context) : nullptr;
    if (view == nullptr || view->glue == nullptr || glueGetGraphicsContext(view->glue) == nullptr) {
        return nullptr;
    }
    return view->glue;
}

// On success the mutex is held and the caller must release it with the same app value. On failure
// nothing is held, and the message and the failed result have already been given, so a caller just
// returns.
eQxStatus Qx_MfgSimXml_LockTargetView(int32_t* count, char** words, uint8_t* app, void** context, PELUview** view) {
    *context = Qx_MfgSimXml_PickGuiContextEx(count, words, app);
    if (*context == nullptr) {
        Qx_Print_Format("%s: no app is running\r\n", words[0]);
        fflush(stdout);
        Qx_Mftest_Fail(1);
        return kqx_object_unavailable;
    }
    if (Qx_MfgSimXml_LockGuiContext(*app, 1) != kqx_ok) {
        Qx_Mftest_Fail(1);
        return kqx_timeout;
    }
    *view = s_gui_ops.load()->top_view(*context);
    // The view is looked up under the lock, so this refusal has to give the mutex back first.
    if (*view == nullptr) {
        Qx_MfgSimXml_UnlockGuiContext(*app);
        Qx_Print_Format("%s: cannot retrieve SVGML handle\r\n", words[0]);
        fflush(stdout);
        Qx_Mftest_Fail(1);
        return kqx_object_unavailable;
    }
    return kqx_ok;
}

// Opens a file for markup output, and the caller closes it with Qx_Vfs_Fclose. The word "autotest"
// has to appear somewhere in the path, a folder name included; otherwise it is added at the end,
// so "/out/a" becomes "/out/a.xml" and then "/out/a.xml.autotest".
FILE* Qx_MfgSimXml_OpenOutputFile(const char* name) {
    const char* dir = getenv(name[0] == '~' ? "HOME" : "AUTOTEST_OUTPUT");
    char path[1024];
    if (!Qx_MfgSim_BuildPath(path, sizeof(path), dir, dir != nullptr ? strlen(dir) : 0, name, ".xml")) {
        Qx_Print_Format("File path is too long (\"%s\")\r\n", path);
        return nullptr;
    }
    if (strstr(path, "autotest") != nullptr) {
        Qx_Print_Format("File path is \"%s\"\r\n", path);
    } else {
        Qx_Print_Format("File path \"%s\" does not include the string \"autotest\" -- adding it\r\n", path);
        static const char kTag[] = ".autotest";
        // The tag has 9 characters and the buffer holds 1023 plus the terminator, so a path of
        // 1014 characters can still take the tag and one of 1015 cannot.
        if (strlen(path) + strlen(kTag) > sizeof(path) - 1) {
            Qx_Print_Format("File path is too long (\"%s\")\r\n", path);
            return nullptr;
        }
        strcat(path, kTag);
    }
    FILE* file = Qx_Vfs_Fopen(path, "w");
    if (file == nullptr) {
        Qx_Print_Format("Cannot open \"%s\"\r\n", path);
        Qx_Mftest_Fail(1);
    }
    return file;
}

namespace {

// One locked view command: the context's mutex from the lookup to release().
struct tTarget {
    // Words left after the context option was removed; tests for optional words use this and not
    // the command's own count.
    int32_t count;
    uint8_t app;
    void* context;
    PELUview* view;
    // True only while this object owns the mutex. Pass the object by pointer or reference: a copy
    // would carry the flag along and unlock a second time.
    bool held;
    // May be called more than once; only the first call unlocks. The destructor relies on this
    // after a command has released early.
    void release() {
        if (held) {
            Qx_MfgSimXml_UnlockGuiContext(app);
            held = false;
        }
    }
    ~tTarget() { release(); }
};

bool prv_lock(tTarget* target, int32_t count, char** words) {
    target->count = count;
    target->held = false;
    if (Qx_MfgSimXml_LockTargetView(&target->count, words, &target->app, &target->context, &target->view) != kqx_ok) {
        return false;
    }
    // Set only after the lock succeeded, so that the destructor of a failed target unlocks
    // nothing.
    target->held = true;
    return true;
}

// Prints the refusal, records the failure and returns the error, so that a command can refuse in
// one statement. The second text is empty for formats that need only one.
eQxStatus prv_fail_line(const char* format, const char* a, const char* b = "") {
    Qx_Print_Format(format, a, b);
    fflush(stdout);
    Qx_Mftest_Fail(1);
    return kqx_error;
}

// The element href names in the view, or -1 after the refusal.
int32_t prv_find(tTarget* target, char** words) {
    const int32_t element = find_widget(target->view, static_cast<int32_t>(target->view->start), 0, words[1]);
    // find_widget answers 0 when nothing matches
    if (element <= 0 || static_cast<uint32_t>(element) == 0x80000000u) {
        prv_fail_line("%s: cannot find \"%s\" in topmost visible view\r\n", words[0], words[1]);
        return -1;
    }
    return element;
}

// Locks the target view and finds the element words[1] names in it; -1 when either fails.
int32_t prv_lock_and_find(tTarget* target, int32_t count, char** words) {
    // When only the search fails, the mutex is still held, and it is released when the caller's
    // target goes out of scope.
    return prv_lock(target, count, words) ? prv_find(target, words) : -1;
}

// Prints the target view from element on to the file words[at] names, when the
// line has one, else to the console.
eQxStatus prv_print_markup(const tTarget& target, int32_t at, char** words, PELUelementOffset element) {
    // Console output is the default, and the test before the close below keeps stdout from being
    // closed with it.
    FILE* file = stdout;
    if (target.count > at) {
        file = Qx_MfgSimXml_OpenOutputFile(words[at]);
        if (file == nullptr) {
            return kqx_error;
        }
    }
    print_svgml(file, target.view, element, 0, 0);
    if (file != stdout) {
        Qx_Vfs_Fclose(file);
    }
    fflush(stdout);
    return kqx_ok;
}

// Asks the window manager to redraw the context's window, which makes a change visible. Callers
// release the mutex first, and a context without a window is skipped.
void prv_invalidate(const tTarget& target) {
    const int32_t window = s_gui_ops.load()->window(target.context);
    if (window > 0) {
        (void)Qx_WM_InvalidateRect(window, nullptr, 0);
    }
}

struct tEventName {
    const char* name;
    uint32_t code;
};
// Names are matched exactly, in lower case. The codes are the library's own event numbers and
// still pass through map_pelu_event_to_xml_event before posting; "longpress" and "longtap" share
// one code.
const tEventName kEventNames[] = {
    {"activate", 17},    {"backward", 29}, {"click", 10},    {"collapse", 25}, {"contextmenu", 39}, {"custom", 30},
    {"disable", 27},     {"enable", 26},   {"expand", 24},   {"focusin", 18},  {"focusout", 19},    {"forward", 28},
    {"highlight", 22},   {"keydown", 2},   {"keypress", 4},  {"keyup", 3},     {"load", 35},        {"longpress", 11},
    {"longtap", 11},     {"mousedown", 6}, {"mousemove", 5}, {"mouseout", 9},  {"mouseover", 8},    {"mouseup", 7},
    {"orientate", 38},   {"pause", 40},    {"reload", 37},   {"reset", 1},     {"resume", 41},      {"select", 20},
    {"unhighlight", 23}, {"unload", 36},   {"unselect", 21},
};

constexpr uint32_t kAttributeValueSize = 1124;
// Marks an event argument that the line did not give. A plain 0 would not do, as it is a value
// that a user can type.
constexpr int64_t kUnset = INT32_MIN;

}  // namespace

// Prints the whole view, from offset 0. The file name is the first word after the command, whereas
// "xmlelem" has the element there and the file name second.
eQxStatus Qx_MfgCmd_xml(int32_t count, char** words) {
    tTarget target{};
    if (!prv_lock(&target, count, words)) {
        return kqx_error;
    }
    return prv_print_markup(target, 1, words, 0);
}

eQxStatus Qx_MfgCmd_xmlelem(int32_t count, char** words) {
    tTarget target{};
    const int32_t element = prv_lock_and_find(&target, count, words);
    if (element < 0) {
        return kqx_error;
    }
    return prv_print_markup(target, 2, words, static_cast<PELUelementOffset>(element));
}

// get (false) or set (true) an attribute.
static eQxStatus prv_attribute(int32_t count, char** words, bool set) {
    tTarget target{};
    const int32_t element = prv_lock_and_find(&target, count, words);
    if (element < 0) {
        return kqx_error;
    }
    // These refusals may return directly: no handle exists yet, and the target's destructor
    // unlocks.
    if (target.count < 3) {
        return prv_fail_line("%s: attribute name is missing\r\n", words[0]);
    }
    if (set && target.count < 4) {
        return prv_fail_line("%s: attribute value is missing\r\n", words[0]);
    }
    // From here on failures are kept in status instead of returned, because the temporary handle
    // has to be deleted on every path.
    const PELUelementHandle handle =
        create_temporary_xml_elem_handle(target.view, static_cast<PELUelementOffset>(element));
    const PELUattributeHandle attribute =
        create_xml_elem_attribute_handle_by_name(target.view, handle, words[2], strlen(words[2]));
    eQxStatus status = kqx_ok;
    if (attribute == 0) {
        status = prv_fail_line("%s: cannot find the attribute \"%s\"\r\n", words[0], words[2]);
    } else if (!set) {
        // Static, so the buffer stays off the console thread's stack; the next read overwrites it.
        static char value[kAttributeValueSize];
        const int32_t rc = get_xml_elem_attribute_string(target.view, handle, attribute, value, sizeof(value));
        if (rc != 0) {
            Qx_Print_Format("%s: failed to get attribute value  (rc=%d)\r\n", words[0], static_cast<int>(rc));
            Qx_Mftest_Fail(1);
            status = kqx_error;
        } else {
            Qx_Print_Format("%s='%s'\r\n", words[2], value);
            // A second line gives the value as a command that can be entered to set it again, for
            // example: xmlset id fill "red".
            Qx_Print_Format("xmlset %s %s \"%s\"\r\n", words[1], words[2], value);
        }
    } else {
        const int32_t rc = parse_and_set_xml_elem_attribute(target.view, handle, attribute, words[3], strlen(words[3]));
        if (rc != 0) {
            Qx_Print_Format("%s: failed to set attribute value  (rc=%d)\r\n", words[0], static_cast<int>(rc));
            Qx_Mftest_Fail(1);
            status = kqx_error;
        }
    }
    (void)delete_xml_elem_handle(target.view, handle);
    // Comes after the handle is deleted, which still needs the view, and before the redraw
    // request, which does not.
    target.release();
    if (set) {
        prv_invalidate(target);
    }
    fflush(stdout);
    return status;
}

eQxStatus Qx_MfgCmd_xmlget(int32_t count, char** words) { return prv_attribute(count, words, false); }
eQxStatus Qx_MfgCmd_xmlset(int32_t count, char** words) { return prv_attribute(count, words, true); }

eQxStatus Qx_MfgCmd_xmlevent(int32_t count, char** words) {
    tTarget target{};
    const int32_t element = prv_lock_and_find(&target, count, words);
    if (element < 0) {
        return kqx_error;
    }
    if (target.count < 3) {
        return prv_fail_line("%s: event name missing\r\n", words[0]);
    }
    // Stays null for an unknown name, which is refused before anything is posted.
    const tEventName* found = nullptr;
    for (const tEventName& row : kEventNames) {
        if (strcmp(row.name, words[2]) == 0) {
            found = &row;
        }
    }
    if (found == nullptr) {
        return prv_fail_line("%s: unknown event name \"%s\"\r\n", words[0], words[2]);
    }
    int64_t args[3] = {kUnset, kUnset, kUnset};
    for (int32_t i = 0; i < 3; ++i) {
        // A missing word, or one that begins with '-', leaves its argument unset. "xmlevent id
        // click 5 - 7" gives 5, unset and 7.
        if (3 + i < target.count && words[3 + i][0] != '-') {
            args[i] = atoi(words[3 + i]);
        }
    }
    const uint32_t code = map_pelu_event_to_xml_event(found->code);
    const int32_t rc =
        post_event_handler(target.view, element, element, Qx_Vos_GetTimeMs(), code, args[0], args[1], args[2]);
    // An event that cannot be posted is only reported; the command still succeeds and a script
    // goes on.
    if (rc != 0) {
        Qx_Print_Format("%s: event failed with error = %d (note that some events cannot be posted)\r\n", words[0],
                        static_cast<int>(rc));
    }
    target.release();
    prv_invalidate(target);
    fflush(stdout);
    return kqx_ok;
}

// Taps the middle of an element by running the "gfx txy" command, as if it had been typed, and
// then waits for the tap to take effect.
eQxStatus Qx_MfgCmd_xmltap(int32_t count, char** words) {
    tTarget target{};
    const int32_t element = prv_lock_and_find(&target, count, words);
    if (element < 0) {
        return kqx_error;
    }
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    const int32_t rc =
        get_elem_position_and_size(target.view, static_cast<PELUelementOffset>(element), &x, &y, &width, &height);
    // Only the numbers are needed from here on. Holding the mutex through the tap and the delay
    // would keep a GUI thread that wants it waiting.
    target.release();
    if (rc != 0) {
        return prv_fail_line("%s: cannot get position and size of \"%s\" in topmost visible view\r\n", words[0],
                             words[1]);
    }
    // A "-" keeps the default speed so that a delay can follow it: "xmltap id - 200" uses speed
    // 150 and delay 200.
    const int32_t speed = target.count > 2 && strcmp(words[2], "-") != 0 ? atoi(words[2]) : 150;
    const int32_t delay = target.count > 3 ? atoi(words[3]) : 1000;
    // Integer division rounds an odd size down: x 100 and width 51 give 125. Coordinates from 0 to
    // 335 count as on-screen; outside that range only a notice is printed and the tap is still
    // sent.
    const int32_t cx = x + width / 2;
    const int32_t cy = y + height / 2;
    if (cx < 0 || cx > 335 || cy < 0 || cy > 335) {
        Qx_Print_Format("%s: widget centerpoint is not on-screen (tap will have no effect)\r\n", words[0]);
    }
    char line[QX_MFTEST_LINE_LIMIT] = {};
    snprintf(line, sizeof(line), "gfx txy %d %d %d", static_cast<int>(cx), static_cast<int>(cy),
             static_cast<int>(speed));
    fflush(stdout);
    const tQxMftestCmd* root = s_root_table.load();
    // Without a root table no tap is sent, but the delay below still applies.
    if (root != nullptr) {
        (void)Qx_Mftest_Dispatch(root, sizeof(line), line);
    }
    if (delay != 0) {
        (void)Qx_Vos_Sleep(static_cast<uint32_t>(delay));
    }
    return kqx_ok;
}

eQxStatus Qx_MfgCmd_xmlautotest(int32_t count, char** words) {
    tTarget target{};
    if (!prv_lock(&target, count, words)) {
        return kqx_error;
    }
    (void)autotest_views(target.view);
    // Released before the wait, which can last seconds, so that the GUI can take the mutex
    // meanwhile.
    target.release();
    // The default is 5000 ms; 0 or a negative number skips the wait.
    const int32_t wait = target.count > 1 ? atoi(words[1]) : 5000;
    if (wait > 0) {
        (void)Qx_Vos_Sleep(static_cast<uint32_t>(wait));
    }
    return kqx_ok;
}

eQxStatus Qx_MfgCmd_app_autotest(int32_t count, char** words) {
    (void)count;
    // The number is stored as it is, and a word that is not a number gives 0.
    simulator_app_autotest = atoi(words[1]);
    Qx_Mftest_Pass();
    return kqx_ok;
}
