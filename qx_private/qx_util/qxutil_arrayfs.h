#pragma once
// A file holding an array of fixed-size records, read, appended and overwritten
// one record at a time through the public file interface, so the whole array
// never has to sit in memory. Record i is at byte i * element size; nothing else.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

constexpr uint32_t kQxArrayFsPathMax = 1024;

// Owned by the caller.
struct tQxUtilArrayFs {
    char path[kQxArrayFsPathMax];  // a virtual path
    uint64_t element_size;
    uint64_t cached_count;
    bool count_valid;
};

typedef void (*tQxUtilArrayFsFn)(void* element, void* user);

// 0; 1 null argument or element size 0; 2 path of 1024 characters or more.
eQxStatus QxUtil_ArrayFs_Init(tQxUtilArrayFs* array, const char* path, uint64_t element_size);
eQxStatus QxUtil_ArrayFs_Clear(tQxUtilArrayFs* array);
// 3 when the file cannot be measured or its size is not a whole number of records.
eQxStatus QxUtil_ArrayFs_Length(tQxUtilArrayFs* array, uint64_t* count);
eQxStatus QxUtil_ArrayFs_Append(tQxUtilArrayFs* array, const void* element);
// 14 for an index not below the count.
eQxStatus QxUtil_ArrayFs_Write(tQxUtilArrayFs* array, uint64_t index, const void* element);
eQxStatus QxUtil_ArrayFs_Read(tQxUtilArrayFs* array, uint64_t index, void* buffer);
// Reads each record into element, calls callback; with write_back the buffer is
// written back to the same record after each call.
eQxStatus QxUtil_ArrayFs_ForEach(tQxUtilArrayFs* array, tQxUtilArrayFsFn callback, void* user, bool write_back,
                                 void* element);
