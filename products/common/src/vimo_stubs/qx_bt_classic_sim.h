#pragma once
// Bluetooth classic scan and pairing without a radio: five canned sets of scan
// results played one step at a time, and a list of up to nine paired devices.
// Pairing a device makes it the active audio output of the music service.
#include <cstddef>
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

// Six bytes in memory order; printed "%02X:%02X:%02X:%02X:%02X:%02X".
struct tQxBtAddress {
    uint8_t bytes[6];
};
static_assert(sizeof(tQxBtAddress) == 6, "addresses are 6 bytes");

constexpr uint32_t QX_BT_SCAN_NAME_SIZE = 36;
// One scan result; an all-zero address ends a set.
struct tQxBtScanResult {
    uint8_t reserved0[24];
    tQxBtAddress address;
    uint8_t reserved1[6];
    char name[QX_BT_SCAN_NAME_SIZE];  // NUL-padded
};
static_assert(sizeof(tQxBtScanResult) == 72, "scan results are 72 bytes");

constexpr uint32_t QX_BT_DEVICE_NAME_SIZE = 30;  // 29 characters and a NUL
struct tQxBtClassicDevice {
    char name[QX_BT_DEVICE_NAME_SIZE];
    tQxBtAddress address;
    uint8_t flags[4];
};
static_assert(sizeof(tQxBtClassicDevice) == 40, "classic devices are 40 bytes");

struct tQxBtLinkParams {
    uint32_t first;
    uint16_t second;
};

constexpr uint32_t QX_BT_SCAN_SETS = 5;
constexpr uint32_t QX_BT_SCAN_SET_SIZE = 4;
constexpr uint32_t QX_BT_PAIRED_MAX = 9;
// "%02X:" x 5 + "%02X" and a NUL.
constexpr uint32_t QX_BT_ADDRESS_TEXT_SIZE = 18;

// kqx_msg_bt subtypes of a scan.
constexpr uint16_t QX_BT_EVENT_SCAN_STARTED = 12;
constexpr uint16_t QX_BT_EVENT_DEVICE_FOUND = 13;
constexpr uint16_t QX_BT_EVENT_SCAN_COMPLETE = 14;

bool Qxpub_BtClassic_AddressEqual(const tQxBtAddress* a, const tQxBtAddress* b);
// True for the all-zero address, which ends a list.
bool Qx_BtClassicSim_IsEmptyAddress(const tQxBtAddress* address);
// Writes the address as text into a buffer of QX_BT_ADDRESS_TEXT_SIZE bytes.
void Qx_BtClassicSim_FormatAddress(const tQxBtAddress* address, char text[QX_BT_ADDRESS_TEXT_SIZE]);

eQxStatus Qxpub_BtClassic_RegisterScanQueue(tQxVosMsgQueueHandle queue);
eQxStatus Qxpub_BtClassic_UnregisterScanQueue(tQxVosMsgQueueHandle queue);
// Posts "started" and moves on to the next canned set.
eQxStatus Qxpub_BtClassic_StartScan(uint32_t flag);
// One scan step: "found" for each result of the set, "complete" for the last;
// the post's status.
eQxStatus Qx_BtClassicSim_AdvanceScan();
eQxStatus Qxpub_BtClassic_GetMaxScanResults(uint32_t* out);
// kqx_invalid_param for an index above 3 or a null out.
eQxStatus Qxpub_BtClassic_GetScanResult(uint32_t index, tQxBtScanResult* out);
bool Qxpub_BtClassic_IsBusy(uint32_t flag);
// kqx_error for a null array; copies min(count, capacity) devices; count may be null.
eQxStatus Qxpub_BtClassic_GetPairedDevices(tQxBtClassicDevice* devices, uint32_t* count, uint32_t capacity);
// 0 when paired (or nothing to do: unknown address, or the "failure" device);
// kqx_error when the paired list is full.
eQxStatus Qxpub_BtClassic_Pair(const tQxBtAddress* address, uint32_t flag);
// kqx_not_found when not paired.
eQxStatus Qxpub_BtClassic_Unpair(const tQxBtAddress* address);
eQxStatus Qxpub_BtClassic_Disconnect();
eQxStatus Qxpub_BtClassic_GetLinkParams(uint16_t* first, tQxBtLinkParams* params, uint8_t* last);
eQxStatus Qxpub_BtClassic_GetConnectedCount(uint32_t* out);

eQxStatus Qx_BtClassicSim_ClearPaired();
// The paired list, the scan queue and the scan back to their start-up state, for test tools.
eQxStatus Qx_BtClassicSim_Reset();
// Adds or overwrites a paired entry; an empty name lists the device under its
// address text. kqx_error when nine devices are listed already.
eQxStatus Qx_BtClassicSim_AddPaired(const char* name, const tQxBtAddress* address);
// True for the two named devices of the last canned set (first bytes 18 00 DB).
bool Qx_BtClassicSim_IsVendorAddress(const tQxBtAddress* address);
