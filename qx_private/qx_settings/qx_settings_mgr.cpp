#include "qx_private/qx_settings/qx_settings_mgr.h"

eQxStatus Qx_SettingsMgr_Init() { return kqx_ok; }
eQxStatus Qx_SettingsMgr_HandleChangeMsg(uint16_t setting_id) { return kqx_ok; }
