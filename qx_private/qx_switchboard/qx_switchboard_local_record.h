#pragma once
// Records made on the watch: a notification or an incoming call described by a
// tQxSwbLocalNotif, encoded with a fixed set of sections and stored.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

constexpr uint32_t QX_SWB_LOCAL_ID_BLOCK = 8;
constexpr uint32_t QX_SWB_LOCAL_RECORD_SIZE = 1000;
constexpr uint32_t QX_SWB_DISMISS_TEXT_ID = 0x272CC9A0;
constexpr uint32_t QX_SWB_DISMISS_TEXT_SIZE = 50;
constexpr uint32_t QX_SWB_CALL_DELETE_DELAY_MS = 30000;

// A text of the description: null leaves the field out.
struct tQxSwbText {
    uint16_t length;
    const char* text;
};

struct tQxSwbLocalNotif {
    uint32_t ttl_seconds;
    uint32_t phone_uid;
    uint8_t show_popup;
    uint8_t has_positive_action;
    uint8_t has_negative_action;
    uint8_t has_actions;
    uint8_t has_app;
    uint32_t icon_id;
    uint32_t color;
    uint8_t app_uuid[16];
    uint32_t local_time;
    tQxSwbText app_id;
    tQxSwbText subtitle;
    tQxSwbText app_name;
    tQxSwbText message;
    tQxSwbText title;
    tQxSwbText positive_label;
    tQxSwbText negative_label;
};

// 1 no description; 4 encoding failed; else the store's result. The reserved
// record id is written whenever a description is given. Safe from any thread.
eQxStatus Qx_Switchboard_CreateLocalRecord(const tQxSwbLocalNotif* description, uint32_t* out_record_id);
eQxStatus Qx_Switchboard_CreateLocalCallRecord(const tQxSwbLocalNotif* description, uint32_t* out_record_id);
