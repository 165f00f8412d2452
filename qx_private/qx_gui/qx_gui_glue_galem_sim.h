#pragma once
// The desktop host's half of the UI library's glue: files through the virtual
// file system, the work path, locale and system strings, library threads, the
// document errors that the developer must see, and the hooks that do nothing on
// this host.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "qx_private/qx_include/qx_status.h"
#include "source/pelu/libpelu/glue/glue_common.h"

// ---- files (the C library's arguments, the context first) ----

// Opens a watch path through the virtual file system's checked open; null when it cannot.
FILE* glueFileOpen(PELUglueContext* ctx, const char* path, const char* mode);
int32_t glueFileClose(PELUglueContext* ctx, FILE* file);
size_t glueFileRead(PELUglueContext* ctx, void* buffer, size_t size, size_t count, FILE* file);
size_t glueFileWrite(PELUglueContext* ctx, const void* data, size_t size, size_t count, FILE* file);
int32_t glueFileSeek(PELUglueContext* ctx, FILE* file, long offset, int32_t whence);
long glueFileTell(PELUglueContext* ctx, FILE* file);
int32_t glueFileError(PELUglueContext* ctx);  // errno
int32_t glueFileDelete(PELUglueContext* ctx, const char* path);
// Renames a file over another (checked open rights); 0, or -1 with errno.
int32_t glueFileRename(PELUglueContext* ctx, const char* from, const char* to);
// The file's size in bytes; -1 (reported) when it cannot be read.
int64_t glueFileSize(PELUglueContext* ctx, FILE* file);
// No mapping on this host: null, and callers read the file instead.
void* glueFileMap(PELUglueContext* ctx, size_t size, int32_t mode);
int32_t glueFileUnmap(PELUglueContext* ctx, void* data, size_t size);

// Zero-fills the buffer and copies the file-system root path into it; 22 for a
// null buffer or length 0, 7 when the path fills it up to its last two bytes.
int32_t glueGetWorkPath(PELUglueContext* ctx, char* buffer, size_t length);

// ---- locale and strings ----

// The locale setting packed with the first letter in the top byte; "enus" when it
// cannot be read.
uint32_t glueGetLocaleCode();
// The host record's current language code, or "enus" without a host record.
uint32_t glueGetLanguageCode(PELUglueContext* ctx);
int32_t glueLookupStringIndex(const char* name);
int32_t glueGetStringLength(uint32_t id);  // the length, or -1 for an unknown id
int32_t glueCopyString(uint32_t id, uint32_t size, char* buffer);

// ---- library threads ----

// Opens the thread's pool (start_thread); null reported as 22.
void* glueBeginThread();
int32_t glueEndThread(void* pool);

// ---- errors the developer must see ----

// Formats "Error code message 'text' in where" (128 bytes), sends it to the
// developer console (file and line kept only for markup sources) and logs it.
int32_t glueReportDocumentError(const char* file, int32_t line, int32_t code, const char* message, const char* text,
                                const char* where);
// "Critical glue error" through glueReportDocumentError, and a recorded assertion.
int32_t glueReportCriticalError(int32_t code);

// A developer console message: {not from the host, source or null, line, column
// 0, kind 3 = error, text}. The developer bridge installs its sender at its start;
// without one the message goes nowhere.
typedef eQxStatus (*tQxGuiGlueConsoleFn)(const char* source, int32_t line, int32_t column, uint32_t kind,
                                         const char* message);
void QxGuiGlue_SetConsoleHook(tQxGuiGlueConsoleFn hook);

// ---- hooks that do nothing on this host ----

int32_t glueNotifyImageResized(PELUglueContext* ctx, const char* path, int32_t width, int32_t height);
int32_t glueNotifyUiEvent(PELUglueContext* ctx, int32_t event, void* argument);
int32_t glueResourceReload(PELUglueContext* ctx, uint64_t mapping);
int32_t glueTimerArmedHook(PELUglueContext* ctx, uint32_t delay_ms);
int32_t glueExitHook(PELUglueContext* ctx);
int32_t glueGraphicsCreatedHook(PELUglueContext* ctx);
int32_t glueReleasePortRecord(PELUglueContext* ctx);
