#include "products/common/src/vimo_stubs/qx_vfs_sim.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <linux/openat2.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <memory>
#include <string>

#include "products/common/src/vimo_stubs/qxutil_filesystem_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_libc.h"

static constexpr char kQxSource[] = "products/common/src/vimo_stubs/qx_vfs_sim";

const tQxVfsMountRow qx_vfs_mount_table[kQxVfsMountRowCount] = {
    {"/system/cache", "cache", 0, 0, kqx_vfs_access_read_only},
    {"/system/staging", "staging", 0, 0, kqx_vfs_access_read_only},
    {"/system/switchboard", "Resources/switchboard", 0, 0, kqx_vfs_access_read_only},
    {"/system/apps", "apps", 0, 0, kqx_vfs_access_read_only},
    {"/system/approot", "apps", 0, 0, kqx_vfs_access_read_only},
    {"/system/clusterstorage", "clusterstorage", 0, 0, kqx_vfs_access_read_write},
    // The system services' own files (the exercise history).
    {"/system/service", "service", 0, 0, kqx_vfs_access_read_write},
    {"/mnt/sysassets", "Resources", 0, 0, kqx_vfs_access_read_only},
    {"/Resources", "Resources", 0, 0, kqx_vfs_access_read_only},
    {"/mnt/assets/Resources/shared", "Resources/shared", 0, 0, kqx_vfs_access_read_only},
    {"/mnt/assets/Resources/switcher", "Resources/switcher", 0, 0, kqx_vfs_access_read_only},
    {"/mnt/assets/Resources/widget_tray", "Resources/widget_tray", 0, 0, kqx_vfs_access_read_only},
    {"/mnt/assets/Resources/popups", "Resources/popups", 0, 0, kqx_vfs_access_read_only},
    {"/mnt/assets/Resources/gps", "Resources/gps", 0, 0, kqx_vfs_access_read_only},
    {"/mnt/assets/Resources/research", "Resources/research", 0, 0, kqx_vfs_access_read_only},
    {"/mnt/assets/Resources/fwup", "Resources/fwup", 0, 0, kqx_vfs_access_read_only},
    {"/mnt/assets/Resources/fonts", "Resources/fonts", 0, 0, kqx_vfs_access_read_only},
    {"/private/data/Resources/fonts", "Resources/fonts", 0, 0, kqx_vfs_access_read_only},
    {"/mnt/assets", "assets", 1, 0, kqx_vfs_access_read_only},
    {"/mnt/cache", "assets/cache", 1, 0, kqx_vfs_access_read_write},
    {"/private/data", "private/data", 1, 0, kqx_vfs_access_read_write},
    {"/transfer", "transfer", 1, 0, kqx_vfs_access_read_only},
    {"/stage", "stage", 1, 0, kqx_vfs_access_read_only},
    {"/pending", "pending", 1, 0, kqx_vfs_access_read_write},
    {"/outgoing/stage", "outgoing/stage", 1, 0, kqx_vfs_access_read_only},
    {"/outgoing/pending", "outgoing/pending", 1, 0, kqx_vfs_access_read_write},
};

// Rows 18 to 25 are the per-application rows.
static constexpr uint32_t kQxVfsFirstPerAppRow = 18;

const tQxVfsMountRow qx_vfs_resource_gen1_rows[1] = {
    {"/mnt/sysassets", "Resources/v1", 0, 0, kqx_vfs_access_read_only},
};
const tQxVfsMountRow qx_vfs_resource_gen2_rows[1] = {
    {"/mnt/sysassets", "Resources/v2", 0, 0, kqx_vfs_access_read_only},
};

// One record per process id: every thread of an application shares it.
static constexpr uint32_t kQxVfsProcessCount = 128;

static tQxVosLazyMutex s_vfs_mutex = {{}, {}, "VfsSim"};  // guards every static below
static char s_root[kQxVfsPathMax];
static char s_overlay_root[kQxVfsPathMax];
static char s_autotest_dir[kQxVfsPathMax];
static tQxVfsThreadCtx s_ctx[kQxVfsProcessCount];
// Moves on, under the lock, with every change to the root, the overlay root or
// a process record. A thread whose copy of them was taken at the count it reads
// now has a copy that is still current, and skips the lock and the copy.
static std::atomic<uint64_t> s_view_generation{1};

static void prv_views_changed_locked() { s_view_generation.fetch_add(1, std::memory_order_release); }
// The ".png" files being written, each holding one level of the GL context. More
// than one may be open on a thread (the context is recursive); remembering only
// the last would leave the context held for ever after the first one's close.
static constexpr uint32_t kQxVfsGlFileCount = 8;
static FILE* s_gl_files[kQxVfsGlFileCount];
static tQxVfsGlLockFn s_gl_acquire = nullptr;
static tQxVfsGlLockFn s_gl_release = nullptr;

void Qx_Vfs_SetGlContextLock(tQxVfsGlLockFn acquire, tQxVfsGlLockFn release) {
    tQxVosLock lock(&s_vfs_mutex);
    s_gl_acquire = acquire;
    s_gl_release = release;
}

static uint32_t prv_current_process() {
    uint32_t pid = Qx_Vos_GetCurrentProcessId();
    return pid < kQxVfsProcessCount ? pid : QXAPPID_SYSTEM;
}

// Applications never reach host paths outside the mount table; system processes
// keep their host-path conveniences (autotest input, literal host paths).
static bool prv_is_app_process(uint32_t pid) { return Qx_AppId_IsApp(pid); }

static void prv_copy_text(char* dst, size_t size, const char* src) {
    if (src == nullptr) {
        dst[0] = '\0';
        return;
    }
    size_t n = strnlen(src, size - 1);
    memcpy(dst, src, n);
    dst[n] = '\0';
}

static bool prv_starts_with(const char* text, const char* prefix) {
    // Stops at the first difference: most mount prefixes differ from a path
    // within a character or two.
    while (*prefix != '\0') {
        if (*text++ != *prefix++) {
            return false;
        }
    }
    return true;
}

// True when path is folder itself or lies below it, comparing whole components.
static bool prv_inside(const std::string& path, const std::string& folder) {
    if (folder.empty()) {
        return false;
    }
    if (path.compare(0, folder.size(), folder) != 0) {
        return false;
    }
    return path.size() == folder.size() || path[folder.size()] == '/' || folder.back() == '/';
}

// What a view works out once for one base (the root or the overlay root) and
// then reuses until it is copied again: each row's folder, and the
// application's own folder.
enum eQxVfsFolderState : uint8_t {
    kqx_vfs_folder_unknown = 0,
    kqx_vfs_folder_normal = 1,    // the joined text was already normal: folder is it
    kqx_vfs_folder_joined = 2,    // joined holds the text before normalising
    kqx_vfs_folder_too_long = 3,  // the joined text does not fit a host path
};

struct tQxVfsBaseTexts {
    std::array<std::string, kQxVfsMountRowCount> joined;
    std::array<std::string, kQxVfsMountRowCount> folder;
    std::array<uint8_t, kQxVfsMountRowCount> state{};  // eQxVfsFolderState
    std::string own;
    bool own_known = false;
};

// Texts a thread reuses from one resolution to the next, so that a resolution
// does not allocate. The block is reached through a plain thread-local pointer
// and freed by a thread-specific key when its thread ends: a thread-local object
// with a destructor would register that destructor on its thread's first use,
// which waits for any library load in progress.
struct tQxVfsView {
    std::string root;
    std::string overlay;
    tQxVfsThreadCtx ctx;
    uint32_t pid = kQxVfsProcessCount;  // whose record ctx is; none yet
    uint64_t generation = 0;            // s_view_generation when it was copied
    // Under root and under overlay, for a view kept from call to call; null:
    // worked out afresh in each resolution.
    tQxVfsBaseTexts* bases = nullptr;
};

// The texts of one resolution.
struct tQxVfsTexts {
    std::string abs;
    std::string out;
    std::string folder;
    std::string own;
    std::string fold;
};

struct tQxVfsScratch {
    std::string norm;
    std::string host;
    tQxVfsTexts texts;
    tQxVfsView view;
    tQxVfsBaseTexts bases[2];
    // Paths whose look-up through "apps" last failed (see prv_probe_through_apps).
    uint64_t fold_failed[32] = {};
    uint8_t fold_skips[32] = {};
    bool resolving = false;
    bool viewing = false;
    bool hosting = false;
};

static pthread_key_t s_scratch_key;
static pthread_once_t s_scratch_once = PTHREAD_ONCE_INIT;

static void prv_free_scratch(void* block) { delete static_cast<tQxVfsScratch*>(block); }
static void prv_make_scratch_key() { (void)pthread_key_create(&s_scratch_key, prv_free_scratch); }

static tQxVfsScratch* prv_scratch() {
    thread_local tQxVfsScratch* t_block = nullptr;
    if (t_block == nullptr) {
        (void)pthread_once(&s_scratch_once, prv_make_scratch_key);
        t_block = new tQxVfsScratch;
        (void)pthread_setspecific(s_scratch_key, t_block);
    }
    return t_block;
}

// True when text is already in the form prv_normalize gives: "/" before every
// segment, no empty, "." or ".." segment, no backslash, no "/" at the end.
static bool prv_is_normal(const std::string& text) {
    const char* p = text.c_str();
    const char* end = p + text.size();
    if (p == end) {
        return true;
    }
    while (p < end) {
        if (*p != '/') {
            return false;
        }
        const char* seg = ++p;
        while (p < end && *p != '/') {
            if (*p == '\\') {
                return false;
            }
            ++p;
        }
        const size_t len = static_cast<size_t>(p - seg);
        if (len == 0 || (seg[0] == '.' && (len == 1 || (len == 2 && seg[1] == '.')))) {
            return false;
        }
    }
    return true;
}

static void prv_normalize(std::string& text) {
    if (prv_is_normal(text)) {
        return;
    }
    // Built in a text of the thread's own that keeps its room between calls.
    std::string& out = prv_scratch()->norm;
    out.clear();
    size_t i = 0;
    const size_t n = text.size();
    while (i <= n) {
        size_t j = i;
        while (j < n && text[j] != '/' && text[j] != '\\') {
            ++j;
        }
        const size_t len = j - i;
        if (len == 0 || (len == 1 && text[i] == '.')) {
            // dropped
        } else if (len == 2 && text[i] == '.' && text[i + 1] == '.') {
            size_t cut = out.rfind('/');
            out.erase(cut == std::string::npos ? 0 : cut);
        } else {
            out += '/';
            out.append(text, i, len);
        }
        i = j + 1;
    }
    text.assign(out);
}

eQxStatus Qx_Vfs_NormalizePath(char* path) {
    if (path == nullptr) {
        return kqx_invalid_param;
    }
    // Normalising in place never lengthens the text: a relative text whose first
    // segment is a name would gain a leading "/" that the caller's buffer may not
    // hold, so it stays relative and keeps every segment.
    const size_t first = strcspn(path, "/\\");
    const bool name_first =
        first > 0 && !(first == 1 && path[0] == '.') && !(first == 2 && path[0] == '.' && path[1] == '.');
    std::string text(path);
    prv_normalize(text);
    if (name_first && !text.empty()) {
        text.erase(0, 1);
    }
    memcpy(path, text.c_str(), text.size() + 1);
    return kqx_ok;
}

static void prv_compute_root_locked() {
    std::string root;
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n > 0) {
        exe[n] = '\0';
        std::string dir(exe);
        size_t cut = dir.rfind('/');
        dir.erase(cut == std::string::npos ? 0 : cut);
        std::string contents = dir + "/Contents";
        struct stat st;
        if (contents.size() <= 255 && stat(contents.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
            chdir(contents.c_str()) == 0) {
            root = contents;
        }
    }
    if (root.empty()) {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof(cwd)) == nullptr) {
            QX_FATAL_AT(kQxSource, 214);
        }
        root = cwd;
    }
    prv_normalize(root);
    root += '/';
    if (root.size() >= kQxVfsPathMax) {
        QX_FATAL_AT(kQxSource, 221);
    }
    memcpy(s_root, root.c_str(), root.size() + 1);
    prv_views_changed_locked();
}

eQxStatus Qx_Vfs_SetOverlayRoot(const char* path) {
    tQxVosLock lock(&s_vfs_mutex);
    prv_views_changed_locked();
    if (path == nullptr || path[0] == '\0') {
        s_overlay_root[0] = '\0';
        return kqx_ok;
    }
    std::string text(path);
    prv_normalize(text);
    text += '/';
    if (text.size() >= kQxVfsPathMax) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Overlay root too long: %s", path);
        s_overlay_root[0] = '\0';
        return kqx_invalid_param;
    }
    memcpy(s_overlay_root, text.c_str(), text.size() + 1);
    return kqx_ok;
}

eQxStatus Qx_Vfs_SetAutotestInputDir(const char* path) {
    tQxVosLock lock(&s_vfs_mutex);
    prv_copy_text(s_autotest_dir, sizeof(s_autotest_dir), path);
    return kqx_ok;
}

eQxStatus Qx_Vfs_GetRootPath(char* out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    tQxVosLock lock(&s_vfs_mutex);
    if (s_root[0] == '\0') {
        prv_compute_root_locked();
    }
    prv_copy_text(out, kQxVfsPathMax, s_root);
    return kqx_ok;
}

const tQxVfsMountRow* Qx_Vfs_GetGenerationRows(uint32_t generation, uint64_t* count) {
    const tQxVfsMountRow* rows = nullptr;
    if (generation == 1) {
        rows = qx_vfs_resource_gen1_rows;
    } else if (generation == 2) {
        rows = qx_vfs_resource_gen2_rows;
    }
    if (count != nullptr) {
        *count = rows != nullptr ? 1 : 0;
    }
    return rows;
}

// A consistent copy of what resolution needs (tQxVfsView), so no lock is held
// across host calls.

static void prv_view_into(uint32_t pid, tQxVfsView& view) {
    tQxVosLock lock(&s_vfs_mutex);
    if (s_root[0] == '\0') {
        prv_compute_root_locked();
    }
    view.root.assign(s_root);
    view.overlay.assign(s_overlay_root);
    view.ctx = s_ctx[pid];
    view.pid = pid;
    view.generation = s_view_generation.load(std::memory_order_relaxed);
    for (int i = 0; view.bases != nullptr && i < 2; ++i) {
        view.bases[i].state.fill(kqx_vfs_folder_unknown);
        view.bases[i].own_known = false;
    }
}

// As prv_view_into, for a copy kept from one call to the next: nothing has
// changed while the count stands where it stood when the copy was taken.
static void prv_refresh_view(uint32_t pid, tQxVfsView& view) {
    if (view.pid == pid && view.generation == s_view_generation.load(std::memory_order_acquire)) {
        return;
    }
    prv_view_into(pid, view);
}

static tQxVfsView prv_view(uint32_t pid) {
    tQxVfsView view;
    prv_view_into(pid, view);
    return view;
}

static void prv_make_absolute_into(const tQxVfsView& view, const char* path, std::string& text) {
    text.clear();
    if (!view.root.empty() && prv_starts_with(path, view.root.c_str())) {
        text.assign("/mnt/assets/");
        text.append(path + view.root.size());
    } else if (path[0] != '/' && path[0] != '\\') {
        const char* cwd = view.ctx.cwd;
        if (cwd[0] != '\0') {
            text.assign(cwd);
            if (text.back() != '/') {
                text += '/';
            }
        }
        text += path;
    } else {
        text.assign(path);
    }
    prv_normalize(text);
    if (text.size() > kQxVfsAbsPathChars) {
        text.clear();
    }
}

static std::string prv_make_absolute(const tQxVfsView& view, const char* path) {
    std::string text;
    prv_make_absolute_into(view, path, text);
    return text;
}

char* Qx_Vfs_MakeAbsolutePath(const char* path, char* out) {
    if (out == nullptr) {
        return nullptr;
    }
    out[0] = '\0';
    if (path == nullptr) {
        return out;
    }
    tQxVfsView view = prv_view(prv_current_process());
    std::string text = prv_make_absolute(view, path);
    memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

// Resolves symbolic links on the longest leading part that exists and appends
// the rest again. Empty when nothing resolves, or when the first part that does
// not exist is itself a dangling link (creating through it would land anywhere).
static std::string prv_resolve_links(const std::string& path) {
    char real[PATH_MAX];
    if (realpath(path.c_str(), real) != nullptr) {
        return real;
    }
    size_t cut = path.size();
    while (cut != std::string::npos && cut > 0) {
        cut = path.rfind('/', cut - 1);
        if (cut == std::string::npos) {
            break;
        }
        std::string head = cut == 0 ? std::string("/") : path.substr(0, cut);
        if (realpath(head.c_str(), real) == nullptr) {
            continue;
        }
        std::string rest = path.substr(cut + 1);
        if (rest.size() > 256) {
            return std::string();
        }
        std::string first = rest.substr(0, rest.find('/'));
        std::string probe = std::string(real) + "/" + first;
        struct stat st;
        if (lstat(probe.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            return std::string();
        }
        std::string out = std::string(real) + "/" + rest;
        prv_normalize(out);
        return out;
    }
    return std::string();
}

// Resolved folders (a row's folder, "apps", an application's folder) kept
// with the identity of what they named: a resolution then costs one stat of
// the folder instead of a link lookup per component of its whole host path. A
// folder replaced since (a new directory, a link) has another identity and is
// resolved again.
struct tQxVfsFolderEntry {
    std::string folder;
    std::string real;
    dev_t dev;
    ino_t ino;
};
static constexpr uint32_t kQxVfsFolderCacheSize = 32;
static tQxVosLazyMutex s_folder_mutex = {{}, {}, "VfsFolders"};  // guards the cache below
// Lives as long as the process: threads may still resolve paths while the
// process ends, so it has no destructor to run at exit.
static tQxVfsFolderEntry* const s_folder_cache = new tQxVfsFolderEntry[kQxVfsFolderCacheSize];
static uint32_t s_folder_next = 0;

static void prv_forget_folders() {
    tQxVosLock lock(&s_folder_mutex);
    for (uint32_t i = 0; i < kQxVfsFolderCacheSize; ++i) {
        s_folder_cache[i] = tQxVfsFolderEntry{};
    }
}

static std::string prv_resolve_folder(const std::string& folder) {
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        // Not there yet: resolved in full each time, nothing kept.
        return prv_resolve_links(folder);
    }
    {
        tQxVosLock lock(&s_folder_mutex);
        for (uint32_t i = 0; i < kQxVfsFolderCacheSize; ++i) {
            const tQxVfsFolderEntry& entry = s_folder_cache[i];
            if (entry.dev == st.st_dev && entry.ino == st.st_ino && entry.folder == folder && !entry.real.empty()) {
                return entry.real;
            }
        }
    }
    std::string real = prv_resolve_links(folder);
    if (!real.empty()) {
        tQxVosLock lock(&s_folder_mutex);
        tQxVfsFolderEntry& entry = s_folder_cache[s_folder_next];
        s_folder_next = (s_folder_next + 1) % kQxVfsFolderCacheSize;
        entry.folder = folder;
        entry.real = real;
        entry.dev = st.st_dev;
        entry.ino = st.st_ino;
    }
    return real;
}

// Resolves folder + "/" + rest as prv_resolve_links does, from the folder's
// resolved form: only the components below the folder are looked at, and only
// a link among them needs the full resolution.
static std::string prv_resolve_below(const std::string& real_folder, const std::string& folder,
                                     const std::string& path) {
    if (real_folder.empty() || path.size() < folder.size() || path.compare(0, folder.size(), folder) != 0 ||
        (path.size() > folder.size() && path[folder.size()] != '/' && folder != "/")) {
        return prv_resolve_links(path);
    }
    std::string out = real_folder;
    size_t at = folder.size();
    while (at < path.size()) {
        while (at < path.size() && path[at] == '/') {
            ++at;
        }
        if (at >= path.size()) {
            break;
        }
        size_t end = path.find('/', at);
        if (end == std::string::npos) {
            end = path.size();
        }
        const std::string part = path.substr(at, end - at);
        if (part == "." || part == "..") {
            return prv_resolve_links(path);
        }
        std::string probe = out;
        if (probe.back() != '/') {
            probe += '/';
        }
        probe += part;
        struct stat st;
        if (lstat(probe.c_str(), &st) != 0) {
            if (errno != ENOENT && errno != ENOTDIR) {
                return prv_resolve_links(path);
            }
            // The rest does not exist yet: it is kept as written.
            if (path.size() - at > 256) {
                return std::string();
            }
            std::string rest = out;
            if (rest.back() != '/') {
                rest += '/';
            }
            rest += path.substr(at);
            prv_normalize(rest);
            return rest;
        }
        if (S_ISLNK(st.st_mode)) {
            return prv_resolve_links(path);
        }
        out.swap(probe);
        at = end;
    }
    return out;
}

// One look-up of the whole host path that refuses every symbolic link on its
// way. When it meets none, the path as written is already its resolved form,
// and the per-component resolution below is not needed. A path whose end does
// not exist yet counts too: what exists of it has no link, and the rest is kept
// as written, as the full resolution keeps it (which refuses a missing rest
// longer than 256 characters, so long paths take the full resolution). Not
// plain for anything else: a link, a folder that cannot be searched, or a host
// without this kind of look-up.
enum eQxVfsProbe : uint8_t {
    kqx_vfs_probe_linked = 0,   // not known to be free of links: resolve each part
    kqx_vfs_probe_missing = 1,  // no link; a part of the path does not exist, so nothing there reads
    kqx_vfs_probe_present = 2,  // no link; the path may name something that exists
    kqx_vfs_probe_unread = 3,   // asked to read first: nothing readable there as written, not looked at further
};

static std::atomic<bool> s_no_link_free_lookup{false};
// Cleared when the host refuses the combination of flags below, which then
// costs a descriptor (and its close) for whatever exists.
static std::atomic<bool> s_lookup_as_write{true};
static constexpr size_t kQxVfsPlainMissingMax = 257;

static long prv_lookup_no_links(const char* path, uint64_t flags) {
    struct open_how how;
    memset(&how, 0, sizeof(how));
    how.flags = flags;
    how.resolve = RESOLVE_NO_SYMLINKS;
    return syscall(SYS_openat2, AT_FDCWD, path, &how, sizeof(how));
}

static eQxVfsProbe prv_probe_links(const std::string& path) {
    if (path.empty() || path[0] != '/' || s_no_link_free_lookup.load(std::memory_order_relaxed)) {
        return kqx_vfs_probe_linked;
    }
    const int saved = errno;
    // A write-only open of a folder: the host answers after the look-up, before
    // anything is opened, with EISDIR for a folder and ENOTDIR for anything else,
    // so the look-up costs no descriptor and no close.
    long fd = -1;
    int err = EINVAL;
    if (s_lookup_as_write.load(std::memory_order_relaxed)) {
        fd = prv_lookup_no_links(path.c_str(), O_WRONLY | O_DIRECTORY | O_CLOEXEC);
        err = fd >= 0 ? 0 : errno;
        if (err == EINVAL || err == EPERM) {
            // Refused as a write, perhaps by a sandbox: the plain look-up still serves.
            s_lookup_as_write.store(false, std::memory_order_relaxed);
            err = EINVAL;
        }
    }
    if (err == EINVAL || (err == ENOTDIR && path.size() > kQxVfsPlainMissingMax)) {
        // ENOTDIR says a file ends the path or stands in its middle; only the
        // second leaves a missing rest, which a long path may not have.
        fd = prv_lookup_no_links(path.c_str(), O_PATH | O_CLOEXEC);
        err = fd >= 0 ? 0 : errno;
    }
    errno = saved;
    if (fd >= 0) {
        close(static_cast<int>(fd));
        return kqx_vfs_probe_present;
    }
    switch (err) {
        case EISDIR: return kqx_vfs_probe_present;
        case ENOTDIR: return path.size() <= kQxVfsPlainMissingMax ? kqx_vfs_probe_present : kqx_vfs_probe_linked;
        case ENOENT: return path.size() <= kQxVfsPlainMissingMax ? kqx_vfs_probe_missing : kqx_vfs_probe_linked;
        case ENOSYS:
        case EPERM:
            // An older kernel, or a sandbox that filters the call.
            s_no_link_free_lookup.store(true, std::memory_order_relaxed);
            return kqx_vfs_probe_linked;
        default: return kqx_vfs_probe_linked;
    }
}

// Joins part onto out with exactly one "/" between; false when the whole would
// exceed a host path.
static bool prv_join(std::string& out, const char* part) {
    while (*part == '/') {
        ++part;
    }
    const size_t add = strlen(part);
    if (add == 0) {
        return true;
    }
    const bool slash = !out.empty() && out.back() != '/';
    if (out.size() + (slash ? 1 : 0) + add > kQxVfsHostPathMax - 1) {
        return false;
    }
    if (slash) {
        out += '/';
    }
    out.append(part, add);
    return true;
}

// The rows a path may match, by the path's second character: every prefix
// begins with "/", so only rows whose prefix has the same second character can
// begin the path. A row of any other form is in every set. Bit i is row i, so
// the sets are walked in table order and the first row that matches still wins.
struct tQxVfsRowSets {
    uint32_t by_second[256];
};
static_assert(kQxVfsMountRowCount <= 32, "a row set is one 32-bit word");

static tQxVfsRowSets prv_make_row_sets() {
    tQxVfsRowSets sets{};
    for (uint32_t i = 0; i < kQxVfsMountRowCount; ++i) {
        const char* prefix = qx_vfs_mount_table[i].prefix;
        const bool usual = prefix[0] == '/' && prefix[1] != '\0';
        for (uint32_t c = 0; c < 256; ++c) {
            if (!usual || static_cast<unsigned char>(prefix[1]) == c) {
                sets.by_second[c] |= 1u << i;
            }
        }
    }
    return sets;
}

// The first mount row whose prefix begins path, with its index; null for none.
static const tQxVfsMountRow* prv_find_row(const char* path, uint32_t* index) {
    static const tQxVfsRowSets s_row_sets = prv_make_row_sets();
    uint32_t rows = path[0] == '/' ? s_row_sets.by_second[static_cast<unsigned char>(path[1])]
                                   : (kQxVfsMountRowCount == 32 ? ~0u : (1u << kQxVfsMountRowCount) - 1);
    while (rows != 0) {
        const uint32_t i = static_cast<uint32_t>(__builtin_ctz(rows));
        rows &= rows - 1;
        if (prv_starts_with(path, qx_vfs_mount_table[i].prefix)) {
            *index = i;
            return &qx_vfs_mount_table[i];
        }
    }
    return nullptr;
}

// The texts a view keeps for base, or null when it keeps none for it.
static tQxVfsBaseTexts* prv_base_texts(const tQxVfsView& view, const char* base) {
    if (view.bases == nullptr) {
        return nullptr;
    }
    if (base == view.root.c_str()) {
        return &view.bases[0];
    }
    if (base == view.overlay.c_str()) {
        return &view.bases[1];
    }
    return nullptr;
}

// The application's own folder under base, normalised; empty without one.
static const std::string& prv_own_folder(const tQxVfsView& view, const char* base, std::string& own) {
    tQxVfsBaseTexts* kept = prv_base_texts(view, base);
    if (kept != nullptr && kept->own_known) {
        return kept->own;
    }
    std::string& text = kept != nullptr ? kept->own : own;
    text.clear();
    if (view.ctx.app_dir[0] != '\0') {
        text.assign(base);
        text.append(view.ctx.app_dir);
        prv_normalize(text);
    }
    if (kept != nullptr) {
        kept->own_known = true;
    }
    return text;
}

// Whether "apps" under base is no link, for a path with no link on its way
// (plain): when that path lies under base, its look-up has just walked every
// folder above "apps", so asking about "apps" alone is enough, and a plain
// lstat asks that more cheaply than a link-free look-up of the whole.
static bool prv_apps_not_linked(const char* base, const std::string& path, const std::string& apps) {
    const size_t base_len = strlen(base);
    if (base_len == 0 || base[base_len - 1] != '/' || path.compare(0, base_len, base) != 0) {
        return prv_probe_links(apps) != kqx_vfs_probe_linked;
    }
    const int saved = errno;
    struct stat st;
    const bool linked = lstat(apps.c_str(), &st) == 0 ? S_ISLNK(st.st_mode) : (errno != ENOENT && errno != ENOTDIR);
    errno = saved;
    return !linked;
}

// An application's path that lies under base but outside "apps" as written:
// one link-free look-up of <base>apps/../<rest> proves at once that no link
// lies on the path and that "apps" is a folder, no link (the walk goes through
// it and back). It answers only for something that is there; a missing part,
// a file where a folder should be or a link leave both questions to the usual
// look-ups. A path whose look-up failed so is not tried again for the next
// few of its resolutions (a path that stays missing would pay the walk twice).
static constexpr uint8_t kQxVfsFoldRetry = 16;

static bool prv_probe_through_apps(const char* base, const std::string& out, tQxVfsScratch* block, std::string& fold) {
    const size_t base_len = strlen(base);
    if (base_len == 0 || base[0] != '/' || base[base_len - 1] != '/' || out.size() <= base_len ||
        out.compare(0, base_len, base) != 0 || s_no_link_free_lookup.load(std::memory_order_relaxed)) {
        return false;
    }
    const char* rest = out.c_str() + base_len;
    if (strncmp(rest, "apps", 4) == 0 && (rest[4] == '\0' || rest[4] == '/')) {
        return false;
    }
    uint64_t hash = 1469598103934665603ull;
    for (char c : out) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    hash |= 1;  // 0 marks a free slot
    const uint32_t slot = static_cast<uint32_t>(hash % (sizeof(block->fold_failed) / sizeof(block->fold_failed[0])));
    if (block->fold_failed[slot] == hash && block->fold_skips[slot] > 0) {
        --block->fold_skips[slot];
        return false;
    }
    fold.assign(base, base_len);
    fold.append("apps/../");
    fold.append(rest);
    if (fold.size() >= PATH_MAX) {
        return false;
    }
    const int saved = errno;
    const long fd = prv_lookup_no_links(fold.c_str(), O_PATH | O_CLOEXEC);
    errno = saved;
    if (fd >= 0) {
        close(static_cast<int>(fd));
        if (block->fold_failed[slot] == hash) {
            block->fold_failed[slot] = 0;
        }
        return true;
    }
    block->fold_failed[slot] = hash;
    block->fold_skips[slot] = kQxVfsFoldRetry;
    return false;
}

// An application reads its own application folder through /system/apps, never
// another application's. own is a text of the caller's to build in. apps_seen:
// the path's own look-up went through "apps" and found a folder there, no link.
static bool prv_app_may_reach(const tQxVfsView& view, const char* base, const std::string& real, bool plain,
                              bool apps_seen, std::string& own_text) {
    const std::string& own = prv_own_folder(view, base, own_text);
    // A path with no link that lies in the application's own folder as written
    // lies there resolved too.
    if (plain && !own.empty() && prv_inside(real, own)) {
        return true;
    }
    std::string apps = std::string(base) + "apps";
    prv_normalize(apps);
    std::string real_apps;
    if (plain && (apps_seen || prv_apps_not_linked(base, real, apps))) {
        // "apps" has no link on its way either, so it is its own resolved form;
        // a path outside it as written is outside it resolved.
        if (!prv_inside(real, apps) || real == apps) {
            return true;
        }
        real_apps.swap(apps);
    } else {
        real_apps = prv_resolve_folder(apps);
    }
    const std::string real_own = own.empty() ? std::string() : prv_resolve_folder(own);
    return !(!real_apps.empty() && prv_inside(real, real_apps) && real != real_apps &&
             (real_own.empty() || !prv_inside(real, real_own)));
}

// The folder of row (table index index) under base: base, the application
// folder for a per-app row, and the row's host folder, joined. Worked out once
// per view where the view keeps texts for base.
static eQxVfsFolderState prv_row_folder(const tQxVfsView& view, const char* base, uint32_t index,
                                        const tQxVfsMountRow* row, bool per_app, tQxVfsTexts& texts,
                                        const std::string** joined, const std::string** folder) {
    tQxVfsBaseTexts* kept = prv_base_texts(view, base);
    std::string& joined_text = kept != nullptr ? kept->joined[index] : texts.out;
    std::string& folder_text = kept != nullptr ? kept->folder[index] : texts.folder;
    *joined = &joined_text;
    *folder = &folder_text;
    if (kept != nullptr && kept->state[index] != kqx_vfs_folder_unknown) {
        return static_cast<eQxVfsFolderState>(kept->state[index]);
    }
    eQxVfsFolderState state = kqx_vfs_folder_joined;
    joined_text.assign(base);
    if (joined_text.size() > kQxVfsHostPathMax - 1 || (per_app && !prv_join(joined_text, view.ctx.app_dir)) ||
        (row->host_folder != nullptr && !prv_join(joined_text, row->host_folder))) {
        state = kqx_vfs_folder_too_long;
    } else {
        if (prv_is_normal(joined_text)) {
            state = kqx_vfs_folder_normal;
        }
        folder_text.assign(joined_text);
        prv_normalize(folder_text);
    }
    if (kept != nullptr) {
        kept->state[index] = state;
    }
    return state;
}

// found, when given, tells what the look-up saw of the host path (linked when
// the path is unmapped or was resolved part by part).
// read_first: the caller looks elsewhere for a path it cannot read here, so a
// path with nothing readable as written is given up before any link is looked
// at (the host follows the same links a resolution would, and a resolution
// can only refuse more).
static void prv_resolve(const tQxVfsView& view, uint32_t pid, const char* base, const char* path, std::string& host,
                        eQxVfsAccess& access, eQxVfsProbe* found = nullptr, bool read_first = false) {
    host.clear();
    access = kqx_vfs_access_none;
    if (found != nullptr) {
        *found = kqx_vfs_probe_linked;
    }
    if (base == nullptr || path == nullptr || base[0] == '\0') {
        return;
    }
    // The texts of a resolution are the thread's own; one made inside another
    // (none is today) gets texts of its own.
    tQxVfsScratch* block = prv_scratch();
    std::unique_ptr<tQxVfsTexts> nested;
    const bool outer = !block->resolving;
    if (!outer) {
        nested.reset(new tQxVfsTexts);
    }
    tQxVfsTexts& scratch = outer ? block->texts : *nested;
    struct tRelease {
        tQxVfsScratch* block;
        ~tRelease() {
            if (block != nullptr) {
                block->resolving = false;
            }
        }
    } release{outer ? block : nullptr};
    block->resolving = true;
    std::string& abs = scratch.abs;
    prv_make_absolute_into(view, path, abs);
    if (abs.empty()) {
        return;
    }
    uint32_t index = 0;
    const tQxVfsMountRow* row = prv_find_row(abs.c_str(), &index);
    if (row == nullptr) {
        return;
    }
    const uint8_t per_app = index >= kQxVfsFirstPerAppRow ? 1 : 0;
    for (uint64_t k = 0; k < view.ctx.override_count && view.ctx.override_rows != nullptr; ++k) {
        const tQxVfsMountRow& over = view.ctx.override_rows[k];
        if (over.prefix != nullptr && strcmp(over.prefix, row->prefix) == 0 && over.per_app == per_app &&
            over.access == row->access) {
            row = &over;
            break;
        }
    }
    if (per_app && view.ctx.app_dir[0] == '\0') {
        // A process without an application folder asking for a per-app path
        // (a console line, a peer) is refused, not a reason to end the program.
        // A base too long for any host path is refused before that.
        if (strnlen(base, kQxVfsHostPathMax) <= kQxVfsHostPathMax - 1) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "No application folder for %s (process %u)", abs.c_str(), pid);
        }
        return;
    }
    const bool has_folder = row->host_folder != nullptr && row->host_folder[0] != '\0';
    const char* rest = has_folder ? abs.c_str() + strlen(row->prefix) : abs.c_str();
    const std::string* joined = nullptr;
    const std::string* folder_ref = nullptr;
    const eQxVfsFolderState state = prv_row_folder(view, base, index, row, per_app != 0, scratch, &joined, &folder_ref);
    if (state == kqx_vfs_folder_too_long) {
        return;
    }
    const std::string& folder = *folder_ref;
    // Built where the result goes; any refusal from here on leaves it empty.
    std::string& out = host;
    struct tClearUnlessKept {
        std::string& text;
        bool kept;
        ~tClearUnlessKept() {
            if (!kept) {
                text.clear();
            }
        }
    } result{out, false};
    const size_t rest_len = strlen(rest);
    if (state == kqx_vfs_folder_normal && has_folder && (rest_len == 0 || rest[0] == '/')) {
        // The rest of a normal path that starts at a "/" is normal too, and so is
        // a normal folder with it appended.
        if (folder.size() + rest_len > kQxVfsHostPathMax - 1) {
            return;
        }
        out.assign(folder);
        out.append(rest, rest_len);
    } else {
        if (&out != joined) {
            out.assign(*joined);
        }
        if (!prv_join(out, rest)) {
            return;
        }
        prv_normalize(out);
    }

    if (read_first) {
        const int saved = errno;
        const bool readable = ::access(out.c_str(), R_OK) == 0;
        errno = saved;
        if (!readable) {
            if (found != nullptr) {
                *found = kqx_vfs_probe_unread;
            }
            return;
        }
    }

    // Without a link anywhere on the path, every folder on it is its own
    // resolved form; otherwise each part is resolved.
    const bool app = prv_is_app_process(pid);
    const bool apps_seen = app && prv_probe_through_apps(base, out, block, scratch.fold);
    const eQxVfsProbe probe = apps_seen ? kqx_vfs_probe_present : prv_probe_links(out);
    const bool plain = probe != kqx_vfs_probe_linked;
    std::string resolved_folder;
    std::string resolved;
    if (!plain) {
        resolved_folder = prv_resolve_folder(folder);
        resolved = prv_resolve_below(resolved_folder, folder, out);
    }
    const std::string& real_folder = plain ? folder : resolved_folder;
    const std::string& real = plain ? out : resolved;
    if (real.empty() || !prv_inside(real, real_folder)) {
        return;
    }
    if (app && !prv_app_may_reach(view, base, real, plain, apps_seen, scratch.own)) {
        return;
    }
    if (real.size() > kQxVfsHostPathMax - 1) {
        return;
    }
    if (!plain) {
        host.assign(real);
    }
    result.kept = true;
    access = static_cast<eQxVfsAccess>(row->access);
    if (found != nullptr) {
        *found = probe;
    }
}

static void prv_emit(const std::string& host, eQxVfsAccess access, char* host_out, eQxVfsAccess* access_out) {
    if (host_out != nullptr) {
        memcpy(host_out, host.c_str(), host.size() + 1);
    }
    if (access_out != nullptr) {
        *access_out = access;
    }
}

eQxStatus Qx_Vfs_ResolvePath(const char* base, const char* path, char* host_out, eQxVfsAccess* access) {
    uint32_t pid = prv_current_process();
    tQxVfsView view = prv_view(pid);
    std::string host;
    eQxVfsAccess acc;
    prv_resolve(view, pid, base, path, host, acc);
    prv_emit(host, acc, host_out, access);
    return kqx_ok;
}

static void prv_resolve_host(uint32_t pid, const char* path, std::string& host, eQxVfsAccess& access) {
    // The thread's own copy, kept from one resolution to the next.
    tQxVfsScratch* block = prv_scratch();
    std::unique_ptr<tQxVfsView> nested;
    const bool outer = !block->viewing;
    if (outer) {
        block->view.bases = block->bases;
    } else {
        nested.reset(new tQxVfsView);
    }
    tQxVfsView& view = outer ? block->view : *nested;
    block->viewing = true;
    prv_refresh_view(pid, view);
    eQxVfsProbe found = kqx_vfs_probe_linked;
    // With an overlay, a path the root cannot read is looked for there: asked
    // first, before the root's look-up, so a path only in the overlay pays one
    // plain question of the root. A path the look-up saw end early cannot be
    // read either.
    const bool overlay = !view.overlay.empty();
    prv_resolve(view, pid, view.root.c_str(), path, host, access, &found, overlay);
    if (overlay && (host.empty() || found == kqx_vfs_probe_missing || found == kqx_vfs_probe_unread)) {
        int saved = errno;
        prv_resolve(view, pid, view.overlay.c_str(), path, host, access);
        errno = saved;
    }
    if (outer) {
        block->viewing = false;
    }
}

eQxStatus Qx_Vfs_ResolveHostPathAs(uint32_t process_id, const char* path, char* host_out, eQxVfsAccess* access) {
    uint32_t pid = process_id < kQxVfsProcessCount ? process_id : QXAPPID_SYSTEM;
    // The thread's own text keeps its room from one call to the next.
    tQxVfsScratch* block = prv_scratch();
    std::string nested;
    const bool outer = !block->hosting;
    std::string& host = outer ? block->host : nested;
    block->hosting = true;
    eQxVfsAccess acc;
    prv_resolve_host(pid, path, host, acc);
    prv_emit(host, acc, host_out, access);
    if (outer) {
        block->hosting = false;
    }
    return kqx_ok;
}

eQxStatus Qx_Vfs_ResolveHostPath(const char* path, char* host_out, eQxVfsAccess* access) {
    return Qx_Vfs_ResolveHostPathAs(prv_current_process(), path, host_out, access);
}

int Qx_Vfs_Access(const char* path, int which, int mode, char* host_out, eQxVfsAccess* access) {
    if (host_out != nullptr) {
        host_out[0] = '\0';
    }
    if (which != 0 && which != 1) {
        errno = EINVAL;
        return -1;
    }
    uint32_t pid = prv_current_process();
    tQxVfsView view = prv_view(pid);
    const std::string& base = which == 0 ? view.root : view.overlay;
    if (base.empty()) {
        errno = ENOTDIR;
        return -1;
    }
    std::string host;
    eQxVfsAccess acc;
    prv_resolve(view, pid, base.c_str(), path, host, acc);
    prv_emit(host, acc, host_out, access);
    return ::access(host.c_str(), mode);
}

// ---------------------------------------------------------------------------
// Autotest input and ".png" writes.

static bool prv_under_mount_prefix(const char* path) {
    for (const tQxVfsMountRow& row : qx_vfs_mount_table) {
        if (prv_starts_with(path, row.prefix)) {
            return true;
        }
    }
    return false;
}

static bool prv_is_autotest_input_file(const tQxVfsView& view, const char* path, const char* mode) {
    if (strcmp(mode, "rb") != 0 || view.root.empty() || !prv_starts_with(path, view.root.c_str()) ||
        strstr(path, "/./") != nullptr) {
        return false;
    }
    const char* last = strrchr(path, '/');
    if (strchr(last != nullptr ? last + 1 : path, '.') == nullptr) {
        Qx_Print_Format("%s(ERROR): autotest filename is truncated (\"%s\")\r\n", "prv_is_autotest_input_file", path);
    }
    return true;
}

static FILE* prv_rewrite_autotest_path(const char* path, const char* mode) {
    if (prv_is_app_process(prv_current_process()) || prv_under_mount_prefix(path)) {
        return nullptr;
    }
    tQxVfsView view = prv_view(prv_current_process());
    const bool png_write = strstr(path, ".png") != nullptr && strchr(mode, 'w') != nullptr;
    const bool input_file = prv_is_autotest_input_file(view, path, mode);
    if (!png_write) {
        bool zip_read = false;
        if (strchr(mode, 'r') != nullptr && strstr(path, ".zip") != nullptr) {
            FILE* probe = fopen(path, "r");
            if (probe != nullptr) {
                fclose(probe);
                zip_read = true;
            }
        }
        if (!zip_read && !input_file && strstr(path, "autotest") == nullptr && strstr(path, ".cli") == nullptr) {
            return nullptr;
        }
    }
    std::string name = path;
    if (input_file) {
        tQxVosLock lock(&s_vfs_mutex);
        std::string mapped = s_autotest_dir[0] != '\0' ? std::string(s_autotest_dir) : view.root;
        if (mapped.empty() || mapped.back() != '/') {
            mapped += '/';
        }
        mapped += path + view.root.size();
        if (mapped.size() > 255) {
            mapped.resize(255);
        }
        if (::access(mapped.c_str(), R_OK) != 0 && strstr(mapped.c_str(), ".txi") == nullptr) {
            Qx_Print_Format("%s(ERROR): autotest remapping error (\"%s\" => \"%s\")\r\n", "prv_rewrite_autotest_path",
                            path, mapped.c_str());
        }
        name = mapped;
    }
    FILE* file = fopen(name.c_str(), mode);
    tQxVfsGlLockFn acquire = nullptr;
    {
        tQxVosLock lock(&s_vfs_mutex);
        acquire = s_gl_acquire;
    }
    if (file != nullptr && png_write && strstr(path, "Screen Shot") == nullptr && acquire != nullptr) {
        acquire();
        tQxVosLock lock(&s_vfs_mutex);
        uint32_t i = 0;
        while (i < kQxVfsGlFileCount && s_gl_files[i] != nullptr) {
            ++i;
        }
        QX_CHECK_AT(i < kQxVfsGlFileCount, kQxSource, 498);
        s_gl_files[i] = file;
    }
    return file;
}

// ---------------------------------------------------------------------------
// Unchecked operations.

// A host path in a buffer of the caller's stack: no allocation per call.
struct tQxVfsHostPath {
    char text[kQxVfsHostPathMax];
    const char* c_str() const { return text; }
    bool empty() const { return text[0] == '\0'; }
};

// Resolves path (null: unmapped) into host and gives its row's access.
static eQxVfsAccess prv_host_into(const char* path, tQxVfsHostPath& host) {
    host.text[0] = '\0';
    eQxVfsAccess acc = kqx_vfs_access_none;
    if (path != nullptr) {
        Qx_Vfs_ResolveHostPathAs(prv_current_process(), path, host.text, &acc);
    }
    return acc;
}

static tQxVfsHostPath prv_host(const char* path) {
    tQxVfsHostPath host;
    prv_host_into(path, host);
    return host;
}

FILE* Qx_Vfs_Fopen(const char* path, const char* mode) {
    if (path == nullptr || mode == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    FILE* file = prv_rewrite_autotest_path(path, mode);
    if (file != nullptr) {
        return file;
    }
    const tQxVfsHostPath host = prv_host(path);
    if (!host.empty()) {
        file = fopen(host.c_str(), mode);
        if (file != nullptr) {
            return file;
        }
    }
    if (prv_is_app_process(prv_current_process())) {
        if (host.empty()) {
            errno = EACCES;
        }
        return nullptr;
    }
    // System callers may hand a host path straight in.
    return fopen(path, mode);
}

int Qx_Vfs_Fclose(FILE* file) {
    if (file == nullptr) {
        errno = EINVAL;
        return EOF;
    }
    tQxVfsGlLockFn release = nullptr;
    {
        tQxVosLock lock(&s_vfs_mutex);
        for (FILE*& held : s_gl_files) {
            if (held == file) {
                held = nullptr;
                release = s_gl_release;
                break;
            }
        }
    }
    if (release != nullptr) {
        release();
    }
    return fclose(file);
}

int Qx_Vfs_Fstat(int fd, struct stat* st) { return fstat(fd, st); }

int Qx_Vfs_Open(const char* path, int flags, mode_t mode) { return open(prv_host(path).c_str(), flags, mode); }

DIR* Qx_Vfs_Opendir(const char* path) { return opendir(prv_host(path).c_str()); }

int Qx_Vfs_Mkdir(const char* path, mode_t mode) { return mkdir(prv_host(path).c_str(), mode); }

int Qx_Vfs_Rename(const char* from, const char* to) { return rename(prv_host(from).c_str(), prv_host(to).c_str()); }

// A file's extended attributes go with it: they are dropped before host (the
// host path of path) is removed by remover.
static int prv_remove_host(const char* path, const char* host, int (*remover)(const char*)) {
    Qx_Vfs_RemoveXattrs(path);
    return remover(host);
}

int Qx_Vfs_Remove(const char* path) { return prv_remove_host(path, prv_host(path).c_str(), remove); }

int Qx_Vfs_Unlink(const char* path) { return prv_remove_host(path, prv_host(path).c_str(), unlink); }

int Qx_Vfs_Rmdir(const char* path) { return prv_remove_host(path, prv_host(path).c_str(), rmdir); }

int Qx_Vfs_Stat(const char* path, struct stat* st) { return stat(prv_host(path).c_str(), st); }

// ---------------------------------------------------------------------------
// Checked operations.

static bool prv_readable(eQxVfsAccess a) { return a == kqx_vfs_access_read_only || a == kqx_vfs_access_read_write; }
static bool prv_writable(eQxVfsAccess a) { return a == kqx_vfs_access_write_only || a == kqx_vfs_access_read_write; }

// One resolution serves both the check and the host call that follows it: host
// is the path the unchecked twin would resolve.
static bool prv_granted(const char* path, bool read, bool write, tQxVfsHostPath& host) {
    eQxVfsAccess a = prv_host_into(path, host);
    bool ok = (!read || prv_readable(a)) && (!write || prv_writable(a));
    if (!ok) {
        errno = EACCES;
    }
    return ok;
}

static bool prv_granted(const char* path, bool read, bool write) {
    tQxVfsHostPath host;
    return prv_granted(path, read, write, host);
}

int Qx_Vfs_CheckAccess(const char* path, bool want_write) {
    return prv_granted(path, !want_write, want_write) ? 0 : -1;
}

FILE* Qx_Vfs_FopenChecked(const char* path, const char* mode) {
    if (path == nullptr || mode == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    FILE* file = prv_rewrite_autotest_path(path, mode);
    if (file != nullptr) {
        return file;
    }
    bool plus = strchr(mode, '+') != nullptr;
    bool read = true;
    bool write = true;
    if (!plus && mode[0] == 'r') {
        write = false;
    } else if (!plus && (mode[0] == 'w' || mode[0] == 'a')) {
        read = false;
    }
    if (!prv_granted(path, read, write)) {
        return nullptr;
    }
    return Qx_Vfs_Fopen(path, mode);
}

int Qx_Vfs_OpenChecked(const char* path, int flags, mode_t mode) {
    int acc = flags & O_ACCMODE;
    bool read = acc == O_RDONLY || acc == O_RDWR;
    bool write = acc == O_WRONLY || acc == O_RDWR;
    tQxVfsHostPath host;
    if (!prv_granted(path, read, write, host)) {
        return -1;
    }
    return open(host.c_str(), flags, mode);
}

DIR* Qx_Vfs_OpendirChecked(const char* path) {
    tQxVfsHostPath host;
    if (!prv_granted(path, true, false, host)) {
        return nullptr;
    }
    return opendir(host.c_str());
}

int Qx_Vfs_ExistsChecked(const char* path) {
    tQxVfsHostPath host;
    if (!prv_granted(path, true, false, host)) {
        return -1;
    }
    return ::access(host.c_str(), F_OK);
}

int Qx_Vfs_StatChecked(const char* path, struct stat* st) {
    tQxVfsHostPath host;
    if (!prv_granted(path, true, false, host)) {
        return -1;
    }
    return stat(host.c_str(), st);
}

int Qx_Vfs_RenameChecked(const char* from, const char* to) {
    tQxVfsHostPath host_from;
    tQxVfsHostPath host_to;
    if (!prv_granted(from, false, true, host_from) || !prv_granted(to, false, true, host_to)) {
        return -1;
    }
    return rename(host_from.c_str(), host_to.c_str());
}

int Qx_Vfs_RemoveChecked(const char* path) {
    tQxVfsHostPath host;
    return prv_granted(path, false, true, host) ? prv_remove_host(path, host.c_str(), remove) : -1;
}

int Qx_Vfs_UnlinkChecked(const char* path) {
    tQxVfsHostPath host;
    return prv_granted(path, false, true, host) ? prv_remove_host(path, host.c_str(), unlink) : -1;
}

int Qx_Vfs_MkdirChecked(const char* path, mode_t mode) {
    tQxVfsHostPath host;
    return prv_granted(path, false, true, host) ? mkdir(host.c_str(), mode) : -1;
}

int Qx_Vfs_RmdirChecked(const char* path) {
    tQxVfsHostPath host;
    return prv_granted(path, false, true, host) ? prv_remove_host(path, host.c_str(), rmdir) : -1;
}

// ---------------------------------------------------------------------------
// Extended attributes.

static bool prv_xattr_name(const char* path, const char* name, std::string& out) {
    if (path == nullptr || name == nullptr || strnlen(name, 1024) >= 1024) {
        return false;
    }
    std::string base(path);
    if (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
    out = base + ".xattr/" + name;
    return true;
}

int Qx_Vfs_SetXattr(const char* path, const char* name, const void* data, uint32_t len) {
    std::string side;
    if (!prv_xattr_name(path, name, side) || (data == nullptr && len > 0)) {
        return -1;
    }
    Qxutil_FileSystem_EnsureParentDir(side.c_str());
    FILE* file = Qx_Vfs_Fopen(side.c_str(), "w");
    if (file == nullptr) {
        return -1;
    }
    size_t written = len > 0 ? fwrite(data, 1, len, file) : 0;
    if (Qx_Vfs_Fclose(file) != 0) {
        return -1;
    }
    return static_cast<int>(written);
}

int Qx_Vfs_GetXattr(const char* path, const char* name, void* buf, uint32_t len) {
    std::string side;
    if (!prv_xattr_name(path, name, side) || (buf == nullptr && len > 0)) {
        return -1;
    }
    FILE* file = Qx_Vfs_Fopen(side.c_str(), "r");
    if (file == nullptr) {
        return -1;
    }
    size_t got = len > 0 ? fread(buf, 1, len, file) : 0;
    bool failed = ferror(file) != 0;
    Qx_Vfs_Fclose(file);
    return failed ? -1 : static_cast<int>(got);
}

int Qx_Vfs_RemoveXattrs(const char* path) {
    if (path == nullptr) {
        return -1;
    }
    std::string side = std::string(path) + ".xattr/";
    return qx_vfs_rm_r(side.c_str()) == kqx_ok ? 0 : -1;
}

int Qx_Vfs_GetAttrVolume() { return 0; }

int Qx_Vfs_SetVersionAttr(int volume, const char* path, uint16_t value) {
    return Qx_Vfs_SetXattr(path, "version", &value, sizeof(value)) == 2 ? 0 : -1;
}

int Qx_Vfs_GetVersionAttr(int volume, const char* path, uint16_t* value) {
    uint16_t v = 0;
    if (value == nullptr || Qx_Vfs_GetXattr(path, "version", &v, sizeof(v)) != 2) {
        return -1;
    }
    *value = v;
    return 0;
}

// ---------------------------------------------------------------------------
// Trees and copies.

eQxStatus Qx_Vfs_MkdirRecursive(const char* path, mode_t mode) {
    if (path == nullptr) {
        return kqx_invalid_param;
    }
    std::string host = prv_host(path).c_str();
    if (host.empty()) {
        return kqx_ok;
    }
    host += '/';
    for (size_t i = 1; i < host.size(); ++i) {
        if (host[i] == '/') {
            std::string part = host.substr(0, i);
            mkdir(part.c_str(), 0777);
        }
    }
    return kqx_ok;
}

eQxStatus Qx_Vfs_RemoveWithParents(const char* path) {
    if (path == nullptr) {
        return kqx_invalid_param;
    }
    size_t len = Qx_strnlen(path, kQxVfsHostPathMax);
    if (len == 0 || len >= kQxVfsHostPathMax) {
        return kqx_object_unavailable;
    }
    char abs[kQxVfsPathMax];
    Qx_Vfs_MakeAbsolutePath(path, abs);
    std::string text(abs);
    if (text.empty()) {
        return kqx_object_unavailable;
    }
    if (text.back() == '/') {
        text.pop_back();
    }
    while (!text.empty()) {
        if (Qx_Vfs_Remove(text.c_str()) != 0) {
            return kqx_error;
        }
        size_t cut = text.rfind('/');
        text.erase(cut == std::string::npos ? 0 : cut);
    }
    return kqx_ok;
}

static int prv_rm_entry(const char* fpath, const struct stat* st, int type, struct FTW* ftw) {
    int rc = (type == FTW_DP || type == FTW_D) ? rmdir(fpath) : remove(fpath);
    if (rc != 0) {
        Qx_Print_Format("Failed to remove %s during recursive rm: %s\n", fpath, strerror(errno));
        fflush(stdout);
        return 1;
    }
    return 0;
}

eQxStatus qx_vfs_rm_r(const char* path) {
    const tQxVfsHostPath host = prv_host(path);
    struct stat st;
    if (host.empty() || lstat(host.c_str(), &st) != 0) {
        return kqx_error;
    }
    // Links are removed, never followed: a tree may hold a link to anywhere.
    return nftw(host.c_str(), prv_rm_entry, 10, FTW_DEPTH | FTW_PHYS) == 0 ? kqx_ok : kqx_error;
}

eQxStatus Qx_Vfs_RemoveRecursive(const char* path) { return qx_vfs_rm_r(path); }

eQxStatus Qx_Vfs_SlashifyPath(char* buf, uint32_t len) {
    if (buf == nullptr) {
        return kqx_invalid_param;
    }
    for (uint32_t i = 0; i < len; ++i) {
        if (buf[i] == '\0') {
            return kqx_error;
        }
        if (buf[i] == '\\') {
            buf[i] = '/';
        }
    }
    return kqx_ok;
}

eQxStatus Qx_Vfs_CopyHostFile(const char* src_host_path, const char* dst_host_path) {
    if (src_host_path == nullptr || dst_host_path == nullptr) {
        return kqx_file_copy_source_failed;
    }
    FILE* src = fopen(src_host_path, "rb");
    if (src == nullptr) {
        return kqx_file_copy_source_failed;
    }
    // Two names may reach one host file (a relative and an absolute path, a
    // link): opening it "wb" would empty the source before it is read.
    struct stat from_st;
    struct stat to_st;
    if (fstat(fileno(src), &from_st) == 0 && stat(dst_host_path, &to_st) == 0 && from_st.st_dev == to_st.st_dev &&
        from_st.st_ino == to_st.st_ino) {
        fclose(src);
        return kqx_ok;
    }
    FILE* dst = fopen(dst_host_path, "wb");
    if (dst == nullptr) {
        fclose(src);
        return kqx_file_copy_destination_failed;
    }
    eQxStatus status = kqx_ok;
    char piece[512];
    for (;;) {
        size_t got = fread(piece, 1, sizeof(piece), src);
        if (got > 0 && fwrite(piece, 1, got, dst) != got) {
            status = kqx_file_copy_destination_failed;
            break;
        }
        if (got < sizeof(piece)) {
            break;
        }
    }
    if (status == kqx_ok && !feof(src)) {
        status = kqx_file_copy_destination_failed;
    }
    fclose(src);
    if (fclose(dst) != 0 && status == kqx_ok) {
        status = kqx_file_copy_destination_failed;
    }
    return status;
}

eQxStatus Qx_Vfs_CopyFile(const char* src, const char* dst) {
    const tQxVfsHostPath from = prv_host(src);
    const tQxVfsHostPath to = prv_host(dst);
    if (from.empty()) {
        return kqx_file_copy_source_failed;
    }
    if (to.empty()) {
        return kqx_file_copy_destination_failed;
    }
    return Qx_Vfs_CopyHostFile(from.c_str(), to.c_str());
}

eQxStatus Qx_Vfs_PathAppend(char* dst, uint32_t dst_size, const char* src, uint32_t src_size) {
    if (dst == nullptr || src == nullptr) {
        return kqx_invalid_param;
    }
    size_t dlen = Qx_strnlen(dst, dst_size);
    size_t slen = Qx_strnlen(src, src_size);
    if (dlen > kQxVfsHostPathMax - 1 || slen > kQxVfsHostPathMax - 1) {
        return kqx_invalid_param;
    }
    if (slen == 0) {
        return kqx_ok;
    }
    std::string out(dst, dlen);
    std::string add(src, slen);
    if (!out.empty()) {
        if (add.front() == '/') {
            add.erase(0, 1);
        }
        if (out.back() != '/') {
            out += '/';
        }
    }
    out += add;
    if (out.size() > kQxVfsHostPathMax - 1 || out.size() + 1 > dst_size) {
        return kqx_no_resources;
    }
    memcpy(dst, out.c_str(), out.size() + 1);
    return kqx_ok;
}

static eQxStatus prv_disk_usage(const char* path, uint64_t& total, bool top) {
    struct stat st;
    if (Qx_Vfs_Stat(path, &st) != 0) {
        return top ? kqx_error : kqx_ok;
    }
    if (!S_ISDIR(st.st_mode)) {
        total += (static_cast<uint64_t>(st.st_size) + 4095) / 4096 * 4096;
        return kqx_ok;
    }
    DIR* dir = Qx_Vfs_Opendir(path);
    if (dir == nullptr) {
        return top ? kqx_error : kqx_ok;
    }
    eQxStatus status = kqx_ok;
    while (struct dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        char child[kQxVfsHostPathMax];
        prv_copy_text(child, sizeof(child), path);
        status = Qx_Vfs_PathAppend(child, sizeof(child), entry->d_name, sizeof(entry->d_name));
        if (status != kqx_ok) {
            break;
        }
        status = prv_disk_usage(child, total, false);
        if (status != kqx_ok) {
            break;
        }
    }
    closedir(dir);
    return status;
}

eQxStatus Qx_Vfs_GetDiskUsage(const char* path, uint64_t* bytes) {
    if (path == nullptr || bytes == nullptr) {
        return kqx_error;
    }
    uint64_t total = 0;
    eQxStatus status = prv_disk_usage(path, total, true);
    *bytes = total;
    return status;
}

// ---------------------------------------------------------------------------
// Set-up.

eQxStatus Qx_Vfs_Init(const char* app_dir, const char* cwd, const tQxVfsMountRow* override_rows,
                      uint64_t override_count) {
    const uint32_t pid = prv_current_process();
    // A new root may sit where an old one was removed.
    prv_forget_folders();
    {
        tQxVosLock lock(&s_vfs_mutex);
        prv_compute_root_locked();
        tQxVfsThreadCtx& ctx = s_ctx[pid];
        prv_copy_text(ctx.cwd, sizeof(ctx.cwd), cwd);
        prv_copy_text(ctx.app_dir, sizeof(ctx.app_dir), app_dir);
        ctx.override_rows = override_rows;
        ctx.override_count = override_rows != nullptr ? override_count : 0;
        prv_views_changed_locked();
    }
    const bool with_app = app_dir != nullptr && app_dir[0] != '\0';
    for (uint32_t i = 0; i < kQxVfsMountRowCount; ++i) {
        if (i >= kQxVfsFirstPerAppRow && !with_app) {
            break;
        }
        Qx_Vfs_MkdirRecursive(qx_vfs_mount_table[i].prefix, 0777);
    }
    return kqx_ok;
}
