#include "qx_private/qx_mfgtest/qxsys_mfgGfxCmdTable.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <fcntl.h>

#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxpub_file_stub.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "qx_private/qx_gui/qxutil_gfx.h"
#include "qx_private/qx_gui/qx_gui_wm.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_mftest_records.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

namespace {

constexpr uint32_t kDown = 1;
constexpr uint32_t kUp = 2;
constexpr uint32_t kMove = 4;
constexpr int32_t kCentre = 168;
constexpr int32_t kStep = 28;
constexpr int32_t kSwipeSteps = 6;
constexpr uint32_t kShutdownLimitMs = 10000;

struct tSymbol {
    const char* name;
    char axis;
    int32_t value;
};
const tSymbol qx_mfg_gfx_coords[] = {
    {"b2", 'y', 305}, {"b", 'y', 335},  {"r", 'x', 335}, {"t2", 'y', 40},  {"t", 'y', 0},   {"l", 'x', 0},
    {"cy", 'y', 168}, {"cx", 'x', 168}, {"ql", 'x', 84}, {"qr", 'x', 252}, {"qt", 'y', 84}, {"qb", 'y', 252},
};
struct tSpeed {
    const char* name;
    int32_t ms;
};
const tSpeed qx_mfg_gfx_speeds[] = {{"d", 1500}, {"n", 500}, {"s", 65}, {"m", 35}, {"f", 25}};

const tQxMfgGfxOps kDefaultOps = {Qx_WM_InjectTouch, Qx_Vos_Sleep};
tQxMfgGfxOps s_ops = kDefaultOps;
int32_t s_control_end_count = 20;
std::atomic<const tQxMfgGfxSystemAppOps*> s_system_app{nullptr};

void prv_touch(uint32_t type, int32_t x, int32_t y) {
    s_ops.inject_touch(type, static_cast<int16_t>(x), static_cast<int16_t>(y), Qx_Vos_GetTimeMs());
}

void prv_pause(uint32_t ms) { s_ops.sleep(ms); }

eQxStatus prv_tap(int32_t x, int32_t y) {
    prv_touch(kDown, x, y);
    prv_touch(kUp, x, y);
    return Qx_Mftest_Pass();
}

// ---- touches and taps ----

eQxStatus Qx_MfgCmd_gfx_td(int32_t, char** words) {
    prv_touch(kDown, atoi(words[1]), atoi(words[2]));
    return Qx_Mftest_Pass();
}

eQxStatus Qx_MfgCmd_gfx_tu(int32_t, char** words) {
    prv_touch(kUp, atoi(words[1]), atoi(words[2]));
    return Qx_Mftest_Pass();
}

eQxStatus Qx_MfgCmd_gfx_tul(int32_t, char**) { return prv_tap(10, 10); }
eQxStatus Qx_MfgCmd_gfx_tum(int32_t, char**) { return prv_tap(168, 10); }
eQxStatus Qx_MfgCmd_gfx_tur(int32_t, char**) { return prv_tap(326, 10); }
eQxStatus Qx_MfgCmd_gfx_tml(int32_t, char**) { return prv_tap(10, 168); }
eQxStatus Qx_MfgCmd_gfx_tc(int32_t, char**) { return prv_tap(168, 168); }
eQxStatus Qx_MfgCmd_gfx_tmr(int32_t, char**) { return prv_tap(326, 168); }
eQxStatus Qx_MfgCmd_gfx_tbl(int32_t, char**) { return prv_tap(10, 326); }
eQxStatus Qx_MfgCmd_gfx_tbm(int32_t, char**) { return prv_tap(168, 326); }
eQxStatus Qx_MfgCmd_gfx_tbr(int32_t, char**) { return prv_tap(326, 326); }

eQxStatus Qx_MfgCmd_gfx_txy(int32_t count, char** words) {
    const int32_t x = atoi(words[1]);
    const int32_t y = atoi(words[2]);
    prv_touch(kDown, x, y);
    if (count > 3) {
        const int32_t pause = atoi(words[3]);
        if (pause != 0) {
            prv_pause(static_cast<uint32_t>(pause));
        }
    }
    prv_touch(kUp, x, y);
    return Qx_Mftest_Pass();
}

eQxStatus Qx_MfgCmd_gfx_tsize(int32_t, char**) {
    Qx_Print_Format("[width,height]=[%d,%d]\r\n", QX_MFG_GFX_SCREEN_MAX + 1, QX_MFG_GFX_SCREEN_MAX + 1);
    return Qx_Mftest_Pass();
}

// ---- fixed swipes ----

uint32_t prv_fixed_pause(const char* word) {
    if (strcmp(word, "m") == 0) {
        return 35;
    }
    return strcmp(word, "s") == 0 ? 65 : 25;
}

// dx, dy: the direction of one step; the up lands at (up_x, up_y).
eQxStatus prv_fixed_swipe(const char* speed, int32_t first_x, int32_t first_y, int32_t dx, int32_t dy, int32_t up_x,
                          int32_t up_y) {
    const uint32_t pause = prv_fixed_pause(speed);
    prv_touch(kDown, kCentre, kCentre);
    for (int32_t i = 0; i < kSwipeSteps; ++i) {
        prv_pause(pause);
        prv_touch(kMove, first_x + dx * i, first_y + dy * i);
    }
    prv_touch(kUp, up_x, up_y);
    return Qx_Mftest_Pass();
}

eQxStatus Qx_MfgCmd_gfx_su(int32_t, char** w) { return prv_fixed_swipe(w[1], kCentre, kCentre, 0, -kStep, 168, 0); }
eQxStatus Qx_MfgCmd_gfx_sd(int32_t, char** w) { return prv_fixed_swipe(w[1], kCentre, kCentre, 0, kStep, 168, 336); }
eQxStatus Qx_MfgCmd_gfx_sl(int32_t, char** w) { return prv_fixed_swipe(w[1], 140, kCentre, -kStep, 0, 0, 168); }
eQxStatus Qx_MfgCmd_gfx_sr(int32_t, char** w) { return prv_fixed_swipe(w[1], 196, kCentre, kStep, 0, 336, 168); }

// ---- control swipes ----

eQxStatus Qx_MfgCmd_gfx_ccs(int32_t, char** words) {
    s_control_end_count = static_cast<int32_t>(strtol(words[1], nullptr, 0));
    return Qx_Mftest_Pass();
}

// The on-screen complaint and FAIL 1, for a value read wider than 32 bits.
void prv_off_screen(long value) {
    const long shown = value < INT32_MIN ? INT32_MIN : (value > INT32_MAX ? INT32_MAX : value);
    Qx_Print_Format("coordinate %d must be on-screen [%d,%d]\r\n", static_cast<int32_t>(shown), 0,
                    QX_MFG_GFX_SCREEN_MAX);
    Qx_Mftest_Fail(1);
}

// One pixel at a time from `from` to `to` along one axis (step +1 or -1) at the
// fixed other coordinate; vertical when the moving axis is y. The console is busy
// for the whole swipe, so a point off the screen (a mistyped or wrapped number)
// is refused rather than walked to, a pixel and a pause at a time.
eQxStatus prv_control_swipe(long fixed_word, long from_word, long to_word, int32_t step, bool vertical) {
    for (long value : {fixed_word, from_word, to_word}) {
        if (value < 0 || value > QX_MFG_GFX_SCREEN_MAX) {
            prv_off_screen(value);
            return kqx_error;
        }
    }
    const int32_t fixed = static_cast<int32_t>(fixed_word);
    const int32_t from = static_cast<int32_t>(from_word);
    const int32_t to = static_cast<int32_t>(to_word);
    if ((step < 0 && from < to) || (step > 0 && from > to)) {
        return Qx_Mftest_Pass();
    }
    auto at = [&](uint32_t type, int32_t moving) {
        if (vertical) {
            prv_touch(type, fixed, moving);
        } else {
            prv_touch(type, moving, fixed);
        }
    };
    at(kDown, from);
    for (int32_t v = from + step; step < 0 ? v > to : v < to; v += step) {
        if (v % 4 == 0) {
            prv_pause(1);
        }
        at(kMove, v);
    }
    for (int32_t i = 0; i < s_control_end_count; ++i) {
        prv_pause(1);
        at(kMove, to);
    }
    at(kUp, to);
    return Qx_Mftest_Pass();
}

long prv_num(const char* word) { return strtol(word, nullptr, 0); }

eQxStatus Qx_MfgCmd_gfx_csu(int32_t, char** w) {
    return prv_control_swipe(prv_num(w[1]), prv_num(w[2]), prv_num(w[3]), -1, true);
}
eQxStatus Qx_MfgCmd_gfx_csd(int32_t, char** w) {
    return prv_control_swipe(prv_num(w[1]), prv_num(w[2]), prv_num(w[3]), 1, true);
}
eQxStatus Qx_MfgCmd_gfx_csl(int32_t, char** w) {
    return prv_control_swipe(prv_num(w[2]), prv_num(w[1]), prv_num(w[3]), -1, false);
}
eQxStatus Qx_MfgCmd_gfx_csr(int32_t, char** w) {
    return prv_control_swipe(prv_num(w[2]), prv_num(w[1]), prv_num(w[3]), 1, false);
}

// ---- custom swipes and drag-and-drop ----

bool prv_is_query(const char* word) { return strcmp(word, "?") == 0; }

int32_t prv_word_or(int32_t count, char** words, int32_t index, int32_t fallback) {
    return index < count ? static_cast<int32_t>(strtol(words[index], nullptr, 10)) : fallback;
}

uint32_t prv_sleep_word(int32_t count, char** words, int32_t index) {
    return index < count ? static_cast<uint32_t>(strtoul(words[index], nullptr, 10)) : 0u;
}

// "suc" (up, true) and "sdc" (down, false).
eQxStatus prv_vertical_custom(int32_t count, char** words, bool up) {
    if (prv_is_query(words[1])) {
        Qx_MfgGfx_PrintSymbols();
        return Qx_Mftest_Pass();
    }
    int32_t duration = 0;
    if (!Qx_MfgGfx_ParseSpeed(words[1], &duration)) {
        return kqx_error;
    }
    const int32_t traces = prv_word_or(count, words, 2, 0);
    int32_t start = up ? QX_MFG_GFX_SCREEN_MAX : 0;
    int32_t end = up ? 0 : QX_MFG_GFX_SCREEN_MAX;
    if (count > 3 && !Qx_MfgGfx_ParseCoordinate(words[3], 'y', &start)) {
        return kqx_error;
    }
    if (count > 4) {
        if (!Qx_MfgGfx_ParseCoordinate(words[4], 'y', &end)) {
            return kqx_error;
        }
        if (up && end >= start) {
            Qx_Print_Format("last coordindate must be above first one (last > first)\r\n");
            return Qx_Mftest_Fail(1);
        }
        if (!up && start >= end) {
            Qx_Print_Format("last coordindate must be above first one (first < last)\r\n");
            return Qx_Mftest_Fail(1);
        }
    }
    const int32_t moves = prv_word_or(count, words, 5, 0);
    const uint32_t sleep_ms = prv_sleep_word(count, words, 6);
    if (traces == 1) {
        Qx_Print_Format("DOWN: [x=%d, y=%d]\r\n", kCentre, start);
    }
    prv_touch(kDown, kCentre, start);
    return Qx_MfgGfx_Drag(kCentre, start, kCentre, end, duration, moves, sleep_ms, traces);
}

eQxStatus Qx_MfgCmd_gfx_suc(int32_t count, char** words) { return prv_vertical_custom(count, words, true); }
eQxStatus Qx_MfgCmd_gfx_sdc(int32_t count, char** words) { return prv_vertical_custom(count, words, false); }

eQxStatus Qx_MfgCmd_gfx_shc(int32_t count, char** words) {
    if (prv_is_query(words[1])) {
        Qx_MfgGfx_PrintSymbols();
        return Qx_Mftest_Pass();
    }
    int32_t duration = 0;
    int32_t start = 0;
    int32_t end = 0;
    if (!Qx_MfgGfx_ParseSpeed(words[1], &duration) || !Qx_MfgGfx_ParseCoordinate(words[3], 'x', &start) ||
        !Qx_MfgGfx_ParseCoordinate(words[4], 'x', &end)) {
        return kqx_error;
    }
    const int32_t traces = prv_word_or(count, words, 2, 0);
    const int32_t moves = prv_word_or(count, words, 5, 0);
    const uint32_t sleep_ms = prv_sleep_word(count, words, 6);
    if (traces == 1) {
        Qx_Print_Format("DOWN: [x=%d, y=%d]\r\n", start, kCentre);
    }
    prv_touch(kDown, start, kCentre);
    return Qx_MfgGfx_Drag(start, kCentre, end, kCentre, duration, moves, sleep_ms, traces);
}

eQxStatus Qx_MfgCmd_gfx_dnd(int32_t count, char** words) {
    if (prv_is_query(words[1])) {
        Qx_MfgGfx_PrintSymbols();
        return Qx_Mftest_Pass();
    }
    if (count < 8) {
        Qx_Print_Format("arguments missing\r\n");
        return Qx_Mftest_Fail(1);
    }
    int32_t duration = 0;
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t longpress = QX_MFG_GFX_LONGTAP_MS;
    if (!Qx_MfgGfx_ParseSpeed(words[1], &duration) || !Qx_MfgGfx_ParseCoordinate(words[3], 'x', &x0) ||
        !Qx_MfgGfx_ParseCoordinate(words[4], 'y', &y0)) {
        return kqx_error;
    }
    if (strcmp(words[5], "-") != 0 && !Qx_MfgGfx_ParseSpeed(words[5], &longpress)) {
        return kqx_error;
    }
    if (longpress < QX_MFG_GFX_LONGTAP_MS) {
        Qx_Print_Format("Longpress duration is less than GUI longtap threshold time (%dms)\r\n", QX_MFG_GFX_LONGTAP_MS);
        return Qx_Mftest_Fail(1);
    }
    if (!Qx_MfgGfx_ParseCoordinate(words[6], 'x', &x1) || !Qx_MfgGfx_ParseCoordinate(words[7], 'y', &y1)) {
        return kqx_error;
    }
    const int32_t traces = prv_word_or(count, words, 2, 0);
    const int32_t moves = prv_word_or(count, words, 8, 2);
    if (moves < 0) {
        return Qx_Mftest_Fail(1);
    }
    const uint32_t sleep_ms = prv_sleep_word(count, words, 9);
    if (traces == 1) {
        Qx_Print_Format("DOWN: [x=%d, y=%d, time=%d]\r\n", x0, y0, longpress);
    }
    prv_touch(kDown, x0, y0);
    prv_pause(static_cast<uint32_t>(longpress));
    return Qx_MfgGfx_Drag(x0, y0, x1, y1, duration, moves, sleep_ms, traces);
}

// ---- gestures, windows and display state ----

eQxStatus prv_profile(uint32_t event) {
    Qx_WM_ProfileEvent(event);
    return Qx_Mftest_Pass();
}
eQxStatus Qx_MfgCmd_gfx_pwu(int32_t, char**) { return prv_profile(2); }
eQxStatus Qx_MfgCmd_gfx_wu(int32_t, char**) { return prv_profile(3); }
eQxStatus Qx_MfgCmd_gfx_wd(int32_t, char**) { return prv_profile(4); }
eQxStatus Qx_MfgCmd_gfx_dt(int32_t, char**) { return prv_profile(5); }

void Qx_MfgGfx_PrintWindow(tQxWmWindow* window) {
    const uint32_t parent = window->parent != nullptr ? static_cast<uint32_t>(window->parent->handle) : 0u;
    Qx_Mftest_Data(7, "handle", kqx_mftest_u32 | QX_MFTEST_HEX, static_cast<uint32_t>(window->handle), "name",
                   kqx_mftest_text, window->name, "x", kqx_mftest_s16, static_cast<int>(window->frame.x), "y",
                   kqx_mftest_s16, static_cast<int>(window->frame.y), "w", kqx_mftest_u16,
                   static_cast<int>(window->frame.width), "h", kqx_mftest_u16, static_cast<int>(window->frame.height),
                   "parent", kqx_mftest_u32 | QX_MFTEST_HEX, parent);
}

eQxStatus Qx_MfgCmd_gfx_wmls(int32_t count, char** words) {
    const bool visual = count > 1 && strcmp(words[1], "1") == 0;
    Qx_Mftest_Data(1, "iteration_order", kqx_mftest_text, visual ? "visual" : "creation");
    Qx_WM_ForEachWindow(Qx_MfgGfx_PrintWindow, visual ? 1u : 0u);
    return Qx_Mftest_Pass();
}

eQxStatus Qx_MfgCmd_gfx_wmmv(int32_t, char** words) {
    Qx_WM_MoveWindow(atoi(words[1]), static_cast<int16_t>(atoi(words[2])), static_cast<int16_t>(atoi(words[3])));
    return Qx_Mftest_Pass();
}

eQxStatus Qx_MfgCmd_gfx_wmshow(int32_t, char** words) {
    Qx_WM_SetWindowResumed(atoi(words[1]), atoi(words[2]) != 0 ? 1 : 0);
    return Qx_Mftest_Pass();
}

eQxStatus Qx_MfgCmd_gfx_wmontop(int32_t, char** words) {
    Qx_WM_SetWindowAlwaysOnTop(atoi(words[1]), atoi(words[2]) != 0 ? 1 : 0);
    return Qx_Mftest_Pass();
}

eQxStatus Qx_MfgCmd_gfx_wmmvup(int32_t, char** words) {
    WM_RaiseInGroup(atoi(words[1]));
    return Qx_Mftest_Pass();
}

eQxStatus Qx_MfgCmd_gfx_wmmvdn(int32_t, char** words) {
    WM_LowerInGroup(atoi(words[1]));
    return Qx_Mftest_Pass();
}

eQxStatus Qx_MfgCmd_gfx_wmclip(int32_t, char** words) {
    const tQxWmRect clip = {static_cast<int16_t>(atoi(words[2])), static_cast<int16_t>(atoi(words[3])),
                            static_cast<uint16_t>(atoi(words[4])), static_cast<uint16_t>(atoi(words[5]))};
    Qx_WM_SetWindowPaintClip(atoi(words[1]), clip.width != 0 && clip.height != 0 ? &clip : nullptr);
    return Qx_Mftest_Pass();
}

eQxStatus Qx_MfgCmd_gfx_shutdown(int32_t, char**) {
    const tQxMfgGfxSystemAppOps* ops = s_system_app.load();
    const bool ended = ops != nullptr && ops->shutdown(kShutdownLimitMs) == kqx_msg_handled;
    return ended ? Qx_Mftest_Pass() : Qx_Mftest_Fail(2);
}

eQxStatus Qx_MfgCmd_gfx_launchsys(int32_t, char**) {
    const tQxMfgGfxSystemAppOps* ops = s_system_app.load();
    bool running = false;
    if (ops == nullptr || ops->is_running(&running) != kqx_msg_handled) {
        return Qx_Mftest_Fail(2);
    }
    return ops->launch() == kqx_ok ? Qx_Mftest_Pass() : Qx_Mftest_Fail(3);
}

eQxStatus Qx_MfgCmd_gfx_wmstate(int32_t, char**) {
    Qx_Mftest_Data(1, "running", kqx_mftest_u8, Qx_WM_IsDisplayOn() ? 1 : 0);
    Qx_Mftest_Data(1, "in aod", kqx_mftest_u8, Qx_WM_IsAodActive() ? 1 : 0);
    return Qx_Mftest_Pass();
}

eQxStatus Qx_MfgCmd_gfx_mde(int32_t count, char**) {
    if (count == 3) {
        Qx_Print_Format("MUST build with QX_GUI_DEBUG_MEMORY for this functionality.\r\n");
        return Qx_Mftest_Fail(2);
    }
    Qx_Print_Format("USAGE: gfxShow [0/1]=[enable/disable] owner\r\n");
    return Qx_Mftest_Fail(1);
}

// ---- test windows and their painting thread ----

static constexpr char kQxSource[] = "qxsys_mfgGfxCmdTable.cpp";
constexpr int16_t kWindowQueueDepth = 6;
constexpr uint32_t kWindowQueuePayload = 32;
constexpr uint16_t kWindowThreadStack = 1024;
constexpr uint8_t kWindowThreadPriority = 21;
constexpr uint8_t kWindowThreadProcess = 112;
constexpr uint16_t kMsgWindow = 73;

std::atomic<tQxVosMsgQueueHandle> s_window_queue{0};
std::atomic<bool> s_window_thread_started{false};

void Qx_MfgGfx_PaintWindow(const tQxWmMsg* msg) {
    void* context = nullptr;
    QX_CHECK_AT(Qx_WM_GetWindowGlueContext(msg->target, &context) == kqx_ok, kQxSource, 1);
    const uint32_t colour = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(context));
    const uint32_t primitive = Qx_GfxDriver_AllocPrimitive(1, 0);
    QX_CHECK_AT(static_cast<int32_t>(primitive) >= 1, kQxSource, 2);
    tQxWmRect area{};
    memcpy(&area, msg->data, sizeof(area));
    const tQxGfxRect rect{0, 0, area.width, area.height};
    (void)Qx_GFX_SubmitFill(primitive, colour * 256u + 255u, &rect, &rect, 0);
    (void)Qxpub_WM_Execute(msg->target, primitive);
    (void)Qx_GfxDriver_FreePrimitive(primitive);
}

void Qx_MfgGfx_RunWindowThread(void*) {
    const tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueCreate("MFGWM", kWindowQueueDepth, kWindowQueuePayload);
    QX_CHECK_AT(queue >= 1, kQxSource, 3);
    s_window_queue.store(queue);
    for (;;) {
        uint16_t type = 0;
        uint16_t subtype = 0;
        uint32_t time = 0;
        tQxWmMsg msg{};
        if (Qx_Vos_MsgQueueReceive(queue, -1, &type, &subtype, &time, &msg, sizeof(msg), nullptr) != kqx_ok) {
            break;
        }
        if (type != kMsgWindow) {
            continue;
        }
        if (msg.code == kqx_wm_msg_paint) {
            Qx_MfgGfx_PaintWindow(&msg);
        }
        (void)Qx_WM_ReturnUnhandledMessage(&msg);
    }
}

void prv_start_window_thread() {
    bool expected = false;
    if (s_window_thread_started.compare_exchange_strong(expected, true)) {
        tQxVosThreadDesc desc{};
        desc.name = "MFGWM";
        desc.entry = Qx_MfgGfx_RunWindowThread;
        desc.stack_size = kWindowThreadStack;
        desc.priority = kWindowThreadPriority;
        desc.process_id = kWindowThreadProcess;
        desc.one = 1;
        tQxVosThreadHandle thread = 0;
        QX_CHECK_AT(Qx_Vos_ThreadCreate(&desc, nullptr, &thread) == kqx_ok, kQxSource, 4);
        QX_CHECK_AT(Qx_Vos_ThreadStart(thread) == kqx_ok, kQxSource, 5);
    }
    while (s_window_queue.load() < 1) {
        (void)Qx_Vos_Sleep(1);
    }
}

eQxStatus Qx_MfgCmd_gfx_wmnew(int32_t, char** words) {
    prv_start_window_thread();
    const tQxWmRect rect{static_cast<int16_t>(atoi(words[1])), static_cast<int16_t>(atoi(words[2])),
                         static_cast<uint16_t>(atoi(words[3])), static_cast<uint16_t>(atoi(words[4]))};
    const uint32_t colour = static_cast<uint32_t>(atoi(words[5]));
    const tQxWmHandle window =
        Qx_WM_CreateWindow("Test Window", &rect, Qx_WM_GetDesktopWindow(), s_window_queue.load());
    if (window < 1) {
        // The window table is small: a refused window is the tester's answer, not a fault.
        Qx_Mftest_Fail(static_cast<int32_t>(window));
        return kqx_error;
    }
    (void)Qx_WM_SetWindowGlueContext(window, reinterpret_cast<void*>(static_cast<uintptr_t>(colour)));
    // The system application's window is always on top of the desktop's
    // children: a test window joins that group, at its top, to be seen.
    Qx_WM_SetWindowAlwaysOnTop(window, 1);
    WM_RaiseInGroup(window);
    (void)Qx_WM_SetWindowResumed(window, 1);
    return Qx_Mftest_Pass();
}

// ---- file test ----

void Qx_MfgGfx_FileTest(tQxWmWindow* window) {
    PELUglueContext* ctx = static_cast<PELUglueContext*>(window->glue_context);
    if (ctx == nullptr || ctx->magic != PELU_GLUE_MAGIC) {
        Qx_Mftest_Fail(0);
        return;
    }
    static const char kPath[] = "/private/data/test.txt";
    uint8_t data[16];
    for (uint8_t i = 0; i < sizeof(data); ++i) {
        data[i] = i;
    }
    FILE* file = glueFileOpen(ctx, kPath, "w");
    if (file == nullptr) {
        Qx_Mftest_Fail(1);
        return;
    }
    QX_CHECK_AT(glueFileWrite(ctx, data, sizeof(data), 1, file) == 1, kQxSource, 6);
    (void)glueFileClose(ctx, file);
    file = glueFileOpen(ctx, kPath, "r");
    if (file == nullptr) {
        Qx_Mftest_Fail(1);
        return;
    }
    char buffer[17] = {};
    const size_t got = glueFileRead(ctx, buffer, 1, 16, file);
    Qx_Print_Format("FTELL: %ld\r\n", glueFileTell(ctx, file));
    (void)glueFileSeek(ctx, file, 8, SEEK_SET);
    Qx_Print_Format("FTELL: %ld\r\n", glueFileTell(ctx, file));
    (void)glueFileClose(ctx, file);
    Qx_Print_Format("READ %llu BYTES: %s\r\n", static_cast<unsigned long long>(got), buffer);
    Qx_Mftest_Pass();
}

eQxStatus Qx_MfgCmd_gfx_filex(int32_t, char**) {
    Qx_WM_ForEachWindow(Qx_MfgGfx_FileTest, 0);
    return kqx_ok;
}

// ---- TXI image ----

constexpr uint32_t kTxiHeaderSize = 40;

struct tTxiFormat {
    uint32_t code;
    uint32_t kind;
};
const tTxiFormat kTxiFormats[] = {
    {0x00080008u, 8},   {0x00208888u, 64},  {0x01100565u, 16},  {0x01208888u, 65},
    {0x10080008u, 136}, {0x10180888u, 161}, {0x11180888u, 161}, {0x10186666u, 160},
    {0x10208888u, 192}, {0x12208888u, 192}, {0x11100565u, 144},
};

uint32_t prv_u32_at(const uint8_t* bytes, size_t offset) {
    uint32_t value = 0;
    memcpy(&value, bytes + offset, sizeof(value));
    return value;
}

eQxStatus Qx_MfgCmd_gfx_show(int32_t, char** words) {
    const int fd = Qx_Vfs_Open(words[1], O_RDONLY, 0);
    if (fd < 0) {
        Qx_Print_Format("Failed to open file\r\n");
        return Qx_Mftest_Fail(2);
    }
    uint8_t header[kTxiHeaderSize] = {};
    if (Qxpub_File_read(fd, header, kTxiHeaderSize) != static_cast<int32_t>(kTxiHeaderSize)) {
        Qx_Print_Format("Failed to read file\r\n");
        (void)Qxpub_File_close(fd);
        return Qx_Mftest_Fail(3);
    }
    const uint32_t format = prv_u32_at(header, 16);
    const tTxiFormat* found = nullptr;
    for (const tTxiFormat& row : kTxiFormats) {
        if (row.code == format) {
            found = &row;
        }
    }
    if (found == nullptr) {
        Qx_Print_Format("  Unsupported source format %d\r\n", static_cast<int>(format));
        (void)Qxpub_File_close(fd);
        return Qx_Mftest_Fail(4);
    }
    // This host's drawing driver makes no surfaces from files.
    Qx_Print_Format("Unable to read surface\r\n");
    (void)Qxpub_File_close(fd);
    return Qx_Mftest_Fail(5);
}

}  // namespace

void Qx_MfgGfx_SetOps(const tQxMfgGfxOps* ops) {
    s_ops = kDefaultOps;
    if (ops != nullptr && ops->inject_touch != nullptr) {
        s_ops.inject_touch = ops->inject_touch;
    }
    if (ops != nullptr && ops->sleep != nullptr) {
        s_ops.sleep = ops->sleep;
    }
}

void Qx_MfgGfx_SetSystemAppOps(const tQxMfgGfxSystemAppOps* ops) { s_system_app.store(ops); }

void Qx_MfgGfx_PrintSymbols() {
    Qx_Print_Format("Enable traces to learn how the command works.\r\n");
    Qx_Print_Format("List of symbolic coordinates:\r\n");
    for (const tSymbol& symbol : qx_mfg_gfx_coords) {
        Qx_Print_Format("%s\t= %c:%d\r\n", symbol.name, symbol.axis, symbol.value);
    }
    Qx_Print_Format("List of symbolic speed values:\r\n");
    for (const tSpeed& speed : qx_mfg_gfx_speeds) {
        Qx_Print_Format("%s\t= %d\r\n", speed.name, speed.ms);
    }
}

bool Qx_MfgGfx_ParseSpeed(const char* word, int32_t* out) {
    for (const tSpeed& speed : qx_mfg_gfx_speeds) {
        if (strcmp(word, speed.name) == 0) {
            *out = speed.ms;
            return true;
        }
    }
    // atoi would wrap a word beyond 32 bits (a negative one into a gesture of weeks).
    const long value = strtol(word, nullptr, 10);
    if (value > 0 && value <= INT32_MAX) {
        *out = static_cast<int32_t>(value);
        return true;
    }
    Qx_Print_Format("Invalid speed parameter \"%s\"\r\n", word);
    Qx_MfgGfx_PrintSymbols();
    Qx_Mftest_Fail(1);
    return false;
}

bool Qx_MfgGfx_ParseCoordinate(const char* word, char axis, int32_t* out) {
    long value = 0;
    if (isdigit(static_cast<unsigned char>(word[0])) != 0) {
        // Read wide, so a number beyond 32 bits is off-screen instead of wrapping onto it.
        value = strtol(word, nullptr, 10);
    } else {
        const tSymbol* found = nullptr;
        for (const tSymbol& symbol : qx_mfg_gfx_coords) {
            if (symbol.axis == axis && strncmp(word, symbol.name, strlen(symbol.name)) == 0) {
                found = &symbol;
                break;
            }
        }
        if (found == nullptr) {
            Qx_Print_Format("coordinate '%s' is not a valid expression\r\n", word);
            Qx_Mftest_Fail(1);
            return false;
        }
        const char* rest = word + strlen(found->name);
        value = found->value;
        if (*rest != '\0') {
            char* end = nullptr;
            const bool sign = *rest == '+' || *rest == '-';
            const long offset =
                sign && isdigit(static_cast<unsigned char>(rest[1])) != 0 ? strtol(rest + 1, &end, 10) : 0;
            if (end == nullptr || *end != '\0') {
                Qx_Print_Format("coordinate '%s' is not a valid expression\r\n", rest);
                Qx_Mftest_Fail(1);
                return false;
            }
            if (offset > QX_MFG_GFX_SCREEN_MAX + 1) {
                value = *rest == '+' ? LONG_MAX : LONG_MIN;
            } else {
                value += *rest == '+' ? offset : -offset;
            }
        }
    }
    if (value < 0 || value > QX_MFG_GFX_SCREEN_MAX) {
        prv_off_screen(value);
        return false;
    }
    *out = static_cast<int32_t>(value);
    return true;
}

eQxStatus Qx_MfgGfx_Drag(int32_t from_x, int32_t from_y, int32_t to_x, int32_t to_y, int32_t duration, int32_t moves,
                         uint32_t sleep_ms, int32_t traces) {
    if (moves < 0) {
        Qx_Print_Format("number of moves cannot be negative\r\n");
        return Qx_Mftest_Fail(1);
    }
    const int32_t dx = to_x - from_x;
    const int32_t dy = to_y - from_y;
    const int32_t span = abs(dx) > abs(dy) ? abs(dx) : abs(dy);
    int32_t limit = span - 1;
    if (limit < 0) {
        limit = 0;
    }
    if (moves > limit) {
        moves = limit;
    }
    const int32_t step_x = dx / (moves + 1);
    const int32_t step_y = dy / (moves + 1);
    const uint32_t pause = static_cast<uint32_t>(duration / (moves + 1));
    if (traces == 1) {
        Qx_Print_Format("MOVE TO [x=%d, y=%d] by [dx= %d, dy=%d] within %dms and %d intermediary move(s)\r\n", to_x,
                        to_y, step_x, step_y, duration, moves);
    }
    int32_t x = from_x + step_x;
    int32_t y = from_y + step_y;
    for (int32_t i = 0; i < moves; ++i) {
        if (traces == 1) {
            Qx_Print_Format("MOVE: [x=%d, y=%d]\r\n", x, y);
        }
        prv_pause(pause);
        prv_touch(kMove, x, y);
        x += step_x;
        y += step_y;
    }
    if (traces == 1) {
        Qx_Print_Format("UP: [x=%d, y=%d]\r\n", to_x, to_y);
    }
    prv_pause(pause);
    prv_touch(kUp, to_x, to_y);
    if (sleep_ms != 0 && s_ops.sleep(sleep_ms) != kqx_ok) {
        Qx_Print_Format("Sleep time \"%u\" is not valid and had no effect\r\n", sleep_ms);
        return Qx_Mftest_Fail(1);
    }
    return Qx_Mftest_Pass();
}

const tQxMftestCmd qxsys_mfgGfxCmdTable[QX_MFG_GFX_ROW_COUNT + 1] = {
    {"td", "Touch Down Event (td x y)", Qx_MfgCmd_gfx_td, 0x33},
    {"tu", "Touch Up Event (tu x y)", Qx_MfgCmd_gfx_tu, 0x33},
    {"su", "Swipe Up Event (su <s|m|f>)", Qx_MfgCmd_gfx_su, 0x22},
    {"sd", "Swipe Down Event (sd <s|m|f>)", Qx_MfgCmd_gfx_sd, 0x22},
    {"sl", "Swipe Left Event (sl <s|m|f>)", Qx_MfgCmd_gfx_sl, 0x22},
    {"sr", "Swipe Right Event (sr <s|m|f>)", Qx_MfgCmd_gfx_sr, 0x22},
    {"ccs",
     "Configure control swipe end count, (ccs <duplicate_times>) (num touch downs for last touch down event) (use "
     "touch down <1>)",
     Qx_MfgCmd_gfx_ccs, 0x22},
    {"csu", "Control Swipe Up Event (csu <x> <from_y> <to_y>)", Qx_MfgCmd_gfx_csu, 0x44},
    {"csd", "Control Swipe Down Event (csd <x> <from_y> <to_y>)", Qx_MfgCmd_gfx_csd, 0x44},
    {"csl", "Control Swipe Left Event (csl <from_x> <y> <to_x>)", Qx_MfgCmd_gfx_csl, 0x44},
    {"csr", "Control Swipe Right Event (csr <from_x> <y> <to_x>)", Qx_MfgCmd_gfx_csr, 0x44},
    {"suc", "Swipe Up Custom Event (suc <?|s|m|f|duration MS> optional: <traces 0|1> y-start y-end n-moves MS",
     Qx_MfgCmd_gfx_suc, 0x72},
    {"sdc", "Swipe Down Custom Event (sdc <?|s|m|f|duration MS> optional: <traces 0|1> y-start y-end n-moves MS",
     Qx_MfgCmd_gfx_sdc, 0x72},
    {"shc", "Swipe Horizontal Custom Event (shc <?|s|m|f|duration MS> <traces 0|1> x-start x-end optional: n-moves MS",
     Qx_MfgCmd_gfx_shc, 0x75},
    {"dnd",
     "Drag-and-Drop Event (dnd <?|s|m|f|move duration MS>optional: <traces 0|1> x-start y-start <longpress MS|-> "
     "x-end y-end #moves sleepMS",
     Qx_MfgCmd_gfx_dnd, 0xA2},
    {"tul", "Touch Upper Left Corner (tul)", Qx_MfgCmd_gfx_tul, 0x11},
    {"tum", "Touch Upper Mid (tum)", Qx_MfgCmd_gfx_tum, 0x11},
    {"tur", "Touch Upper Right (tur)", Qx_MfgCmd_gfx_tur, 0x11},
    {"tml", "Touch Mid Left (tml)", Qx_MfgCmd_gfx_tml, 0x11},
    {"tc", "Touch Centre (tc)", Qx_MfgCmd_gfx_tc, 0x11},
    {"tmr", "Touch Mid Right (tmr)", Qx_MfgCmd_gfx_tmr, 0x11},
    {"tbl", "Touch Bottom Left (tbl)", Qx_MfgCmd_gfx_tbl, 0x11},
    {"tbm", "Touch Bottom Mid (tbm)", Qx_MfgCmd_gfx_tbm, 0x11},
    {"tbr", "Touch Bottom Mid (tbr)", Qx_MfgCmd_gfx_tbr, 0x11},
    {"txy", "Tap (x,y) location", Qx_MfgCmd_gfx_txy, 0x43},
    {"tsize", "Print display size", Qx_MfgCmd_gfx_tsize, 0x11},
    {"pwu", "Pre-Wrist up", Qx_MfgCmd_gfx_pwu, 0x01},
    {"wu", "Wrist up", Qx_MfgCmd_gfx_wu, 0x01},
    {"wd", "Wrist down", Qx_MfgCmd_gfx_wd, 0x01},
    {"dt", "Double tap", Qx_MfgCmd_gfx_dt, 0x01},
    {"wmls",
     "[0/1] List Windows, default is 0 (0 lists in creation order from oldest to newest, 1 list in visual order "
     "from bottom to top)",
     Qx_MfgCmd_gfx_wmls, 0x21},
    {"wmnew", "Create Window (<x> <y> <width> <height> <color>)", Qx_MfgCmd_gfx_wmnew, 0x66},
    {"wmmv", "Move Window (<handle> <x> <y>)", Qx_MfgCmd_gfx_wmmv, 0x44},
    {"wmshow", "Show/Hide Window (<handle> <0/1>)", Qx_MfgCmd_gfx_wmshow, 0x33},
    {"wmontop", "Set Window Always OnTop property (<handle> <0/1>)", Qx_MfgCmd_gfx_wmontop, 0x33},
    {"wmmvup", "Move Window To Top <handle>", Qx_MfgCmd_gfx_wmmvup, 0x22},
    {"wmmvdn", "Move Window To Bottom <handle>", Qx_MfgCmd_gfx_wmmvdn, 0x22},
    {"wmclip", "Clip Window (<handle> <x> <y> <width> <height>)", Qx_MfgCmd_gfx_wmclip, 0x66},
    {"filex", "Test out the FileX calls", Qx_MfgCmd_gfx_filex, 0x01},
    {"shutdown", "Shutdown apps (including switcher)", Qx_MfgCmd_gfx_shutdown, 0x11},
    {"launchsys", "Launch the system app (including switcher)", Qx_MfgCmd_gfx_launchsys, 0x11},
    {"wmstate", "Query the Window Manager state.", Qx_MfgCmd_gfx_wmstate, 0x01},
    {"show", "Show a TXI image from <filename>", Qx_MfgCmd_gfx_show, 0x22},
    {"mde", "Enable mem debug for a particular owner(see qx_gui_mem_debug)", Qx_MfgCmd_gfx_mde, 0x01},
    {nullptr, nullptr, nullptr, 0},
};
