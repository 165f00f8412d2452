#pragma once
// The endpoints that act on routed events on the service thread: the stored
// reply, record deletion, dismiss all, application launch; and the reply typed
// on the watch.
#include <cstdint>
#include <cstdio>

#include <pb.h>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_switchboard/qx_switchboard_router.h"

constexpr uint32_t QX_SWB_RESPONSE_BUFFER = 200;
constexpr uint32_t QX_SWB_REPLY_BUFFER = 2000;

// Hands one piece of reply bytes on; negative when sending failed.
typedef int32_t (*tQxSwbSendFn)(void* user_data, uint8_t* buffer, uint32_t length, uint32_t capacity);
// Launches the application named by UUID bytes (16) and name; 0 when launched.
typedef eQxStatus (*tQxSwbLaunchFn)(const uint8_t* uuid, uint32_t uuid_length, const char* name);

// -1 missing argument or decode failure, -2 the send failed, else 0.
int32_t Qx_Switchboard_DecodeResponseMessage(FILE* file, uint32_t length, uint32_t record_id, uint8_t* buffer,
                                             uint32_t capacity, tQxSwbSendFn send, void* user_data);
int32_t Qx_Switchboard_DecodeAppLaunch(FILE* file, uint32_t length, uint32_t record_id, tQxSwbLaunchFn launch);
// 0, 3 when the reply was not sent, or the lookup's error. Safe from any thread.
eQxStatus Qx_Switchboard_Endpoint_SendResponseMessage(uint32_t section_id, const char* text, uint32_t length);

eQxStatus Qx_Switchboard_EndpointResponse_Init();
eQxStatus Qx_Switchboard_EndpointGeneratedResponse_Init();
eQxStatus Qx_Switchboard_EndpointRecordDelete_Init();
eQxStatus Qx_Notifications_EndpointDismissAll_Init();
eQxStatus Qx_Switchboard_EndpointAppLaunch_Init();

eQxStatus Qx_Switchboard_EndpointResponse_Handle(const tQxSwbEndpointMsg* msg);
eQxStatus Qx_Switchboard_EndpointGeneratedResponse_Handle(const tQxSwbEndpointMsg* msg);
eQxStatus Qx_Switchboard_EndpointRecordDelete_HandleRecordDelete(const tQxSwbEndpointMsg* msg);
eQxStatus Qx_Switchboard_EndpointRecordDelete_HandleDeleteBySectionType(const tQxSwbEndpointMsg* msg);
eQxStatus Qx_Notifications_EndpointDismissAll_Handle(const tQxSwbEndpointMsg* msg);
eQxStatus Qx_Switchboard_EndpointAppLaunch_Handle(const tQxSwbEndpointMsg* msg);

// Opens a section's body for a holder after checking its type; used by every
// endpoint and reader that reads one section. On success the caller closes the
// file and releases the reference (Qx_Switchboard_CloseSection).
struct tQxSwbOpenSection {
    uint32_t record_id;
    FILE* file;
    uint32_t length;
    uint32_t holder;
};
// failure_format logs a failed lookup with the section id and the status.
eQxStatus Qx_Switchboard_OpenSection(uint32_t section_id, uint32_t holder, tQxSwbOpenSection* out,
                                     const char* failure_format = "Error getting data by section ID= %u, err=%d");
void Qx_Switchboard_CloseSection(tQxSwbOpenSection* section);
// Opens a section, decodes its whole body into dest (zeroed by the caller, so
// that unset callbacks skip their fields) and closes it; 3 when it does not
// decode. out_record_id (optional) gets the section's record.
eQxStatus Qx_Switchboard_DecodeSection(uint32_t section_id, uint32_t holder, const pb_msgdesc_t* fields, void* dest,
                                       const char* open_failure, const char* decode_failure,
                                       uint32_t* out_record_id = nullptr);
