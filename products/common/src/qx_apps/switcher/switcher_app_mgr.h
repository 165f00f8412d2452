#pragma once
// The switcher as a listener of the application manager: it rebuilds the grid,
// ends an application that is about to be replaced or removed before it
// answers, drives the clock install view and keeps the data models' companion
// applications registered for their file transfers.
#include <cstdint>

#include "products/common/src/qx_apps/switcher/switcher_main.h"

// 0 (left to the JavaScript service manager) or kqx_msg_handled (8).
eQxStatus Switcher_AppMgr_HandleMesssage(tQxGuiAppContext* context, uint16_t event, const void* payload);
// Every application that ends (launcher states 7 and 8).
void Switcher_AppMgr_AppTerminated(tQxGuiAppContext* context, uint32_t app_id);
bool Switcher_AppMgr_IsAwaitingTermination(tQxGuiAppContext* context, uint32_t app_id);
// Registers the switcher's queue for the companions' file transfers: one
// application, or all of them with 127.
eQxStatus prv_register_app_file_transfer(tQxGuiAppContext* context, uint32_t app_id);
void Switcher_RegisterAllFileTransfers(tQxGuiAppContext* context);
// A companion's file has arrived (kqx_msg_appfiletransfer 0, payload u32 app id).
void Switcher_AppMgr_FileArrived(tQxGuiAppContext* context, uint32_t app_id);
// The cached face preview of a clock face, as the system process names it:
// "/system/apps/<id>/assets/resources/watchface_switcher/<uuid>.txi"; false
// when the UUID is all zero or the path would be longer than 255 characters.
bool Switcher_AppMgr_PreviewPath(uint32_t clock_switcher_id, const uint8_t* uuid, char* out, uint32_t size);
