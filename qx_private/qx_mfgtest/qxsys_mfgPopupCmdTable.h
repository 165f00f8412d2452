#pragma once
// The console's "popup" menu: requests carried to the system application's popup
// manager as debug commands, and the system messages popups react to.
#include <cstddef>
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_system/qxsys_mftest_cli.h"

constexpr uint32_t QX_MFG_POPUP_MSG_ROWS = 46;

// One system message a popup reacts to, as the named service would send it.
struct tQxMfgPopupMsg {
    const char* name;
    uint16_t type;
    uint16_t subtype;
    uint8_t payload[4];
};
extern const tQxMfgPopupMsg qxsys_mfgPopupMsgTable[QX_MFG_POPUP_MSG_ROWS];

// How a request reaches the system application (Qxpubdnt_App_SendDebugCommand's
// form); tests put a recorder here. Null restores the real sender.
typedef eQxStatus (*tQxMfgPopupSender)(uint32_t app_id, uint16_t type, uint16_t subtype, const void* payload,
                                       size_t payload_size, void* result, size_t result_size);
void Qx_MfgPopup_SetSender(tQxMfgPopupSender sender);

// The popup catalogue, as the usage listings name its popups and shortcuts;
// installed at start-up. Without it the listings name nothing.
struct tQxPopupDescriptor;
struct tQxMfgPopupCatalogue {
    const tQxPopupDescriptor* (*descriptor)(uint8_t popup_id);
    const tQxPopupDescriptor* (*shortcut)(uint8_t index);
};
void Qx_MfgPopup_SetCatalogue(const tQxMfgPopupCatalogue* catalogue);

eQxStatus Qx_MfgPopup_SendRequest(int32_t count, char** words, uint32_t op);
