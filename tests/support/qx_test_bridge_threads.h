#pragma once
// The platform threads the developer bridge runs on (timers, the websocket
// service, the bridge itself), started once for a test process and left running
// until it ends, as in the simulator: the tests of one process share them.
// Header-only; a test that includes it links the system services.
#include <thread>

#include "products/common/src/vimo_stubs/qx_websocket_sim.h"
#include "qx_private/qx_system/qxsys_devbridge.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_timers.h"
#include "tests/support/qx_test_wait.h"

// Starts the threads on the first call; true once the bridge's queue is there.
inline bool QxTest_StartBridgeThreads() {
    static const bool started = [] {
        std::thread([] { Qx_VosTimers_Service(nullptr); }).detach();
        std::thread([] { Qx_WebSocket_Thread(nullptr); }).detach();
        std::thread([] { Qx_DeveloperBridge_Thread(nullptr); }).detach();
        return true;
    }();
    (void)started;
    return QxTest_WaitUntil([] { return Qx_Vos_MsgQueueFind("DBridge") != QX_VOS_MSG_QUEUE_NOT_FOUND; });
}
