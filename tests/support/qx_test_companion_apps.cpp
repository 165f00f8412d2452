#include "tests/support/qx_test_companion_apps.h"

#include <string>

#include "qx_private/qx_include/qx_app_ids.h"
#include "tests/support/qx_test_pkg_env.h"
#include "tests/support/qx_test_zip.h"

void QxTestCompanion_StartAppmgr() { QxTestPkgEnv_StartAppmgr(); }

uint8_t QxTestCompanion_InstallApp(const char* uuid_text, const char* name) {
    const std::string manifest = std::string("{\"uuid\": \"") + uuid_text + "\", \"name\": \"" + name +
                                 "\", \"buildId\": \"1\", \"apiVersion\": \"1.2.3\", \"appType\": \"app\"}";
    const std::string path = std::string("/system/cache/") + name + ".zip";
    if (!QxTestZip_WriteVirtual(path, QxTestZip_Build({{"manifest.json", manifest}, {"a.js", "1;"}}))) {
        return QXAPPID_INVALID;
    }
    QxTestQuietStdout quiet;
    if (QxTestPkgEnv_Install(path) != kqx_ok) {
        return QXAPPID_INVALID;
    }
    return QxTestPkgEnv_IndexOf(uuid_text);
}
