/*
 * Starts the platform and both managers in one process, then installs, finds and removes packages
 * for tests. Init comes first, then StartAppmgr, and only then the install and lookup helpers.
 * Output is silenced or captured by pointing descriptor 1 elsewhere, which affects the whole
 * process and not just the calling thread.
 */
#include "tests/support/qx_test_pkg_env.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_app_bundle/qx_app_bundle.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_app_mgr_install.h"
#include "qx_private/qx_system/qxsys_pkg_mgr.h"
#include "qx_private/qx_system/qxsys_pkg_results.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "qx_private/qx_util/qxutil_bitset.h"
#include "tests/support/qx_test_settings.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"

namespace {

// Points standard output at fd and gives the descriptor to restore it from.
int prv_redirect_stdout(int fd) {
    // Text still buffered belongs to the old target; without the flush it would come out in the
    // new one.
    fflush(stdout);
    const int saved = dup(1);
    dup2(fd, 1);
    return saved;
}

void prv_restore_stdout(int saved) {
    // Pushes out what was printed during the redirection before descriptor 1 goes back, or it
    // would appear on the restored output.
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
}

}  // namespace

QxTestQuietStdout::QxTestQuietStdout() {
    const int sink = open("/dev/null", O_WRONLY);
    saved = prv_redirect_stdout(sink);
    // Descriptor 1 is now its own copy of the sink, so this one can be closed.
    close(sink);
}

QxTestQuietStdout::~QxTestQuietStdout() { prv_restore_stdout(saved); }

eQxStatus QxTestPkgEnv_Init() {
    Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
    Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
    // Only this status is returned; the later steps run whatever it is.
    const eQxStatus status = Qx_Vos_Init(nullptr);
    Qx_Kv_Init();
    Qxsys_PkgMgr_Init();
    Qxsys_PkgMgr_InitResults();
    QxTestSettings_StartManager();
    return status;
}

std::string QxTestPkgEnv_StartAppmgr() {
    FILE* capture = std::tmpfile();
    // Without a temporary file the manager still starts, but its output goes to the normal place
    // and the result is empty.
    if (capture == nullptr) {
        Qxsys_Appmgr_Startup();
        return "";
    }
    const int saved = prv_redirect_stdout(fileno(capture));
    Qxsys_Appmgr_Startup();
    prv_restore_stdout(saved);
    std::string text;
    // Descriptor 1 shared this file's offset, so the writes left it at the end; reading has to
    // start over from the beginning.
    std::rewind(capture);
    char chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof(chunk), capture)) > 0) {
        text.append(chunk, got);
    }
    std::fclose(capture);
    return text;
}

void QxTestPkgEnv_StopAppmgrAndForget() {
    // The manager stops before its store file is deleted.
    Qxsys_Appmgr_Deinit();
    char path[kQxVfsPathMax];
    snprintf(path, sizeof(path), "/mnt/sysassets/vimo_em_kv_%d.bin", static_cast<int>(kqx_kv_store_appmgr));
    char host[kQxVfsHostPathMax] = {};
    Qx_Vfs_ResolveHostPathAs(QXAPPID_SYSTEM, path, host, nullptr);
    // An empty path means nothing was resolved, so there is no file to delete.
    if (host[0] != '\0') {
        unlink(host);
    }
}

eQxStatus QxTestPkgEnv_Install(const std::string& virtual_path) {
    tQxAppBundle bundle;
    std::memset(&bundle, 0, sizeof(bundle));
    eQxStatus status = Qx_AppBundle_Open(virtual_path.c_str(), &bundle);
    // A failed open returns before the lock is taken and without closing the bundle.
    if (status != kqx_ok) {
        return status;
    }
    // The package manager stays locked for the whole install; the bundle is closed after
    // unlocking, whether or not the install succeeded.
    Qxsys_PkgMgr_Lock();
    status = Qxsys_PkgMgr_InstallBundle(&bundle, &qxsys_pkg_mgr_app_steps, QXSYS_PKG_CLIENT_NONE);
    Qxsys_PkgMgr_Unlock();
    Qx_AppBundle_Close(&bundle);
    return status;
}

void QxTestPkgEnv_RemoveInstalled() {
    tQxBitset128 installed = {};
    if (Qxsys_Appmgr_GetInstalledSet(&installed) != kqx_ok) {
        return;
    }
    QxTestQuietStdout quiet;
    // Walks a set read before the first removal, so removals do not change which indexes are
    // visited. An application whose preinstalled state cannot be read is removed like the others.
    for (uint32_t index = 0; index < 128; ++index) {
        bool preinstalled = false;
        if (Qxutil_Bitset128_Test(&installed, index) == 0 || index == Qxsys_Appmgr_GetSystemIndex() ||
            (Qxsys_Appmgr_IsPreinstalled(index, &preinstalled) == kqx_ok && preinstalled)) {
            continue;
        }
        Qxsys_Appmgr_RemoveApp(index);
    }
}

uint8_t QxTestPkgEnv_IndexOf(const char* uuid_text) {
    uint8_t uuid[QX_UUID_SIZE];
    Qx_Uuid_FromString(uuid_text, uuid);
    // Stays at this value when the lookup writes no index.
    uint8_t index = QXAPPID_INVALID;
    Qxsys_Appmgr_GetAppIndexByUuid(uuid, &index);
    return index;
}

std::string QxTestPkgEnv_Base64(const std::string& in) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Three bytes become four characters of 6 bits each. Writing the test as i + 2 < size avoids
    // the unsigned wrap that size - 2 would give for inputs under two bytes.
    for (; i + 2 < in.size(); i += 3) {
        uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
        out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], kAlphabet[v & 63]};
    }
    // One byte left gives two characters and two pads: "H" becomes "SA==". Two bytes left give
    // three and one pad: "Hi" is 0x486900, whose groups 18, 6 and 36 make "SGk=".
    if (i + 1 == in.size()) {
        uint32_t v = uint8_t(in[i]) << 16;
        out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == in.size()) {
        uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8);
        out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], '='};
    }
    return out;
}
