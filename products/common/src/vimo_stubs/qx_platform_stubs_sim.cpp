/*
 * Answers for firmware services and hooks with fixed results: arguments are mostly dropped, status
 * functions report success, and the void hooks do nothing. Two functions go further: the
 * annotation writer formats its text into the debug log, and the job runner calls the function it
 * is given. No state is kept between calls, so they need no set order.
 */
#include "products/common/src/vimo_stubs/qx_platform_stubs_sim.h"

#include <cstring>

#include "qx_private/qx_system/qx_debug_log.h"

eQxStatus Qxsys_EventLog_Record(void* context, uint32_t event_id, uint32_t subtype, const void* bytes,
                                uint32_t length) {
    (void)context;
    (void)event_id;
    (void)subtype;
    (void)bytes;
    (void)length;
    return kqx_ok;
}

// The simulator has one annotation log, kept in the debug log at its most
// detailed level ("echo logs" shows it): every application opens it.
static constexpr uint32_t QX_ANNOTATION_LOG_HANDLE = 1;
// A chunk starts with its record's two header bytes; the rest is the text.
static constexpr uint32_t QX_ANNOTATION_HEADER_SIZE = 2;

uint32_t Qx_AnnotationLog_Open() { return QX_ANNOTATION_LOG_HANDLE; }

// Only the handle value is checked. Closing releases nothing, so a second close also succeeds and
// later writes still reach the log.
eQxStatus Qx_AnnotationLog_Close(uint32_t handle) {
    return handle == QX_ANNOTATION_LOG_HANDLE ? kqx_ok : kqx_invalid_param;
}

eQxStatus Qx_AnnotationLog_Write(uint32_t handle, uint32_t type, uint16_t value, const void* bytes, uint32_t length) {
    // Every handle writes to the one log: an application's annotations made
    // before its runtime has opened the log are kept too.
    (void)handle;
    // Null bytes with length 0 pass this check and log an annotation with empty text.
    if (bytes == nullptr && length != 0) {
        return kqx_invalid_param;
    }
    // The log shows the text's control characters escaped.
    const bool has_text = length > QX_ANNOTATION_HEADER_SIZE;
    const char* text = has_text ? static_cast<const char*>(bytes) + QX_ANNOTATION_HEADER_SIZE : "";
    // A length of 7 leaves 5 bytes of text. The has_text test must come first: the lengths are
    // unsigned, so 1 - 2 would wrap to 4294967295.
    const uint32_t text_length = has_text ? length - QX_ANNOTATION_HEADER_SIZE : 0;
    // The text need not end in a zero: strnlen stops at the first zero or after text_length bytes,
    // and the precision holds the format to that count.
    Qx_DebugLog(kQxDebugLogLevel_Verbose, "Annotation %u.%u: %.*s", static_cast<unsigned>(type),
                static_cast<unsigned>(value), static_cast<int>(strnlen(text, text_length)), text);
    return kqx_ok;
}

bool Qxsys_Appmgr_IsComponentValid(const void* component) {
    (void)component;
    return true;
}

eQxStatus Qxsys_AppTimeout_SetEnabled(bool enabled) {
    (void)enabled;
    return kqx_ok;
}

// Stays true even after Qxsys_AppTimeout_SetEnabled(false), which drops its argument.
bool Qxsys_AppTimeout_GetEnabled() { return true; }
bool Qxsys_AppTimeout_IsEnabled() { return true; }

eQxStatus Qxsys_AppHook_Configured(uint32_t value) {
    (void)value;
    return kqx_ok;
}

void Qxsys_SystemHook_Started() {}
void Qxsys_SystemAppHook_VfsReady() {}

void Qx_AppFileTransferHook_Staged(uint32_t app_id, uint32_t file_id, uint8_t length) {
    (void)app_id;
    (void)file_id;
    (void)length;
}

void Qx_AppFileTransferHook_Unstaged(uint16_t file_id, uint32_t value) {
    (void)file_id;
    (void)value;
}

void Qx_AppFileTransferHook_Notified(uint32_t app_id, uint16_t file_id) {
    (void)app_id;
    (void)file_id;
}

// The queue is not stored, so registering leads to no messages from here and unregistering has
// nothing to undo.
eQxStatus Qxsys_SwitcherHook_Register1(uint32_t queue, uint32_t value, uint32_t kind) {
    (void)queue;
    (void)value;
    (void)kind;
    return kqx_ok;
}

eQxStatus Qxsys_SwitcherHook_Register2(uint32_t queue) {
    (void)queue;
    return kqx_ok;
}

eQxStatus Qxsys_SwitcherHook_Unregister1(uint32_t queue) {
    (void)queue;
    return kqx_ok;
}

void Qxsys_Clock_ResetFaceState() {}
eQxStatus Qxsys_Clock_LaunchHookBegin() { return kqx_ok; }
eQxStatus Qxsys_Clock_LaunchHookEnd() { return kqx_ok; }

// The job has finished by the time this returns, so data may point into the caller's stack. It
// also runs under whatever locks the caller holds. A null job is skipped and still gives true.
bool Qxsys_ServiceThread_RunJob(tQxsysServiceJobFn job, void* user, uint32_t value, void* data) {
    if (job != nullptr) {
        job(user, user, value, data);
    }
    return true;
}

void Qxsys_InstallHook_Begin() {}
void Qxsys_InstallHook_End() {}

eQxStatus Qxsys_AppBundle_IsSupported(void* context, uint32_t kind, uint8_t* flag) {
    (void)context;
    (void)kind;
    if (flag != nullptr) {
        *flag = 1;
    }
    return kqx_ok;
}

bool Qxsys_GetBuildId(char* buffer, uint32_t size) {
    (void)buffer;
    (void)size;
    return true;
}

void Qx_VoiceAssistantHook_Action() {}
void Qx_Voice_Assistant_OnWaitState() {}
void Qx_Voice_Assistant_OnFollowUpState() {}
