#pragma once
// Fixed answers where the watch has firmware services or logs the simulator does
// not model: each answers so that its callers take their normal path.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

eQxStatus Qxsys_EventLog_Record(void* context, uint32_t event_id, uint32_t subtype, const void* bytes, uint32_t length);
// The annotation log: open gives its handle (1); writes go to the debug log.
uint32_t Qx_AnnotationLog_Open();
eQxStatus Qx_AnnotationLog_Close(uint32_t handle);
eQxStatus Qx_AnnotationLog_Write(uint32_t handle, uint32_t type, uint16_t value, const void* bytes, uint32_t length);
bool Qxsys_Appmgr_IsComponentValid(const void* component);
eQxStatus Qxsys_AppTimeout_SetEnabled(bool enabled);
bool Qxsys_AppTimeout_GetEnabled();
bool Qxsys_AppTimeout_IsEnabled();
eQxStatus Qxsys_AppHook_Configured(uint32_t value);
void Qxsys_SystemHook_Started();
void Qxsys_SystemAppHook_VfsReady();
void Qx_AppFileTransferHook_Staged(uint32_t app_id, uint32_t file_id, uint8_t length);
void Qx_AppFileTransferHook_Unstaged(uint16_t file_id, uint32_t value);
void Qx_AppFileTransferHook_Notified(uint32_t app_id, uint16_t file_id);
eQxStatus Qxsys_SwitcherHook_Register1(uint32_t queue, uint32_t value, uint32_t kind);
eQxStatus Qxsys_SwitcherHook_Register2(uint32_t queue);
eQxStatus Qxsys_SwitcherHook_Unregister1(uint32_t queue);
void Qxsys_Clock_ResetFaceState();
eQxStatus Qxsys_Clock_LaunchHookBegin();
eQxStatus Qxsys_Clock_LaunchHookEnd();
// Runs job(user, user, value, data) at once on the caller's thread; true.
typedef void (*tQxsysServiceJobFn)(void* user, void* user_again, uint32_t value, void* data);
bool Qxsys_ServiceThread_RunJob(tQxsysServiceJobFn job, void* user, uint32_t value, void* data);
void Qxsys_InstallHook_Begin();
void Qxsys_InstallHook_End();
// Every bundle kind is supported: flag 1.
eQxStatus Qxsys_AppBundle_IsSupported(void* context, uint32_t kind, uint8_t* flag);
// Leaves the buffer as the caller prepared it (the build id is empty); true.
bool Qxsys_GetBuildId(char* buffer, uint32_t size);
void Qx_VoiceAssistantHook_Action();
void Qx_Voice_Assistant_OnWaitState();
// Run when the VoiceAssistant popup arms a follow-up: nothing on the desktop.
void Qx_Voice_Assistant_OnFollowUpState();
