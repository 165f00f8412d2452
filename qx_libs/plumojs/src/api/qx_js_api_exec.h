#pragma once
// Script loading: every script runs from a compiled snapshot in "/mnt/cache/",
// made on the first run and again when the source is newer or other text, the
// file is damaged or another engine build made it. A snapshot never runs in
// place of a source that is gone or cannot be read: the script's run is then
// the source's file error. Also the numbers' toLocaleString.
#include <cstdint>

#include "qx_libs/plumojs/src/engine/qx_js_engine.h"

constexpr uint32_t kQxSnapshotFormat = 3;
constexpr uint32_t kQxSnapshotNameSize = 128;
constexpr uint32_t kQxSnapshotDigestSize = 32;
// The format word, the SHA-256 of the image, the SHA-256 of the source it was
// made from, then the engine's image.
constexpr uint32_t kQxSnapshotSourceDigestAt = 4 + kQxSnapshotDigestSize;
constexpr uint32_t kQxSnapshotHeaderSize = 4 + 2 * kQxSnapshotDigestSize;

// The snapshot paths of the main script and of a required file.
void Qx_JsAPI_MainSnapshotName(const char* path, char* buffer);
void Qx_JsAPI_FileSnapshotName(const char* path, char* buffer);

// The main script's snapshot read, checked and decoded ahead of its launch, by
// the context made ahead while its thread has nothing else to do. The launch's
// run of that main script takes it only when its snapshot and its source still
// hold exactly the bytes read ahead (the modification times are judged at the
// launch as always); otherwise it reads them anew. One at a time per thread,
// used at most once; kqx_ok when one is kept.
eQxStatus Qx_JsAPI_ReadAheadMainScript(const char* path);
void Qx_JsAPI_DropReadAhead();
bool Qx_JsAPI_HasReadAhead();
tQxJsValue Qx_JsAPI_ExecFile(const char* path);
tQxJsValue Qx_JsAPI_ExecWithSnapshot(const char* source, const char* snapshot);
// Compiles and saves, then reads the new file back (freed with Qx_Plumoport_Fs_FreeWholeFile).
tQxJsValue Qx_JsAPI_CreateSnapshot(const char* source, const char* snapshot, uint8_t** buffer, uint32_t* size);
tQxJsValue Qx_JsAPI_FileError(uint32_t kind, const char* path);
// Execute an existing snapshot file without compiling (errors are printed);
// RunSnapshot also writes the run's time annotations, RunSnapshotOnly only runs.
void Qx_JsAPI_RunSnapshot(const char* snapshot);
void Qx_JsAPI_RunSnapshotOnly(const char* snapshot);
// Reads a source file and compiles it without running it: a function that runs
// the script, the SyntaxError, or the file error.
tQxJsValue Qx_JsAPI_ParseFile(const char* path);
// Replaces the numbers' toLocaleString with the locale's formatting.
void Qx_JsAPI_ScriptEntry_Init();
