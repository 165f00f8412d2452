// The asset monitor (see the header).
#include "source/pelu/libpelu/event/event_asset_monitor.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "source/pelu/libpelu/event/event_loop.h"
#include "source/pelu/libpelu/pelulib/pelu_thread.h"

namespace {

// Watches source folders with inotify on a thread of its own, copies changed files over their
// existing counterparts in the target folders and then signals a reload of the views.
// start_asset_monitor reads both folder lists, sets the watches and starts monitor_assets, whose
// loop hands changed folders to event_stream_callback. Source entry i belongs to target entry i.
// stop_asset_monitor wakes the thread through a pipe and waits for done before it frees the
// monitor. A started thread owns and closes the watches; the pipe and the monitor's memory belong
// to the side that starts and stops it.
constexpr const char* k_default_sources = "../../../../../../common/src/qx_apps/Resources";
constexpr const char* k_default_targets = "Resources";
constexpr size_t k_compare_block = 128;
constexpr size_t k_copy_block = 256;
constexpr uint64_t k_signal_reload = 2;
// A file counts as changed when it is closed after writing or moved in, so one still being written
// is left alone. IN_CREATE is there for new subfolders, and IN_ONLYDIR makes inotify refuse a path
// that is not a folder.
constexpr uint32_t k_watch_mask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_ONLYDIR;
// How long the end of a context waits for the thread to leave its loop.
constexpr int32_t k_stop_wait_ms = 30000;

// The code is an errno value or a PELU error, depending on the caller.
void prv_invalid_path(int32_t code, const char* path) {
    glueReportDocumentError(nullptr, 0, code, "Invalid path", path, nullptr);
}

// A ":" as second character is taken for a drive letter. The second character is read only when
// the first is not the terminator, so an empty text is fine.
bool prv_absolute(const char* path) { return path[0] == '/' || (path[0] != '\0' && path[1] == ':'); }

// Turns one list entry into a path without a trailing slash. With the work path "/a/b/c",
// "../../r" takes two folders off and gives "/a/r", while "r" gives "/a/b/c/r". An empty entry
// stays empty, and a path longer than the buffer is cut.
void prv_entry(const std::string& raw, const char* work, char* out) {
    std::string path;
    if (raw.empty()) {
        path.clear();
    } else if (prv_absolute(raw.c_str())) {
        path = raw;
    } else {
        std::string base = work;
        std::string rest = raw;
        // Only leading "../" parts are resolved; one further inside the entry stays in the path.
        while (rest.compare(0, 3, "../") == 0) {
            rest.erase(0, 3);
            size_t slash = base.find_last_of('/');
            // Once no slash is left the base becomes empty, so further "../" parts stay at the
            // root.
            base.erase(slash == std::string::npos ? 0 : slash);
        }
        path = base + "/" + rest;
    }
    // Later code joins its own "/" or the rest of a path to this entry, so the trailing one goes.
    // A lone "/" is kept.
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    std::snprintf(out, PELU_ASSET_PATH_BYTES, "%s", path.c_str());
}

// stat follows symbolic links, so a link to a folder counts as a folder.
bool prv_is_folder(const std::string& path) {
    struct stat st = {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The common prefix length of two texts.
size_t prv_common(const char* a, const char* b) {
    size_t n = 0;
    while (a[n] != '\0' && a[n] == b[n]) ++n;
    return n;
}

// The target folder of a changed source folder (ending in "/"), or "" when
// this change has no target: 22 when no source entry matches at all.
int32_t prv_target_folder(PELUassetMonitor* monitor, const char* path, std::string* out) {
    // The source entry that shares the longest beginning with the path wins, so a nested source
    // beats the one around it; on a tie the earlier entry stays. The rest of the path is then put
    // behind the target: source "/s/ui", target "/t/ui" and path "/s/ui/img" give "/t/ui/img/".
    int32_t best = -1;
    size_t best_length = 0;
    for (uint32_t i = 0; i < PELU_ASSET_DIRECTORIES; ++i) {
        if (monitor->sources[i][0] == '\0') continue;
        size_t n = prv_common(monitor->sources[i], path);
        if (n > best_length) {
            best = static_cast<int32_t>(i);
            best_length = n;
        }
    }
    if (best < 0) return glueReportError(PELU_ERR_INVALID, "make_target_path", __LINE__), PELU_ERR_INVALID;
    // start_asset_monitor already refuses a source without a target; this covers a monitor set up
    // in another way.
    if (monitor->targets[best][0] == '\0') {
        return glueReportError(PELU_ERR_INVALID, "make_target_path", __LINE__), PELU_ERR_INVALID;
    }
    *out = std::string(monitor->targets[best]) + (path + best_length) + "/";
    return 0;
}

// Every folder along the target path exists.
bool prv_target_exists(const std::string& folder) {
    // Expects the trailing "/" that prv_target_folder adds, because a folder is tested at the
    // slash that ends it: "/t/ui/" tests "/t" and then "/t/ui". A missing folder is not reported,
    // it just means there is nothing to update.
    size_t first = folder.find('/');
    if (first == std::string::npos) {
        prv_invalid_path(PELU_ERR_INVALID, folder.c_str());
        return false;
    }
    for (size_t i = first + 1; i < folder.size(); ++i) {
        if (folder[i] == '/' && !prv_is_folder(folder.substr(0, i))) return false;
    }
    return true;
}

FILE* prv_open(const std::string& path, const char* mode) {
    FILE* file = std::fopen(path.c_str(), mode);
    // errno is passed on at once, before another call can change it.
    if (file == nullptr) prv_invalid_path(errno, path.c_str());
    return file;
}

// True when the two open files differ in length or content (compared in small blocks).
bool prv_differ(FILE* a, FILE* b) {
    unsigned char x[k_compare_block];
    unsigned char y[k_compare_block];
    for (;;) {
        size_t n = std::fread(x, 1, sizeof(x), a);
        size_t m = std::fread(y, 1, sizeof(y), b);
        // The counts are compared first, so memcmp only looks at bytes that both reads filled.
        if (n != m || std::memcmp(x, y, n) != 0) return true;
        // A short block that matched is the end of both files. Two equal files of 300 bytes end on
        // the third block with 44 bytes; with 256 bytes the third read returns 0 and ends the
        // loop.
        if (n < sizeof(x)) return false;
    }
}

// The name the copy of a changed file is written under beside its target
// before it takes the target's place: hidden and with a "#", as an editor's
// own files are, so no monitor takes it for a change.
std::string prv_new_name(const std::string& target) {
    // For "/t/ui/a.png" the name is "/t/ui/.a.png#new". Staying in the target's folder also keeps
    // the later rename within one file system, which rename needs.
    const size_t slash = target.rfind('/');
    const size_t at = slash == std::string::npos ? 0 : slash + 1;
    return target.substr(0, at) + "." + target.substr(at) + "#new";
}

// Copies source over target when they differ: 1 when copied, 0 otherwise. The
// copy is a new file renamed into the target's place, never the target opened
// for writing: the target may be one name of a file that others share (a run
// folder laid out as links to the build's files), and they keep their bytes.
int32_t prv_update_file(const std::string& source, const std::string& target) {
    FILE* from = prv_open(source, "rb");
    if (from == nullptr) return 0;
    FILE* old = prv_open(target, "rb");
    if (old == nullptr) {
        std::fclose(from);
        return 0;
    }
    // Saving a file without changing it copies nothing, so it also causes no reload.
    bool differ = prv_differ(from, old);
    struct stat was = {};
    // The old file's mode is read while it is still open, because the copy is a new file and would
    // otherwise get the default permissions.
    const bool known = fstat(fileno(old), &was) == 0;
    std::fclose(old);
    int32_t copied = 0;
    if (differ) {
        const std::string fresh = prv_new_name(target);
        FILE* to = prv_open(fresh, "wb");
        if (to != nullptr) {
            // The comparison has moved the read position, so the copy has to start again from the
            // beginning.
            std::rewind(from);
            unsigned char block[k_copy_block];
            size_t n;
            bool ok = true;
            while (ok && (n = std::fread(block, 1, sizeof(block), from)) > 0) ok = std::fwrite(block, 1, n, to) == n;
            // The mask keeps the permission bits and drops the file type: 0100644 becomes 0644.
            if (ok && known) ok = fchmod(fileno(to), was.st_mode & 07777) == 0;
            // Closing flushes the last buffered bytes, so a full disk may show up only here. That
            // is why the result is checked before the rename.
            if (std::fclose(to) != 0) ok = false;
            // The rename replaces the target in one step, so a reader opens either the old file or
            // the complete new one.
            if (ok) ok = std::rename(fresh.c_str(), target.c_str()) == 0;
            if (!ok) {
                prv_invalid_path(errno, target.c_str());
                // After a failure the target keeps its old content and the partial copy is
                // removed.
                std::remove(fresh.c_str());
            }
            copied = ok ? 1 : 0;
        }
    }
    std::fclose(from);
    return copied;
}

// Copies the changed files of one source folder: the number copied.
int32_t prv_update_folder(const char* path, const std::string& target) {
    // Handles the files directly in this folder. Subfolders have watches of their own and arrive
    // as separate paths.
    DIR* dir = opendir(path);
    if (dir == nullptr) {
        prv_invalid_path(PELU_ERR_INVALID, path);
        glueReportError(-1, "update_resource_directory", __LINE__);
        return 0;
    }
    // The names are collected first, so the folder is closed again before files are compared and
    // copied.
    std::vector<std::string> names;
    for (dirent* e = readdir(dir); e != nullptr; e = readdir(dir)) {
        // editors' own files: hidden and backup names
        if (e->d_name[0] == '.' || std::strchr(e->d_name, '#') != nullptr) continue;
        names.push_back(e->d_name);
    }
    closedir(dir);
    int32_t copied = 0;
    for (const std::string& name : names) {
        std::string source = std::string(path) + "/" + name;
        struct stat st = {};
        if (stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // The target already ends in "/", so the name is simply appended.
        std::string to = target + name;
        if (stat(to.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;  // new files are not copied
        copied += prv_update_file(source, to);
    }
    return copied;
}

// The watches of one monitor thread: watch descriptor -> folder.
struct tWatches {
    int fd = -1;
    // inotify reports a descriptor and a bare file name, so this map is the only way back to the
    // full path.
    std::map<int, std::string> folders;
};

// Watches a folder and everything below it. A folder that cannot be watched is left out silently,
// together with its subtree.
void prv_watch_tree(tWatches* watches, const std::string& folder) {
    // The watch is set before the folder is listed, so a subfolder made in between is not lost. If
    // it turns up both in the listing and as an event, inotify returns the same descriptor and the
    // entry is just written again.
    int wd = inotify_add_watch(watches->fd, folder.c_str(), k_watch_mask);
    if (wd < 0) return;
    watches->folders[wd] = folder;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    // Gathering the subfolders first means that only one folder is open at a time, however deep
    // the tree is.
    std::vector<std::string> below;
    for (dirent* e = readdir(dir); e != nullptr; e = readdir(dir)) {
        // Following these two entries would make the recursion endless.
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        std::string path = folder + "/" + e->d_name;
        if (prv_is_folder(path)) below.push_back(path);
    }
    closedir(dir);
    for (const std::string& path : below) prv_watch_tree(watches, path);
}

// Reads every pending event: the folders in which a file changed, in order, once each.
void prv_drain(tWatches* watches, std::vector<std::string>* changed) {
    // Aligned because events are read in place through a cast. The size must hold at least one
    // event with a name of maximum length, or read fails.
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        ssize_t n = read(watches->fd, buffer, sizeof(buffer));
        // The descriptor does not block, so a read with nothing left fails and ends the loop.
        if (n <= 0) return;
        for (ssize_t at = 0; at < n;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buffer + at);
            // Events vary in size: a header plus ev->len bytes of name. The position moves on here
            // so that each continue below goes to the next event.
            at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
            auto it = watches->folders.find(ev->wd);
            // The kernel has dropped this watch, for example because the folder was deleted, so
            // the entry goes as well.
            if (ev->mask & IN_IGNORED) {
                if (it != watches->folders.end()) watches->folders.erase(it);
                continue;
            }
            // Also skips the queue overflow event, which carries the descriptor -1.
            if (it == watches->folders.end()) continue;
            const std::string folder = it->second;
            if (ev->mask & IN_ISDIR) {
                // A folder created or moved in is watched from now on, with the folders below it.
                if (ev->len > 0 && (ev->mask & (IN_CREATE | IN_MOVED_TO)))
                    prv_watch_tree(watches, folder + "/" + ev->name);
                continue;
            }
            // The creation of a file is passed over; the same file is seen again when its writer
            // closes it.
            if (!(ev->mask & (IN_CLOSE_WRITE | IN_MOVED_TO))) continue;
            // Several files saved in one folder lead to one entry, since the whole folder is
            // compared later anyway.
            bool seen = false;
            for (const std::string& c : *changed) seen = seen || c == folder;
            if (!seen) changed->push_back(folder);
        }
    }
}

// The watches of every source folder, set before the thread starts so that no
// change after the start is missed; null (reported) when inotify refuses.
tWatches* prv_open_watches(PELUassetMonitor* monitor) {
    auto* watches = new tWatches;
    // Non-blocking because prv_drain reads until nothing is left. The second flag keeps the
    // descriptor out of programs started with exec.
    watches->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watches->fd < 0) {
        delete watches;
        glueReportError(PELU_ERR_INVALID, "monitor_assets", __LINE__);
        return nullptr;
    }
    for (uint32_t i = 0; i < PELU_ASSET_DIRECTORIES; ++i) {
        // A source folder that does not exist gets no watch and causes no error.
        if (monitor->sources[i][0] != '\0') prv_watch_tree(watches, monitor->sources[i]);
    }
    return watches;
}

// Closing the inotify descriptor removes its watches, so they need no removal one by one.
void prv_close_watches(tWatches* watches) {
    close(watches->fd);
    delete watches;
}

void prv_run(PELUassetMonitor* monitor, tWatches& watches) {
    for (;;) {
        // Waits without a timeout for either a change or a byte in the wake pipe.
        pollfd fds[2] = {{watches.fd, POLLIN, 0}, {monitor->wake[0], POLLIN, 0}};
        int ready = poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR) continue;
        // The wake pipe is tested before the changes are read, so a stop request wins over changes
        // that are still pending.
        if (ready < 0 || (fds[1].revents != 0)) break;
        // Stays 1 from before the events are read until the copying and the reload signal are
        // done.
        __atomic_store_n(&monitor->busy, 1, __ATOMIC_RELEASE);
        std::vector<std::string> changed;
        prv_drain(&watches, &changed);
        if (!changed.empty()) {
            std::vector<const char*> paths;
            // These pointers refer to the strings in changed, which must not be altered until the
            // callback has returned.
            for (const std::string& c : changed) paths.push_back(c.c_str());
            event_stream_callback(monitor, static_cast<uint32_t>(paths.size()), paths.data());
        }
        __atomic_store_n(&monitor->busy, 0, __ATOMIC_RELEASE);
    }
}

}  // namespace

// Splits a ":" list into fixed slots. With the work path "/w/x", "a:../b" gives "/w/x/a" and
// "/w/b". Entries beyond PELU_ASSET_DIRECTORIES are dropped.
int32_t update_resource_directory(PELUglueContext* ctx, const char* list, PELUassetPaths out) {
    if (list == nullptr || out == nullptr) return PELU_ERR_INVALID;
    // Clears the whole table, so slots without an entry read as empty. The size is taken from the
    // type because the array parameter is only a pointer here.
    std::memset(out, 0, sizeof(PELUassetPaths));
    char work[PELU_ASSET_PATH_BYTES] = {};
    if (glueGetWorkPath(ctx, work, sizeof(work)) != 0) work[0] = '\0';
    size_t w = std::strlen(work);
    if (w > 1 && work[w - 1] == '/') work[w - 1] = '\0';
    const char* p = list;
    for (uint32_t i = 0; i < PELU_ASSET_DIRECTORIES && *p != '\0'; ++i) {
        const char* start = p;
        // a drive letter's ":" does not end the entry
        const char* from = (p[0] != '\0' && p[1] == ':' && (p[2] == '/' || p[2] == '\\')) ? p + 2 : p;
        const char* end = std::strchr(from, ':');
        if (end == nullptr) end = p + std::strlen(p);
        // An empty entry between two colons still uses up its slot, which keeps sources and
        // targets paired by index.
        prv_entry(std::string(start, end), work, out[i]);
        p = *end == ':' ? end + 1 : end;
    }
    return 0;
}

int32_t start_asset_monitor(PELUglueContext* ctx) {
    if (!glueIsValidContext(ctx))
        return glueReportError(PELU_ERR_INVALID, "monitor_assets", __LINE__), PELU_ERR_INVALID;
    // A context holds one monitor, so an earlier one is stopped before its place is taken.
    stop_asset_monitor(ctx);
    auto* monitor = static_cast<PELUassetMonitor*>(glueCallocMemory(ctx, 0, 1, sizeof(PELUassetMonitor)));
    if (monitor == nullptr) return glueReportError(PELU_ERR_NO_MEMORY, "monitor_assets", __LINE__), PELU_ERR_NO_MEMORY;
    monitor->glue = ctx;
    const char* sources = std::getenv("RESOURCES_DIRECTORY");
    const char* targets = std::getenv("RESOURCES_TARGET");
    update_resource_directory(ctx, sources != nullptr ? sources : k_default_sources, monitor->sources);
    update_resource_directory(ctx, targets != nullptr ? targets : k_default_targets, monitor->targets);
    for (uint32_t i = 0; i < PELU_ASSET_DIRECTORIES; ++i) {
        // Each source needs a target at the same index. This is checked before the pipe and the
        // watches exist, so only the memory has to be released.
        if (monitor->sources[i][0] != '\0' && monitor->targets[i][0] == '\0') {
            prv_invalid_path(PELU_ERR_INVALID, monitor->sources[i]);
            glueFreeMemory(ctx, monitor);
            return glueReportError(PELU_ERR_INVALID, "monitor_assets", __LINE__), PELU_ERR_INVALID;
        }
    }
    if (pipe2(monitor->wake, O_CLOEXEC) != 0) {
        glueFreeMemory(ctx, monitor);
        return glueReportError(PELU_ERR_INVALID, "monitor_assets", __LINE__), PELU_ERR_INVALID;
    }
    tWatches* watches = prv_open_watches(monitor);
    // Stored before the thread is created, because monitor_assets picks the watches up from the
    // monitor as soon as it runs.
    monitor->watches = watches;
    int32_t status = watches != nullptr ? create_thread(monitor_assets, monitor) : PELU_ERR_INVALID;
    if (status != 0) {
        // Without a thread the watches still belong to this function; after a successful start
        // they must not be closed here.
        if (watches != nullptr) prv_close_watches(watches);
        close(monitor->wake[0]);
        close(monitor->wake[1]);
        glueFreeMemory(ctx, monitor);
        return glueReportError(status, "monitor_assets", __LINE__), status;
    }
    // Set last, so stop_asset_monitor only finds a monitor whose thread was started.
    glueSetThreadContext(ctx, monitor);
    return 0;
}

int32_t stop_asset_monitor(PELUglueContext* ctx) {
    if (!glueIsValidContext(ctx)) return 0;
    auto* monitor = static_cast<PELUassetMonitor*>(glueGetThreadContext(ctx));
    if (monitor == nullptr) return 0;
    // Taken out of the context first, so another stop finds nothing to do.
    glueSetThreadContext(ctx, nullptr);
    const char byte = 1;
    ssize_t written;
    do {
        // The byte is never read; its presence in the pipe is enough to end prv_run. An
        // interrupted write is repeated.
        written = write(monitor->wake[1], &byte, 1);
    } while (written < 0 && errno == EINTR);
    int32_t waited = 0;
    // A thread in the middle of a copy finishes it before it sees the wake byte, hence the long
    // limit. The acquire load pairs with the thread's release store, so its last writes are
    // complete before the monitor is freed.
    while (__atomic_load_n(&monitor->done, __ATOMIC_ACQUIRE) == 0 && waited < k_stop_wait_ms) {
        pelu_sleep(1);
        ++waited;
    }
    if (__atomic_load_n(&monitor->done, __ATOMIC_ACQUIRE) == 0) {
        // a thread that does not answer keeps its monitor: freeing it under the thread would be worse
        return glueReportError(PELU_ERR_BUSY, "stop_asset_monitor", __LINE__), PELU_ERR_BUSY;
    }
    // The thread polls this pipe, so it may be closed only after done has been seen.
    close(monitor->wake[0]);
    close(monitor->wake[1]);
    glueFreeMemory(ctx, monitor);
    return 0;
}

void* monitor_assets(void* argument) {
    auto* monitor = static_cast<PELUassetMonitor*>(argument);
    auto* watches = static_cast<tWatches*>(monitor->watches);
    void* pool = glueIsValidContext(monitor->glue) ? glueBeginThread() : nullptr;
    // Even without a pool the function runs on to its end, so the watches are closed and done is
    // set; otherwise a stop would wait for its full limit.
    if (pool == nullptr) {
        glueReportError(PELU_ERR_INVALID, "monitor_assets", __LINE__);
    } else {
        prv_run(monitor, *watches);
        glueEndThread(pool);
    }
    prv_close_watches(watches);
    // the last touch of the monitor: the application thread frees it after this
    __atomic_store_n(&monitor->done, 1, __ATOMIC_RELEASE);
    return nullptr;
}

// Returns the number of files copied, or the error code when a path had no target.
int32_t event_stream_callback(PELUassetMonitor* monitor, uint32_t count, const char* const* paths) {
    if (monitor == nullptr || (count > 0 && paths == nullptr)) return PELU_ERR_INVALID;
    int32_t copied = 0;
    int32_t status = 0;
    for (uint32_t i = 0; i < count; ++i) {
        std::string target;
        if (prv_target_folder(monitor, paths[i], &target) != 0) {
            glueReportError(PELU_ERR_INVALID, "event_stream_callback", __LINE__);
            status = PELU_ERR_INVALID;
            // Ends the batch, but files copied for earlier paths still trigger the reload below,
            // although the error is what gets returned.
            break;
        }
        // A source folder without a counterpart is skipped, not treated as an error.
        if (!prv_target_exists(target)) continue;
        copied += prv_update_folder(paths[i], target);
    }
    // One signal covers the whole batch, and none is sent when nothing was copied.
    if (copied > 0) signal_reload_views(monitor->glue, k_signal_reload);
    return status != 0 ? status : copied;
}
