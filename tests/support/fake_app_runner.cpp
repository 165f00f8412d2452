/*
 * Keeps a record of application runs and passes control to a body that the test supplies.
 * Qxapp_RunJs_Main gathers the arguments, process id and resolved path on the calling thread, then
 * stores them under the mutex that guards the list and the body.
 */
#include "tests/support/fake_app_runner.h"

#include <mutex>

#include "apps/runjs/src/runjs_app.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxsys_process_mgr_sim.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"

namespace {
std::mutex s_mutex;
std::vector<tFakeAppRun> s_runs;
std::function<void(int32_t, char**)> s_body;
}  // namespace

// Setting a body or resetting installs this runner as the applications' runner,
// as start-up installs the JavaScript one.
void FakeAppRunner_SetBody(std::function<void(int32_t, char**)> body) {
    Qxsys_ProcessMgr_SetAppRunner(Qxapp_RunJs_Main);
    std::lock_guard<std::mutex> lock(s_mutex);
    s_body = std::move(body);
}

std::vector<tFakeAppRun> FakeAppRunner_Runs() {
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_runs;
}

void FakeAppRunner_Reset() {
    Qxsys_ProcessMgr_SetAppRunner(Qxapp_RunJs_Main);
    std::lock_guard<std::mutex> lock(s_mutex);
    s_runs.clear();
    s_body = nullptr;
}

int32_t Qxapp_RunJs_Main(int32_t argc, char** argv) {
    tFakeAppRun run;
    for (int32_t i = 0; i < argc; ++i) {
        // A null argument is recorded as an empty string, since std::string cannot be built from
        // null.
        run.argv.emplace_back(argv[i] != nullptr ? argv[i] : "");
    }
    run.process_id = Qx_Vos_GetCurrentProcessId();
    char host[kQxVfsHostPathMax] = {};
    eQxVfsAccess access = kqx_vfs_access_none;
    Qx_Vfs_ResolveHostPath("notes.txt", host, &access);
    run.notes_host_path = host;
    std::function<void(int32_t, char**)> body;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_runs.push_back(run);
        // The body is copied under the lock but called after it is released, so it may itself use
        // the FakeAppRunner functions without deadlock.
        body = s_body;
    }
    if (body) {
        body(argc, argv);
    }
    return 0;
}
