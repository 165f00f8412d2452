#include "qx_private/qx_switchboard/qx_switchboard_record_store.h"

eQxStatus Qx_Switchboard_RecordStore_HandleMsg(uint16_t type, uint16_t subtype, uint32_t time, const void* payload) { return kqx_ok; }
