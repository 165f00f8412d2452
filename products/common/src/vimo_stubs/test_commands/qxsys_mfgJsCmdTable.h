#pragma once
// The console's "js" menu: the running JavaScript application (evaluation loop,
// heap snapshot, interface version), the developer bridge and the JavaScript
// services.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_system/qxsys_mftest_cli.h"

extern const tQxMftestCmd qxsys_mfgBridgeCmdTable[];
extern const tQxMftestCmd qxsys_mfgServicesCmdTable[];

eQxStatus Qx_MfgMenu_bridge(int32_t count, char** words);
eQxStatus Qx_MfgMenu_services(int32_t count, char** words);

eQxStatus Qx_MfgCmd_js_repl(int32_t count, char** words);
eQxStatus Qx_MfgCmd_js_heapsnapshot(int32_t count, char** words);
eQxStatus Qx_MfgCmd_js_version(int32_t count, char** words);
eQxStatus Qx_MfgCmd_bridge_connect(int32_t count, char** words);
eQxStatus Qx_MfgCmd_bridge_disconnect(int32_t count, char** words);
eQxStatus Qx_MfgCmd_bridge_status(int32_t count, char** words);
eQxStatus Qx_MfgCmd_bridge_log(int32_t count, char** words);
eQxStatus Qx_MfgCmd_services_start(int32_t count, char** words);
eQxStatus Qx_MfgCmd_services_stop(int32_t count, char** words);
eQxStatus Qx_MfgCmd_services_list(int32_t count, char** words);
