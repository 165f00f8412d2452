#pragma once
// The key-value store: small binary values under 16-bit keys in numbered stores,
// each one host file of fixed-size slots written in place ("/mnt/sysassets/
// vimo_em_kv_%d.bin"), standing in for the watch's flash store.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_system/qx_handle.h"

constexpr uint32_t kqx_kv_store_system = 112;  // system state
constexpr uint32_t kqx_kv_store_appmgr = 114;  // the installed-application table

constexpr uint32_t kQxKvSlotSize = 2930;  // key k lives at k * 2930
constexpr uint32_t kQxKvSlotHeader = 4;   // u16 length, 2 unused bytes
constexpr uint32_t kQxKvMaxValue = 2926;
constexpr uint16_t kQxKvLengthDeleted = 0xFFFF;  // 0 and 0xFFFF mean no value
constexpr uint32_t kQxKvHandleCount = 128;

// Creates the "Kv" handle table; once, before any store is opened.
eQxStatus Qx_Kv_Init();
// 0 with a handle above 0; 1 for a null handle pointer; 3 when the file can neither
// be found nor created or no handle is free (handle 0 or the table's negative result).
eQxStatus Qx_Kv_Open(uint32_t store_id, tQxHandle* handle);
// The handle table's delete result; the file closes with its last open handle.
eQxStatus Qx_Kv_Close(tQxHandle handle);
eQxStatus Qx_Kv_Read(tQxHandle handle, uint16_t key, uint16_t size, uint16_t* length, void* buffer);
// 770 when the value goes on past offset + size (the buffer holds the first part).
eQxStatus Qx_Kv_ReadAt(tQxHandle handle, uint16_t key, uint16_t offset, uint16_t size, uint16_t* length, void* buffer);
// 769 for an odd length or one above 2926; 1 for length 0 (the stored value stays).
eQxStatus Qx_Kv_Write(tQxHandle handle, uint16_t key, uint16_t length, const void* data);
eQxStatus Qx_Kv_Delete(tQxHandle handle, uint16_t key);
