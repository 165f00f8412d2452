#pragma once
// The quick-access and activity popups: the corner keys, the choice of the
// mode-button shortcut and of its exercise, the active-zone-minutes nudge, the
// reminder to move and run detection. Their catalogue rows, private states
// (shared with the tests) and the few seams the tests replace. Everything runs
// on the popup manager's owner thread unless said otherwise.
#include <cstdint>

#include "products/common/src/qx_apps/popups/qx_popups_system.h"

// ---- catalogue rows ----
extern const tQxPopupDescriptor g_qx_popup_corner_keys;               // 35, shortcut slot 61
extern const tQxPopupDescriptor g_qx_popup_mode_hold_select;          // 45, shortcut slot 60
extern const tQxPopupDescriptor g_qx_popup_exercise_shortcut_select;  // 46
extern const tQxPopupDescriptor g_qx_popup_azm_nudge;                 // 44
extern const tQxPopupDescriptor g_qx_popup_rtm;                       // 2
extern const tQxPopupDescriptor g_qx_popup_run_detect;                // 15

// ---- corner keys and the long-press shortcut ----
enum eQxCornerKeyKind : uint32_t {
    kqx_ck_none = 0,
    kqx_ck_music = 1,
    kqx_ck_quick_settings = 2,
    kqx_ck_voice_assistant = 3,
    kqx_ck_payments = 4,
    kqx_ck_none_5 = 5,
    kqx_ck_exercise = 6,
    kqx_ck_application = 12,
    kqx_ck_assistant_alternative = 13,
};

// One corner key (and the long-press shortcut) as a system setting stores it.
struct tQxCornerKey {
    uint32_t kind;
    uint8_t uuid[16];    // kinds 12 and 13
    uint32_t parameter;  // kind 6: the exercise number
};
static_assert(sizeof(tQxCornerKey) == 24, "a corner key setting is 24 bytes");

constexpr uint32_t QX_CORNER_KEY_COUNT = 4;
struct tQxCornerKeysState {
    tQxCornerKey keys[QX_CORNER_KEY_COUNT];  // top-left, top-right, bottom-left, bottom-right
    uint32_t active_assistant;               // setting 59: 0 none, 1 VoiceAssistant, 2 Halvon
    uint8_t music_key;                       // some key has kind 1
};
static_assert(sizeof(tQxCornerKeysState) <= 104, "Corner Keys keeps at most 104 bytes");

constexpr uint32_t QX_CORNER_KEYS_TIMEOUT_MS = 10000;
constexpr uint32_t QX_CORNER_KEYS_ACTION_TIMEOUT_MS = 3000;
// What a corner key's image path is made in.
constexpr uint32_t QX_CORNER_KEY_PATH_SIZE = 300;

// ---- ModeHoldSelect and ExerciseShortcutSelect ----
struct tQxModeHoldSelectState {
    tQxCornerKey edited;  // the selected kind, application and exercise type
    uint8_t change_acknowledged;
    uint8_t confirmation_shown;
    uint8_t saved;
    uint8_t by_payment;
};
static_assert(sizeof(tQxModeHoldSelectState) == 28, "ModeHoldSelect keeps 28 bytes");

struct tQxExerciseShortcutSelectState {
    int32_t selection;
};
static_assert(sizeof(tQxExerciseShortcutSelectState) == 4, "ExerciseShortcutSelect keeps 4 bytes");

// The kind of a radio of the mode-hold list by its id ("radio-button-..."):
// 0 without the prefix, 12 for any text that is no fixed choice.
uint32_t Qxgui_PopupModeHold_RadioKind(const char* id);
// The title text of an exercise type in the exercise tile.
int32_t Qxgui_PopupModeHold_ExerciseTitle(uint32_t type);

// ---- AzmNudge, RTM, Run Detect ----
// The nudge as its message carries it (the first 12 bytes).
#pragma pack(push, 1)
struct tQxAzmNudge {
    uint8_t kind;  // 0-2 a nudge, 3 a celebration
    uint8_t pad[3];
    uint16_t first;
    uint8_t middle;
    uint8_t percent;
    uint16_t second;
    uint8_t pad2[2];
};
#pragma pack(pop)
static_assert(sizeof(tQxAzmNudge) == 12, "a nudge is 12 bytes");

struct tQxRtmState {
    const char* view;
};
static_assert(sizeof(tQxRtmState) == 8, "RTM keeps 8 bytes");

struct tQxRunDetectState {
    uint32_t started;
    uint32_t start_ms;
};
static_assert(sizeof(tQxRunDetectState) == 8, "Run Detect keeps 8 bytes");

constexpr uint32_t QX_ACTIVITY_DEADLINE_MS = 60000;
constexpr uint32_t QX_RUN_DETECT_ELAPSED_TIMER = 0xBEEF;
constexpr uint32_t QX_RUN_DETECT_GPS_TIMER = 0xDEAD;
constexpr uint32_t QX_RUN_DETECT_ELAPSED_MS = 100;
constexpr uint32_t QX_RUN_DETECT_GPS_MS = 1000;

// The nudge's lock; the popup manager's start and end call these.
void Qxgui_PopupAzmNudge_Init();
void Qxgui_PopupAzmNudge_Deinit();
// The stored nudge (under its lock) and the vibration pattern it gets.
tQxAzmNudge Qxgui_PopupAzmNudge_Stored();
uint32_t Qxgui_PopupAzmNudge_Pattern();

// ---- seams ----
// Launching an application from a popup (uuid, two parameters, flag); null
// restores the catalogue's launch.
typedef eQxStatus (*tQxPopupLaunchFn)(const uint8_t* uuid, const char* first, const char* second, uint32_t flag);
void Qxgui_PopupsShortcut_SetLauncher(tQxPopupLaunchFn launch);
eQxStatus Qxgui_PopupsShortcut_Launch(const uint8_t* uuid, const char* first, const char* second, uint32_t flag);
// The simulator's application autotest number (the console and start-up set
// it above the popups); start-up installs the reader, null reads 0.
typedef int (*tQxPopupAutotestFn)();
void Qxgui_PopupsShortcut_SetAutotestReader(tQxPopupAutotestFn reader);
int Qxgui_PopupsShortcut_Autotest();
