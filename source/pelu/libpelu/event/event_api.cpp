// The library's internal interface on element offsets.
#include "source/pelu/libpelu/event/event_api.h"

#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/event/event_api_pending.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_live_records.h"
#include "source/pelu/libpelu/event/event_loop.h"
#include "source/pelu/libpelu/event/event_pointer.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/event/event_timers.h"
#include "source/pelu/libpelu/event/event_views.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"
#include "source/pelu/libpelu/svgml/svgml_state.h"

namespace {

// Most of this interface is a thin layer that checks the view and hands the work on. Widget
// getters and setters pack their arguments into three words and go through prv_send to
// call_event_handler; addresses of caller memory travel as integers, so answers come back through
// those pointers. The find functions share prv_find and narrow its result. Loading, unloading and
// resetting go to the svgml view functions, sometimes followed by a signal to the main thread.
// Failures mostly come back as a status, while most lookups answer 0 or null without a report.
constexpr int64_t k_undef = PELU_WORD_UNDEFINED;
// Compared with pelu_elem_kind_index, so it must stay equal to the index that function gives to
// image elements.
constexpr uint32_t k_kind_image = 15;
// With this bit load_view_2 returns right after load_svgml_view and skips its own read of the new
// view.
constexpr uint32_t k_load_now_flag = 0x10000;
// Tells load_view_2 where to look for the new view: right after the calling view with the bit,
// last in the context without it.
constexpr uint32_t k_load_above_flag = 0x100000;

// One row for the binary search in pelu_command_code. Rows are ordered by strcmp on name, not by
// code, so a new command has to go in at its place in byte order or lookups will miss it or its
// neighbours.
struct tCommandRow {
    const char* name;
    uint32_t code;
};
// Sorted by name.
const tCommandRow k_commands[] = {
    {"back-command", 3}, {"cancel-command", 5}, {"exit-command", 1},
    {"home-command", 2}, {"ok-command", 4},     {"select-command", 6},
};

// Returns the code it reports so that a caller can leave in one statement. The line is a parameter
// because __LINE__ written here would name this helper instead of the failing check.
int32_t prv_bad(const char* name, int32_t line) {
    glueReportError(PELU_ERR_INVALID, name, line);
    return PELU_ERR_INVALID;
}

// Reads the view, so the callers test it for null first. The result is not validated here.
int32_t prv_element_or_root(PELUview* view, int32_t element) {
    return element == 0 ? static_cast<int32_t>(view->start) : element;
}

// The word carries neither size nor ownership: the memory behind it has to stay alive until the
// handler has returned.
int64_t prv_pointer_word(const void* p) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(p)); }

// Sends an event from the application to the element (none: the view callback).
int32_t prv_send(PELUview* view, int32_t element, uint32_t code, int64_t w1, int64_t w2, int64_t w3) {
    // Offset 0 is this interface's way to say "no element", but the dispatcher is given
    // PELU_REF_UNDEFINED for it. Other values, negative references included, pass unchanged.
    int32_t target = element == 0 ? PELU_REF_UNDEFINED : element;
    return call_event_handler(view, PELU_REF_APPLICATION, target, glueGetTicks(), code, w1, w2, w3);
}

// Searches the offsets from the start element up to the end of its subtree: start 40 with a
// subtree size of 12 gives the range 40 to 52. The undefined offset becomes 0, so callers have a
// single "not found" value.
int32_t prv_find(PELUview* view, int32_t element, uint32_t flags, const char* path) {
    if (view == nullptr || path == nullptr) return 0;
    int32_t from = prv_element_or_root(view, element);
    // The start is validated before its subtree size is read. An invalid start looks like a search
    // without a match, and nothing is reported.
    if (!pelu_elem_valid(view, from)) return 0;
    uint32_t end = static_cast<uint32_t>(from) + pelu_elem_subtree(view, from);
    PELUelementOffset e = find_relative_svgml_elem(view, static_cast<uint32_t>(from), end, flags, 0, path);
    return e == PELUundefined ? 0 : static_cast<int32_t>(e);
}

// Compares only the length of the prefix, so longer type names that start with it match too. An
// element without a type is refused before its type text is asked for.
bool prv_type_begins(PELUview* view, int32_t element, const char* prefix) {
    if (!pelu_elem_valid(view, element) || pelu_elem_type(view, element) == 0) return false;
    const char* type = get_svgelem_type(view, static_cast<uint32_t>(element));
    return type != nullptr && std::strncmp(type, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

// Binary search over k_commands. For "home-command" the first middle is row 2 ("exit-command"),
// which sorts lower, then row 4 ("ok-command"), which sorts higher, then row 3, which matches and
// gives 2. No row may use code 0, as that is the answer for an unknown or null name.
uint32_t pelu_command_code(const char* name) {
    if (name == nullptr) return 0;
    int32_t lo = 0, hi = static_cast<int32_t>(sizeof(k_commands) / sizeof(k_commands[0])) - 1;
    while (lo <= hi) {
        int32_t mid = (lo + hi) / 2;
        int c = std::strcmp(k_commands[mid].name, name);
        if (c == 0) return k_commands[mid].code;
        // The row is the first strcmp argument, so a negative result means the row sorts before
        // the name and the search goes on in the upper half.
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return 0;
}

// A name id without a text is covered too, since pelu_command_code answers 0 for null.
uint32_t get_command_code(PELUview* view, uint32_t name_id) {
    if (view == nullptr || name_id == 0) return 0;
    return pelu_command_code(get_svgml_name_string(view, name_id));
}

// Starts the animations directly instead of sending an event, so the element's handler is not
// asked. Element 0 means the root here.
int32_t animate_widget(PELUview* view, int32_t element, uint32_t code, uint32_t mode) {
    check_pelu_api_entry(view, "animate_widget");
    if (view == nullptr) return prv_bad("animate_widget", __LINE__);
    int32_t e = prv_element_or_root(view, element);
    if (!pelu_elem_valid(view, e)) return prv_bad("animate_widget", __LINE__);
    int32_t status = trigger_event_animations(view, static_cast<uint32_t>(e), glueGetTicks(), code, mode);
    if (status != 0) glueReportError(status, "animate_widget", __LINE__);
    return status;
}

int32_t close_view(PELUview* view) {
    if (view == nullptr) return prv_bad("close_view", __LINE__);
    return close_svgml_view(view);
}

// Only the element that prv_find returns is tested. If that is not an image the answer is 0, and
// the search does not go on to a later match.
int32_t find_image_element(PELUview* view, int32_t element, uint32_t flags, const char* path) {
    int32_t e = prv_find(view, element, flags, path);
    return e != 0 && pelu_elem_kind_index(view, e) == k_kind_image ? e : 0;
}

// Uses the same test as set_text_element_text, so an element found here is accepted there.
int32_t find_text_element(PELUview* view, int32_t element, uint32_t flags, const char* path) {
    int32_t e = prv_find(view, element, flags, path);
    return e != 0 && pelu_is_text_element(view, e) ? e : 0;
}

int32_t find_widget(PELUview* view, int32_t element, uint32_t flags, const char* path) {
    return prv_find(view, element, flags, path);
}

// The argument called to is handed on as the parent and from as the current element; 0 in either
// becomes the undefined offset. Both an undefined and a 0 result come back as 0.
int32_t get_next_element(PELUview* view, int32_t from, int32_t to, uint32_t kind, uint32_t flags) {
    if (view == nullptr) return 0;
    PELUelementOffset parent = to == 0 ? PELUundefined : static_cast<uint32_t>(to);
    PELUelementOffset current = from == 0 ? PELUundefined : static_cast<uint32_t>(from);
    PELUelementOffset e = get_next_svgml_elem(view, parent, current, kind, flags);
    return e == PELUundefined || e == 0 ? 0 : static_cast<int32_t>(e);
}

PELUview* get_next_view(PELUview* view) { return view != nullptr ? view->next : nullptr; }
PELUview* get_previous_view(PELUview* view) { return view != nullptr ? view->previous : nullptr; }

// Failure is PELU_REF_UNDEFINED here, not 0 as in the find functions. Handle 0 is also reported,
// while a handle that leads to no valid element is not.
int32_t get_element_offset(PELUview* view, uint32_t handle) {
    if (handle == 0) {
        glueReportError(static_cast<int32_t>(0x80000000u), "get_element_offset", __LINE__);
        return PELU_REF_UNDEFINED;
    }
    // These two handles name no element of a document, so they are answered before the view is
    // needed and work with a null view.
    if (handle == PELU_HANDLE_SYSTEM) return PELU_REF_SYSTEM;
    if (handle == PELU_HANDLE_APPLICATION) return PELU_REF_APPLICATION;
    if (view == nullptr) return PELU_REF_UNDEFINED;
    PELUelementOffset off = get_xml_elem_handle_offset(view, handle);
    // An offset found for the handle is still validated before it is given out.
    if (off == PELUundefined || !pelu_elem_valid(view, static_cast<int32_t>(off))) return PELU_REF_UNDEFINED;
    return static_cast<int32_t>(off);
}

int64_t get_time(PELUview* view) { return view != nullptr ? glueGetTime(view->glue) : 0; }

const char* get_view_id(PELUview* view) {
    if (view == nullptr) return nullptr;
    return pelu_elem_id_text(view, static_cast<int32_t>(view->start));
}

// Three answers to tell apart: null for a missing view or an invalid element, "" for the system,
// the application or an element without a class, and the class text otherwise. The two references
// are tested first because they are not element offsets and need no view.
const char* get_widget_class(PELUview* view, int32_t element) {
    if (element == PELU_REF_SYSTEM || element == PELU_REF_APPLICATION) return "";
    if (view == nullptr || !pelu_elem_valid(view, element)) return nullptr;
    const char* c = get_svgelem_class(view, static_cast<uint32_t>(element));
    return c != nullptr ? c : "";
}

const char* get_widget_id(PELUview* view, int32_t element) {
    if (view == nullptr) return nullptr;
    return get_svgelem_id(view, static_cast<uint32_t>(element));
}

// Follows the same null and "" convention as get_widget_class; an element whose type is 0 also
// answers "".
const char* get_widget_type(PELUview* view, int32_t element) {
    if (element == PELU_REF_SYSTEM || element == PELU_REF_APPLICATION) return "";
    if (view == nullptr || !pelu_elem_valid(view, element)) return nullptr;
    if (pelu_elem_type(view, element) == 0) return "";
    const char* t = get_svgelem_type(view, static_cast<uint32_t>(element));
    return t != nullptr ? t : "";
}

int32_t get_widget_image(PELUview* view, int32_t element, int32_t length, char* buffer) {
    if (view == nullptr) return prv_bad("get_widget_image", __LINE__);
    int32_t answer = 0;
    int32_t status =
        prv_send(view, element, kpelu_ev_getimage, length, prv_pointer_word(&answer), prv_pointer_word(buffer));
    if (status != 0) return status;
    // The handler reports the text's length through answer. With a length of 64, an answer of 63
    // succeeds and 64 is already too long. An answer left at its initial 0 counts as success.
    return answer >= length ? PELU_ERR_TOO_LONG_NAME : 0;
}

// The handler writes through the address in the third word. Nothing is stored in mode here, so a
// caller that needs a default when no handler answers sets it beforehand.
int32_t get_widget_mode(PELUview* view, int32_t element, int32_t* mode) {
    if (view == nullptr) return prv_bad("get_widget_mode", __LINE__);
    return prv_send(view, element, kpelu_ev_getmode, k_undef, k_undef, prv_pointer_word(mode));
}

int32_t get_widget_text(PELUview* view, int32_t element, int32_t length, int32_t* answer, char* buffer) {
    if (view == nullptr || length <= 0 || answer == nullptr || buffer == nullptr) {
        return prv_bad("get_widget_text", __LINE__);
    }
    *answer = 0;
    // Cleared before the event is sent, so a handler that does not answer leaves an empty text of
    // length 0 instead of old buffer content. The length check above guarantees room for this
    // byte.
    buffer[0] = '\0';
    return prv_send(view, element, kpelu_ev_gettext, length, prv_pointer_word(answer), prv_pointer_word(buffer));
}

int32_t get_widget_value(PELUview* view, int32_t element, int32_t* value) {
    if (view == nullptr) return prv_bad("get_widget_value", __LINE__);
    return prv_send(view, element, kpelu_ev_getvalue, k_undef, k_undef, prv_pointer_word(value));
}

int32_t load_view(PELUview* view, void* application, PELUappViewCallback callback, const char* path, uint32_t flags) {
    check_pelu_api_entry(view, "load_view");
    if (view == nullptr) return prv_bad("load_view", __LINE__);
    int32_t status = load_svgml_view(view, application, callback, pelu_view_script(view), path, flags);
    if (status != 0) glueReportError(status, "load_view", __LINE__);
    return status;
}

// Does what load_view does and then, unless k_load_now_flag is set, reads the new view before
// returning, so a read error reaches the caller as the status.
int32_t load_view_2(PELUview* view, void* application, PELUappViewCallback callback, const char* path, uint32_t flags) {
    check_pelu_api_entry(view, "load_view_2");
    if (view == nullptr) return prv_bad("load_view_2", __LINE__);
    int32_t status = load_svgml_view(view, application, callback, pelu_view_script(view), path, flags);
    if (status != 0) return glueReportError(status, "load_view_2", __LINE__), status;
    if (flags & k_load_now_flag) return 0;
    // The loader returns just a status, so the new view is found by its place in the view list.
    // This has to happen before anything else can reorder or add views.
    PELUview* v = (flags & k_load_above_flag) ? view->next : pelu_last_view(view->glue);
    // No view, or only the calling one, leaves nothing to read and counts as success.
    if (v == nullptr || v == view) return 0;
    // The read happens right below, so the mark that the view still waits for it is taken off
    // first.
    v->flags_b &= ~PELU_VIEW_WAITS_READ;
    status = read_svgml_view(v, 0);
    if (status != 0) {
        // A view that could not be read is not left in the list. The pointer is dead after this,
        // and the read's status is still returned.
        pelu_delete_view(v);
        glueReportError(status, "load_view_2", __LINE__);
    }
    return status;
}

int32_t move_view_top(PELUview* view) {
    check_pelu_api_entry(view, "move_view_top");
    if (view == nullptr) return prv_bad("move_view_top", __LINE__);
    pelu_raise_view(view);
    PELUeventContext* ec = pelu_view_event_context(view);
    // Or-ed in so that other pending loop flags survive. Without an event context only the view
    // order changes.
    if (ec != nullptr) ec->loop_flags |= PELU_LOOP_CHECK_VIEWS;
    return 0;
}

PELUview* open_view(PELUview* view, void* application, PELUappViewCallback callback, const char* path, uint32_t flags) {
    // The comma drops prv_bad's status, as this function can only answer with a view or null.
    if (view == nullptr) return prv_bad("open_view", __LINE__), nullptr;
    PELUview* v = open_svgml_view(view, application, callback, path, flags);
    if (v == nullptr) glueReportError(PELU_ERR_INVALID, "open_view", __LINE__);
    return v;
}

int32_t post_redisplay(PELUview* view) {
    if (view == nullptr) return prv_bad("post_redisplay", __LINE__);
    return gluePostRedisplay(view->glue);
}

int32_t release_pointer(PELUview* view, int32_t element) {
    if (view == nullptr) return prv_bad("release_pointer", __LINE__);
    return release_event_pointer(view, element);
}

// The resource is a slot number of the cache. release_cached_resource refuses 0 and numbers at or
// past the slot count, and answers PELU_ERR_BUSY while the slot is in use.
int32_t release_resource(PELUview* view, uint32_t resource) {
    if (view == nullptr) return prv_bad("release_resource", __LINE__);
    return release_cached_resource(view->glue, resource);
}

// Goes to the root element as a system event, the same route send_event takes for kpelu_ev_reload
// with element 0, but with undefined words.
int32_t reload_view(PELUview* view) {
    if (view == nullptr) return prv_bad("reload_view", __LINE__);
    return send_system_event(view, static_cast<int32_t>(view->start), PELU_TIME_NOW, kpelu_ev_reload, k_undef, k_undef,
                             k_undef, 0);
}

int32_t reset_pointer(PELUview* view) {
    if (view == nullptr) return prv_bad("reset_pointer", __LINE__);
    reset_event_pointer(view);
    // Long-tap detection is reset on the glue context, not on the view, so the effect reaches
    // beyond this one view.
    reset_longtap_detection(view->glue);
    return 0;
}

int32_t reset_view(PELUview* view) {
    if (view == nullptr) return prv_bad("reset_view", __LINE__);
    int32_t status = reset_svgml_view(view);
    // Signalled whatever the status of the reset was; unload_view does the same.
    glueSignalMainThread(view->glue, 4);
    return status;
}

int32_t send_event(PELUview* view, int32_t element, uint32_t code, int64_t x, int64_t y, int64_t value,
                   int64_t must_be_zero) {
    if (view == nullptr) return prv_bad("send_event", __LINE__);
    // Only reload, pause and resume may be sent this way, and the last argument must be 0.
    // Anything else is refused before an event is made.
    if (must_be_zero != 0 || (code != kpelu_ev_reload && code != kpelu_ev_pause && code != kpelu_ev_resume)) {
        return prv_bad("send_event", __LINE__);
    }
    return send_system_event(view, prv_element_or_root(view, element), PELU_TIME_NOW, code, x, y, value, 0);
}

// Calls the default handling directly, so a handler of the element's own is passed over;
// set_widget_image sends the same event through the handler. The undefined word as length means
// the text ends at its terminator.
int32_t set_image_element_href(PELUview* view, int32_t element, int64_t length, const char* text) {
    if (view == nullptr || text == nullptr) return prv_bad("set_image_element_href", __LINE__);
    if (length == k_undef) length = static_cast<int64_t>(std::strlen(text));
    return default_widget_event(view, PELU_REF_APPLICATION, element, glueGetTicks(), kpelu_ev_setimage, length, k_undef,
                                prv_pointer_word(text));
}

int32_t set_text_element_text(PELUview* view, int32_t element, int64_t length, const char* text) {
    if (view == nullptr || text == nullptr || !pelu_is_text_element(view, element)) {
        return prv_bad("set_text_element_text", __LINE__);
    }
    // The undefined word is replaced before the negative test, so that test only sees a real
    // length.
    if (length == k_undef) length = static_cast<int64_t>(std::strlen(text));
    if (length < 0) return prv_bad("set_text_element_text", __LINE__);
    // Events already queued are processed before the text changes, so they do not run against the
    // new text.
    process_event_queue(pelu_view_event_context(view));
    return default_widget_event(view, PELU_REF_APPLICATION, element, glueGetTicks(), kpelu_ev_settext, length, k_undef,
                                prv_pointer_word(text));
}

int32_t set_timer(PELUview* view, int64_t delay, uint64_t value) {
    if (view == nullptr) return prv_bad("set_timer", __LINE__);
    return set_event_timer(view, PELU_REF_APPLICATION, delay, value);
}

int32_t set_widget_image(PELUview* view, int32_t element, const char* text) {
    if (view == nullptr || text == nullptr) return prv_bad("set_widget_image", __LINE__);
    return prv_send(view, element, kpelu_ev_setimage, static_cast<int64_t>(std::strlen(text)), k_undef,
                    prv_pointer_word(text));
}

// For the setters of mode, state and value the third word holds the new setting and the second
// tells how to apply it, the reverse of the parameter order. Handlers rely on these positions.
int32_t set_widget_mode(PELUview* view, int32_t element, int64_t mode, int64_t update) {
    if (view == nullptr) return prv_bad("set_widget_mode", __LINE__);
    return prv_send(view, element, kpelu_ev_setmode, k_undef, update, mode);
}

int32_t set_widget_state(PELUview* view, int32_t element, int64_t state, int64_t mode) {
    if (view == nullptr) return prv_bad("set_widget_state", __LINE__);
    return prv_send(view, element, kpelu_ev_setstate, k_undef, mode, state);
}

// Sends the text through the element's handler, so it is not limited to text elements and does not
// process the queue first, unlike set_text_element_text.
int32_t set_widget_text(PELUview* view, int32_t element, int64_t length, const char* text) {
    if (view == nullptr || text == nullptr) return prv_bad("set_widget_text", __LINE__);
    if (length == k_undef) length = static_cast<int64_t>(std::strlen(text));
    return prv_send(view, element, kpelu_ev_settext, length, k_undef, prv_pointer_word(text));
}

int32_t set_widget_value(PELUview* view, int32_t element, int64_t value, int64_t mode) {
    if (view == nullptr) return prv_bad("set_widget_value", __LINE__);
    return prv_send(view, element, kpelu_ev_setvalue, k_undef, mode, value);
}

int32_t signal_main_thread(PELUview* view, uint64_t value) {
    if (view == nullptr) return prv_bad("signal_main_thread", __LINE__);
    return glueSignalMainThread(view->glue, value);
}

int32_t terminate(PELUview* view, int32_t code) {
    if (view == nullptr) return prv_bad("terminate", __LINE__);
    return glueExit(view->glue, code);
}

int32_t unload_view(PELUview* view, uint32_t flags) {
    check_pelu_api_entry(view, "unload_view");
    if (view == nullptr) return prv_bad("unload_view", __LINE__);
    int32_t status = unload_svgml_view(view, flags);
    glueSignalMainThread(view->glue, 4);
    return status;
}

// A prefix match: a type such as "scroll-indicator-x" counts as well. An invalid element answers
// 0.
int32_t is_scroll_indicator(PELUview* view, int32_t element) {
    return prv_type_begins(view, element, "scroll-indicator") ? 1 : 0;
}

int32_t is_position_observer(PELUview* view, int32_t element) {
    return prv_type_begins(view, element, "position-observer") ? 1 : 0;
}

int32_t is_touch_list(PELUview* view, int32_t element) {
    if (!prv_type_begins(view, element, "tile-list")) return 0;
    // Here the whole name has to match, so "tile-list-x" passes the prefix test above but fails
    // this one. The prefix test also makes sure that the type text is not null before strcmp reads
    // it.
    return std::strcmp(get_svgelem_type(view, static_cast<uint32_t>(element)), "tile-list") == 0 ? 1 : 0;
}

// Packs the three numbers into one record and sends its address as the value. The 1 in the first
// word is what sets this call apart from set_widget_value, which leaves that word undefined.
int32_t send_indicator_value(PELUview* view, int32_t source, int32_t target, int64_t time, int32_t a, int32_t b,
                             int32_t c, int64_t mode) {
    if (view == nullptr) return prv_bad("send_indicator_value", __LINE__);
    struct {
        uint32_t tag;
        int32_t a, b, c;
    } record = {0x00010010u, a, b, c};
    // Made before the call and, as a local, destroyed after it, so the record is registered for
    // exactly as long as the handler can use it. A handler that needs the numbers later has to
    // copy them.
    PeluLiveRecordGuard live(&record, sizeof record);
    return call_event_handler(view, source, target, time, kpelu_ev_setvalue, 1, mode, prv_pointer_word(&record));
}

int32_t send_position_observer_data(PELUview* view, int32_t source, int32_t target, int64_t time, int64_t kind,
                                    int32_t x, int32_t y) {
    if (view == nullptr) return prv_bad("send_position_observer_data", __LINE__);
    // Lives on the stack for the duration of the call only. Its three 4-byte fields make 12 bytes,
    // the number sent in the second word, so a new field means changing that number too.
    struct {
        uint32_t tag;
        int32_t x, y;
    } record = {0x0004000Cu, x, y};
    return call_event_handler(view, source, target, time, kpelu_ev_setdata, kind, 12, prv_pointer_word(&record));
}
