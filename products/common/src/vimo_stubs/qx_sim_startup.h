#pragma once
// The simulator's start-up: command-line options, the fixed initialisation order,
// the system thread table, and the two platform threads of that table
// ("SerialPoll" on standard input and "ServiceThread" on "srvThrQ").
#include <cstdint>

#include "products/common/src/vimo_stubs/qx_service_thread_queue_sim.h"
#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"

constexpr uint32_t QX_SIM_THREAD_COUNT = 12;
constexpr uint32_t QX_SIM_AUTOTEST_INPUT_SIZE = 256;
constexpr int32_t QX_SIM_DEFAULT_SCRIPT_DELAY_MS = 2000;
constexpr uint16_t QX_SIM_DEFAULT_CONTROL_PORT = 63981;

// What the command line asked for. Texts point into the argument vector.
struct tQxSimOptions {
    int app_autotest;
    bool view_autotest;  // "--simulator-autotest": the system application runs the view autotest
    const char* script;
    const char* alias_script;
    int32_t script_delay_ms;
    bool script_abort_on_error;
    const char* locale;
    const char* autotest_input;  // the option's value; null: the VFS root's "apps"
    char** app_args;             // first application's arguments, null when none
    int32_t app_arg_count;
    const char* vfs_overlay_root;
    bool headless;
    bool control_server;  // start the control server after start-up
    const char* control_host;
    uint16_t control_port;
};

// The options of this run, and the autotest input folder computed at start.
extern tQxSimOptions qx_sim_options;
extern char qx_sim_autotest_input[QX_SIM_AUTOTEST_INPUT_SIZE];
extern const tQxVosThreadDesc qx_sim_thread_table[QX_SIM_THREAD_COUNT];

// Scans argv as the simulator's options; problems are reported on standard
// output and leave the defaults in place.
eQxStatus Qx_Sim_ParseOptions(int argc, char** argv, tQxSimOptions* out);
// Everything up to the stages that main itself marks: services, "srvThrQ", the
// window and the table threads. 0, or the window shell's status when the window
// cannot be opened (no table thread is then started).
eQxStatus Qx_Sim_Startup(const tQxSimOptions* options);
// The whole of main: returns its exit status.
int Qx_Sim_Main(int argc, char** argv);

// Called with each start-up step's number as it begins (tests watch the order).
typedef void (*tQxSimStepHook)(uint32_t step);
void Qx_Sim_SetStepHook(tQxSimStepHook hook);

// Body of "SerialPoll"; ends the process with 0 when standard input ends, unless
// it was already at its end at start.
void Qx_SerialPoll_Thread(void* arg);
// Body of "ServiceThread": the service queue's only receiver.
void Qx_ServiceThread_Thread(void* arg);

// Called by the service thread for each message it takes: the name of the handler
// the dispatch table gives it, or null when the message is dropped.
typedef void (*tQxServiceDispatchHook)(uint16_t type, uint16_t subtype, const char* handler);
void Qx_ServiceThread_SetDispatchHook(tQxServiceDispatchHook hook);
// The handler name the dispatch table gives a type and subtype; null when none.
const char* Qx_ServiceThread_FindHandler(uint16_t type, uint16_t subtype);

// The legacy start entry of the UI library: nothing to start any more.
int peluStart(...);
