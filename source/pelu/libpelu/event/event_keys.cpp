// Key input, focus, state classes and debug keys.
#include "source/pelu/libpelu/event/event_keys.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_live_records.h"
#include "source/pelu/libpelu/event/event_loop.h"
#include "source/pelu/libpelu/event/event_autotest.h"
#include "source/pelu/libpelu/event/event_pending.h"
#include "source/pelu/libpelu/event/event_pointer.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/event/event_views.h"
#include "source/pelu/libpelu/graphics/save_graphics_image.h"
#include "source/pelu/libpelu/pelulib/pelu_log.h"
#include "source/pelu/libpelu/pelulib/pelu_profiler.h"
#include "source/pelu/libpelu/svgml/svgml_attributes.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_state.h"

namespace {

constexpr int32_t k_undef = PELU_REF_UNDEFINED;
constexpr int32_t k_cursor_hidden = static_cast<int32_t>(0xE0000000u);
constexpr uint32_t k_class_max = 511;
constexpr uint32_t k_path_max = 256;

PELUview* prv_top(PELUglueContext* ctx) { return get_topmost_svgml_view(pelu_first_view(ctx)); }

void prv_dispatch(PELUglueContext* ctx, int64_t t, uint32_t code, uint32_t key) {
    PELUview* list = pelu_first_view(ctx);
    if (list != nullptr) dispatch_system_event(list, t, code, key, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED);
}

uint32_t prv_key_code(PELUglueContext* ctx, uint32_t key) {
    uint32_t mods = glueGetModifiers(ctx);
    uint32_t bits = 0;
    if (mods & 1) bits |= PELU_KEY_SHIFT;
    if (mods & 2) bits |= PELU_KEY_CTRL;
    if (mods & 4) bits |= PELU_KEY_ALT;
    // The character already carries a lone shift.
    if (bits == PELU_KEY_SHIFT) bits = 0;
    return (key & 0xFFF) | bits;
}

void prv_send_topmost(PELUglueContext* ctx, int64_t t, uint32_t code) {
    PELUview* top = prv_top(ctx);
    PELUeventContext* ec = pelu_event_context(ctx);
    if (top == nullptr || ec == nullptr) return;
    send_system_event(top, static_cast<int32_t>(top->start), t, code, ec->pointer_x, ec->pointer_y,
                      code == kpelu_ev_reload ? PELU_WORD_UNDEFINED : 0, 0);
}

int32_t prv_save_screenshot(PELUglueContext* ctx) {
    char path[k_path_max + 64];
    const char* home = std::getenv("HOME");
    int32_t status = pelu_screenshot_path(home, static_cast<int64_t>(std::time(nullptr)), path, sizeof(path));
    if (status != 0) return glueReportError(status, "save_screenshot", __LINE__), status;
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return glueReportError(PELU_ERR_INVALID, "save_screenshot", __LINE__), PELU_ERR_INVALID;
    save_graphics_image(glueGetGraphicsContext(ctx), file);
    std::fclose(file);
    return 0;
}

void prv_help() {
    const char* rows[] = {
        "a          toggle autotest on/off",    "shift + a  run autotest on the top view",
        "d          start the draw test",       "f          toggle ROM files",
        "g          toggle the grid",           "k          print this help",
        "m          print memory pool usage",   "p          print the top view",
        "s          save a screenshot",         "t          toggle the event trace",
        "enter      pause or resume the clock", "left/right step the paused clock",
    };
    pelu_log("Debug keys:");
    for (const char* row : rows) pelu_log("         %s + %s", "cmd", row);
}

// Runs a debug key; false when the code is none.
bool prv_debug_key(PELUglueContext* ctx, int64_t t, uint32_t code) {
    const char* message = nullptr;
    char buffer[300];
    PELUview* top = prv_top(ctx);
    switch (code) {
        case 0x4061: {
            bool on = glueGetFlag(ctx, PELU_OPT_AUTOTEST) == 0;
            glueSetFlag(ctx, PELU_OPT_AUTOTEST, on ? 1 : 0);
            if (on) {
                glueSetTestTime(ctx, PELU_AUTOTEST_CLOCK_SECONDS * 1000);
            } else {
                glueResetTestTime(ctx);
            }
            glueSignalMainThread(ctx, 2);
            message = on ? "Autotest enabled" : "Autotest disabled";
            break;
        }
        case 0x5041:
        case 0x5061:
            if (top != nullptr) autotest_views(top);
            break;
        case 0x4063:
        case 0x5043:
        case 0x5063: break;
        case 0x4064:
            if (static_cast<int32_t>(ctx->value12) < 1) glueSetValue(ctx, 12, 500);
            glueSetFlag(ctx, PELU_OPT_DRAW_TEST, 1);
            message = "Draw test started";
            break;
        case 0x4066: {
            bool rom = glueGetFlag(ctx, PELU_OPT_ROM_FILES) == 0;
            glueSetFlag(ctx, PELU_OPT_ROM_FILES, rom ? 1 : 0);
            glueSignalMainThread(ctx, rom ? 5 : 2);
            message = rom ? "Use ROMFS" : "Use disk files";
            break;
        }
        case 0x4067: glueSetFlag(ctx, PELU_OPT_GRID, glueGetFlag(ctx, PELU_OPT_GRID) == 0 ? 1 : 0); break;
        case 0x406B: prv_help(); break;
        case 0x406D:
        case 0x504D:
        case 0x506D: gluePrintMemoryUsage(ctx); break;
        case 0x600D:
            glueResetMemoryPoolUsed(ctx);
            message = "Memory pool peak usage value cleared";
            break;
        case 0x600F: glueSetFlag(ctx, PELU_OPT_ROTATED, glueGetFlag(ctx, PELU_OPT_ROTATED) == 0 ? 1 : 0); break;
        case 0x4070:
            if (top != nullptr) pelu_log("PELU: print %s", top->data->name);
            break;
        case 0x5050:
        case 0x5070: break;
        case 0x6010:
        case 0x6070:
            for (PELUview* v = pelu_first_view(ctx); v != nullptr; v = v->next) {
                pelu_log("PELU: print view: %s", v->data->name);
                pelu_log("PELU: end of view: %s", v->data->name);
            }
            break;
        case 0x5052:
        case 0x5072:
            prv_send_topmost(ctx, t, kpelu_ev_reload);
            message = "View reloaded";
            break;
        case 0x6012: {
            int32_t w = 0, h = 0;
            get_canvas_size(glueGetCanvasContext(ctx), &w, &h);
            prv_dispatch(ctx, t, kpelu_ev_orientate, 0);
            message = w > h ? "Changed to portrait orientation" : "Changed to landscape orientation";
            break;
        }
        case 0x4073:
            prv_save_screenshot(ctx);
            message = "Screenshot saved to desktop";
            break;
        case 0x5053:
        case 0x5073:
            prv_send_topmost(ctx, t, kpelu_ev_pause);
            message = "Pause event sent";
            break;
        case 0x6013:
            prv_send_topmost(ctx, t, kpelu_ev_resume);
            message = "Resume event sent";
            break;
        case 0x4074: {
            bool on = pelu_get_trace_hook(ctx) != trace_event;
            pelu_set_trace_hook(ctx, on ? trace_event : nullptr);
            message = on ? "Event trace enabled" : "Event traces disabled";
            break;
        }
        case 0x5054:
        case 0x5074: {
            bool on = pelu_get_trace_hook(ctx) != trace_callback;
            pelu_set_trace_hook(ctx, on ? trace_callback : nullptr);
            if (!on) reset_profiler(0);
            message = on ? "Callback trace enabled" : "Callback traces disabled";
            break;
        }
        case 0x400D:
            if (glueGetDebugTime(ctx) != 0) {
                glueSetDebugTime(ctx, 0);
                message = "Clock resumed";
            } else {
                glueSetDebugTime(ctx, 1);
                message = "Clock paused";
            }
            break;
        case 0x4F53: glueSetDebugTime(ctx, 1); break;
        case 0x4F51: glueSetDebugTime(ctx, -1); break;
        default: return false;
    }
    (void)buffer;
    if (message != nullptr) pelu_log("PELU: %s", message);
    return true;
}

// Key remapping through the keymap children of the focused element and its ancestors.
uint32_t prv_remap(PELUview* view, int32_t start, uint32_t word) {
    for (int32_t e = start; pelu_elem_valid(view, e); e = pelu_elem_parent(view, e)) {
        int32_t end = e + static_cast<int32_t>(pelu_elem_subtree(view, e));
        for (int32_t c = e + static_cast<int32_t>(pelu_elem_own(view, e)); c < end && pelu_elem_valid(view, c);) {
            if (pelu_elem_kind_index(view, c) == PELU_KIND_INDEX_KEYMAP) {
                uint32_t key = pelu_elem_attr(view, c, kpelu_attr_key, PELU_KEY_NONE);
                uint32_t code = pelu_elem_attr(view, c, kpelu_attr_code, PELU_KEY_NONE);
                if (key == word && code != PELU_KEY_NONE) word = code;
            }
            int32_t next = pelu_elem_skip(view, c);
            if (next == k_undef) break;
            c = next;
        }
    }
    return word;
}

bool prv_displayed(PELUview* view, int32_t e) { return get_svgml_display(view, e) != PELU_PROP_NONE; }

int32_t prv_shortcut_candidate(PELUview* view, int32_t root, uint32_t word) {
    int32_t window_end = static_cast<int32_t>(view->end);
    int32_t candidate = k_undef;
    for (int32_t e = root; e != k_undef && e < window_end && pelu_elem_valid(view, e);) {
        if (pelu_elem_skipped_kind(view, e)) {
            e = pelu_elem_skip(view, e);
            continue;
        }
        if (pelu_elem_has_attr(view, e, kpelu_attr_shortcut) && prv_displayed(view, e)) {
            uint32_t sc = pelu_elem_attr(view, e, kpelu_attr_shortcut, PELU_KEY_NONE);
            bool equal = sc == word;
            bool passes = candidate != k_undef && (sc == PELU_KEY_NONE || sc == PELU_KEY_INHERIT);
            if (equal || passes) {
                window_end = e + static_cast<int32_t>(pelu_elem_subtree(view, e));
                if (equal || sc == PELU_KEY_INHERIT) candidate = e;
            }
        }
        e = pelu_elem_next(view, e);
    }
    return candidate;
}

std::vector<int32_t> prv_focusables(PELUview* view, int32_t root) {
    std::vector<int32_t> out;
    for (int32_t e = root; pelu_elem_valid(view, e);) {
        if (pelu_elem_skipped_kind(view, e)) {
            e = pelu_elem_skip(view, e);
            continue;
        }
        if (get_svgml_focusable(view, e) == PELU_FOCUSABLE_TRUE) out.push_back(e);
        e = pelu_elem_next(view, e);
    }
    return out;
}

void prv_move_focus(PELUview* view, int32_t root, bool forward) {
    std::vector<int32_t> all = prv_focusables(view, root);
    auto focused = static_cast<int32_t>(pelu_view_tracked(view, kpelu_tracked_focused));
    int32_t next = k_undef;
    int32_t index = -1;
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i] == focused) index = static_cast<int32_t>(i);
    }
    auto n = static_cast<int32_t>(all.size());
    if (index < 0) {
        if (n > 0) next = forward ? all[0] : all[static_cast<size_t>(n - 1)];
    } else if (n > 1) {
        next = all[static_cast<size_t>((index + (forward ? 1 : n - 1)) % n)];
    }
    if (next == k_undef) {
        set_event_focus(view, k_undef, 0, 0, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED);
    } else {
        set_event_focus(view, next, 1, 1, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED);
    }
}

bool prv_has_word(const char* text, const char* word) {
    size_t n = std::strlen(word);
    for (const char* p = text; *p != '\0';) {
        while (*p == ' ') ++p;
        const char* q = p;
        while (*q != '\0' && *q != ' ') ++q;
        if (static_cast<size_t>(q - p) == n && std::strncmp(p, word, n) == 0) return true;
        p = q;
    }
    return false;
}

}  // namespace

bool pelu_is_hardware_key(uint32_t code) {
    uint32_t k = code & 0xFFF;
    return (k >= PELU_KEY_F1 && k <= PELU_KEY_F8) || k == PELU_KEY_CANCEL;
}

int32_t handle_key_down(PELUglueContext* ctx, int64_t t, uint32_t key) {
    PELUeventContext* ec = pelu_event_context(ctx);
    if (ec == nullptr) return PELU_ERR_INVALID;
    uint32_t code = prv_key_code(ctx, key);
    if (ec->held_key != 0 && code != ec->held_key) {
        uint32_t held = ec->held_key;
        ec->held_key = 0;
        ec->hold_state = 0;
        prv_dispatch(ctx, t, kpelu_ev_keypress, held);
    }
    if (prv_top(ctx) != nullptr && prv_debug_key(ctx, t, code)) {
        ec->held_key = 0;
        ec->hold_state = 0;
        pelu_request_redraw(ctx);
        return 0;
    }
    if (ec->pressed_key == 0) {
        ec->pressed_key = static_cast<uint16_t>(code);
        prv_dispatch(ctx, t, kpelu_ev_keydown, code);
    }
    if (pelu_is_hardware_key(code)) {
        if (ec->hold_state != 0) return 0;  // the host's key repeat
        ec->held_key = static_cast<uint16_t>(code);
        ec->hold_state = 1;
        ec->hold_start = t;
        glueTimerFunc(ctx, PELU_LONG_KEYPRESS_MS, long_keypress_timer_callback, 0);
        return 0;
    }
    prv_dispatch(ctx, t, kpelu_ev_keypress, code);
    return 0;
}

int32_t handle_key_up(PELUglueContext* ctx, int64_t t) {
    PELUeventContext* ec = pelu_event_context(ctx);
    if (ec == nullptr) return glueReportError(PELU_ERR_INVALID, "glue_keyboard_up", __LINE__), PELU_ERR_INVALID;
    if (ec->held_key != 0 && pelu_is_hardware_key(ec->held_key)) prv_dispatch(ctx, t, kpelu_ev_keypress, ec->held_key);
    if (ec->pressed_key != 0) {
        uint32_t pressed = ec->pressed_key;
        ec->pressed_key = 0;
        prv_dispatch(ctx, t, kpelu_ev_keyup, pressed);
    }
    ec->held_key = 0;
    ec->hold_state = 0;
    return 0;
}

int32_t glue_keyboard(PELUglueContext* ctx, uint32_t tick, int32_t byte, int32_t, int32_t) {
    int32_t entered = pelu_event_enter_actions(ctx);
    if (entered < 0) return glueReportError(PELU_ERR_INVALID, "glue_keyboard", __LINE__), PELU_ERR_INVALID;
    PELUeventContext* ec = pelu_event_context(ctx);
    auto b = static_cast<uint32_t>(byte) & 0xFF;
    bool deliver = true;
    uint32_t key = b;
    if (b >= 0x80 && b < 0xC0) {
        ec->utf8_accumulator = (ec->utf8_accumulator << 6) | static_cast<int32_t>(b & 0x3F);
        if (ec->utf8_left > 0) --ec->utf8_left;
        deliver = ec->utf8_left == 0;
        key = static_cast<uint32_t>(ec->utf8_accumulator);
    } else if ((b & 0xE0) == 0xC0) {
        ec->utf8_accumulator = static_cast<int32_t>(b & 0x1F);
        ec->utf8_left = 1;
        deliver = false;
    } else if ((b & 0xF0) == 0xE0) {
        ec->utf8_accumulator = static_cast<int32_t>(b & 0x0F);
        ec->utf8_left = 2;
        deliver = false;
    } else if ((b & 0xF8) == 0xF0) {
        ec->utf8_accumulator = static_cast<int32_t>(b & 0x07);
        ec->utf8_left = 3;
        deliver = false;
    }
    if (deliver) handle_key_down(ctx, tick, key);
    if (entered == 1) pelu_event_leave_actions(ctx, tick);
    return 0;
}

int32_t glue_special(PELUglueContext* ctx, uint32_t tick, int32_t key, int32_t, int32_t) {
    int32_t entered = pelu_event_enter_actions(ctx);
    if (entered < 0) return PELU_ERR_INVALID;
    handle_key_down(ctx, tick, static_cast<uint32_t>(key));
    if (entered == 1) pelu_event_leave_actions(ctx, tick);
    return 0;
}

int32_t glue_keyboard_up(PELUglueContext* ctx, uint32_t tick, int32_t, int32_t, int32_t) {
    int32_t entered = pelu_event_enter_actions(ctx);
    if (entered < 0) return glueReportError(PELU_ERR_INVALID, "glue_keyboard_up", __LINE__), PELU_ERR_INVALID;
    handle_key_up(ctx, tick);
    if (entered == 1) pelu_event_leave_actions(ctx, tick);
    return 0;
}

int32_t glue_special_up(PELUglueContext* ctx, uint32_t tick, int32_t key, int32_t x, int32_t y) {
    return glue_keyboard_up(ctx, tick, key, x, y);
}

int32_t long_keypress_timer_callback(PELUglueContext* ctx, uint32_t tick, uint32_t) {
    int32_t entered = pelu_event_enter_actions(ctx);
    if (entered < 0) return PELU_ERR_INVALID;
    PELUeventContext* ec = pelu_event_context(ctx);
    int64_t t = tick;
    if (ec->held_key != 0 && pelu_is_hardware_key(ec->held_key)) {
        int64_t due = ec->hold_start + PELU_LONG_KEYPRESS_MS;
        if (t + 10 < due) {
            glueTimerFunc(ctx, static_cast<uint32_t>(due - t), long_keypress_timer_callback, 0);
        } else {
            uint32_t held = ec->held_key | PELU_KEY_ALT;
            ec->held_key = 0;
            prv_dispatch(ctx, t, kpelu_ev_keypress, held);
        }
    }
    if (entered == 1) pelu_event_leave_actions(ctx, t);
    return 0;
}

int32_t reset_long_keypress_detection(PELUview* view) {
    PELUeventContext* ec = pelu_view_event_context(view);
    if (ec == nullptr) {
        return glueReportError(PELU_ERR_INVALID, "reset_long_keypress_detection", __LINE__), PELU_ERR_INVALID;
    }
    if (ec->pressed_key != 0) {
        uint32_t pressed = ec->pressed_key;
        ec->pressed_key = 0;
        prv_dispatch(view->glue, glueGetTicks(), kpelu_ev_keyup, pressed);
    }
    if (ec->held_key == 0 || !pelu_is_hardware_key(ec->held_key)) ec->hold_state = 0;
    return 0;
}

// ---- delivery in a view ----

int32_t send_key_event(PELUview* view, int32_t root, int64_t t, uint32_t code, int64_t key) {
    PELUeventContext* ec = pelu_view_event_context(view);
    if (ec == nullptr) return glueReportError(PELU_ERR_INVALID, "send_key_event", __LINE__), PELU_ERR_INVALID;
    PELUglueContext* ctx = view->glue;
    if (code == kpelu_ev_keypress && key != PELU_WORD_UNDEFINED) {
        glueNotifyUiEvent(ctx, k_cursor_hidden, nullptr);
        if (!ec->keyboard_mode) {
            ec->keyboard_mode = 1;
            PELUview* top = prv_top(ctx);
            if (top != nullptr && pelu_view_tracked(top, kpelu_tracked_hovered) != PELUundefined) {
                trigger_event_animations(top, pelu_view_tracked(top, kpelu_tracked_hovered), t, kpelu_ev_mouseout, 0);
            }
        }
    }
    if (!pelu_elem_valid(view, root))
        return glueReportError(PELU_ERR_INVALID, "send_key_event", __LINE__), PELU_ERR_INVALID;
    auto focused = static_cast<int32_t>(pelu_view_tracked(view, kpelu_tracked_focused));
    uint32_t word = prv_remap(view, pelu_elem_valid(view, focused) ? focused : root, static_cast<uint32_t>(key));
    auto word_arg = static_cast<int64_t>(reinterpret_cast<intptr_t>(&word));
    PeluLiveRecordGuard live(&word, sizeof word);
    if (word != 0 && pelu_elem_valid(view, focused) && get_svgml_focusable(view, focused) == PELU_FOCUSABLE_TRUE &&
        prv_displayed(view, focused)) {
        int32_t status =
            call_event_handler(view, PELU_REF_SYSTEM, focused, t, code, word, PELU_WORD_UNDEFINED, word_arg);
        if (status == 0 && word == 0) {
            if (static_cast<int32_t>(pelu_view_tracked(view, kpelu_tracked_focused)) == focused) {
                trigger_event_animations(view, static_cast<uint32_t>(focused), t, code, 0);
            }
            return 0;
        }
    }
    int32_t activated = k_undef;
    if (word != 0) {
        int32_t candidate = prv_shortcut_candidate(view, root, word);
        if (candidate != k_undef) {
            if (get_svgml_focusable(view, candidate) == PELU_FOCUSABLE_TRUE) {
                set_event_focus(view, candidate, 1, 1, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED);
            }
            uint32_t saved = word;
            word = PELU_KEY_SELECT;
            int32_t status = call_event_handler(view, PELU_REF_SYSTEM, candidate, t, code, PELU_KEY_SELECT,
                                                PELU_WORD_UNDEFINED, word_arg);
            if (status == 0 && word == 0) {
                trigger_event_animations(view, static_cast<uint32_t>(candidate), t, code, 0);
                activated = candidate;
            } else {
                word = saved;
            }
        }
    }
    if (word != 0) {
        call_event_handler(view, PELU_REF_SYSTEM, PELU_REF_APPLICATION, t, code, word, PELU_WORD_UNDEFINED, word_arg);
    }
    if (code != kpelu_ev_keypress) return 0;
    focused = static_cast<int32_t>(pelu_view_tracked(view, kpelu_tracked_focused));
    switch (word) {
        case PELU_KEY_TAB: prv_move_focus(view, root, true); break;
        case PELU_KEY_BACKTAB: prv_move_focus(view, root, false); break;
        case PELU_KEY_SELECT:
            follow_svgml_links(view, activated != k_undef ? activated : focused, kpelu_ev_activate, PELU_WORD_UNDEFINED,
                               PELU_WORD_UNDEFINED, nullptr, nullptr, 1);
            break;
        case PELU_KEY_BACK:
            if (!(view->flags_b & PELU_VIEW_CLOSING) && !(view->flags_a & PELU_BUILD_INITIAL))
                unload_svgml_view(view, 0);
            break;
        case PELU_KEY_MENU: {
            int32_t where = focused;
            if (!pelu_elem_valid(view, where)) {
                int32_t end = root + static_cast<int32_t>(pelu_elem_subtree(view, root));
                for (int32_t c = root + static_cast<int32_t>(pelu_elem_own(view, root));
                     c < end && pelu_elem_valid(view, c);) {
                    if (pelu_elem_kind_index(view, c) == PELU_KIND_INDEX_A) {
                        where = c;
                        break;
                    }
                    int32_t next = pelu_elem_skip(view, c);
                    if (next == k_undef) break;
                    c = next;
                }
            }
            follow_svgml_links(view, where, kpelu_ev_contextmenu, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED, nullptr,
                               nullptr, 1);
            break;
        }
        default: break;
    }
    return 0;
}

int32_t set_event_focus(PELUview* view, int32_t element, int32_t move, int32_t animate, int64_t x, int64_t y,
                        int64_t value) {
    if (view == nullptr || view->data == nullptr) return PELU_ERR_INVALID;
    PELUelementOffset& focused = pelu_view_tracked(view, kpelu_tracked_focused);
    auto current = static_cast<int32_t>(focused);
    if (move ? element == current : !(element == k_undef || element == current)) return 0;
    int64_t t = glueGetTicks();
    if (focused != PELUundefined) {
        focused = PELUundefined;
        call_event_handler(view, PELU_REF_SYSTEM, current, t, kpelu_ev_focusout, x, y, value);
        trigger_event_animations(view, static_cast<uint32_t>(current), t, kpelu_ev_focusout, 0);
    }
    if (!move || element == k_undef) return 0;
    if (get_svgml_focusable(view, element) != PELU_FOCUSABLE_TRUE) return 0;
    focused = static_cast<PELUelementOffset>(element);
    call_event_handler(view, PELU_REF_SYSTEM, element, t, kpelu_ev_focusin, x, y, value);
    if (animate) trigger_event_animations(view, static_cast<uint32_t>(element), t, kpelu_ev_focusin, 0);
    return 0;
}

int32_t pelu_state_class_text(const char* text, uint32_t code, char* out, uint32_t size) {
    const char* add = nullptr;
    const char* remove = nullptr;
    switch (code) {
        case kpelu_ev_focusin:
            add = "focusin";
            remove = "focusout";
            break;
        case kpelu_ev_focusout:
            add = "focusout";
            remove = "focusin";
            break;
        case kpelu_ev_select:
            add = "selected";
            remove = "unselected";
            break;
        case kpelu_ev_unselect:
            add = "unselected";
            remove = "selected";
            break;
        default: return PELU_ERR_INVALID;
    }
    if (size == 0) return PELU_ERR_INVALID;
    std::string result;
    size_t n = std::strlen(remove);
    for (const char* p = text; *p != '\0';) {
        while (*p == ' ') ++p;
        const char* q = p;
        while (*q != '\0' && *q != ' ') ++q;
        if (q > p && !(static_cast<size_t>(q - p) == n && std::strncmp(p, remove, n) == 0)) {
            if (!result.empty()) result += ' ';
            result.append(p, static_cast<size_t>(q - p));
        }
        p = q;
    }
    if (!prv_has_word(result.c_str(), add)) {
        if (!result.empty()) result += ' ';
        result += add;
    }
    if (result.size() >= size) return PELU_ERR_TOO_LONG_NAME;
    std::memcpy(out, result.c_str(), result.size() + 1);
    return 0;
}

int32_t apply_event_style(PELUview* view, int32_t element, uint32_t code) {
    if (code != kpelu_ev_focusin && code != kpelu_ev_focusout && code != kpelu_ev_select && code != kpelu_ev_unselect) {
        return glueReportError(PELU_ERR_INVALID, "apply_event_style", __LINE__), PELU_ERR_INVALID;
    }
    uint32_t id = pelu_elem_attr(view, element, kpelu_attr_class, 0);
    if (id == 0 || id == 0x80000000u) return 0;
    const char* text = get_svgml_name_string(view, id);
    if (text == nullptr || text[0] == '\0') return 0;
    char current[k_class_max + 1];
    std::snprintf(current, sizeof(current), "%s", text);
    char updated[k_class_max + 1];
    if (pelu_state_class_text(current, code, updated, sizeof(updated)) != 0) return PELU_ERR_INVALID;
    PELUelementHandle h = create_temporary_xml_elem_handle(view, static_cast<uint32_t>(element));
    const PELUattributeRow* row = get_xml_attribute_row(kpelu_attr_class - 1);
    int32_t status = parse_and_set_xml_elem_attribute(view, h, row->descriptor, updated, std::strlen(updated));
    delete_xml_elem_handle(view, h);
    return status;
}

int32_t pelu_screenshot_path(const char* home, int64_t epoch_seconds, char* out, uint32_t size) {
    time_t seconds = static_cast<time_t>(epoch_seconds);
    struct tm local = {};
    localtime_r(&seconds, &local);
    char path[k_path_max + 64];
    int n = std::snprintf(path, sizeof(path), "%s/Desktop/Screen Shot %d-%d-%d at %d.%d.%d.png",
                          home != nullptr ? home : "", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                          local.tm_hour, local.tm_min, local.tm_sec);
    if (n < 0 || n >= static_cast<int>(k_path_max) || static_cast<uint32_t>(n) >= size) return PELU_ERR_TOO_LONG_NAME;
    std::memcpy(out, path, static_cast<size_t>(n) + 1);
    return 0;
}
