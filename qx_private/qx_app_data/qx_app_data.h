#pragma once
// Application data objects: blocks of data handed to applications by handle.
// An object reads from its source (a file, possibly a temporary one, or memory
// the creator lends) and tells the creator through its callback when the handle
// is deleted, so the creator learns that the data was consumed.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_system/qx_handle.h"

constexpr uint32_t QX_APPDATA_MAX_OBJECTS = 20;  // process-wide slots and handles
constexpr uint32_t QX_APPDATA_PER_APP = 10;      // handles one application may hold
constexpr uint32_t QX_APPDATA_SYSTEM_LIMIT = 20;

// Runs once, when a memory object's handle is deleted; decides what becomes of buffer.
typedef void (*tQxAppDataFreeFn)(void* buffer, void* context);
// Runs once, when a file object's handle is deleted, with the object's original path.
typedef void (*tQxAppDataFileDoneFn)(const char* path, void* context);

// Both kinds count in bytes: unit size 1.
struct tQxAppDataInfo {
    uint64_t element_count;  // length in units
    uint64_t element_size;   // unit size
};

struct tQxAppDataFileSource {
    char* path;         // a heap copy owned by the object
    uint8_t temporary;  // the file is deleted when the object goes
    tQxAppDataFileDoneFn done;
    void* context;
};

// The object does not own the buffer: the free callback decides.
struct tQxAppDataMemorySource {
    void* buffer;
    uint64_t length;
    tQxAppDataFreeFn free_fn;
    void* context;
};

union tQxAppDataSource {
    tQxAppDataFileSource file;
    tQxAppDataMemorySource memory;
};

struct tQxAppDataObject;

// The operations of one kind of source.
struct tQxAppDataOps {
    eQxStatus (*get_info)(tQxAppDataObject* object, tQxAppDataInfo* info);
    eQxStatus (*read)(tQxAppDataObject* object, uint64_t offset, void* buffer, uint64_t length, uint64_t* read);
    // Releases the source and calls the creator's callback.
    eQxStatus (*destroy)(tQxAppDataObject* object);
    // Writes or moves the data into a file.
    eQxStatus (*save_to_path)(tQxAppDataObject* object, const char* path);
};

struct tQxAppDataObject {
    const tQxAppDataOps* ops;
    tQxAppDataSource source;
    tQxHandle handle;
    int32_t owner;
    uint8_t in_use;
};

extern const tQxAppDataOps qx_app_data_file_ops;
extern const tQxAppDataOps qx_app_data_memory_ops;

// Creates "AppData Mutex" and, on the first call, the "AppDta" handle table; failures are fatal.
eQxStatus Qx_AppData_Init();
// Deletes every object's handle (each destroy runs) and the mutex.
eQxStatus Qx_AppData_Deinit();
// The module's mutex, for callers that chain several operations; failures are fatal.
void Qx_AppData_Lock();
void Qx_AppData_Unlock();

// 0 and the object; 1 missing argument; 2 no free slot, full table or the
// owner's quota used; 3, 6 or 7 other refusals of the handle table.
eQxStatus Qx_AppData_New(const tQxAppDataOps* ops, const tQxAppDataSource* source, uint32_t owner,
                         tQxAppDataObject** object);
// A handle (> 0) of an object reading the file at path (the text is copied), or a
// negated status (-2 when the copy fails).
tQxHandle Qx_AppData_NewFromFile(const char* path, bool temporary, uint32_t owner, tQxAppDataFileDoneFn done,
                                 void* context);
// A handle (> 0) of an object reading from buffer, or a negated status (the
// buffer is then left to the caller).
tQxHandle Qx_AppData_NewFromMemory(void* buffer, uint64_t length, uint32_t owner, tQxAppDataFreeFn free_fn,
                                   void* context);

// True when the calling process may use the handle (its owner or a system process).
bool Qx_AppData_IsValid(tQxHandle handle);
// Every operation below gives 7 for a handle the caller may not use.
eQxStatus Qx_AppData_GetInfo(tQxHandle handle, tQxAppDataInfo* info);
eQxStatus Qx_AppData_Read(tQxHandle handle, uint64_t offset, void* buffer, uint64_t length, uint64_t* read);
// Deletes the handle for the calling process, which runs the creator's callback.
eQxStatus Qx_AppData_Release(tQxHandle handle);
// For a system-side creator taking back an object nobody received: deletes the
// handle whoever owns it (the creator's callback runs); 7 for an unknown handle.
eQxStatus Qx_AppData_Discard(tQxHandle handle);
// Saves the data at path and, when that worked, releases the handle.
eQxStatus Qx_AppData_MoveToFile(tQxHandle handle, const char* path);
