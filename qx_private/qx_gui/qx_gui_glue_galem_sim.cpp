/*
 * Checks the library's context and then passes file calls on: opening, closing, deleting and
 * renaming go to the host's virtual file system, while reading, writing, seeking and telling use
 * the C library on the same stream. Locale, system strings and library threads are thin calls into
 * the settings manager, the string table and the library. Document errors are formatted in one
 * place and sent both to a console hook, which may be installed at any time, and to the debug log.
 * The hooks at the end check the context and otherwise report success.
 */
#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"

#include <strings.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qx_vos_i18n_sim.h"
#include "products/common/src/vimo_stubs/qxpub_file_stub.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_settings/qx_settings_mgr.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "source/pelu/libpelu/pelulib/pelu_thread.h"
#include "source/pelu/libpelu/pelulib/strlcat.h"

static constexpr char kGlueSimSource[] = "qx_private/qx_gui/qx_gui_glue_galem_sim";
static constexpr size_t kDocumentErrorSize = 128;
static constexpr size_t kRootPathSize = 256;  // Qx_Vfs_GetRootPath's buffer
static constexpr uint32_t kConsoleKindError = 3;

// ---- files ----

FILE* glueFileOpen(PELUglueContext* ctx, const char* path, const char* mode) {
    if (!glueCheckContext(ctx, "glueFileOpen", __LINE__) || path == nullptr || mode == nullptr) {
        return nullptr;
    }
    return Qx_Vfs_FopenChecked(path, mode);
}

int32_t glueFileClose(PELUglueContext* ctx, FILE* file) {
    if (!glueCheckContext(ctx, "glueFileClose", __LINE__) || file == nullptr) {
        return PELU_ERR_INVALID;
    }
    return Qx_Vfs_Fclose(file);
}

size_t glueFileRead(PELUglueContext* ctx, void* buffer, size_t size, size_t count, FILE* file) {
    if (!glueCheckContext(ctx, "glueFileRead", __LINE__) || buffer == nullptr || file == nullptr) {
        // Zero is also what fread gives at the end of a file, so the count alone does not tell a
        // refused call from an exhausted stream.
        return 0;
    }
    // The result counts whole items, not bytes: with 10 bytes left, size 4 and count 3 give 2.
    return fread(buffer, size, count, file);
}

size_t glueFileWrite(PELUglueContext* ctx, const void* data, size_t size, size_t count, FILE* file) {
    if (!glueCheckContext(ctx, "glueFileWrite", __LINE__) || data == nullptr || file == nullptr) {
        return 0;
    }
    return fwrite(data, size, count, file);
}

int32_t glueFileSeek(PELUglueContext* ctx, FILE* file, long offset, int32_t whence) {
    if (!glueCheckContext(ctx, "glueFileSeek", __LINE__) || file == nullptr) {
        return -1;
    }
    return fseek(file, offset, whence);
}

long glueFileTell(PELUglueContext* ctx, FILE* file) {
    if (!glueCheckContext(ctx, "glueFileTell", __LINE__) || file == nullptr) {
        return -1;
    }
    return ftell(file);
}

int32_t glueFileError(PELUglueContext* ctx) {
    int error = errno;  // before the check, which may print
    return glueCheckContext(ctx, "glueFileError", __LINE__) ? error : PELU_ERR_INVALID;
}

int32_t glueFileDelete(PELUglueContext* ctx, const char* path) {
    if (!glueCheckContext(ctx, "glueFileDelete", __LINE__) || path == nullptr) {
        return -1;
    }
    return Qx_Vfs_Unlink(path);
}

int32_t glueFileRename(PELUglueContext* ctx, const char* from, const char* to) {
    if (!glueCheckContext(ctx, "glueFileRename", __LINE__) || from == nullptr || to == nullptr) {
        return -1;
    }
    return Qx_Vfs_RenameChecked(from, to);
}

int64_t glueFileSize(PELUglueContext* ctx, FILE* file) {
    if (!glueCheckContext(ctx, "glueFileSize", __LINE__)) {
        return -1;
    }
    // The stream came from the caller's own VFS open, not from the descriptor
    // table of the file interface, so its size is read from the host directly.
    struct stat info = {};
    // The flush comes before fstat because the host knows nothing of bytes still in the stream's
    // buffer; without it a file just written would look shorter than it is. The null test stands
    // first since the other two need a stream.
    if (file == nullptr || fflush(file) != 0 || fstat(fileno(file), &info) != 0) {
        glueReportError(-1, "glueFileSize", __LINE__);
        return -1;
    }
    return static_cast<int64_t>(info.st_size);
}

void* glueFileMap(PELUglueContext* ctx, size_t, int32_t) {
    glueCheckContext(ctx, "glueFileMap", __LINE__);
    return nullptr;
}

int32_t glueFileUnmap(PELUglueContext* ctx, void*, size_t) {
    // There is never a mapping to release, because glueFileMap hands out none, so the pointer and
    // size are ignored.
    return glueCheckContext(ctx, "glueFileUnmap", __LINE__) ? 0 : PELU_ERR_INVALID;
}

// The root path into the buffer; the document error report needs it without a context.
static int32_t prv_work_path(char* buffer, size_t length) {
    if (buffer == nullptr || length == 0) {
        return PELU_ERR_INVALID;
    }
    memset(buffer, 0, length);
    // Qx_Vfs_GetRootPath is given no length, so the path goes into a local buffer of the size it
    // expects and is then cut to the caller's length.
    char root[kRootPathSize] = {};
    Qx_Vfs_GetRootPath(root);
    // With a length of 256 a path of 253 characters passes (253 + 2 is 255), and one of 254 is
    // refused. The buffer keeps what was copied even when the error is returned.
    size_t n = pelu_strlcpy(buffer, root, length);
    // A path that reaches the last two bytes leaves no room to append a name.
    if (n + 2 >= length) {
        return PELU_ERR_IO;
    }
    return 0;
}

int32_t glueGetWorkPath(PELUglueContext* ctx, char* buffer, size_t length) {
    if (!glueCheckContext(ctx, "glueGetWorkPath", __LINE__)) {
        return PELU_ERR_INVALID;
    }
    return prv_work_path(buffer, length);
}

// ---- locale and strings ----

uint32_t glueGetLocaleCode() {
    int32_t handle = Qx_SettingsMgr_Open(QX_SETTINGS_PROVIDER_SYSTEM, 0);
    if (handle <= 0) {
        return QX_GUI_GLUE_DEFAULT_LOCALE;
    }
    uint32_t code = 0;
    uint32_t length = 0;
    eQxStatus rc = Qx_SettingsMgr_Get(handle, kqx_system_setting_locale, &code, sizeof(code), &length);
    // The handle is closed before any result is judged, so a failed read does not leave it open.
    eQxStatus closed = Qx_SettingsMgr_Close(handle);
    // A stored value of another size than the four bytes of code counts as unreadable, and the
    // default locale is used instead.
    if (rc != kqx_ok || length != sizeof(code) || closed != kqx_ok) {
        return QX_GUI_GLUE_DEFAULT_LOCALE;
    }
    return code;
}

uint32_t glueGetLanguageCode(PELUglueContext* ctx) {
    if (!glueCheckContext(ctx, "glueGetLanguageCode", __LINE__) || ctx->system == nullptr) {
        return QX_GUI_GLUE_DEFAULT_LOCALE;
    }
    // The record is reached through an untyped pointer, so whoever fills ctx->system has to store
    // a tQxGuiVimoCtx there.
    return static_cast<tQxGuiVimoCtx*>(ctx->system)->language_code;
}

int32_t glueLookupStringIndex(const char* name) { return Qx_Vos_I18n_SysGetIdByName(name); }

int32_t glueGetStringLength(uint32_t id) {
    uint32_t length = 0;
    if (Qx_Vos_I18n_SysGetTextLength(id, &length) != kqx_ok) {
        return -1;
    }
    return static_cast<int32_t>(length);
}

int32_t glueCopyString(uint32_t id, uint32_t size, char* buffer) {
    return static_cast<int32_t>(Qx_Vos_I18n_SysCopyText(id, size, buffer));
}

// ---- library threads ----

void* glueBeginThread() {
    void* pool = start_thread();
    if (pool == nullptr) {
        glueReportError(PELU_ERR_INVALID, "glueBeginThread", __LINE__);
    }
    // A failed start is reported and still returned as null, so the caller has to test the result.
    return pool;
}

int32_t glueEndThread(void* pool) {
    int32_t rc = end_thread(pool);
    if (rc != 0) {
        glueReportError(rc, "glueEndThread", __LINE__);
    }
    return rc;
}

// ---- document errors ----

static std::atomic<tQxGuiGlueConsoleFn> s_console_hook{nullptr};

// The store is atomic, so a hook may be installed while another thread reports. A report loads the
// hook once and tests and calls that copy, so clearing it in between cannot turn the call into one
// through null.
void QxGuiGlue_SetConsoleHook(tQxGuiGlueConsoleFn hook) { s_console_hook.store(hook); }

// Only markup sources have lines a developer can go to.
static bool prv_has_markup_suffix(const char* file) {
    static constexpr const char* kSuffixes[] = {".gui", ".view", ".defs", ".import", ".autotest"};
    size_t n = strlen(file);
    for (const char* suffix : kSuffixes) {
        size_t m = strlen(suffix);
        // The length test keeps file + n - m inside the string. Case is ignored, so "Main.GUI"
        // matches ".gui".
        if (n >= m && strcasecmp(file + n - m, suffix) == 0) {
            return true;
        }
    }
    return false;
}

// Returns code unchanged, so a caller can report and return in one statement. The file, text,
// where and message may each be null; the null ones are left out of the sentence.
int32_t glueReportDocumentError(const char* file, int32_t line, int32_t code, const char* message, const char* text,
                                const char* where) {
    // A path under the file-system root is shown as the watch sees it.
    if (text != nullptr) {
        char root[kRootPathSize] = {};
        if (prv_work_path(root, sizeof(root)) != 0) {
            glueReportError(PELU_ERR_IO, "glueGetWorkPath", __LINE__);
        } else {
            size_t n = strlen(root);
            if (n > 0 && strncmp(text, root, n) == 0) {
                // Moves the pointer and leaves the caller's string alone: with the root "/fs",
                // "/fs/a.gui" is shown as "/a.gui".
                text += n;
            }
        }
    }
    const char* what = message != nullptr ? message : "";
    // snprintf cuts a longer sentence to 127 characters and the terminator.
    char formatted[kDocumentErrorSize];
    if (text != nullptr && where != nullptr) {
        snprintf(formatted, sizeof(formatted), "Error %d %s '%s' in %s", code, what, text, where);
    } else if (text != nullptr) {
        snprintf(formatted, sizeof(formatted), "Error %d %s '%s'", code, what, text);
    } else if (where != nullptr) {
        snprintf(formatted, sizeof(formatted), "Error %d %s in %s", code, what, where);
    } else {
        snprintf(formatted, sizeof(formatted), "Error %d %s", code, what);
    }
    bool keep = file != nullptr && prv_has_markup_suffix(file);
    const char* source = keep ? file : nullptr;
    int32_t console_line = keep && line >= 1 ? line - 1 : 0;
    tQxGuiGlueConsoleFn hook = s_console_hook.load();
    if (hook != nullptr) {
        hook(source, console_line, 0, kConsoleKindError, formatted);
    }
    Qx_DebugLog(kQxDebugLogLevel_Debug, "%s", formatted);
    return code;
}

int32_t glueReportCriticalError(int32_t code) {
    glueReportDocumentError(kGlueSimSource, 469, code, "Critical glue error", nullptr, nullptr);
    uint8_t data[sizeof(code)];
    // The assertion record takes raw bytes, so the code is stored as it lies in memory, in the
    // host's byte order.
    memcpy(data, &code, sizeof(code));
    ASSERT_Log_Data(0, reinterpret_cast<uintptr_t>(&glueReportCriticalError), kGlueSimSource, 469,
                    "glueReportCriticalError", "Critical glue error", data, sizeof(data));
    return code;
}

// ---- hooks that do nothing on this host ----

int32_t glueNotifyImageResized(PELUglueContext* ctx, const char*, int32_t, int32_t) {
    return glueCheckContext(ctx, "glueNotifyImageResized", __LINE__) ? 0 : PELU_ERR_INVALID;
}

int32_t glueNotifyUiEvent(PELUglueContext* ctx, int32_t, void*) {
    return glueCheckContext(ctx, "glueNotifyUiEvent", __LINE__) ? 0 : PELU_ERR_INVALID;
}

int32_t glueResourceReload(PELUglueContext* ctx, uint64_t) {
    return glueCheckContext(ctx, "glueResourceReload", __LINE__) ? 0 : PELU_ERR_INVALID;
}

int32_t glueTimerArmedHook(PELUglueContext* ctx, uint32_t) {
    return glueCheckContext(ctx, "glueTimerArmedHook", __LINE__) ? 0 : PELU_ERR_INVALID;
}

int32_t glueExitHook(PELUglueContext* ctx) {
    return glueCheckContext(ctx, "glueExitHook", __LINE__) ? 0 : PELU_ERR_INVALID;
}

int32_t glueGraphicsCreatedHook(PELUglueContext* ctx) {
    return glueCheckContext(ctx, "glueGraphicsCreatedHook", __LINE__) ? 0 : PELU_ERR_INVALID;
}

int32_t glueReleasePortRecord(PELUglueContext* ctx) {
    return glueCheckContext(ctx, "glueReleasePortRecord", __LINE__) ? 0 : PELU_ERR_INVALID;
}
