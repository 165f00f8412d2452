#pragma once
// The assets manifest of an installed application ("/system/apps/<index>/
// assets.manifest"): a u32 version 1, then one record per installed file in the
// order they were first written: u16 path length n (at most 126), the n bytes of
// the path relative to the assets folder, and the file's 32-byte SHA-256 digest.
// The developer bridge lists it so that the host can send partial updates.
#include <cstdint>
#include <cstdio>

#include "qx_private/qx_include/qx_status.h"

struct tQxBundleInstallSteps;

constexpr uint32_t QXSYS_ASSET_MANIFEST_VERSION = 1;
constexpr uint32_t QXSYS_ASSET_MANIFEST_PATH_MAX = 126;
constexpr uint32_t QXSYS_ASSET_MANIFEST_PATH_SIZE = 127;  // a path and its terminator
constexpr uint32_t QXSYS_ASSET_DIGEST_SIZE = 32;

struct tQxAppAssetManifest {
    uint32_t index;
    FILE* file;       // "r+", or "w+" when created; null after a compaction that lost it
    uint8_t created;  // made by this install: holds only records written since
};

// "/system/apps/<index>/assets.manifest" into a buffer of size bytes.
eQxStatus Qxsys_AppAssetManifest_Path(uint32_t index, char* path, uint32_t size);
// 0; 2 no memory; 3 cannot be created; 2851 the version cannot be written.
eQxStatus Qxsys_AppAssetManifest_OpenOrCreate(uint32_t index, tQxAppAssetManifest** manifest);
// Positioned at the first record: 0; 2 no memory; 3 another version or too short; 14 no file.
eQxStatus Qxsys_AppAssetManifest_Open(uint32_t index, tQxAppAssetManifest** manifest);
// Overwrites the digest of the path's record, or appends one: 0; 3 over-long path or
// I/O error; 2851 the record cannot be appended.
eQxStatus Qxsys_AppAssetManifest_Put(tQxAppAssetManifest* manifest, const char* path, const uint8_t* digest);
// The next record: 0; 8 no more; 1 a buffer missing; 3 over-long or cut short.
eQxStatus Qxsys_AppAssetManifest_Next(tQxAppAssetManifest* manifest, char* path, uint8_t* digest);
// Drops the records of files no longer installed.
eQxStatus Qxsys_AppAssetManifest_Compact(tQxAppAssetManifest* manifest, const tQxBundleInstallSteps* steps);
eQxStatus Qxsys_AppAssetManifest_Close(tQxAppAssetManifest* manifest);
// 3 when the file cannot be removed.
eQxStatus Qxsys_AppAssetManifest_Delete(uint32_t index);
// Whether the installed files are those the installed manifest lists: 0 every
// one there with its digest; 14 no manifest; 3 a file missing or changed, or
// a damaged manifest, with the first such path in bad (127 bytes) when given.
eQxStatus Qxsys_AppAssetManifest_Verify(uint32_t index, char* bad);
