#pragma once
// The small ports: the permission check of every device module, the system
// string table, the manifest's JSON reading and locale number formatting.
#include <cstdint>

// Runtime permission indexes 0 to 14 (10 is never granted).
constexpr uint32_t kQxPlumoportPermissionCount = 15;

enum eQxPlumoportJsonStatus : uint32_t {
    kQxPlumoportJsonGet_OK = 0,
    kQxPlumoportJsonGet_NoRoom = 1,
    kQxPlumoportJsonGet_EndOfText = 3,
    kQxPlumoportJsonGet_NotFound = 4,
    kQxPlumoportJsonGet_ParseError = 5,
};

bool Qx_Plumoport_HasPermission(int32_t index);
// The text of a key in the application's string table; null when the table
// lacks it; the key itself when there is no UI context.
const char* Qx_Plumoport_I18n_GetText(const char* key);
uint32_t Qx_Plumoport_Json_GetValue(const char* json, const char* key, int32_t occurrence, char* buffer, int32_t size);
uint32_t Qx_Plumoport_Json_FindKey(const char* json, const char* key, int32_t occurrence, const char** position);
uint32_t Qx_Plumoport_Json_GetKeyAt(const char* json, int32_t index, char* buffer, int32_t size);
// The phone-link session of the application (its own queue).
constexpr uint32_t kQxPlumoportIcommMaxMessage = 1027;
enum eQxPlumoportIcommSend : uint32_t {
    kqx_plumoport_icomm_sent = 0,
    kqx_plumoport_icomm_busy = 1,
    kqx_plumoport_icomm_refused = 2,
    kqx_plumoport_icomm_no_peer = 3,
    kqx_plumoport_icomm_failed = 4,
};
int32_t Qx_Plumoport_Icomm_Open();
void Qx_Plumoport_Icomm_Close();
bool Qx_Plumoport_Icomm_IsClosed();
uint32_t Qx_Plumoport_Icomm_GetMaxMessageSize();
uint32_t Qx_Plumoport_Icomm_Send(const void* data, uint32_t size);
// Posts the port's sent notice to the application's own queue; 1 when that fails.
uint32_t Qx_Plumoport_Icomm_NotifySent();
// A length in millimetres in the user's distance unit, two decimals.
uint32_t Qx_Plumoport_FormatDistance(char* buffer, uint32_t size, uint32_t distance, uint32_t glyph_mode);
uint32_t Qx_Plumoport_FormatNumber(char* buffer, uint32_t size, uint32_t glyph_mode, double number);
// Tells the launcher a script was compiled (it counts the application alive); 4 when the post fails.
uint32_t Qx_Plumoport_NotifySnapshotCreated();
