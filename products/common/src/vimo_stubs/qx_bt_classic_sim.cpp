#include "products/common/src/vimo_stubs/qx_bt_classic_sim.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_music_sim.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

struct tQxBtCannedResult {
    tQxBtAddress address;
    const char* name;
};

// Set 4 mixes two devices of the simulated vendor range with two of set 3.
static constexpr tQxBtCannedResult kCannedResults[QX_BT_SCAN_SETS][QX_BT_SCAN_SET_SIZE] = {
    {{{{0x00, 0x01, 0x01, 0x03, 0x04, 0x01}}, ""},
     {{{0x00, 0x01, 0x01, 0x03, 0x04, 0x02}}, "dev 22"},
     {{{0x00, 0x01, 0x01, 0x03, 0x04, 0x03}}, "dev 333"},
     {{{0x00, 0x01, 0x01, 0x03, 0x04, 0x04}}, "failure"}},
    {{{{0x00, 0x01, 0x02, 0x03, 0x04, 0x01}}, "dev 1"},
     {{{0x00, 0x01, 0x01, 0x03, 0x04, 0x02}}, "dev 22"},
     {{{0x00, 0x01, 0x02, 0x03, 0x04, 0x05}}, "dev 555"},
     {{{0x00, 0x01, 0x02, 0x03, 0x04, 0x06}}, "dev 666"}},
    {{{{0x00, 0x01, 0x03, 0x03, 0x04, 0x07}}, "dev 777"},
     {{{0x00, 0x01, 0x01, 0x03, 0x04, 0x02}}, "dev 22"},
     {{{0x00, 0x01, 0x03, 0x03, 0x04, 0x08}}, "dev 888"},
     {{{0x00, 0x01, 0x03, 0x03, 0x04, 0x09}}, "dev 999"}},
    {{{{0x00, 0x01, 0x04, 0x03, 0x04, 0x0A}}, "dev aaa"},
     {{{0x00, 0x01, 0x04, 0x03, 0x04, 0x0B}}, "dev bbb"},
     {{{0x00, 0x01, 0x04, 0x03, 0x04, 0x0C}}, "dev even-longer-named-one hide"},
     {{{0x00, 0x01, 0x04, 0x03, 0x04, 0x0D}}, "dev quite long named one"}},
    {{{{0x18, 0x00, 0xDB, 0x00, 0x00, 0x01}}, "Sim Headphones"},
     {{{0x00, 0x01, 0x04, 0x03, 0x04, 0x0A}}, "dev aaa"},
     {{{0x00, 0x01, 0x04, 0x03, 0x04, 0x0B}}, "dev bbb"},
     {{{0x18, 0x00, 0xDB, 0x00, 0x00, 0x02}}, "Sim Speaker"}},
};

// The canned name that makes pairing do nothing.
static constexpr char kFailureName[] = "failure";

// Internal pairing results and the statuses callers see for them.
struct tQxBtResultMap {
    int32_t result;
    int32_t status;
};
static constexpr std::array<tQxBtResultMap, 4> kResultMap = {{{-2, 1}, {-1, 3}, {0, 0}, {1, 11}}};
static constexpr int32_t kResultUnavailable = -3;

static tQxVosLazyMutex s_lock = {{}, {}, "BtClassicSim"};  // the paired list and the scan state
using tQxBtLock = tQxVosLazyLock<&s_lock>;

static std::array<tQxBtClassicDevice, QX_BT_PAIRED_MAX> s_paired{};
static uint32_t s_paired_count = 0;
static tQxVosMsgQueueHandle s_scan_queue = -1;
static uint32_t s_scan_set = QX_BT_SCAN_SETS - 1;  // so the first scan plays set 0
static uint32_t s_delivered = 0;

static eQxStatus prv_map_result(int32_t result) {
    for (const tQxBtResultMap& row : kResultMap) {
        if (row.result == result) {
            return QxStatus(row.status);
        }
    }
    return result == kResultUnavailable ? kqx_not_available : kqx_msg_not_handled;
}

static uint32_t prv_set_size(uint32_t set) {
    uint32_t n = 0;
    while (n < QX_BT_SCAN_SET_SIZE && !Qx_BtClassicSim_IsEmptyAddress(&kCannedResults[set][n].address)) {
        ++n;
    }
    return n;
}

static int32_t prv_find_paired(const tQxBtAddress* address) {
    for (uint32_t i = 0; i < s_paired_count; ++i) {
        if (Qxpub_BtClassic_AddressEqual(&s_paired[i].address, address)) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

static void prv_copy_name(char* out, size_t size, const char* name) {
    memset(out, 0, size);
    if (name != nullptr) {
        strncpy(out, name, size - 1);
    }
}

// Caller holds the lock.
static eQxStatus prv_add_paired(const char* name, const tQxBtAddress* address) {
    int32_t index = prv_find_paired(address);
    if (index < 0) {
        if (s_paired_count >= QX_BT_PAIRED_MAX) {
            return kqx_error;
        }
        index = static_cast<int32_t>(s_paired_count++);
    }
    tQxBtClassicDevice& entry = s_paired[index];
    entry = tQxBtClassicDevice{};
    entry.address = *address;
    if (name == nullptr || name[0] == '\0') {
        char text[QX_BT_ADDRESS_TEXT_SIZE];
        Qx_BtClassicSim_FormatAddress(address, text);
        prv_copy_name(entry.name, sizeof(entry.name), text);
    } else {
        prv_copy_name(entry.name, sizeof(entry.name), name);
    }
    return kqx_ok;
}

static eQxStatus prv_post_scan_event(tQxVosMsgQueueHandle queue, uint16_t subtype) {
    return Qx_Vos_MsgQueueSend(queue, kqx_msg_bt, subtype, Qx_Vos_GetTicksMs(), nullptr, 0);
}

bool Qxpub_BtClassic_AddressEqual(const tQxBtAddress* a, const tQxBtAddress* b) {
    if (a == nullptr || b == nullptr) {
        return false;
    }
    return memcmp(a->bytes, b->bytes, sizeof(a->bytes)) == 0;
}

bool Qx_BtClassicSim_IsEmptyAddress(const tQxBtAddress* address) {
    for (uint8_t b : address->bytes) {
        if (b != 0) {
            return false;
        }
    }
    return true;
}

void Qx_BtClassicSim_FormatAddress(const tQxBtAddress* address, char text[QX_BT_ADDRESS_TEXT_SIZE]) {
    const uint8_t* b = address->bytes;
    snprintf(text, QX_BT_ADDRESS_TEXT_SIZE, "%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
}

eQxStatus Qxpub_BtClassic_RegisterScanQueue(tQxVosMsgQueueHandle queue) {
    tQxBtLock lock;
    s_scan_queue = queue;
    return kqx_ok;
}

eQxStatus Qxpub_BtClassic_UnregisterScanQueue(tQxVosMsgQueueHandle queue) {
    tQxBtLock lock;
    s_scan_queue = -1;
    return kqx_ok;
}

eQxStatus Qxpub_BtClassic_StartScan(uint32_t flag) {
    tQxVosMsgQueueHandle queue;
    {
        tQxBtLock lock;
        queue = s_scan_queue;
        s_scan_set = (s_scan_set + 1) % QX_BT_SCAN_SETS;
        s_delivered = 0;
    }
    // The scan has started whether or not anyone listens.
    prv_post_scan_event(queue, QX_BT_EVENT_SCAN_STARTED);
    return kqx_ok;
}

eQxStatus Qx_BtClassicSim_AdvanceScan() {
    tQxVosMsgQueueHandle queue;
    uint16_t subtype;
    {
        tQxBtLock lock;
        queue = s_scan_queue;
        ++s_delivered;
        if (s_delivered >= prv_set_size(s_scan_set)) {
            subtype = QX_BT_EVENT_SCAN_COMPLETE;
            s_delivered = 0;
        } else {
            subtype = QX_BT_EVENT_DEVICE_FOUND;
        }
    }
    return prv_post_scan_event(queue, subtype);
}

eQxStatus Qxpub_BtClassic_GetMaxScanResults(uint32_t* out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    *out = QX_BT_SCAN_SET_SIZE;
    return kqx_ok;
}

eQxStatus Qxpub_BtClassic_GetScanResult(uint32_t index, tQxBtScanResult* out) {
    if (index >= QX_BT_SCAN_SET_SIZE || out == nullptr) {
        return kqx_invalid_param;
    }
    tQxBtLock lock;
    const tQxBtCannedResult& canned = kCannedResults[s_scan_set][index];
    *out = tQxBtScanResult{};
    out->address = canned.address;
    prv_copy_name(out->name, sizeof(out->name), canned.name);
    return kqx_ok;
}

bool Qxpub_BtClassic_IsBusy(uint32_t flag) { return false; }

eQxStatus Qxpub_BtClassic_GetPairedDevices(tQxBtClassicDevice* devices, uint32_t* count, uint32_t capacity) {
    if (devices == nullptr) {
        return kqx_error;
    }
    tQxBtLock lock;
    uint32_t n = s_paired_count < capacity ? s_paired_count : capacity;
    for (uint32_t i = 0; i < n; ++i) {
        devices[i] = s_paired[i];
    }
    if (count != nullptr) {
        *count = n;
    }
    return kqx_ok;
}

// The music service is told outside this module's lock: it calls back here to
// list its outputs, and taking the two locks in both orders would deadlock.
static int32_t prv_make_active_output(const char* name, const tQxBtAddress* address) {
    Qxpub_AudioOutput_Add(name, address);
    Qxpub_AudioOutput_SetActive(address);
    return 0;
}

eQxStatus Qxpub_BtClassic_Pair(const tQxBtAddress* address, uint32_t flag) {
    if (address == nullptr) {
        return prv_map_result(-2);
    }
    char name[QX_BT_DEVICE_NAME_SIZE];
    {
        tQxBtLock lock;
        int32_t index = prv_find_paired(address);
        if (index >= 0) {
            prv_copy_name(name, sizeof(name), s_paired[index].name);
        } else {
            const tQxBtCannedResult* found = nullptr;
            for (uint32_t set = 0; set < QX_BT_SCAN_SETS && found == nullptr; ++set) {
                for (uint32_t i = 0; i < QX_BT_SCAN_SET_SIZE; ++i) {
                    if (Qxpub_BtClassic_AddressEqual(&kCannedResults[set][i].address, address)) {
                        found = &kCannedResults[set][i];
                        break;
                    }
                }
            }
            if (found == nullptr || strcmp(found->name, kFailureName) == 0) {
                return prv_map_result(0);
            }
            if (prv_add_paired(found->name, address) != kqx_ok) {
                return prv_map_result(-1);
            }
            prv_copy_name(name, sizeof(name), s_paired[prv_find_paired(address)].name);
        }
    }
    return prv_map_result(prv_make_active_output(name, address));
}

eQxStatus Qxpub_BtClassic_Unpair(const tQxBtAddress* address) {
    {
        tQxBtLock lock;
        int32_t index = address != nullptr ? prv_find_paired(address) : -1;
        if (index < 0) {
            return kqx_not_found;
        }
        for (uint32_t i = static_cast<uint32_t>(index); i + 1 < s_paired_count; ++i) {
            s_paired[i] = s_paired[i + 1];
        }
        --s_paired_count;
        s_paired[s_paired_count] = tQxBtClassicDevice{};
    }
    Qxpub_AudioOutput_Remove(address);
    return kqx_ok;
}

eQxStatus Qxpub_BtClassic_Disconnect() { return prv_map_result(0); }

eQxStatus Qxpub_BtClassic_GetLinkParams(uint16_t* first, tQxBtLinkParams* params, uint8_t* last) {
    if (first != nullptr) {
        *first = 1;
    }
    if (params != nullptr) {
        params->first = 0x04040404u;
        params->second = 1028;
    }
    if (last != nullptr) {
        *last = 1;
    }
    return kqx_ok;
}

eQxStatus Qxpub_BtClassic_GetConnectedCount(uint32_t* out) {
    if (out != nullptr) {
        *out = 0;
    }
    return kqx_ok;
}

eQxStatus Qx_BtClassicSim_ClearPaired() {
    tQxBtLock lock;
    s_paired.fill(tQxBtClassicDevice{});
    s_paired_count = 0;
    return kqx_ok;
}

eQxStatus Qx_BtClassicSim_Reset() {
    tQxBtLock lock;
    s_paired.fill(tQxBtClassicDevice{});
    s_paired_count = 0;
    s_scan_queue = -1;
    s_scan_set = QX_BT_SCAN_SETS - 1;
    s_delivered = 0;
    return kqx_ok;
}

eQxStatus Qx_BtClassicSim_AddPaired(const char* name, const tQxBtAddress* address) {
    if (address == nullptr) {
        return kqx_invalid_param;
    }
    tQxBtLock lock;
    return prv_add_paired(name, address);
}

bool Qx_BtClassicSim_IsVendorAddress(const tQxBtAddress* address) {
    return address != nullptr && address->bytes[0] == 0x18 && address->bytes[1] == 0x00 && address->bytes[2] == 0xDB;
}
