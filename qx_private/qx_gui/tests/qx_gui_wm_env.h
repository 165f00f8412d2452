#pragma once
// The window manager under test: started on the test thread (which then acts as
// the GUI thread) or on a GUI thread of its own running the real loop, with the
// window shell replaced by counters, and fake owner threads that record the window
// messages they get and answer them as an application's message loop would.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "qx_private/qx_gui/qx_gui_wm.h"
#include "tests/support/qx_test_wait.h"

struct QxWmTestShell {
    static std::atomic<uint32_t> presents;
    static std::atomic<uint32_t> clears;
};

// Ends the GUI loop and shell ticks of QxWmTest_StartLoop, if running, deletes
// "GUIQ" and puts the window manager back to before its start. Both starts call it.
void QxWmTest_Reset();
// Starts the OS layer's queues, "GUIQ" and the window manager on the calling thread.
tQxVosMsgQueueHandle QxWmTest_StartHere();
// Starts them on a thread of their own that then runs the GUI loop until the next reset.
// shell_ticks: a stand-in for the window shell's event loop posts a redraw tick
// every few milliseconds while the redraw switch is on; otherwise the test posts them.
tQxVosMsgQueueHandle QxWmTest_StartLoop(bool shell_ticks);
// The kernel id of the GUI thread (QxWmTest_StartLoop).
std::atomic<pid_t>* QxWmTest_GuiTid();
// Waits until the GUI loop thread sits in its wait with "GUIQ" empty.
bool QxWmTest_WaitLoopIdle();
// The redraw tick that the window shell's event loop would post.
void QxWmTest_PostTick();
// Lets the next frame draw (a redraw tick handled) and draws it on this thread.
tQxDirtyRect QxWmTest_Frame();
tQxWmRect QxWmTest_Rect(int16_t x, int16_t y, uint16_t w, uint16_t h);

struct QxWmTestMsg {
    uint32_t code;
    tQxWmHandle target;
    tQxWmRect rect;  // paint rectangle
    uint32_t word0;  // code data words: a button's event word; a touch's x and y
    uint32_t word1;  // a touch's subtype; a button's state
};

// An application's thread as far as its window is concerned.
class QxWmFakeOwner {
public:
    // auto_answer: paints and ticks are answered at once; otherwise only by Answer().
    explicit QxWmFakeOwner(bool auto_answer = true);
    ~QxWmFakeOwner();
    tQxVosMsgQueueHandle queue() const { return queue_; }
    // Creates a window of this owner (system window 0) under parent (0: the desktop).
    tQxWmHandle Create(const tQxWmRect& rect, tQxWmHandle parent = 0, bool resume = true);
    std::vector<QxWmTestMsg> Received();
    std::vector<uint32_t> Codes();
    uint32_t Count(uint32_t code);
    bool WaitCount(uint32_t code, uint32_t count);
    // Answers every message received and not answered yet.
    void Answer();
    void SetAutoAnswer(bool on) { auto_answer_.store(on); }
    // The verdict given to touch-downs and buttons (0: pass, as an unhandled answer).
    void SetVerdict(uint32_t verdict) { verdict_.store(verdict); }
    // Runs on the owner's thread when a tick arrives, before its answer.
    void OnTick(std::function<void(tQxWmHandle)> hook);
    // Runs on the owner's thread right after it answers a tick (given the
    // count of ticks so far), holding "WM" across the answer and the hook: the
    // GUI thread goes on with its frame only once the hook has returned.
    void AfterTickAnswer(std::function<void(tQxWmHandle, uint32_t)> hook);
    // Held, the owner's thread is busy elsewhere: it takes at most one more
    // message and then none until released.
    void Hold(bool held);

private:
    void Run();
    tQxVosMsgQueueHandle queue_;
    std::atomic<bool> auto_answer_;
    std::atomic<uint32_t> verdict_{0};
    std::atomic<bool> stop_{false};
    bool held_ = false;
    std::condition_variable held_cv_;
    std::mutex mutex_;
    std::vector<QxWmTestMsg> received_;
    std::vector<tQxWmMsg> unanswered_;
    std::function<void(tQxWmHandle)> on_tick_;
    std::function<void(tQxWmHandle, uint32_t)> after_tick_;
    uint32_t ticks_ = 0;
    std::thread thread_;
};
