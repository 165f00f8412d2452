/*
 * Packs a manifest and a one-line script into a zip under /system/cache/, installs it through the
 * package environment and looks its index up by UUID. Separately, it serializes a tree to CBOR and
 * writes the bytes to a virtual path, using up the tree.
 */
#include "tests/support/qx_test_companion_apps.h"

#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qxutil_filesystem_sim.h"

#include "qx_private/qx_include/qx_app_ids.h"
#include "tests/support/qx_test_pkg_env.h"
#include "tests/support/qx_test_zip.h"

void QxTestCompanion_StartAppmgr() { QxTestPkgEnv_StartAppmgr(); }

uint8_t QxTestCompanion_InstallApp(const char* uuid_text, const char* name) {
    // Both arguments go into the JSON unescaped, so they must hold no quotes or backslashes.
    const std::string manifest =
        std::string("{\"uuid\": \"") + uuid_text + "\", \"name\": \"" + name +
        "\", \"buildId\": \"1\", \"main\": \"a.js\", \"apiVersion\": \"1.2.3\", \"appType\": \"app\"}";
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

bool QxTestCompanion_WriteTree(const std::string& virtual_path, tQxSmo* tree) {
    if (tree == nullptr) {
        return false;
    }
    // The first call has no buffer and gives only the size; the second fills a buffer of that
    // size.
    uint32_t size = 0;
    bool ok = Qx_Smo_Serialize_CBOR(tree, nullptr, &size) == kqx_ok;
    std::vector<char> bytes(size);
    ok = ok && Qx_Smo_Serialize_CBOR(tree, bytes.data(), &size) == kqx_ok;
    // Freed even when serializing failed, and before the file is written.
    Qx_Smo_Delete(tree);
    return ok && Qxutil_FileSystem_EnsureParentDir(virtual_path.c_str()) == kqx_ok &&
           Qxutil_FileSystem_WriteFile(virtual_path.c_str(), bytes.data(), size) == kqx_ok;
}
