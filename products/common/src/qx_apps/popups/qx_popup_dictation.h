#pragma once
// The Dictation popup's private state (184 bytes), shared with its tests.
#include <cstdint>

#include "products/common/src/qx_apps/popups/qx_popups_system.h"

constexpr uint32_t QX_DICTATION_DOTS = 15;
constexpr uint16_t kqx_msg_popup_request = 21;

struct tQxDictationDot {
    uint32_t mode;   // 0 still, 1 listening, 2 hearing speech
    uint32_t start;  // ms
};

struct tQxDictationPopupState {
    uint32_t state;       // eQxDictationPopupState
    uint32_t error_kind;  // 0 to 3
    void* requester;      // the requesting popup's id when there is no callback
    tQxDictationResultFn callback;
    uint32_t language;  // the locale code
    uint8_t show_errors;
    uint32_t accent;
    tQxDictationDot dots[QX_DICTATION_DOTS];  // dot 0 leads
    uint32_t dot_count;
    uint8_t timer_running;
    uint8_t dots_laid_out;
    uint32_t period;
    uint32_t segments;
    uint32_t retries;
    uint8_t listen_pending;
};
static_assert(sizeof(tQxDictationPopupState) == 184, "the dictation popup keeps 184 bytes");
