#include "qx_private/qx_util/qxutil_arrayfs.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "products/common/src/vimo_stubs/qxpub_file_stub.h"
#include "products/common/src/vimo_stubs/qxutil_filesystem_sim.h"
#include "qx_private/qx_system/qx_debug_log.h"

static constexpr char kQxSource[] = "qx_private/qx_util/qxutil_arrayfs";
// Assertion type of this module's damaged-file records.
static constexpr uint32_t kQxArrayFsAssertType = 88;

eQxStatus QxUtil_ArrayFs_Init(tQxUtilArrayFs* array, const char* path, uint64_t element_size) {
    if (array == nullptr || path == nullptr || element_size == 0) {
        return kqx_invalid_param;
    }
    size_t len = strnlen(path, kQxArrayFsPathMax);
    if (len >= kQxArrayFsPathMax) {
        return kqx_no_resources;
    }
    memcpy(array->path, path, len + 1);
    array->element_size = element_size;
    array->cached_count = 0;
    array->count_valid = false;
    return kqx_ok;
}

static eQxStatus prv_count(tQxUtilArrayFs* array, uint64_t* count) {
    if (array->count_valid) {
        *count = array->cached_count;
        return kqx_ok;
    }
    uint64_t size = 0;
    if (Qxutil_FileSystem_GetFileSize(array->path, &size) != 0) {
        return kqx_error;
    }
    if (size % array->element_size != 0) {
        ASSERT_Log_Data(kQxArrayFsAssertType, reinterpret_cast<uintptr_t>(&QxUtil_ArrayFs_Length), kQxSource, __LINE__,
                        "QxUtil_ArrayFs_Length", "false", reinterpret_cast<const uint8_t*>(array->path),
                        static_cast<uint32_t>(strnlen(array->path, 10)));
        return kqx_error;
    }
    array->cached_count = size / array->element_size;
    array->count_valid = true;
    *count = array->cached_count;
    return kqx_ok;
}

static eQxStatus prv_close(int fd, eQxStatus status) {
    if (Qxpub_File_close(fd) != 0 && status == kqx_ok) {
        return kqx_error;
    }
    return status;
}

static bool prv_seek(int fd, const tQxUtilArrayFs* array, uint64_t index) {
    uint64_t offset = index * array->element_size;
    if (offset > INT32_MAX) {
        return false;
    }
    return Qxpub_File_lseek(fd, static_cast<int32_t>(offset), SEEK_SET) >= 0;
}

eQxStatus QxUtil_ArrayFs_Clear(tQxUtilArrayFs* array) {
    if (array == nullptr) {
        return kqx_invalid_param;
    }
    array->count_valid = false;
    eQxStatus status = Qxutil_FileSystem_EnsureParentDir(array->path);
    if (status != kqx_ok) {
        return status;
    }
    int fd = Qxpub_File_open(array->path, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0) {
        return kqx_error;
    }
    return prv_close(fd, kqx_ok);
}

eQxStatus QxUtil_ArrayFs_Length(tQxUtilArrayFs* array, uint64_t* count) {
    if (array == nullptr || count == nullptr) {
        return kqx_invalid_param;
    }
    return prv_count(array, count);
}

eQxStatus QxUtil_ArrayFs_Append(tQxUtilArrayFs* array, const void* element) {
    if (array == nullptr || element == nullptr) {
        return kqx_invalid_param;
    }
    array->count_valid = false;
    eQxStatus status = Qxutil_FileSystem_EnsureParentDir(array->path);
    if (status != kqx_ok) {
        return status;
    }
    // Append mode puts the record at the end whatever a cached count says.
    int fd = Qxpub_File_open(array->path, O_WRONLY | O_APPEND | O_CREAT);
    if (fd < 0) {
        return kqx_error;
    }
    int32_t wrote = Qxpub_File_write(fd, element, static_cast<uint32_t>(array->element_size));
    status = wrote == static_cast<int32_t>(array->element_size) ? kqx_ok : kqx_error;
    return prv_close(fd, status);
}

// Opens the file for one record transfer after checking index against the count.
static eQxStatus prv_open_record(tQxUtilArrayFs* array, uint64_t index, int flags, int* fd) {
    uint64_t count = 0;
    eQxStatus status = prv_count(array, &count);
    if (status != kqx_ok) {
        return status;
    }
    if (index >= count) {
        return kqx_not_found;
    }
    *fd = Qxpub_File_open(array->path, flags);
    return *fd < 0 ? kqx_error : kqx_ok;
}

eQxStatus QxUtil_ArrayFs_Write(tQxUtilArrayFs* array, uint64_t index, const void* element) {
    if (array == nullptr || element == nullptr) {
        return kqx_invalid_param;
    }
    int fd = -1;
    eQxStatus status = prv_open_record(array, index, O_WRONLY, &fd);
    if (status != kqx_ok) {
        return status;
    }
    if (!prv_seek(fd, array, index) || Qxpub_File_write(fd, element, static_cast<uint32_t>(array->element_size)) < 0) {
        status = kqx_error;
    }
    return prv_close(fd, status);
}

eQxStatus QxUtil_ArrayFs_Read(tQxUtilArrayFs* array, uint64_t index, void* buffer) {
    if (array == nullptr || buffer == nullptr) {
        return kqx_invalid_param;
    }
    int fd = -1;
    eQxStatus status = prv_open_record(array, index, O_RDONLY, &fd);
    if (status != kqx_ok) {
        return status;
    }
    if (!prv_seek(fd, array, index) || Qxpub_File_read(fd, buffer, static_cast<uint32_t>(array->element_size)) < 1) {
        status = kqx_error;
    }
    return prv_close(fd, status);
}

eQxStatus QxUtil_ArrayFs_ForEach(tQxUtilArrayFs* array, tQxUtilArrayFsFn callback, void* user, bool write_back,
                                 void* element) {
    if (array == nullptr || callback == nullptr || element == nullptr) {
        return kqx_invalid_param;
    }
    uint64_t count = 0;
    eQxStatus status = prv_count(array, &count);
    if (status != kqx_ok || count == 0) {
        return status;
    }
    int fd = Qxpub_File_open(array->path, write_back ? O_RDWR : O_RDONLY);
    if (fd < 0) {
        return kqx_error;
    }
    const uint32_t size = static_cast<uint32_t>(array->element_size);
    for (uint64_t i = 0; i < count && status == kqx_ok; ++i) {
        if (!prv_seek(fd, array, i) || Qxpub_File_read(fd, element, size) < 1) {
            status = kqx_error;
            break;
        }
        callback(element, user);
        if (write_back && (!prv_seek(fd, array, i) || Qxpub_File_write(fd, element, size) < 0)) {
            status = kqx_error;
        }
    }
    return prv_close(fd, status);
}
