#include "qx_private/qx_switchboard/qx_switchboard_snooze.h"

eQxStatus Qx_Switchboard_Snooze_HandleTimer(uint16_t type, uint16_t subtype, uint32_t time, uint64_t payload) {
    return kqx_ok;
}
