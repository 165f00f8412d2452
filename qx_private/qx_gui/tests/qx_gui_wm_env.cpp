#include "qx_private/qx_gui/tests/qx_gui_wm_env.h"

#include <cstring>

#include "products/common/src/qx_gui/qx_gui_thread.h"
#include "products/common/src/vimo_stubs/qx_service_sim/qx_window_shell.h"
#include "qx_private/qx_gui/qx_gui_wm_private.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"

std::atomic<uint32_t> QxWmTestShell::presents{0};
std::atomic<uint32_t> QxWmTestShell::clears{0};

static void prv_clear() { QxWmTestShell::clears++; }
static void prv_present(tQxDirtyRect* rect) {
    (void)rect;
    QxWmTestShell::presents++;
}
static uint32_t prv_frame_buffer() { return 0; }
static const tQxWmShellOps s_test_shell = {prv_clear, prv_present, prv_frame_buffer};

static std::atomic<pid_t> s_gui_tid{0};
// Sent by the owner's destructor to end Run, which skips other types that are not kqx_msg_window.
static constexpr uint16_t kStopType = 999;

tQxWmRect QxWmTest_Rect(int16_t x, int16_t y, uint16_t w, uint16_t h) { return tQxWmRect{x, y, w, h}; }

// The GUI loop and the shell's ticks of QxWmTest_StartLoop: a test starts the
// window manager afresh, so the threads an earlier test started end first. They
// run detached (the last test's may still run when the process exits) and say
// when they have left.
static std::atomic<bool> s_loop_running{false};
static std::atomic<bool> s_ticks_running{false};
static std::atomic<bool> s_loop_stop{false};

// The ticks are waited for before the loop, so that no tick is still being posted when the caller
// goes on to delete the queue.
static void prv_stop_loop() {
    s_loop_stop.store(true);
    QxTest_WaitUntil([] { return !s_ticks_running.load(); });
    // A wait inside the loop (a paint or tick answer) may take a wake for itself,
    // so the wake is sent until the loop has seen the stop.
    const tQxVosMsgQueueHandle queue = Qx_WM_GetGuiQueue();
    // The condition does the sending: each poll posts one wake, gives the loop 5 ms and looks
    // again. With no loop running it is true at the first look and nothing is sent.
    QxTest_WaitUntil([queue] {
        if (!s_loop_running.load()) {
            return true;
        }
        (void)Qx_Vos_MsgQueueSend(queue, kqx_msg_internal, kqx_gui_wake_button, 0, nullptr, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return !s_loop_running.load();
    });
    // Lowered again for the next start, whose threads would otherwise leave at their first check.
    s_loop_stop.store(false);
}

void QxWmTest_Reset() {
    Qx_Vos_Init(nullptr);
    prv_stop_loop();
    // Read before the window manager is reset, because the handle comes from it. The queue itself
    // is deleted after the reset, and only if there was one.
    const tQxVosMsgQueueHandle old_queue = Qx_WM_GetGuiQueue();
    Qx_WM_ResetForTest();
    if (old_queue > 0) {
        (void)Qx_Vos_MsgQueueDelete(old_queue);
    }
    s_gui_tid.store(0);
    QxWmTestShell::presents.store(0);
    QxWmTestShell::clears.store(0);
}

tQxVosMsgQueueHandle QxWmTest_StartHere() {
    QxWmTest_Reset();
    WM_SetShellOps(&s_test_shell);
    tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueCreate("GUIQ", QX_GUI_QUEUE_DEPTH, QX_GUI_QUEUE_MSG_SIZE);
    Qx_WM_Init(queue);
    s_gui_tid.store(QxTest_ThreadId());
    return queue;
}

tQxVosMsgQueueHandle QxWmTest_StartLoop(bool shell_ticks) {
    QxWmTest_Reset();
    WM_SetShellOps(&s_test_shell);
    std::atomic<tQxVosMsgQueueHandle> started{0};
    // Set before the thread exists, so a stop that follows at once cannot take a loop that has not
    // begun for one that has ended.
    s_loop_running.store(true);
    std::thread([&started] {
        tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueCreate("GUIQ", QX_GUI_QUEUE_DEPTH, QX_GUI_QUEUE_MSG_SIZE);
        Qx_WM_Init(queue);
        s_gui_tid.store(QxTest_ThreadId());
        // Stored last: a non-zero handle tells the waiting starter that the window manager is
        // initialised and s_gui_tid is set.
        started.store(queue);
        while (!s_loop_stop.load()) {
            Qx_Gui_LoopOnce(queue);
        }
        s_loop_running.store(false);
    }).detach();
    QxTest_WaitUntil([&started] { return started.load() != 0; });
    if (shell_ticks) {
        s_ticks_running.store(true);
        std::thread([] {
            while (!s_loop_stop.load()) {
                if (Qx_ServiceSdl_IsDisplayOn()) {
                    WM_DisplayStateCallback(1);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            s_ticks_running.store(false);
        }).detach();
    }
    return started.load();
}

std::atomic<pid_t>* QxWmTest_GuiTid() { return &s_gui_tid; }

bool QxWmTest_WaitLoopIdle() {
    return QxTest_WaitUntil([] {
        // Starts at 1 so that a count that could not be read does not pass for an empty queue. An
        // empty queue alone is not enough, since the loop may still be working on the message it
        // took last; hence the check that the thread is blocked.
        uint32_t used = 1;
        Qx_Vos_MsgQueueGetCounts(Qx_WM_GetGuiQueue(), &used, nullptr);
        return used == 0 && QxTest_IsBlocked(s_gui_tid.load());
    });
}

void QxWmTest_PostTick() { WM_DisplayStateCallback(1); }

tQxDirtyRect QxWmTest_Frame() {
    // Handled directly and not through the queue, so this belongs on the thread that called
    // QxWmTest_StartHere. The tests read a returned width of 0 as nothing drawn.
    Qx_WM_ProcessMessage(kqx_msg_internal, kqx_gui_wake_redraw_tick, 0, nullptr);
    return Qx_WM_DrawFrame(0, 0, 0, 1);
}

QxWmFakeOwner::QxWmFakeOwner(bool auto_answer) : auto_answer_(auto_answer) {
    queue_ = Qx_Vos_MsgQueueCreate("owner", 40, 32);
    thread_ = std::thread([this] { Run(); });
}

QxWmFakeOwner::~QxWmFakeOwner() {
    // A held thread waits on held_cv_ and would not reach the stop message, so join would hang
    // without this release.
    Hold(false);
    Qx_Vos_MsgQueueSend(queue_, kStopType, 0, 0, nullptr, 0);
    thread_.join();
    // Gone with its thread: what the window manager still sends it fails at
    // once, and the queue table has room for the next test's owners.
    (void)Qx_Vos_MsgQueueDelete(queue_);
}

tQxWmHandle QxWmFakeOwner::Create(const tQxWmRect& rect, tQxWmHandle parent, bool resume) {
    tQxWmHandle handle = Qx_WM_CreateWindow("fake", &rect, parent == 0 ? Qx_WM_GetDesktopWindow() : parent, queue_);
    if (handle > 0 && resume) {
        WM_SetWindowResumed(handle, 1, 0);
    }
    return handle;
}

// One turn takes one message: record it, run the tick hook, then answer it or keep it for
// Answer(). A failed receive ends the thread just as the stop message does.
void QxWmFakeOwner::Run() {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            held_cv_.wait(lock, [this] { return !held_; });
        }
        uint8_t payload[32] = {};
        uint16_t type = 0;
        uint16_t subtype = 0;
        uint32_t time = 0;
        if (Qx_Vos_MsgQueueReceive(queue_, -1, &type, &subtype, &time, payload, sizeof(payload), nullptr) != kqx_ok ||
            type == kStopType) {
            return;
        }
        if (type != kqx_msg_window) {
            continue;
        }
        tQxWmMsg msg;
        // Copied out because the byte buffer need not be aligned for tQxWmMsg, which has to fit in
        // the 32 bytes of a queue entry.
        memcpy(&msg, payload, sizeof(msg));
        std::function<void(tQxWmHandle)> hook;
        std::function<void(tQxWmHandle, uint32_t)> after;
        uint32_t ticks = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            tQxWmRect rect{};
            memcpy(&rect, msg.data, sizeof(rect));
            uint32_t words[2] = {};
            memcpy(words, msg.data, sizeof(words));
            received_.push_back(QxWmTestMsg{msg.code, msg.target, rect, words[0], words[1]});
            // Hooks are copied here and called after mutex_ is released, so a hook may itself call
            // Count or OnTick, which lock it.
            hook = msg.code == kqx_wm_msg_tick ? on_tick_ : nullptr;
            after = msg.code == kqx_wm_msg_tick ? after_tick_ : nullptr;
            // Counts from 1 over the owner's whole life: after one settling tick, the next frame's
            // first tick passes 2 to the after-hook and a second tick in that frame passes 3.
            ticks = msg.code == kqx_wm_msg_tick ? ++ticks_ : ticks_;
        }
        if (hook) {
            hook(msg.target);
        }
        // Without automatic answers this hook is skipped, and the tick is kept for Answer() like
        // other messages.
        if (after && auto_answer_.load()) {
            QxWmLock lock;
            Qx_WM_ReturnUnhandledMessage(&msg);
            after(msg.target, ticks);
            continue;
        }
        // With verdict 1, a button or any touch is forwarded to the desktop with 1, while a paint
        // or tick is still returned as unhandled.
        const bool input = msg.code == kqx_wm_msg_button || msg.code == kqx_wm_msg_touch;
        if (auto_answer_.load() && input && verdict_.load() != 0) {
            Qx_WM_ForwardInputToDesktop(&msg, verdict_.load());
        } else if (auto_answer_.load()) {
            Qx_WM_ReturnUnhandledMessage(&msg);
        } else {
            std::lock_guard<std::mutex> lock(mutex_);
            unanswered_.push_back(msg);
        }
    }
}

std::vector<QxWmTestMsg> QxWmFakeOwner::Received() {
    // Returns a copy, so callers can walk the history while Run appends to it. Entries are not
    // removed, which is why tests compare counts with an earlier reading.
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

std::vector<uint32_t> QxWmFakeOwner::Codes() {
    std::vector<uint32_t> codes;
    for (const QxWmTestMsg& m : Received()) {
        codes.push_back(m.code);
    }
    return codes;
}

uint32_t QxWmFakeOwner::Count(uint32_t code) {
    uint32_t n = 0;
    for (const QxWmTestMsg& m : Received()) {
        n += m.code == code ? 1 : 0;
    }
    return n;
}

bool QxWmFakeOwner::WaitCount(uint32_t code, uint32_t count) {
    // More than count also satisfies this; a test for an exact number has to let the loop settle
    // and then call Count.
    return QxTest_WaitUntil([&] { return Count(code) >= count; });
}

void QxWmFakeOwner::Answer() {
    std::vector<tQxWmMsg> pending;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Taking the whole list under the lock means each message is answered once. Switch
        // automatic answers on before calling this, or messages that arrive afterwards are kept
        // again.
        pending.swap(unanswered_);
    }
    for (const tQxWmMsg& msg : pending) {
        Qx_WM_ReturnUnhandledMessage(&msg);
    }
}

void QxWmFakeOwner::Hold(bool held) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = held;
    }
    held_cv_.notify_all();
}

void QxWmFakeOwner::OnTick(std::function<void(tQxWmHandle)> hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A tick already recorded keeps the hook copied for it; the new one applies from the next
    // tick, and an empty function removes it.
    on_tick_ = std::move(hook);
}

void QxWmFakeOwner::AfterTickAnswer(std::function<void(tQxWmHandle, uint32_t)> hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    after_tick_ = std::move(hook);
}
