// The system application's thread.
#include "products/common/src/qx_gui/qx_gui_system_app.h"

#include <pthread.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "products/common/src/qx_apps/switcher/switcher_main.h"
#include "products/common/src/qx_gui/qx_gui_font_ft.h"
#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qx_vos_i18n_sim.h"
#include "qx_private/qx_gui/qx_gui_app.h"
#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_gui/qx_gui_tool_hooks.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_init_tracking.h"
#include "qx_private/qx_system/qxsys_preinstalled_apps.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr char kQxSource[] = "products/common/src/qx_gui/qx_gui_system_app";
static constexpr uint32_t kDisplayEventSubtype = 102;

namespace {

// _exit skips stdio flushing, exit handlers and static destructors, so buffered output has to be
// written out first.
void prv_plain_exit(int32_t status) {
    fflush(nullptr);
    _exit(status);
}

// 0 means not started or already shut down. It is atomic because the calls that query or stop the
// thread may come from other threads.
std::atomic<tQxVosThreadHandle> s_thread{0};
tQxGuiAppDescriptor s_descriptor;
// The descriptor's own hook, kept here while prv_created stands in its place.
tQxGuiAppHook s_created = nullptr;
// A nonzero handle keeps a second run of the thread function from registering the display event
// again.
int32_t s_display_event = 0;
std::atomic<char**> s_first_args{nullptr};
std::atomic<tQxSysAppExitFn> s_exit{prv_plain_exit};
std::atomic<const tQxGuiAppDescriptor*> s_descriptor_override{nullptr};
// Set once the system application can serve: its context, views and string
// bundles made, its loop about to run. s_ready_lock guards it for the waiters.
pthread_mutex_t s_ready_lock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t s_ready_cond = PTHREAD_COND_INITIALIZER;
bool s_ready = false;

// Setting the flag under the lock means a waiter can't test it, find it false and then miss the
// broadcast.
void prv_set_ready() {
    tQxVosLock lock(&s_ready_lock);
    s_ready = true;
    pthread_cond_broadcast(&s_ready_cond);
}

tQxVosThreadDesc s_thread_desc = {
    0, "GuiSystemApp", Qx_Gui_SystemApp_ThreadMain, QX_SYSAPP_STACK_SIZE, QX_SYSAPP_PRIORITY, 0, QXAPPID_SYSTEM, 1, {}};

// The launcher comes first: the switcher's own set-up may already launch.
void prv_created(tQxGuiAppContext* context) {
    // The launcher needs the context's queue, so it is set up from the creation hook and not
    // before OnCreate.
    QX_CHECK_AT(Qx_Gui_Launcher_Init(context->queue) == kqx_ok, kQxSource, 57);
    if (s_created != nullptr) {
        s_created(context);
    }
}

}  // namespace

void Qx_Gui_SystemApp_SetFirstAppArgs(char** args) { s_first_args.store(args); }
void Qx_Gui_SystemApp_SetExitHook(tQxSysAppExitFn exit_fn) {
    // Null is replaced here, so ThreadMain can call the stored hook without testing it.
    s_exit.store(exit_fn != nullptr ? exit_fn : prv_plain_exit);
}
void Qx_Gui_SystemApp_SetDescriptor(const tQxGuiAppDescriptor* descriptor) { s_descriptor_override.store(descriptor); }
void Qx_Gui_SystemApp_LocaleChanged() {}

eQxStatus Qx_Gui_SystemApp_Launch() {
    // Fonts and their locale are set up on the caller's thread before the system thread exists, so
    // that thread finds them ready.
    QX_CHECK_AT(Qx_Gui_FontInit() == kqx_ok, kQxSource, 70);
    QX_CHECK_AT(Qx_Gui_Font_SetLocale(Qx_Vos_I18n_GetLocale()) == kqx_ok, kQxSource, 71);
    tQxVosThreadHandle thread = 0;
    if (Qx_Vos_ThreadCreate(&s_thread_desc, nullptr, &thread) != kqx_ok || Qx_Vos_ThreadStart(thread) != kqx_ok) {
        QX_Assert_Fatal(kQxSource, 75, "Qx_Gui_SystemApp_Launch");
    }
    // Stored only after a successful start; until then Qx_Gui_SystemApp_IsRunning reports false
    // and a shutdown has nothing to do.
    s_thread.store(thread);
    return kqx_ok;
}

void ProcessEvents(tQxGuiAppContext* context) {
    while (context->closing == 0) {
        uint16_t type = 0;
        uint16_t subtype = 0;
        uint32_t time = 0;
        // A process exit reports only the application id: the status word after
        // it then reads as 0, not as what the previous message left.
        memset(context->receive_buffer, 0, context->message_size);
        const eQxStatus status =
            Qx_Vos_MsgQueueReceive(context->queue, -1, &type, &subtype, &time, context->receive_buffer,
                                   static_cast<uint32_t>(context->message_size), nullptr);
        // A failed receive is accepted only when the context was closed during the wait; otherwise
        // it is fatal.
        if (status != kqx_ok) {
            QX_CHECK_AT(context->closing != 0, kQxSource, 93);
            break;
        }
        if (type == kqx_msg_timer) {
            // Unsigned subtraction stays right when the tick counter wraps: sent at 0xFFFFFFF0 and
            // read at 0x10 gives 32 ms. A latency of 100 passes and 101 is logged, and the message
            // is handled either way.
            const uint32_t latency = Qx_Vos_GetTicksMs() - time;
            if (latency > SYSAPP_MSG_LATENCY_THRESHOLD) {
                ASSERT_Log(2, reinterpret_cast<uintptr_t>(&ProcessEvents), kQxSource, 98, "ProcessEvents",
                           "Qx_Vos_TimeLe(latency, SYSAPP_MSG_LATENCY_THRESHOLD)");
            }
        }
        // The console's view commands change this thread's views between two of
        // its messages: each message is handled under the system context's
        // console mutex, as every application thread does.
        Qx_GuiTools_LockGuiContext(0);
        // A message the launcher handles reaches neither the application's dispatcher nor the idle
        // hook. Both paths must unlock, or the console's commands would stay shut out.
        if (Qx_Gui_Launcher_ProcessEvent(type, subtype, context->receive_buffer) == kqx_msg_handled) {
            Qx_GuiTools_UnlockGuiContext(0);
            continue;
        }
        (void)Qx_Gui_App_DispatchMessage(context, type, subtype, context->receive_buffer);
        Qx_GuiTools_UnlockGuiContext(0);
        Qx_Vos_ThreadIdleHook();
    }
}

void Qx_Gui_SystemApp_ThreadMain(void* arg) {
    (void)arg;
    (void)Qxsys_InitTracking_WaitAll();
    // Process id 112 gives "apps/112/". Even the longest int needs only 18 bytes with the
    // terminator, so 32 are enough.
    char folder[32];
    snprintf(folder, sizeof(folder), "apps/%d/", static_cast<int>(Qx_Vos_GetCurrentProcessId()));
    (void)Qx_Vfs_Init(folder, "/private/data/", nullptr, 0);
    while (!Qxsys_InitTracking_NoInitThread()) {
        Qx_Vos_Sleep(10);
    }
    const tQxGuiAppDescriptor* source = s_descriptor_override.load();
    if (source == nullptr) {
        source = Switcher_GetAppDescriptor();
    }
    // Working on a copy lets the queue depth and the creation hook change while the source
    // descriptor stays as it was.
    s_descriptor = *source;
    // Raises a small depth only: 20 becomes 50, while 60 stays 60.
    if (s_descriptor.queue_depth < QX_SYSAPP_MIN_QUEUE_DEPTH) {
        s_descriptor.queue_depth = QX_SYSAPP_MIN_QUEUE_DEPTH;
    }
    // The original hook must be saved before it is replaced; in the other order prv_created would
    // end up calling itself without end.
    s_created = s_descriptor.created;
    s_descriptor.created = prv_created;
    tQxGuiAppContext* context = OnCreate(&s_descriptor, 1);
    // The event is delivered to the context's own queue as kqx_msg_launcher, so it comes back
    // through ProcessEvents, where the launcher sees it first.
    if (s_display_event == 0) {
        int32_t handle = 0;
        QX_CHECK_AT(Qx_DisplayDriver_RegisterEvent(0, static_cast<uint32_t>(context->queue), kqx_msg_launcher,
                                                   kDisplayEventSubtype, &handle) == kqx_ok &&
                        handle != 0,
                    kQxSource, 134);
        s_display_event = handle;
    }
    // The first row of the table names the application to start. Nothing is launched when the
    // switcher counts that row as a clock.
    const uint32_t first = qx_preinstalled_app_table[0].app_id;
    // The first application is only started when it is there to start: a
    // simulator without it installed shows the switcher.
    if (!Switcher_IsAppClock(first) && Qx_Gui_Launcher_IsInstalled(first)) {
        (void)Qx_Gui_Launcher_Launch(first, 0, kqx_launch_source_first_app, 0, s_first_args.load());
    }
    // Announced after the launcher is set up and the first launch is requested, so a released
    // waiter finds both done.
    prv_set_ready();
    ProcessEvents(context);
    // The launcher works on the context's queue, so it goes before the context. All teardown has
    // to precede the exit hook, because the plain exit does not return.
    Qx_Gui_Launcher_Deinit();
    Qx_Gui_App_DeinitContext(context);
    s_exit.load()(0);
}

eQxStatus Qx_Gui_SystemApp_WaitReady(uint32_t limit_ms) {
    tQxVosLock lock(&s_ready_lock);
    const uint32_t start = Qx_Vos_GetTicksMs();
    while (!s_ready) {
        // The elapsed time is measured again after each wake-up, so early wake-ups don't stretch
        // the limit: with 500 ms allowed and a wake-up at 200, the next wait is 300. A limit of 0
        // only tests the flag.
        const uint32_t waited = Qx_Vos_GetTicksMs() - start;
        if (waited >= limit_ms) {
            return kqx_timeout;
        }
        (void)Qx_Vos_CondTimedWait(&s_ready_cond, &s_ready_lock, limit_ms - waited, nullptr);
    }
    return kqx_ok;
}

eQxStatus Qx_Gui_SystemApp_IsRunning(bool* running) {
    if (running == nullptr) {
        return kqx_invalid_param;
    }
    const tQxVosThreadHandle thread = s_thread.load();
    if (thread == 0) {
        *running = false;
        return kqx_msg_handled;
    }
    return Qx_Vos_ThreadIsRunning(thread, running);
}

eQxStatus Qx_Gui_SystemApp_Shutdown(uint32_t limit_ms) {
    const tQxVosThreadHandle thread = s_thread.load();
    if (thread == 0) {
        return kqx_msg_handled;
    }
    bool running = false;
    eQxStatus status = Qx_Vos_ThreadIsRunning(thread, &running);
    // Nothing has been freed yet and the handle is kept, so the call can be repeated.
    if (status != kqx_ok) {
        return status;
    }
    if (running) {
        (void)Qx_Gui_Launcher_RequestStop();
        // The count is signed so that it can pass below zero, since it drops in steps of 1000: a
        // limit of 1500 goes to 500, then -500, which makes two sleeps before the timeout.
        int64_t left = limit_ms > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX : limit_ms;
        while (running) {
            // On timeout the fonts and the handle are left alone, because the thread may still be
            // using them; a later call can finish the job.
            if (left <= 0) {
                ASSERT_Log(2, reinterpret_cast<uintptr_t>(&Qx_Gui_SystemApp_Shutdown), kQxSource, 173,
                           "Qx_Gui_SystemApp_Shutdown", "false");
                return kqx_timeout;
            }
            Qx_Vos_Sleep(1000);
            left -= 1000;
            status = Qx_Vos_ThreadIsRunning(thread, &running);
            // Unlike the first query, a failure here ends the wait and goes on to the cleanup.
            if (status != kqx_ok) {
                running = false;
            }
        }
    }
    // The fonts go only after the wait is over, as the system thread may draw text until then.
    Qx_Gui_FontDestroy();
    QX_CHECK_AT(Qx_Vos_ThreadDelete(thread) == kqx_ok, kQxSource, 187);
    // Cleared last, so later calls see no thread and don't use the deleted handle.
    s_thread.store(0);
    return kqx_msg_handled;
}
