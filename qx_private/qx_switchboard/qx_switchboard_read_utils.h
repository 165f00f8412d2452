#pragma once
// Small readers of record sections for the popups and the console: predefined
// icon files, a notification's title, and the buttons of a notification template.
#include <cstdint>
#include <cstdio>

#include "qx_private/qx_include/qx_status.h"
#include "qx_switchboard_record.pb.h"

constexpr uint32_t QX_SWB_ICON_FIRST = 128;
constexpr uint32_t QX_SWB_ICON_LAST = 184;
constexpr uint32_t QX_SWB_ICON_LARGE_FROM_PX = 48;
constexpr uint32_t QX_SWB_TITLE_BUFFER = 128;
constexpr uint32_t QX_SWB_LABEL_BUFFER = 128;

struct tQxSwbEventHandler {
    int32_t (*event_fn)(void* user_data, const tQxSwbEvent* event);
    void* user_data;
};

struct tQxSwbButtonHandlers {
    int32_t (*label_fn)(void* user_data, const char* label);
    const tQxSwbEventHandler* event_handler;
    void* label_user_data;
};

// 14 for an id that is not predefined, else 0 and the path (cut to the buffer).
eQxStatus Qx_Switchboard_GetPredefinedIconPath(uint32_t icon_id, char* buffer, uint32_t buffer_size,
                                               uint32_t icon_pixel_size);
// Copies the title into a 128-byte buffer (at most 127 bytes); true when the body decodes.
bool Qx_Switchboard_DecodeNotifTitle(FILE* file, uint32_t length, char* buffer);
bool Qx_Switchboard_DecodeNotifTemplateButtons(FILE* file, uint32_t length, const tQxSwbButtonHandlers* handlers);
