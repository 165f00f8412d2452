/*
 * Moves received files into an application's data folder, reads CBOR files into trees, picks
 * numbers out of them, and writes trees back as files. A private read builds the path, parses the
 * file on the shared heap pointer, hands the tree to a callback and deletes it, so the heap has to
 * be set before the first read that should use it. The remaining functions work out dates and
 * weekdays and manage a model's single subscriber channel through a token that the caller owns.
 * Failures come back as status codes, and some also record an assertion.
 */
#include "qx_private/qx_system/qxsys_today_data_model_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>

#include <unistd.h>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxpub_file_stub.h"
#include "qx_private/qx_app_data/qx_app_data.h"
#include "qx_private/qx_app_file_transfer/qx_app_file_transfer.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos/qx_vos_timer_utils.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr char kQxSource[] = "qx_private/qx_system/qxsys_today_data_model_files";

// Only the pointer is kept, so the allocator must outlive its use by Qxsys_Today_ReadPrivateFile.
static tQxSmoAllocator* s_heap = nullptr;

void Qxsys_Today_SetHeap(tQxSmoAllocator* heap) { s_heap = heap; }
tQxSmoAllocator* Qxsys_Today_GetHeap() { return s_heap; }

// The source name is fixed while line and func come from the caller. For an assertion raised in
// the exercise reader, func is what tells which file the line belongs to.
void Qxsys_Today_AssertLog(uintptr_t func_addr, uint32_t line, const char* func, const char* expr) {
    ASSERT_Log(QX_TODAY_ASSERT_TYPE, func_addr, kQxSource, line, func, expr);
}

// Closes a public descriptor on every return path.
struct tQxTodayFd {
    explicit tQxTodayFd(int value) : fd(value) {}
    ~tQxTodayFd() {
        if (fd >= 0) {
            Qxpub_File_close(fd);
        }
    }
    // A copy would close the same descriptor a second time, perhaps after the number had been
    // reused.
    tQxTodayFd(const tQxTodayFd&) = delete;
    tQxTodayFd& operator=(const tQxTodayFd&) = delete;
    int fd;
};

// On success the caller owns the tree and frees it with Qx_Smo_Delete; on failure past the
// argument check *tree is null. Only the tree uses the given heap, the raw bytes sit in a
// temporary process-heap buffer.
eQxStatus Qxsys_Today_ReadCborFile(tQxSmoAllocator* heap, const char* path, tQxSmo** tree) {
    if (path == nullptr || tree == nullptr) {
        return kqx_invalid_param;
    }
    *tree = nullptr;
    tQxTodayFd file(Qxpub_File_openMode(path, O_RDONLY, 0));
    if (file.fd < 0) {
        return kqx_error;
    }
    tQxpubFileInfo info;
    if (Qxpub_File_fstat(file.fd, &info) != 0) {
        return kqx_error;
    }
    // One byte more than the file, so an empty file still has a buffer.
    uint8_t* buffer = static_cast<uint8_t*>(calloc(1, static_cast<size_t>(info.size) + 1));
    if (buffer == nullptr) {
        return kqx_no_resources;
    }
    uint32_t got = 0;
    // A read may return less than asked. For 1000 bytes, reads of 600 and 400 complete the file;
    // 600 and then 0 leave got at 600, and the size check below turns that into kqx_error.
    while (got < info.size) {
        int32_t n = Qxpub_File_read(file.fd, buffer + got, info.size - got);
        if (n <= 0) {
            break;
        }
        got += static_cast<uint32_t>(n);
    }
    eQxStatus status = kqx_error;
    if (got == info.size) {
        tQxSmo* root = nullptr;
        if (Qx_Smo_Deserialize(heap, nullptr, QX_SMO_FORMAT_CBOR, buffer, got, &root) == kqx_ok && root != nullptr) {
            *tree = root;
            status = kqx_ok;
        }
    }
    free(buffer);
    return status;
}

static bool prv_is_number(const tQxSmo* node) {
    if (node == nullptr) {
        return false;
    }
    uint32_t kind = Qx_Smo_GetType(node);
    return kind == QX_SMO_TYPE_INTEGER || kind == QX_SMO_TYPE_DOUBLE;
}

bool Qxsys_Today_HasInt(const tQxSmo* map, const char* key) {
    return map != nullptr && prv_is_number(Qx_Smo_GetChildByName(map, key));
}

// A stored -1 looks the same as a missing member; Qxsys_Today_HasInt tells them apart.
int32_t Qxsys_Today_GetInt(const tQxSmo* map, const char* key) {
    if (map == nullptr) {
        return -1;
    }
    const tQxSmo* node = Qx_Smo_GetChildByName(map, key);
    if (!prv_is_number(node)) {
        return -1;
    }
    // Keeps the bit pattern, not the value: 3000000000 becomes -1294967296, and a caller that
    // casts to uint32_t, as for startTime, gets 3000000000 back. Above 32 bits the rest is lost:
    // 5000000000 gives 705032704.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(Qx_Smo_GetInteger(node))));
}

int64_t Qxsys_Today_GetInt64(const tQxSmo* map, const char* key) {
    const tQxSmo* node = map != nullptr ? Qx_Smo_GetChildByName(map, key) : nullptr;
    return prv_is_number(node) ? Qx_Smo_GetInteger(node) : -1;
}

// Compares calendar days, not a 24-hour span: 23:59 and 00:01 two minutes later are different
// days. The date is in seconds and is cut to 32 bits.
bool Qxsys_Today_IsToday(int64_t date) {
    uint16_t year = 0;
    uint8_t month = 0;
    uint8_t day = 0;
    uint16_t now_year = 0;
    uint8_t now_month = 0;
    uint8_t now_day = 0;
    Qx_Vos_SecondsToDateTime(static_cast<uint32_t>(date), &year, &month, &day, nullptr, nullptr, nullptr);
    Qx_Vos_SecondsToDateTime(Qx_Vos_GetRtcSeconds(nullptr), &now_year, &now_month, &now_day, nullptr, nullptr, nullptr);
    return year == now_year && month == now_month && day == now_day;
}

uint32_t Qxsys_Today_LocalWeekday() {
    // 1 January 1970 was a Thursday.
    return (Qx_Vos_GetLocalSeconds(nullptr) / 86400u + 4u) % 7u;
}

const char* Qxsys_Today_FoodFileName(uint32_t weekday) {
    static const char* const kNames[QX_TODAY_WEEKDAYS] = {
        "food-Sunday.cbor",   "food-Monday.cbor", "food-Tuesday.cbor", "food-Wednesday.cbor",
        "food-Thursday.cbor", "food-Friday.cbor", "food-Saturday.cbor"};
    // The remainder keeps the index inside the table, so 9 gives Tuesday. To step back a day add 6
    // instead of subtracting 1: 0 - 1 wraps to 4294967295, whose remainder is 3, Wednesday.
    return kNames[weekday % QX_TODAY_WEEKDAYS];
}

eQxStatus Qxsys_Today_ReadPrivateFile(const char* name, eQxStatus (*parse)(const tQxSmo* tree, void* record),
                                      void* record) {
    char path[QX_TODAY_PATH_SIZE];
    snprintf(path, sizeof(path), "%s%s", QX_TODAY_PRIVATE_DATA, name);
    tQxSmo* tree = nullptr;
    eQxStatus status = Qxsys_Today_ReadCborFile(s_heap, path, &tree);
    if (status != kqx_ok) {
        return status;
    }
    // The tree is deleted whatever parse returns, so the callback must copy what it needs and must
    // not delete the tree itself.
    status = parse(tree, record);
    Qx_Smo_Delete(tree);
    return status;
}

// Takes staged files one at a time until none is left. A failed move ends the loop with kqx_error
// even if earlier files moved, and those stay in the folder.
eQxStatus Qxsys_Today_MoveReceivedFiles(uint32_t app_id) {
    char folder[QX_TODAY_PATH_SIZE];
    snprintf(folder, sizeof(folder), "/system/approot/%u/private/data/", app_id);
    bool moved = false;
    for (;;) {
        char staged[QX_TODAY_PATH_SIZE] = {};
        tQxHandle handle = Qx_AppFileTransfer_TakeStagedFile(app_id, staged, sizeof(staged), true);
        if (handle <= 0) {
            break;
        }
        const char* slash = strrchr(staged, '/');
        // Twice the path size, because the folder and the file name can each take up to 255
        // characters.
        char target[QX_TODAY_PATH_SIZE * 2];
        snprintf(target, sizeof(target), "%s%s", folder, slash != nullptr ? slash + 1 : staged);
        // An application installed before its data folder existed still gets its files.
        Qx_Vfs_MkdirRecursive(folder, 0775);
        if (Qx_AppData_MoveToFile(handle, target) != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Debug, "Failed to copy %s to %s", staged, target);
            // The handle is released here only after a failed move; the success path does not
            // touch it again.
            Qx_AppData_Release(handle);
            return kqx_error;
        }
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Copied %s to %s", staged, target);
        moved = true;
    }
    return moved ? kqx_ok : kqx_not_found;
}

eQxStatus Qxsys_Today_WriteCborFile(const char* path, const tQxSmo* tree, bool system_path) {
    if (path == nullptr || tree == nullptr) {
        return kqx_invalid_param;
    }
    uint32_t size = 0;
    // Serialising without a buffer only yields the size; the second call below fills a buffer of
    // that size.
    if (Qx_Smo_Serialize(tree, QX_SMO_FORMAT_CBOR, nullptr, &size) != kqx_ok) {
        return kqx_error;
    }
    char* buffer = static_cast<char*>(malloc(size));
    if (buffer == nullptr) {
        return kqx_no_resources;
    }
    eQxStatus status = Qx_Smo_Serialize(tree, QX_SMO_FORMAT_CBOR, buffer, &size);
    if (status == kqx_ok) {
        // From here on only a complete write sets the status back to ok. O_TRUNC drops the old
        // content at open, so after a failed write the earlier file is gone.
        status = kqx_error;
        const int flags = O_WRONLY | O_CREAT | O_TRUNC;
        // The public interface keeps applications to their own folders; the
        // today application's folder is the system's to write.
        int fd = system_path ? Qx_Vfs_Open(path, flags, 0664) : Qxpub_File_openMode(path, flags, 0664);
        if (fd >= 0) {
            int32_t written =
                system_path ? static_cast<int32_t>(write(fd, buffer, size)) : Qxpub_File_write(fd, buffer, size);
            if (written == static_cast<int32_t>(size)) {
                status = kqx_ok;
            }
            // The descriptor has to go back to the interface that opened it.
            if (system_path) {
                close(fd);
            } else {
                Qxpub_File_close(fd);
            }
        }
    }
    free(buffer);
    return status;
}

eQxStatus Qxsys_Model_Subscribe(tQxVosMsgChannelHandle* token, tQxVosMsgQueueHandle queue,
                                tQxVosMsgChannelCloseFn on_close, uintptr_t func_addr, const char* func,
                                const char* expr) {
    if (queue < 1) {
        return kqx_invalid_param;
    }
    if (*token > 0) {
        Qxsys_Today_AssertLog(func_addr, __LINE__, func, expr);
    }
    const tQxVosMsgChannelHandle channel = Qx_Vos_MsgChannelOpen(queue, kqx_msg_appfiletransfer, on_close, nullptr);
    // The token is written only after a successful open, so a failure here leaves the earlier
    // value in place.
    if (channel <= 0) {
        return QxStatus(-channel);
    }
    *token = channel;
    return kqx_ok;
}

eQxStatus Qxsys_Model_Unsubscribe(tQxVosMsgChannelHandle* token, uintptr_t func_addr, const char* func,
                                  const char* expr) {
    if (*token <= 0) {
        return kqx_invalid_param;
    }
    // A failed close is only logged. The caller still gets kqx_ok, and with the token cleared a
    // later subscribe does not raise the existing-channel assertion.
    if (Qx_Vos_MsgChannelClose(*token) != kqx_ok) {
        Qxsys_Today_AssertLog(func_addr, __LINE__, func, expr);
    }
    *token = 0;
    return kqx_ok;
}

eQxStatus Qxsys_Model_Notify(tQxVosMsgChannelHandle token, uintptr_t func_addr, const char* func) {
    eQxStatus status = kqx_not_found;
    if (token > 0) {
        // The message has no payload; it only signals a refresh, and the subscriber fetches the
        // data itself.
        status = Qx_Vos_MsgChannelSend(token, kqx_msg_appfiletransfer, 0, Qx_Vos_GetTimeMs(), nullptr, 0);
    }
    if (status != kqx_ok) {
        Qxsys_Today_AssertLog(func_addr, __LINE__, func, "status == kqx_ok");
    }
    return status;
}
