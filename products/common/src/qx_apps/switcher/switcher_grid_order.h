#pragma once
// The order of the application grid's tiles: a small record of local app ids,
// stored as application UUIDs, one a line, in "./Resources/switcher/grid_order.cfg".
#include <cstdint>

#include "qx_private/qx_util/qxutil_bitset.h"

constexpr uint32_t kSwitcherGridOrderMax = 100;
extern const char kSwitcherGridOrderFile[];
extern const char kSwitcherGridOrderDefaultFile[];

struct tSwitcherGridOrder {
    uint8_t count;
    uint8_t ids[kSwitcherGridOrderMax];
};

// Fills the order from the file, or from the default file when it is missing;
// lines that name no installed application are skipped.
void Switcher_GridOrder_Load(tSwitcherGridOrder* order);
// Writes the order to the file ("%s\r\n" a line).
void Switcher_GridOrder_Save(const tSwitcherGridOrder* order);
// Keeps the ids of the set in the order's sequence, drops the others and
// appends the set's remaining members in ascending order.
void Switcher_GridOrder_Merge(tSwitcherGridOrder* order, const tQxBitset128* set);
uint32_t Switcher_GridOrder_Count(const tSwitcherGridOrder* order);
// 0, or 1 when the position is not below the count.
uint32_t Switcher_GridOrder_GetAt(const tSwitcherGridOrder* order, uint32_t position, uint32_t* id);
void Switcher_GridOrder_Init(tSwitcherGridOrder* order);
// 0, or 1 when the order is full.
uint32_t Switcher_GridOrder_Append(tSwitcherGridOrder* order, uint32_t id);
