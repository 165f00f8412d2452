/*
 * Gives applications with the same developer, cluster name and sideload state a common folder in
 * which each key is one file, and tells subscribers when another application of their cluster
 * changes it. A table leads from application indices to shared cluster entries, and an entry with
 * its folder lasts until the last application lets go of it. A change is made under the storage
 * mutex, put into a small event buffer and announced to the JavaScript service thread;
 * DispatchEvent later passes it on to the subscribers. Where several locks are held, the order is
 * storage, events, subscriptions. Most operations call Init first, which works out the clusters
 * from the installed applications.
 */
#include "qx_private/qx_system/qxsys_cluster_storage.h"

#include <sys/stat.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxutil_filesystem_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_service_launcher.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"

static constexpr char kQxSource[] = "qxsys_cluster_storage.cpp";

namespace {

// The identity that decides whether two applications share a cluster.
struct tPrvIdentity {
    uint8_t developer_id[16];
    // Part of the identity, so a sideloaded application does not share data with a gallery one of
    // the same developer and cluster name.
    uint8_t sideloaded;
    char name[QXSYS_CLUSTER_NAME_SIZE];
};

struct tPrvSubscription {
    // Subscribe sets it before the handle, and a slot with either of them above 0 counts as taken.
    int32_t channel;
    tQxHandle handle;  // free when <= 0
};

struct tPrvEvent {
    uint8_t pending;
    uint32_t sequence;  // the order the changes were made in
    uint32_t app_id;    // who made the change
    uint32_t kind;
    char key[QXSYS_CLUSTER_KEY_SIZE];
    tPrvIdentity cluster;  // the changed cluster, as it was when the change was made
};

// Set by Init once the mutexes and the handle table exist. DispatchEvent, IsSubscribed and
// ResetForTest return early while it is false instead of starting the storage.
std::atomic<bool> s_initialised{false};
tQxVosMutex s_mutex;        // "ClusterStorage Mutex": clusters, application table, key files
tQxVosMutex s_event_mutex;  // "ClusterStorage Event Mutex": pending events
tQxHandleTable s_table;     // "ACStore": its mutex guards the subscriptions
std::array<tQxHandleEntry, QXSYS_CLUSTER_SUBSCRIPTIONS> s_entries{};
std::array<tQxCluster, QXSYS_CLUSTER_COUNT> s_clusters{};
// Indexed by application. Applications that share a cluster point at the same element of
// s_clusters, and prv_detach clears that element only when no pointer to it is left here.
std::array<tQxCluster*, QXSYS_CLUSTER_APP_SLOTS> s_apps{};
std::array<tPrvSubscription, QXSYS_CLUSTER_SUBSCRIPTIONS> s_subs{};
std::array<tPrvEvent, QXSYS_CLUSTER_EVENTS> s_events{};
// Guarded by the event mutex. It may wrap around, which the signed comparison in DispatchEvent
// allows for.
uint32_t s_next_sequence = 0;

using tPrvLock = tQxVosLock;

// The characters a key or a cluster name may hold besides ASCII letters and digits.
bool prv_name_char_ok(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    // strchr also finds the terminator of its string, so '\0' has to be ruled out apart. The slash
    // is not in the list, which keeps a key or a cluster name to one path component.
    return std::strchr("!#$%&'()-@^_`{}~+,.;=[] ", c) != nullptr && c != '\0';
}

// "." and ".." pass the character check but name folders, not files.
bool prv_is_dot_name(const char* text) { return std::strcmp(text, ".") == 0 || std::strcmp(text, "..") == 0; }

// An empty text passes; the callers test for that themselves.
bool prv_chars_ok(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        if (!prv_name_char_ok(*p)) {
            return false;
        }
    }
    return !prv_is_dot_name(text);
}

// The sideload state is part of the folder's name, so the two kinds of cluster of one developer
// lie below different parents. path must hold QXSYS_CLUSTER_PATH_SIZE bytes.
void prv_developer_folder(const tQxCluster* cluster, char* path) {
    char uuid[QX_UUID_STRING_SIZE];
    Qx_Uuid_ToString(cluster->developer_id, uuid);
    std::snprintf(path, QXSYS_CLUSTER_PATH_SIZE, "%s/%s_%s", QXSYS_CLUSTER_ROOT, uuid,
                  cluster->sideloaded != 0 ? "sideload" : "gallery");
}

// The builder wants more than 64 characters of room before each name it appends.
void prv_append(char* path, const char* part) {
    const size_t used = std::strlen(path);
    // The room asked for does not depend on the length of part: on a path that is already too
    // long, a one-letter name fails like a long one.
    QX_CHECK_AT(QXSYS_CLUSTER_PATH_SIZE - 1 - used > QXSYS_CLUSTER_KEY_LIMIT, kQxSource, __LINE__);
    std::snprintf(path + used, QXSYS_CLUSTER_PATH_SIZE - used, "/%s", part);
}

void prv_cluster_folder(const tQxCluster* cluster, char* path) {
    prv_developer_folder(cluster, path);
    prv_append(path, cluster->name);
}

// 1 for a key that is empty, holds a character outside the allowed set, or is too long.
eQxStatus prv_cluster_key_path(const tQxCluster* cluster, const char* key, char* path) {
    if (key == nullptr || key[0] == '\0') {
        return kqx_invalid_param;
    }
    if (!prv_chars_ok(key)) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Cluster key contains invalid characters: %s", key);
        return kqx_invalid_param;
    }
    const size_t length = std::strlen(key);
    // The terminator counts, so a limit of 64 allows keys of up to 63 characters.
    if (length + 1 > QXSYS_CLUSTER_KEY_LIMIT) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Cluster key %s is too long: %d > %d", key, static_cast<int>(length + 1),
                    static_cast<int>(QXSYS_CLUSTER_KEY_LIMIT));
        return kqx_invalid_param;
    }
    prv_cluster_folder(cluster, path);
    prv_append(path, key);
    return kqx_ok;
}

// The range is tested before the table is touched, so an index that is no application's is treated
// like an application without a cluster. The caller holds the storage mutex.
tQxCluster* prv_cluster_of(uint32_t index) { return Qx_AppId_IsApp(index) ? s_apps[index] : nullptr; }

// Under "ClusterStorage Mutex": finds the cluster of an app and the path of one of its keys.
eQxStatus prv_key_of(uint32_t index, const char* key, tQxCluster** cluster, char* path) {
    *cluster = prv_cluster_of(index);
    if (*cluster == nullptr) {
        return kqx_cluster_no_cluster;
    }
    return prv_cluster_key_path(*cluster, key, path);
}

// Rounds up to whole blocks: 0 bytes take none, 1 byte takes one, a full block takes one, and a
// byte more takes two.
uint64_t prv_blocks(uint64_t bytes) { return (bytes + QXSYS_CLUSTER_BLOCK - 1) / QXSYS_CLUSTER_BLOCK; }

// A copy and not a pointer, so that a queued event still names its cluster after the entry was
// cleared or given to another one.
tPrvIdentity prv_identity(const tQxCluster* cluster) {
    tPrvIdentity id{};
    std::memcpy(id.developer_id, cluster->developer_id, sizeof(id.developer_id));
    id.sideloaded = cluster->sideloaded;
    std::memcpy(id.name, cluster->name, sizeof(id.name));
    return id;
}

// A null b is unequal, which covers a subscriber that has no cluster.
bool prv_same(const tPrvIdentity& a, const tQxCluster* b) {
    return b != nullptr && a.sideloaded == b->sideloaded &&
           std::memcmp(a.developer_id, b->developer_id, sizeof(a.developer_id)) == 0 &&
           std::strcmp(a.name, b->name) == 0;
}

// Under "ClusterStorage Mutex". The change is dropped, with a log line, when every
// entry is pending or the JavaScript service thread cannot be told.
void prv_cluster_queue_event(const tQxCluster* cluster, uint32_t kind, const char* key) {
    // A missing key, as after a clear, is sent as an empty string, hence the size of 1 for its
    // terminator.
    const size_t key_size = key != nullptr ? std::strlen(key) + 1 : 1;
    tPrvLock lock(&s_event_mutex);
    tPrvEvent* event = nullptr;
    for (tPrvEvent& e : s_events) {
        if (e.pending == 0) {
            event = &e;
            break;
        }
    }
    if (event == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Warning, "Failed to queue event. Event Buffer is full!");
        return;
    }
    if (key_size > QXSYS_CLUSTER_KEY_SIZE) {
        Qx_DebugLog(kQxDebugLogLevel_Warning, "Key size too long. Can't sent message.");
        return;
    }
    // The entry is filled while pending is still 0, so each early return from here on leaves it
    // free.
    std::memset(event->key, 0, sizeof(event->key));
    if (key != nullptr) {
        std::memcpy(event->key, key, key_size);
    }
    // Taken now, as the caller is no longer known when the event is delivered; DispatchEvent
    // leaves this application out.
    event->app_id = Qx_Vos_GetCurrentProcessId();
    event->kind = kind;
    event->cluster = prv_identity(cluster);
    const tQxVosMsgQueueHandle queue = Qx_JsServices_GetQueue();
    // The message carries only the kind; key and cluster wait in the entry. The event mutex is
    // held across the post, so a receiver that dispatches at once waits until pending is set
    // below.
    const eQxStatus posted =
        queue > 0 ? Qx_Vos_MsgQueueSend(queue, kqx_msg_cluster_storage, static_cast<uint16_t>(kind), 0, nullptr, 0)
                  : kqx_invalid_param;
    if (posted != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Warning, "Failed to send notification to JS Service Manager");
        return;
    }
    // The number is used up only by an event that was really queued, and pending is set last.
    event->sequence = s_next_sequence++;
    event->pending = 1;
}

// Counts the folders of a listing, "." and ".." left out.
bool prv_count_folders(const tQxutilDirEntry* entry, void* ctx) {
    if (S_ISDIR(entry->st.st_mode) && !prv_is_dot_name(entry->name)) {
        ++*static_cast<uint32_t*>(ctx);
    }
    return true;
}

// Under "ClusterStorage Mutex".
void prv_detach(uint32_t index) {
    tQxCluster* cluster = prv_cluster_of(index);
    if (cluster == nullptr) {
        return;
    }
    // Cleared before the search, or the application would find itself and the cluster would never
    // count as unused.
    s_apps[index] = nullptr;
    for (const tQxCluster* other : s_apps) {
        if (other == cluster) {
            return;
        }
    }
    char folder[QXSYS_CLUSTER_PATH_SIZE];
    prv_cluster_folder(cluster, folder);
    Qx_DebugLog(kQxDebugLogLevel_Debug, "App Cluster: removing cluster: %s", folder);
    QX_CHECK_AT(!Qxutil_FileSystem_Exists(folder) || Qx_Vfs_RemoveRecursive(folder) == kqx_ok, kQxSource, __LINE__);
    char parent[QXSYS_CLUSTER_PATH_SIZE];
    prv_developer_folder(cluster, parent);
    // The developer's folder may hold other clusters and goes only when no folder is left in it.
    // Both paths are built from the entry's fields, so the entry is cleared after them.
    uint32_t left = 0;
    Qxutil_FileSystem_ForEachEntry(parent, prv_count_folders, &left);
    if (left == 0) {
        QX_CHECK_AT(!Qxutil_FileSystem_Exists(parent) || Qx_Vfs_RemoveRecursive(parent) == kqx_ok, kQxSource, __LINE__);
    }
    *cluster = {};
}

// Reads the application's cluster identity; false when it names none.
bool prv_read_identity(uint32_t index, tPrvIdentity* id) {
    *id = {};
    // A missing developer id or cluster name is the ordinary case of an application without a
    // cluster and gives false; other failures run into the check.
    eQxStatus status = Qxsys_Appmgr_GetDeveloperId(index, id->developer_id);
    if (status == kqx_kv_key_not_found) {
        return false;
    }
    QX_CHECK_AT(status == kqx_ok, kQxSource, __LINE__);
    status = Qxsys_Appmgr_GetAppClusters(index, id->name);
    if (status == kqx_kv_key_not_found) {
        return false;
    }
    QX_CHECK_AT(status == kqx_ok, kQxSource, __LINE__);
    bool sideloaded = false;
    QX_CHECK_AT(Qxsys_Appmgr_IsSideloaded(index, &sideloaded) == kqx_ok, kQxSource, __LINE__);
    id->sideloaded = sideloaded ? 1 : 0;
    // The name comes from the package: it becomes one folder name below the
    // developer's folder, so it may not climb out of it or name it.
    if (id->name[0] == '\0' || !prv_chars_ok(id->name)) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "App Cluster: appID %d names an invalid cluster: %s",
                    static_cast<int>(index), id->name);
        return false;
    }
    return true;
}

// Under "ClusterStorage Mutex".
void prv_create_for_app(uint32_t index) {
    // An application that has a cluster keeps it, so a second call changes nothing. A changed
    // identity takes effect only after prv_detach, which is the way OnInstall goes.
    if (!Qx_AppId_IsApp(index) || s_apps[index] != nullptr) {
        return;
    }
    tPrvIdentity id;
    if (!prv_read_identity(index, &id)) {
        return;
    }
    // This is where sharing comes about: an entry with the same identity is joined as it is, with
    // its files and its usage, and no second one is made.
    for (tQxCluster& cluster : s_clusters) {
        if (cluster.in_use != 0 && prv_same(id, &cluster)) {
            s_apps[index] = &cluster;
            return;
        }
    }
    tQxCluster* cluster = nullptr;
    for (tQxCluster& c : s_clusters) {
        if (c.in_use == 0) {
            cluster = &c;
            break;
        }
    }
    if (cluster == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "App Cluster: no free cluster for appID %d (%u in use)",
                    static_cast<int>(index), static_cast<unsigned>(QXSYS_CLUSTER_COUNT));
        return;
    }
    *cluster = {};
    std::memcpy(cluster->developer_id, id.developer_id, sizeof(cluster->developer_id));
    std::memcpy(cluster->name, id.name, sizeof(cluster->name));
    cluster->sideloaded = id.sideloaded;
    cluster->in_use = 1;
    char folder[QXSYS_CLUSTER_PATH_SIZE];
    prv_cluster_folder(cluster, folder);
    QX_CHECK_AT(Qxutil_FileSystem_EnsureDir(folder) == kqx_ok, kQxSource, __LINE__);
    // used_bytes is held in memory only, so it starts from what the folder holds on disk; Put,
    // Remove and Clear keep it up from there.
    uint64_t usage = 0;
    QX_CHECK_AT(Qx_Vfs_GetDiskUsage(folder, &usage) == kqx_ok, kQxSource, __LINE__);
    cluster->used_bytes = usage;
    Qx_DebugLog(kQxDebugLogLevel_Debug, "App Cluster created at %s (size %d)", folder, static_cast<int>(usage));
    s_apps[index] = cluster;
}

// The handle table is given a release step without effect, because the slot is freed together with
// the channel in prv_release_subscription.
eQxStatus prv_release_nothing(void*) { return kqx_ok; }

// The channel's close step: by Unsubscribe, or when the owning application ends.
void prv_release_subscription(void* ctx) {
    tPrvLock lock(&s_table.mutex);
    // ctx is the slot number that Subscribe cast to a pointer, not an address.
    tPrvSubscription* sub = &s_subs[reinterpret_cast<uintptr_t>(ctx)];
    if (sub->handle > 0) {
        // Deleted as QXAPPID_SYSTEM rather than as the owner, since this step also runs when the
        // owning application ends.
        Qx_Handle_Delete(&s_table, sub->handle, QXAPPID_SYSTEM);
    }
    *sub = {};
}

// State of one search by position: seen counts the regular files passed so far, position is the
// wanted one counted from 0.
struct tPrvNameWalk {
    uint32_t position;
    uint32_t seen;
    char* buffer;
    uint32_t size;
    bool found;
};

// Used both for counting and for finding names, so that the two agree on which entries are keys.
bool prv_regular(const tQxutilDirEntry* entry) { return S_ISREG(entry->st.st_mode); }

bool prv_count_files(const tQxutilDirEntry* entry, void* ctx) {
    if (prv_regular(entry)) {
        ++*static_cast<uint32_t*>(ctx);
    }
    return true;
}

bool prv_find_name(const tQxutilDirEntry* entry, void* ctx) {
    tPrvNameWalk* walk = static_cast<tPrvNameWalk*>(ctx);
    if (!prv_regular(entry)) {
        return true;
    }
    // With position 2, the first two files compare 0 and 1 and are passed over; the third compares
    // 2 and is taken.
    if (walk->seen++ != walk->position) {
        return true;
    }
    // A name that does not fit is cut to the buffer and still counts as found.
    std::snprintf(walk->buffer, walk->size, "%s", entry->name);
    walk->found = true;
    return false;
}

}  // namespace

// The work is done once for the process. Later calls return at the first test, so the operations
// can call this each time.
eQxStatus Qxsys_ClusterStorage_Init() {
    static std::atomic<bool> s_started{false};
    if (s_started.exchange(true)) {
        return kqx_ok;
    }
    Qx_DebugLog(kQxDebugLogLevel_Debug, "App Cluster init!");
    QX_CHECK_AT(Qxutil_FileSystem_EnsureDir(QXSYS_CLUSTER_ROOT) == kqx_ok, kQxSource, __LINE__);
    QX_CHECK_AT(Qx_Vos_MutexCreate(&s_mutex, "ClusterStorage Mutex") == kqx_ok, kQxSource, __LINE__);
    QX_CHECK_AT(Qx_Handle_Init(&s_table, s_entries.data(), QXSYS_CLUSTER_SUBSCRIPTIONS, QXSYS_CLUSTER_SUBSCRIPTIONS,
                               QXSYS_CLUSTER_SUBSCRIPTIONS, 0, "ACStore") == kqx_ok,
                kQxSource, __LINE__);
    QX_CHECK_AT(Qx_Vos_MutexCreate(&s_event_mutex, "ClusterStorage Event Mutex") == kqx_ok, kQxSource, __LINE__);
    s_initialised = true;
    tPrvLock lock(&s_mutex);
    s_clusters.fill({});
    s_apps.fill(nullptr);
    s_subs.fill({});
    s_events.fill({});
    uint32_t index = 0;
    // The membership of clusters is not stored; it is worked out anew from each application's
    // identity. The first application of a cluster makes the entry, and the others join it.
    eQxStatus status = Qxsys_Appmgr_GetFirstInstalled(&index);
    while (status == kqx_ok) {
        bool preinstalled = false;
        // The walk leaves out preinstalled applications and indices outside the range,
        // QXAPPID_LAST_APP itself included.
        if (index >= QXAPPID_FIRST_APP && index <= QXAPPID_LAST_APP - 1 &&
            Qxsys_Appmgr_IsPreinstalled(index, &preinstalled) == kqx_ok && !preinstalled) {
            prv_create_for_app(index);
        }
        status = Qxsys_Appmgr_GetNextInstalled(index, &index);
    }
    return kqx_ok;
}

// The result is ok even if no cluster came of it, because the application names none or no entry
// was free. The key operations then answer kqx_cluster_no_cluster.
eQxStatus Qxsys_ClusterStorage_CreateForApp(uint32_t index) {
    Qxsys_ClusterStorage_Init();
    tPrvLock lock(&s_mutex);
    prv_create_for_app(index);
    return kqx_ok;
}

// An upgrade that keeps the identity keeps the cluster and its files. If the identity changed, the
// application leaves the old cluster first, which deletes the files if it was the last one there,
// and then joins or makes the new one.
eQxStatus Qxsys_ClusterStorage_OnInstall(uint32_t index, bool upgrade) {
    Qxsys_ClusterStorage_Init();
    const int id = static_cast<int>(index);
    if (!upgrade) {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "App Cluster: install for appID %d", id);
        return Qxsys_ClusterStorage_CreateForApp(index);
    }
    Qx_DebugLog(kQxDebugLogLevel_Debug, "App Cluster: upgrade for appID %d", id);
    bool differ = false;
    {
        // The lock ends with this block, before the calls below that take it themselves.
        tPrvLock lock(&s_mutex);
        const tQxCluster* old = prv_cluster_of(index);
        if (old != nullptr) {
            tPrvIdentity now;
            // A new version that no longer names a valid cluster counts as different too, so it
            // leaves the old one.
            differ = !prv_read_identity(index, &now) || !prv_same(now, old);
        }
    }
    if (differ) {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "App Cluster: upgrade for appID %d: old/new differ, removing", id);
        Qxsys_ClusterStorage_OnUninstall(index);
    }
    return Qxsys_ClusterStorage_CreateForApp(index);
}

// The files stay as long as another application belongs to the cluster; prv_detach decides that.
eQxStatus Qxsys_ClusterStorage_OnUninstall(uint32_t index) {
    Qxsys_ClusterStorage_Init();
    Qx_DebugLog(kQxDebugLogLevel_Debug, "App Cluster: uninstall for appID %d", static_cast<int>(index));
    tPrvLock lock(&s_mutex);
    prv_detach(index);
    return kqx_ok;
}

// A null buffer is accepted only with a buffer_size of 0. Once the arguments have passed, size is
// 0 on each return that comes before the read.
eQxStatus Qxsys_ClusterStorage_Get(uint32_t index, const char* key, void* buffer, uint32_t buffer_size,
                                   uint32_t* size) {
    if (size == nullptr || (buffer == nullptr && buffer_size != 0)) {
        return kqx_invalid_param;
    }
    *size = 0;
    Qxsys_ClusterStorage_Init();
    tPrvLock lock(&s_mutex);
    tQxCluster* cluster = nullptr;
    char path[QXSYS_CLUSTER_PATH_SIZE];
    const eQxStatus status = prv_key_of(index, key, &cluster, path);
    if (status != kqx_ok) {
        return status;
    }
    Qx_DebugLog(kQxDebugLogLevel_Debug, "App Cluster: get key: %s", key);
    // Read with the storage mutex still held, so that no Put or Remove changes the file in the
    // meantime.
    return Qxutil_FileSystem_ReadFile(path, buffer, buffer_size, size);
}

eQxStatus Qxsys_ClusterStorage_GetKeySize(uint32_t index, const char* key, uint32_t* size) {
    if (size == nullptr) {
        return kqx_invalid_param;
    }
    *size = 0;
    Qxsys_ClusterStorage_Init();
    tPrvLock lock(&s_mutex);
    tQxCluster* cluster = nullptr;
    char path[QXSYS_CLUSTER_PATH_SIZE];
    const eQxStatus status = prv_key_of(index, key, &cluster, path);
    if (status != kqx_ok) {
        return status;
    }
    Qx_DebugLog(kQxDebugLogLevel_Debug, "App Cluster: get key size: %s", key);
    struct stat st;
    // A folder or other entry under the key's name is answered like a missing key.
    if (Qx_Vfs_Stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
        return kqx_not_found;
    }
    *size = static_cast<uint32_t>(st.st_size);
    return kqx_ok;
}

// The quota belongs to the cluster and is counted in whole blocks, so what one application stores
// leaves less for the others.
eQxStatus Qxsys_ClusterStorage_Put(uint32_t index, const char* key, const void* data, uint32_t length) {
    if (data == nullptr && length != 0) {
        return kqx_invalid_param;
    }
    Qxsys_ClusterStorage_Init();
    tPrvLock lock(&s_mutex);
    tQxCluster* cluster = nullptr;
    char path[QXSYS_CLUSTER_PATH_SIZE];
    eQxStatus status = prv_key_of(index, key, &cluster, path);
    if (status != kqx_ok) {
        return status;
    }
    Qx_DebugLog(kQxDebugLogLevel_Debug, "App Cluster: put key: %s", key);
    uint64_t old_blocks = 0;
    if (Qxutil_FileSystem_Exists(path)) {
        struct stat st;
        if (Qx_Vfs_Stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "App Cluster: cannot stat %s", path);
            return kqx_error;
        }
        old_blocks = prv_blocks(static_cast<uint64_t>(st.st_size));
    }
    // Only the difference is charged: growing from 1 block to 3 adds two, and a rewrite that needs
    // as many blocks as before adds none and passes even when the quota is used up.
    const int64_t change =
        (static_cast<int64_t>(prv_blocks(length)) - static_cast<int64_t>(old_blocks)) * QXSYS_CLUSTER_BLOCK;
    const int64_t after = static_cast<int64_t>(cluster->used_bytes) + change;
    // A sum below 0 is taken as 0; as an unsigned number it would be huge and fail the quota test.
    const uint64_t used = after > 0 ? static_cast<uint64_t>(after) : 0;
    if (used > QXSYS_CLUSTER_QUOTA) {
        return kqx_insufficient_space;
    }
    if (Qxutil_FileSystem_WriteFile(path, data, length) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "App Cluster: cannot write %s", path);
        return kqx_error;
    }
    // A refused or failed write has returned by now, so the usage changes and the others are told
    // only for a value that was stored.
    cluster->used_bytes = used;
    prv_cluster_queue_event(cluster, kqx_cluster_change_write, key);
    return kqx_ok;
}

eQxStatus Qxsys_ClusterStorage_Remove(uint32_t index, const char* key) {
    Qxsys_ClusterStorage_Init();
    tPrvLock lock(&s_mutex);
    tQxCluster* cluster = nullptr;
    char path[QXSYS_CLUSTER_PATH_SIZE];
    const eQxStatus status = prv_key_of(index, key, &cluster, path);
    if (status != kqx_ok) {
        return status;
    }
    Qx_DebugLog(kQxDebugLogLevel_Debug, "App Cluster: remove key: %s", key);
    // Removing a key that is not there succeeds, without an event.
    if (!Qxutil_FileSystem_Exists(path)) {
        return kqx_ok;
    }
    struct stat st;
    // The stat comes before the removal because the size is still needed to give the blocks back.
    if (Qx_Vfs_Stat(path, &st) != 0 || !S_ISREG(st.st_mode) || Qx_Vfs_Remove(path) != 0) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "App Cluster: cannot remove %s", path);
        return kqx_error;
    }
    const uint64_t freed = prv_blocks(static_cast<uint64_t>(st.st_size)) * QXSYS_CLUSTER_BLOCK;
    // The usage stops at 0 rather than wrapping around: with one block on record and a file of
    // two, the result is 0.
    cluster->used_bytes = freed < cluster->used_bytes ? cluster->used_bytes - freed : 0;
    prv_cluster_queue_event(cluster, kqx_cluster_change_remove, key);
    return kqx_ok;
}

eQxStatus Qxsys_ClusterStorage_Clear(uint32_t index) {
    Qxsys_ClusterStorage_Init();
    tPrvLock lock(&s_mutex);
    tQxCluster* cluster = prv_cluster_of(index);
    if (cluster == nullptr) {
        return kqx_cluster_no_cluster;
    }
    char folder[QXSYS_CLUSTER_PATH_SIZE];
    prv_cluster_folder(cluster, folder);
    // The folder is removed with all it holds and made again, since GetKeyCount and GetKeyName
    // list it.
    if ((Qxutil_FileSystem_Exists(folder) && Qx_Vfs_RemoveRecursive(folder) != kqx_ok) ||
        Qxutil_FileSystem_EnsureDir(folder) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "App Cluster: cannot clear %s", folder);
        return kqx_error;
    }
    Qx_DebugLog(kQxDebugLogLevel_Debug, "App Cluster: cleared %s", folder);
    cluster->used_bytes = 0;
    // Without a key, subscribers receive an empty string and tell a clear by its kind.
    prv_cluster_queue_event(cluster, kqx_cluster_change_clear, nullptr);
    return kqx_ok;
}

eQxStatus Qxsys_ClusterStorage_GetKeyCount(uint32_t index, uint32_t* count) {
    if (count == nullptr) {
        return kqx_invalid_param;
    }
    *count = 0;
    Qxsys_ClusterStorage_Init();
    tPrvLock lock(&s_mutex);
    const tQxCluster* cluster = prv_cluster_of(index);
    if (cluster == nullptr) {
        return kqx_cluster_no_cluster;
    }
    char folder[QXSYS_CLUSTER_PATH_SIZE];
    prv_cluster_folder(cluster, folder);
    return Qxutil_FileSystem_ForEachEntry(folder, prv_count_files, count) == 0 ? kqx_ok : kqx_error;
}

// Positions follow the folder's listing, and each call walks it from the start. After a Put or
// Remove, the same position may name another key. A position past the last key gives kqx_not_found
// and leaves the buffer empty.
eQxStatus Qxsys_ClusterStorage_GetKeyName(uint32_t index, uint32_t position, char* buffer, uint32_t buffer_size) {
    if (buffer == nullptr || buffer_size == 0) {
        return kqx_invalid_param;
    }
    buffer[0] = '\0';
    Qxsys_ClusterStorage_Init();
    tPrvLock lock(&s_mutex);
    const tQxCluster* cluster = prv_cluster_of(index);
    if (cluster == nullptr) {
        return kqx_cluster_no_cluster;
    }
    char folder[QXSYS_CLUSTER_PATH_SIZE];
    prv_cluster_folder(cluster, folder);
    tPrvNameWalk walk{position, 0, buffer, buffer_size, false};
    Qxutil_FileSystem_ForEachEntry(folder, prv_find_name, &walk);
    return walk.found ? kqx_ok : kqx_not_found;
}

eQxStatus Qxsys_ClusterStorage_Count(uint32_t index, uint32_t* count) {
    return Qxsys_ClusterStorage_GetKeyCount(index, count);
}

eQxStatus Qxsys_ClusterStorage_GetKeyAt(uint32_t index, uint32_t position, char* buffer, uint32_t buffer_size) {
    return Qxsys_ClusterStorage_GetKeyName(index, position, buffer, buffer_size);
}

// A subscription is a channel that carries the events and a handle that names it to the caller.
// The caller needs no cluster at this point; DispatchEvent looks it up for each event.
eQxStatus Qxsys_ClusterStorage_Subscribe(tQxVosMsgQueueHandle queue, tQxHandle* handle) {
    if (handle == nullptr || !Qx_Vos_MsgQueueIsValid(queue)) {
        return kqx_invalid_param;
    }
    *handle = 0;
    Qxsys_ClusterStorage_Init();
    const uint32_t caller = Qx_Vos_GetCurrentProcessId();
    tPrvLock lock(&s_table.mutex);
    uintptr_t slot = 0;
    tQxVosMsgChannelHandle channel = 0;
    // When a channel cannot be opened for one free slot, the next one is tried. After the loop
    // channel is above 0 only if slot is the one that was taken.
    for (; slot < s_subs.size(); ++slot) {
        if (s_subs[slot].handle > 0 || s_subs[slot].channel > 0) {
            continue;
        }
        channel = Qx_Vos_MsgChannelOpen(queue, kqx_msg_cluster_storage, prv_release_subscription,
                                        reinterpret_cast<void*>(slot));
        if (channel > 0) {
            break;
        }
    }
    if (channel <= 0) {
        return kqx_no_resources;
    }
    s_subs[slot].channel = channel;
    const tQxHandle made =
        Qx_Handle_Create(&s_table, &s_subs[slot], caller, kqx_handle_type_acstore, 0, prv_release_nothing);
    if (made <= 0) {
        QX_CHECK_AT(Qx_Vos_MsgChannelClose(channel) == kqx_ok, kQxSource, __LINE__);
        return kqx_no_resources;
    }
    s_subs[slot].handle = made;
    *handle = made;
    return kqx_ok;
}

void Qxsys_ClusterStorage_ResetForTest() {
    if (!s_initialised) {
        return;
    }
    // The channels are collected under the lock and closed after it, because closing runs
    // prv_release_subscription, which takes the same mutex.
    std::array<int32_t, QXSYS_CLUSTER_SUBSCRIPTIONS> channels{};
    {
        tPrvLock lock(&s_table.mutex);
        for (size_t i = 0; i < channels.size() && i < s_subs.size(); ++i) {
            channels[i] = s_subs[i].handle > 0 ? s_subs[i].channel : 0;
        }
    }
    for (int32_t channel : channels) {
        if (channel > 0) {
            Qx_Vos_MsgChannelClose(channel);
        }
    }
    {
        tPrvLock lock(&s_mutex);
        // Only the tables are emptied; the key files stay. Init does not fill them again, as it
        // runs once, so applications come back through CreateForApp or OnInstall.
        s_clusters.fill({});
        s_apps.fill(nullptr);
    }
    tPrvLock lock(&s_event_mutex);
    s_events.fill({});
}

eQxStatus Qxsys_ClusterStorage_Unsubscribe(tQxHandle handle) {
    Qxsys_ClusterStorage_Init();
    // As in ResetForTest, the channel is looked up under the lock and closed outside it. The close
    // step then deletes the handle and frees the slot.
    int32_t channel = 0;
    {
        tPrvLock lock(&s_table.mutex);
        if (handle <= 0 ||
            Qx_Handle_Check(&s_table, handle, Qx_Vos_GetCurrentProcessId(), kqx_handle_type_acstore) != kqx_ok) {
            return kqx_invalid_param;
        }
        for (const tPrvSubscription& sub : s_subs) {
            if (sub.handle == handle) {
                channel = sub.channel;
            }
        }
    }
    if (channel <= 0) {
        return kqx_invalid_param;
    }
    return Qx_Vos_MsgChannelClose(channel);
}

// Without owner_check the question is asked as QXAPPID_SYSTEM, so the answer does not depend on
// who calls.
bool Qxsys_ClusterStorage_IsSubscribed(tQxHandle handle, bool owner_check) {
    if (!s_initialised || handle <= 0) {
        return false;
    }
    const uint32_t caller = owner_check ? Qx_Vos_GetCurrentProcessId() : QXAPPID_SYSTEM;
    return Qx_Handle_Check(&s_table, handle, caller, kqx_handle_type_acstore) == kqx_ok;
}

// Delivers at most one event. One message is posted for each queued event, so a call for each
// message empties the buffer.
void Qxsys_ClusterStorage_DispatchEvent() {
    if (!s_initialised) {
        return;
    }
    // The clusters are compared while they cannot change: the storage's own lock
    // first, then the events, then the subscriptions.
    tPrvLock clusters(&s_mutex);
    tPrvLock events(&s_event_mutex);
    tPrvEvent* event = nullptr;
    // The signed difference keeps the order across a wrap: for 0 against 0xFFFFFFFF it is 1, so
    // the entry numbered 0 counts as the later one.
    for (tPrvEvent& e : s_events) {
        // The oldest first, so that a write and a later removal of one key arrive in
        // that order however the entries were reused.
        if (e.pending != 0 && (event == nullptr || static_cast<int32_t>(e.sequence - event->sequence) < 0)) {
            event = &e;
        }
    }
    if (event == nullptr) {
        return;
    }
    {
        tPrvLock subs(&s_table.mutex);
        // The terminator is sent along, so a clear arrives as one byte.
        const uint32_t size = static_cast<uint32_t>(std::strlen(event->key) + 1);
        for (const tPrvSubscription& sub : s_subs) {
            if (sub.handle <= 0) {
                continue;
            }
            // The owner's cluster is looked up now and compared with the copy in the event: an
            // application that left the cluster since the change is not told, one that joined it
            // since is.
            const uint32_t owner = Qx_Handle_GetOwner(&s_table, sub.handle);
            if (owner == event->app_id || !prv_same(event->cluster, prv_cluster_of(owner))) {
                continue;
            }
            // A failed send is logged and the loop goes on; one subscriber does not hold up the
            // others, and nothing is sent again.
            if (Qx_Vos_MsgChannelSend(sub.channel, kqx_msg_cluster_storage, static_cast<uint16_t>(event->kind), 0,
                                      event->key, size) != kqx_ok) {
                Qx_DebugLog(kQxDebugLogLevel_Warning, "Failed to notify client app ID %d of cluster storage change",
                            static_cast<int>(owner));
            }
        }
    }
    // Given back only after the sends, which read the key from the entry, and whatever their
    // results were.
    event->pending = 0;
}

void Qxsys_ClusterStorage_DispatchPending() { Qxsys_ClusterStorage_DispatchEvent(); }

// An application without a cluster gets kqx_ok with a null info, so the caller has to test the
// pointer as well. A structure that is returned belongs to the caller and goes back through
// FreeMountInfo.
eQxStatus Qxsys_ClusterStorage_GetMountInfo(uint32_t index, tQxClusterMountInfo** info) {
    if (info == nullptr) {
        return kqx_invalid_param;
    }
    *info = nullptr;
    Qxsys_ClusterStorage_Init();
    tPrvLock lock(&s_mutex);
    const tQxCluster* cluster = prv_cluster_of(index);
    if (cluster == nullptr) {
        return kqx_ok;
    }
    char folder[QXSYS_CLUSTER_PATH_SIZE];
    prv_cluster_folder(cluster, folder);
    static constexpr char kRoot[] = "/system";
    // Zeroed, so that FreeMountInfo can take a structure whose copies were only partly made.
    tQxClusterMountInfo* made = static_cast<tQxClusterMountInfo*>(std::calloc(1, sizeof(tQxClusterMountInfo)));
    if (made == nullptr) {
        return kqx_no_resources;
    }
    made->fs_name = "filex_system_fs";
    made->root = kRoot;
    made->folder = strdup(folder);
    // sizeof(kRoot) is 8 because it counts the terminator, which here skips the slash after
    // "/system" as well: "/system/x" becomes "x". This relies on the folder lying below kRoot.
    made->relative = strdup(folder + sizeof(kRoot));
    std::memcpy(made->name, cluster->name, sizeof(made->name));
    made->max_name = 62;
    made->max_path = 62;
    made->kind = 3;
    made->version = 2;
    made->flags = 255;
    if (made->folder == nullptr || made->relative == nullptr) {
        Qxsys_ClusterStorage_FreeMountInfo(made);
        return kqx_no_resources;
    }
    *info = made;
    return kqx_ok;
}

void Qxsys_ClusterStorage_FreeMountInfo(tQxClusterMountInfo* info) {
    if (info == nullptr) {
        return;
    }
    // Only these two strings were allocated; fs_name and root point at constants.
    std::free(info->folder);
    std::free(info->relative);
    std::free(info);
}
