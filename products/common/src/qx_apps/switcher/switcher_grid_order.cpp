// The grid order file: read at grid population, merged with the installed
// applications, written after a reorder.
#include "products/common/src/qx_apps/switcher/switcher_grid_order.h"

#include <cstdio>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_util/qx_uuid.h"

static constexpr char kQxSource[] = "products/common/src/qx_apps/switcher/switcher_grid_order";

const char kSwitcherGridOrderFile[] = "./Resources/switcher/grid_order.cfg";
const char kSwitcherGridOrderDefaultFile[] = "./Resources/switcher/grid_order_default.cfg";

namespace {

constexpr int kLineSize = 40;  // 39 characters and the terminator

void prv_check(const void* order, uint32_t line) { QX_CHECK_AT(order != nullptr, kQxSource, line); }

void prv_record(const char* func, uint32_t line) {
    ASSERT_Log(2, reinterpret_cast<uintptr_t>(&Switcher_GridOrder_Load), kQxSource, line, func, "false");
}

}  // namespace

void Switcher_GridOrder_Init(tSwitcherGridOrder* order) {
    prv_check(order, __LINE__);
    order->count = 0;
}

uint32_t Switcher_GridOrder_Count(const tSwitcherGridOrder* order) {
    prv_check(order, __LINE__);
    return order->count;
}

uint32_t Switcher_GridOrder_GetAt(const tSwitcherGridOrder* order, uint32_t position, uint32_t* id) {
    prv_check(order, __LINE__);
    if (position >= order->count) {
        return 1;
    }
    if (id != nullptr) {
        *id = order->ids[position];
    }
    return 0;
}

uint32_t Switcher_GridOrder_Append(tSwitcherGridOrder* order, uint32_t id) {
    prv_check(order, __LINE__);
    if (order->count >= kSwitcherGridOrderMax) {
        return 1;
    }
    order->ids[order->count++] = static_cast<uint8_t>(id);
    return 0;
}

void Switcher_GridOrder_Load(tSwitcherGridOrder* order) {
    prv_check(order, __LINE__);
    order->count = 0;
    FILE* file = Qx_Vfs_Fopen(kSwitcherGridOrderFile, "r");
    if (file == nullptr) {
        file = Qx_Vfs_Fopen(kSwitcherGridOrderDefaultFile, "r");
    }
    if (file == nullptr) {
        prv_record("Switcher_GridOrder_Load", __LINE__);
        return;
    }
    char line[kLineSize];
    while (order->count < kSwitcherGridOrderMax && fgets(line, sizeof(line), file) != nullptr) {
        size_t length = strlen(line);
        while (length > 0 && (line[length - 1] == '\r' || line[length - 1] == '\n')) {
            line[--length] = '\0';
        }
        uint8_t uuid[QX_UUID_SIZE] = {};
        uint8_t index = 0;
        if (Qx_Uuid_FromString(line, uuid) && Qxsys_Appmgr_GetAppIndexByUuid(uuid, &index) == kqx_ok) {
            order->ids[order->count++] = index;
        }
    }
    Qx_Vfs_Fclose(file);
}

void Switcher_GridOrder_Save(const tSwitcherGridOrder* order) {
    prv_check(order, __LINE__);
    QX_CHECK_AT(order->count <= kSwitcherGridOrderMax, kQxSource, __LINE__);
    FILE* file = Qx_Vfs_Fopen(kSwitcherGridOrderFile, "w");
    if (file == nullptr) {
        prv_record("Switcher_GridOrder_Save", __LINE__);
        return;
    }
    for (uint32_t i = 0; i < order->count; ++i) {
        uint8_t uuid[QX_UUID_SIZE] = {};
        if (Qxsys_Appmgr_GetAppUuidByIndex(order->ids[i], uuid) != kqx_ok) {
            prv_record("Switcher_GridOrder_Save", __LINE__);
            continue;
        }
        char text[QX_UUID_STRING_SIZE] = {};
        Qx_Uuid_ToString(uuid, text);
        fprintf(file, "%s\r\n", text);
    }
    Qx_Vfs_Fclose(file);
}

void Switcher_GridOrder_Merge(tSwitcherGridOrder* order, const tQxBitset128* set) {
    prv_check(order, __LINE__);
    tQxBitset128 rest = *set;
    uint32_t i = 0;
    while (i < order->count) {
        const uint32_t id = order->ids[i];
        if (Qxutil_Bitset128_Test(&rest, id) != 0 || Qxutil_Bitset128_Test(set, id) != 0) {
            Qxutil_Bitset128_Clear(&rest, id);
            ++i;
            continue;
        }
        memmove(&order->ids[i], &order->ids[i + 1], order->count - i - 1);
        --order->count;
    }
    for (int32_t id = Qxutil_Bitset128_FindNextSet(&rest, 0); id >= 0 && order->count < kSwitcherGridOrderMax;
         id = Qxutil_Bitset128_FindNextSet(&rest, static_cast<uint32_t>(id) + 1)) {
        order->ids[order->count++] = static_cast<uint8_t>(id);
    }
}
