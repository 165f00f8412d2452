#pragma once
// The simulated battery and charger: values the test tool sets, pushed to every
// queue registered for them (the battery library, the JavaScript power module,
// the switcher).
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

constexpr uint8_t QX_BATTERY_INITIAL_LEVEL = 50;

enum eQxChargerState : uint32_t {
    kqx_charger_disconnected = 0,
    kqx_charger_connected = 1,
    kqx_charger_charging = 2,
    kqx_charger_charging_other = 3,  // only the console sets it; counts as charging
};

enum eQxChargerTemperatureFault : uint32_t {
    kqx_charger_fault_none = 0,
    kqx_charger_fault_hot = 1,
    kqx_charger_fault_cool = 2,
    kqx_charger_fault_warm = 3,
    kqx_charger_fault_cold = 12,
};

// Charger registration masks: bit 0 asks for subtype 0, bit 1 for subtype 1.
constexpr uint32_t QX_CHARGER_MASK_MAX = 15;
// Result of a charger registration with a bad queue or mask.
constexpr int32_t QX_CHARGER_ERR_BAD_ARGUMENT = -7;
constexpr int32_t QX_CHARGER_ERR_NO_MEMORY = -12;

uint8_t Qxpub_Battery_GetLevel();
// kqx_invalid_param for a queue below 1; lists the queue once and posts the level
// to it at once, also when it was listed already.
eQxStatus Qxpub_Battery_RegisterLevelQueue(tQxVosMsgQueueHandle queue);
// kqx_invalid_param for a queue below 1; kqx_not_found when not listed.
eQxStatus Qxpub_Battery_UnregisterLevelQueue(tQxVosMsgQueueHandle queue);
// kqx_invalid_param above 100 (nothing changes); else stores it and posts
// {level, 0} (type 18, subtype 0) to every listed queue.
eQxStatus Qxpub_Battery_SetLevel(uint8_t percent);

// The registration id (> 0); a queue already listed keeps its record and first
// mask. Posts subtype 1 (mask bit 1) then subtype 0 (bit 0) at once.
int32_t Qxpub_Charger_RegisterQueue(tQxVosMsgQueueHandle queue, uint32_t mask);
// Takes the registration id: kqx_invalid_param below 1, kqx_not_found when unknown.
eQxStatus Qxpub_Charger_UnregisterQueue(int32_t registration_id);
// Stores both and tells every listed queue by its mask.
eQxStatus Qxpub_Charger_SetState(uint32_t state, uint8_t connected);
eQxStatus Qxpub_Charger_GetState(uint32_t* state);
bool Qxpub_Charger_IsCharging();
bool Qxpub_Charger_IsConnected();
// kqx_invalid_param for a value that is not an eQxChargerTemperatureFault.
eQxStatus Qxpub_Charger_SetTemperatureFault(uint32_t fault);
eQxStatus Qxpub_Charger_GetTemperatureFault(uint32_t* fault);
// Forgets every registration and brings the level, charger state, fault and the
// next registration id back to a fresh process's; for tests.
void Qx_PowerSim_ResetForTest();
