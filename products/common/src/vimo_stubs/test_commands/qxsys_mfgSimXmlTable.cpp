#include "products/common/src/vimo_stubs/test_commands/qxsys_mfgSimXmlTable.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_sim_startup.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_mftest_records.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"

// Set by start-up from "--simulator-app-autotest" and by "xml app-autotest".
int simulator_app_autotest = 0;

static constexpr char kQxSource[] = "products/common/src/vimo_stubs/test_commands/qxsys_mfgSimXmlTable";

static tQxVosMutex s_app_mutex;
static tQxVosMutex s_sys_mutex;

void Qx_MfgSimXml_Init() {
    QX_CHECK_AT(Qx_Vos_MutexCreate(&s_app_mutex, "CliAppMutex") == kqx_ok, kQxSource, 20);
    QX_CHECK_AT(Qx_Vos_MutexCreate(&s_sys_mutex, "CliSysAppMutex") == kqx_ok, kQxSource, 21);
}

void Qx_MfgSimXml_LockGuiContext(uint8_t app, uint8_t console) {
    tQxVosMutex* mutex = app != 0 ? &s_app_mutex : &s_sys_mutex;
    // A long wait (an application busy with a long message, or the console
    // inspecting a large view) is reported and waited out: ending the process
    // here would lose the state of every application.
    while (Qx_Vos_MutexLock(mutex, QX_MFGSIMXML_LOCK_MS) != kqx_ok) {
        printf("ERROR: %s thread failed to obtain %s mutex lock in %dms\r\n", console != 0 ? "CLI" : "GUI",
               app != 0 ? "App" : "Sys", static_cast<int>(QX_MFGSIMXML_LOCK_MS));
        fflush(stdout);
    }
}

void Qx_MfgSimXml_UnlockGuiContext(uint8_t app) {
    QX_CHECK_AT(Qx_Vos_MutexUnlock(app != 0 ? &s_app_mutex : &s_sys_mutex) == kqx_ok, kQxSource, 36);
}

void* Qx_MfgSimXml_PickGuiContext(int32_t* count, char** words) {
    if (*count > 1) {
        const char* last = words[*count - 1];
        if (strcmp(last, "-sys") == 0 || strcmp(last, "-app") == 0) {
            --*count;
        }
    }
    // The GUI application framework records no contexts yet: neither the
    // running application's nor the system application's exists.
    return nullptr;
}

// Every view command starts by locking its target view; with no GUI context that
// is where it stops.
static eQxStatus prv_no_target(int32_t count, char** words) {
    int32_t n = count;
    if (Qx_MfgSimXml_PickGuiContext(&n, words) == nullptr) {
        printf("%s: no app is running\r\n", words[0]);
        fflush(stdout);
        Qx_Mftest_Fail(1);
        return kqx_object_unavailable;
    }
    return kqx_ok;
}

eQxStatus Qx_MfgCmd_xml(int32_t count, char** words) { return prv_no_target(count, words); }
eQxStatus Qx_MfgCmd_xmlautotest(int32_t count, char** words) { return prv_no_target(count, words); }
eQxStatus Qx_MfgCmd_xmlelem(int32_t count, char** words) { return prv_no_target(count, words); }
eQxStatus Qx_MfgCmd_xmlevent(int32_t count, char** words) { return prv_no_target(count, words); }
eQxStatus Qx_MfgCmd_xmlget(int32_t count, char** words) { return prv_no_target(count, words); }
eQxStatus Qx_MfgCmd_xmlset(int32_t count, char** words) { return prv_no_target(count, words); }
eQxStatus Qx_MfgCmd_xmltap(int32_t count, char** words) { return prv_no_target(count, words); }

eQxStatus Qx_MfgCmd_app_autotest(int32_t count, char** words) {
    (void)count;
    simulator_app_autotest = atoi(words[1]);
    Qx_Mftest_Pass();
    return kqx_ok;
}
