#pragma once
// The settings scheduler: sleep mode and the always-on display follow their
// daily windows. It switches them at the window boundaries, re-evaluates them on
// clock and schedule changes, and leaves a setting the user changed by hand
// alone as long as the lock rules allow. It runs on the switcher's thread.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

constexpr uint32_t kSchedulerEntryCount = 2;
constexpr uint32_t kSchedulerSecondsPerDay = 86400;
// The stored next expiry while no entry is enabled.
constexpr uint32_t kSchedulerNoExpiry = 0xFFFFFFFFu;

// Who last set a scheduled setting.
enum eSchedulerSetBy : uint32_t {
    kscheduler_set_by_pending = 0,  // the scheduler wrote it; the change notice has not come back
    kscheduler_set_by_scheduler = 1,
    kscheduler_set_by_user = 2,
};

// One daily window; times are seconds of the local day.
struct tSchedulerEntry {
    uint32_t setting;
    uint8_t enabled;
    uint32_t start;
    uint32_t end;
};

struct tSettingsSchedulerState {
    tSchedulerEntry entries[kSchedulerEntryCount];  // sleep mode, then the always-on display
    uint32_t set_by[kSchedulerEntryCount];          // kept in switcher store field 7
    uint32_t count;
    uint32_t next_expiry;  // a window boundary, or kSchedulerNoExpiry
    uint8_t initialised;
};

// True when t lies in [start, end); a window crossing midnight wraps, one with
// start equal to end is never entered.
bool Switcher_Scheduler_InWindow(uint32_t start, uint32_t end, uint32_t t);
// 0, 3 for a setting that is not scheduled, or the setting write's status.
eQxStatus Switcher_Scheduler_Apply(uint32_t setting, uint32_t* set_by, bool wanted_on, bool at_boundary);

eQxStatus settings_scheduler_Initialize(uint32_t timer, tSettingsSchedulerState* state);
eQxStatus settings_scheduler_HandleSettingsChange(uint16_t setting, uint32_t timer, tSettingsSchedulerState* state);
eQxStatus settings_scheduler_HandleTimerExpiration(uint32_t timer, tSettingsSchedulerState* state);
eQxStatus settings_scheduler_HandleTimeChange(uint32_t timer, tSettingsSchedulerState* state);
