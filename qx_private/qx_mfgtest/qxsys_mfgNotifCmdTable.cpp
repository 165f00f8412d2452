// The "swb" menu's test notifications and call popup. Records are built and
// stored through the notification record store as the phone's would be; the
// console reaches the popups only through the operations installed at start-up,
// and only while it holds the system application's console mutex.
#include "qx_private/qx_mfgtest/qxsys_mfgNotifCmdTable.h"

#include <pb.h>
#include <pb_decode.h>
#include <strings.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/test_commands/qxsys_mfgSimXmlTable.h"
#include "qx_private/qx_service/qx_service_display.h"
#include "qx_private/qx_switchboard/qx_switchboard_data_access.h"
#include "qx_private/qx_switchboard/qx_switchboard_endpoints.h"
#include "qx_private/qx_switchboard/qx_switchboard_local_record.h"
#include "qx_private/qx_switchboard/qx_switchboard_read_utils.h"
#include "qx_private/qx_switchboard/qx_switchboard_record_store.h"
#include "qx_private/qx_switchboard/qx_switchboard_router.h"
#include "qx_private/qx_switchboard/qx_switchboard_scheduler.h"
#include "qx_private/qx_switchboard/qx_switchboard_snooze.h"
#include "qx_private/qx_switchboard/qx_switchboard_util.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_mftest_records.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

namespace {

constexpr uint32_t kHolder = kqx_swb_client_mfgcmd;
constexpr uint32_t kFileHolder = kqx_swb_client_comms;
constexpr uint32_t kNotifTtl = 2592000;  // 30 days
constexpr uint32_t kCallTtl = 30;
constexpr uint32_t kDefaultIcon = 131;
constexpr uint32_t kPopupEvent = 48;
constexpr uint32_t kSnoozeEvent = 58;
constexpr uint32_t kViewChange = 0x400000;
constexpr uint32_t kFileLimit = 2048;
constexpr uint32_t kRandMessageMax = 250;
constexpr uint32_t kLastState = 12;  // kqx_popup_call_state_low_bat
constexpr char kAppId[] = "com.quorix.testyourstuff";
constexpr char kCallHint[] = "Popup call must be in queue. Use `swb ancs install_call <x> <y>`";

std::atomic<const tQxMfgNotifPopupOps*> s_ops{nullptr};
tQxMfgNotifButtonTable s_buttons;

uint32_t prv_u32(const char* word) { return static_cast<uint32_t>(strtoul(word, nullptr, 0)); }

// A console word as a record text (console lines are far below 64 KiB); an
// empty word is no text.
tQxSwbText prv_text(const char* word) {
    const size_t length = word != nullptr ? strlen(word) : 0;
    return length == 0 ? tQxSwbText{0, nullptr} : tQxSwbText{static_cast<uint16_t>(length), word};
}

}  // namespace

void Qx_MfgNotif_SetPopupOps(const tQxMfgNotifPopupOps* ops) { s_ops.store(ops); }

const tQxMfgNotifButtonTable* Qx_MfgNotif_GetButtons() { return &s_buttons; }

// ---- ancs ----

static eQxStatus Qx_MfgCmd_ancs_install_call(int32_t, char** words) {
    tQxSwbLocalNotif d{};
    d.ttl_seconds = kCallTtl;
    d.phone_uid = prv_u32(words[2]);
    d.show_popup = 1;
    d.has_positive_action = 1;
    d.has_negative_action = 1;
    d.title = prv_text(words[1]);
    uint32_t record_id = 0;
    // A call that was never stored must not read as one that rings.
    return Qx_Mftest_Result(Qx_Switchboard_CreateLocalCallRecord(&d, &record_id));
}

static eQxStatus Qx_MfgCmd_ancs_install_notif(int32_t count, char** words) {
    tQxSwbLocalNotif d{};
    d.ttl_seconds = kNotifTtl;
    d.phone_uid = prv_u32(words[7]);
    d.show_popup = 1;
    d.icon_id = kDefaultIcon;
    if (count == 9) {
        Qx_DebugLog(kQxDebugLogLevel_Always, "setting app icon id");
        d.icon_id = prv_u32(words[8]);
    }
    d.app_id = prv_text(words[1]);
    d.subtitle = prv_text(words[2]);
    d.app_name = prv_text(words[3]);
    d.message = prv_text(words[4]);
    d.title = prv_text(words[5]);
    d.negative_label = prv_text(words[6]);
    uint32_t record_id = 0;
    return Qx_Mftest_Result(Qx_Switchboard_CreateLocalRecord(&d, &record_id));
}

namespace {

const uint32_t kRandIcons[] = {178, 133, 132, 131, 130, 137, 136, 135, 134, 177, 176, 139,
                               138, 173, 172, 165, 170, 174, 175, 171, 158, 146, 147, 144};
const char* const kRandWords[] = {"the",       "quick",     "brown", "fox", "jumped", "over",   "the",
                                  "corbomite", "something", "on",    "the", "wing",   "😜😀😁😂😃😿🙌"};
const char* const kRandTitles[] = {"Lunch plans", "Weekly report", "Reminder"};
const char* const kRandSenders[] = {"Alice", "Marcus", "Priya", "Tomasz"};
const char* const kRandApps[] = {"000013ee-0000-4000-8000-0000005c0a93", "000013f5-0000-4000-8000-0000005c0a93",
                                 "000013fa-0000-4000-8000-0000005c0a93"};

template <typename T, size_t N>
constexpr size_t prv_count(const T (&)[N]) {
    return N;
}

// Random words up to a random length (never beyond the limit); the last number drawn.
int prv_rand_message(char* message) {
    message[0] = '\0';
    int drawn = rand();
    const size_t target = static_cast<size_t>(drawn % 200);
    size_t length = 0;
    while (length < target) {
        drawn = rand();
        const char* word = kRandWords[static_cast<size_t>(drawn) % prv_count(kRandWords)];
        const size_t add = strlen(word) + 1;
        if (length + add > kRandMessageMax) {
            break;
        }
        memcpy(message + length, word, add - 1);
        message[length + add - 1] = ' ';
        length += add;
        message[length] = '\0';
    }
    return drawn;
}

}  // namespace

static eQxStatus Qx_MfgCmd_ancs_rand_notif(int32_t, char** words) {
    const auto count = static_cast<int32_t>(strtoul(words[1], nullptr, 0));
    eQxStatus status = kqx_ok;
    for (int32_t i = 0; i < count && status == kqx_ok; ++i) {
        char message[kRandMessageMax + 1];
        tQxSwbLocalNotif d{};
        d.phone_uid = static_cast<uint32_t>(rand());
        d.show_popup = 1;
        d.has_app = 1;
        d.ttl_seconds = kNotifTtl;
        d.app_id = prv_text(kAppId);
        d.icon_id = kRandIcons[static_cast<size_t>(rand()) % prv_count(kRandIcons)];
        const int drawn = prv_rand_message(message);
        if ((drawn & 1) != 0) {
            d.subtitle = prv_text(kRandTitles[static_cast<size_t>(rand()) % prv_count(kRandTitles)]);
        }
        d.message = rand() % 2 == 0 ? prv_text(message) : tQxSwbText{0, nullptr};
        d.title = prv_text(kRandSenders[static_cast<size_t>(rand()) % prv_count(kRandSenders)]);
        (void)Qx_Uuid_FromString(kRandApps[static_cast<size_t>(rand()) % prv_count(kRandApps)], d.app_uuid);
        uint32_t record_id = 0;
        status = Qx_Switchboard_CreateLocalRecord(&d, &record_id);
    }
    return Qx_Mftest_Result(status);
}

static eQxStatus Qx_MfgCmd_ancs_rtl_notif(int32_t, char**) {
    static const struct {
        const char* title;
        const char* message;
        const char* sender;
    } kSamples[] = {
        {"עִברִית", "שלום עולם, הטקסט הזה צריך להיות על מספר שורות.", "Yosef Levine"},
        {"عربى", "مرحبًا بالعالم ، يجب أن يكون هذا النص على أسطر متعددة.", "Layla Al-Hashimi"},
    };
    eQxStatus status = kqx_ok;
    for (size_t i = 0; i < prv_count(kSamples) && status == kqx_ok; ++i) {
        tQxSwbLocalNotif d{};
        d.phone_uid = static_cast<uint32_t>(rand());
        d.show_popup = 1;
        d.icon_id = kDefaultIcon;
        d.ttl_seconds = kNotifTtl;
        d.app_id = prv_text(kAppId);
        d.subtitle = prv_text(kSamples[i].title);
        d.message = prv_text(kSamples[i].message);
        d.title = prv_text(kSamples[i].sender);
        uint32_t record_id = 0;
        status = Qx_Switchboard_CreateLocalRecord(&d, &record_id);
    }
    return Qx_Mftest_Result(status);
}

static eQxStatus Qx_MfgCmd_ancs_add_notif(int32_t, char** words) {
    FILE* file = Qx_Vfs_Fopen(words[2], "rb");
    if (file == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Always, "File can't be open");
        return Qx_Mftest_Result(kqx_object_unavailable);
    }
    static uint8_t bytes[kFileLimit];
    const size_t read = fread(bytes, 1, sizeof(bytes), file);
    eQxStatus status = kqx_not_found_handle;
    if (read == 0) {
        Qx_DebugLog(kQxDebugLogLevel_Always, "Failed to read the switchboard record");
    } else {
        status =
            Qx_Switchboard_RecordStore_StoreRecord(prv_u32(words[1]), bytes, static_cast<uint32_t>(read), kFileHolder);
    }
    (void)Qx_Vfs_Fclose(file);
    return Qx_Mftest_Result(status);
}

const tQxMftestCmd qxsys_mfgAncsCmdTable[] = {
    {"install_call", "Create and install a new ANCS incoming call popup <sender> <uid>", Qx_MfgCmd_ancs_install_call,
     0x33},
    {"install_notif",
     "Create and install a new ANCS notification popup<app_id> <title> <app_name> <message> <sender> <action_text> "
     "<uid> <icon_id>",
     Qx_MfgCmd_ancs_install_notif, 0x98},
    {"rand_notif", "Create and install random ANCS notifications <num>", Qx_MfgCmd_ancs_rand_notif, 0x22},
    {"rtl_notif", "Create and install set of RLT notifications", Qx_MfgCmd_ancs_rtl_notif, 0x00},
    {"add_notif", "install ANCS notifications from file <record_id> <file_path>", Qx_MfgCmd_ancs_add_notif, 0x33},
    {nullptr, nullptr, nullptr, 0},
};

eQxStatus Qx_MfgMenu_ancs(int32_t count, char** words) {
    return Qx_Mftest_RunSubMenu(qxsys_mfgAncsCmdTable, count, words);
}

// ---- send_text_reply ----

eQxStatus Qx_MfgCmd_swb_send_text_reply(int32_t count, char** words) {
    if (count != 3) {
        Qx_DebugLog(kQxDebugLogLevel_Always, "Usage: send_text_reply <section_id> \"string\"");
        return Qx_Mftest_Result(kqx_invalid_param);
    }
    return Qx_Mftest_Result(Qx_Switchboard_Endpoint_SendResponseMessage(prv_u32(words[1]), words[2],
                                                                        static_cast<uint32_t>(strlen(words[2]))));
}

// ---- notif ----

namespace {

// The title of a record's first NotificationCommonExpression: 0 with the title
// printed, 14 when the record has none (skipped), else the failure.
eQxStatus prv_show_record(uint32_t record_id) {
    tQxSwbSectionIter iter{};
    if (Qx_Switchboard_DataAccess_SectionIterInit(&iter, record_id, 2, 0) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to create section iterator");
        return kqx_not_found;
    }
    eQxStatus status = kqx_ok;
    uint32_t section_id = 0;
    for (;;) {
        uint32_t owner = 0;
        status = Qx_Switchboard_DataAccess_SectionIterNext(&iter, &section_id, &owner);
        if (status != kqx_ok) {
            break;
        }
        uint32_t type = 0;
        status = Qx_Switchboard_DataAccess_GetSectionType(section_id, &type);
        if (status != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to get section type");
            (void)Qx_Switchboard_DataAccess_SectionIterDeinit(&iter);
            return status;
        }
        if (type == kqx_swb_section_notif_common) {
            break;
        }
    }
    if (status != kqx_ok) {
        if (status == kqx_msg_handled) {
            status = kqx_not_found;  // no notification text: the record is skipped
        } else {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Section enumeration failed");
        }
        (void)Qx_Switchboard_DataAccess_SectionIterDeinit(&iter);
        return status;
    }
    FILE* file = nullptr;
    uint32_t length = 0, owner = 0;
    status = Qx_Switchboard_DataAccess_GetSectionById(section_id, &owner, &file, &length, kHolder);
    if (status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to get notification common section");
    } else {
        char title[QX_SWB_TITLE_BUFFER] = {};
        if (!Qx_Switchboard_DecodeNotifTitle(file, length, title)) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to decode notification title");
            status = kqx_error;
        } else {
            (void)Qx_Mftest_Data(2, "record_id", static_cast<uint32_t>(kqx_mftest_u32), static_cast<int>(record_id),
                                 "notif_title", static_cast<uint32_t>(kqx_mftest_text), title);
        }
    }
    (void)Qx_Switchboard_DataAccess_SectionIterDeinit(&iter);
    if (file != nullptr) {
        (void)Qx_Switchboard_RecordStore_ReleaseReference(owner, kHolder);
        fclose(file);
    }
    return status;
}

// The first Scheduler Configuration section of a record: 0, or 14 when none.
eQxStatus prv_scheduler_section(uint32_t record_id, uint32_t* out_section) {
    tQxSwbSectionIter iter{};
    if (Qx_Switchboard_DataAccess_SectionIterInit(&iter, record_id, 0, kqx_swb_section_scheduler_config) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to create section iterator");
        return kqx_not_found;
    }
    uint32_t owner = 0;
    const eQxStatus status = Qx_Switchboard_DataAccess_SectionIterNext(&iter, out_section, &owner);
    (void)Qx_Switchboard_DataAccess_SectionIterDeinit(&iter);
    return status == kqx_ok ? kqx_ok : kqx_not_found;
}

// One {kind, section id} pair of a scheduler configuration's field 2.
bool prv_read_pair(pb_istream_t* stream, uint32_t* kind, uint32_t* section) {
    pb_istream_t sub;
    if (!pb_make_string_substream(stream, &sub)) {
        return false;
    }
    bool ok = true;
    while (ok && sub.bytes_left > 0) {
        pb_wire_type_t wire_type = PB_WT_VARINT;
        uint32_t tag = 0;
        bool eof = false;
        if (!pb_decode_tag(&sub, &wire_type, &tag, &eof)) {
            ok = eof;
            break;
        }
        if (tag == 1 && wire_type == PB_WT_VARINT) {
            uint64_t value = 0;
            ok = pb_decode_varint(&sub, &value);
            *kind = static_cast<uint32_t>(value);
        } else if (tag == 2 && wire_type == PB_WT_32BIT) {
            ok = pb_decode_fixed32(&sub, section);
        } else {
            ok = pb_skip_field(&sub, wire_type);
        }
    }
    return pb_close_string_substream(stream, &sub) && ok;
}

// The popup section named by a scheduler configuration body: 0 with it, 3 on a
// decoding failure; *out_section stays 0 when no pair names one.
eQxStatus prv_popup_section(FILE* file, uint32_t length, uint32_t* out_section) {
    pb_istream_t stream{};
    if (Qx_Switchboard_Util_FileInputStream(file, length, &stream) != kqx_ok) {
        return kqx_error;
    }
    while (stream.bytes_left > 0) {
        pb_wire_type_t wire_type = PB_WT_VARINT;
        uint32_t tag = 0;
        bool eof = false;
        if (!pb_decode_tag(&stream, &wire_type, &tag, &eof)) {
            if (eof) {
                break;
            }
            Qx_DebugLog(kQxDebugLogLevel_Error, "Error while parsing stream for record \n");
            return kqx_error;
        }
        if (tag != 2) {
            if (!pb_skip_field(&stream, wire_type)) {
                Qx_DebugLog(kQxDebugLogLevel_Error, "Error while parsing stream for record \n");
                return kqx_error;
            }
            continue;
        }
        if (wire_type != PB_WT_STRING) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Unexpected wire type (expected WT_STRING)");
            return kqx_error;
        }
        uint32_t kind = 0, section = 0;
        if (!prv_read_pair(&stream, &kind, &section)) {
            if (stream.bytes_left == 0) {
                break;
            }
            Qx_DebugLog(kQxDebugLogLevel_Error, "Error while parsing stream for record \n");
            return kqx_error;
        }
        if (kind == kPopupEvent && *out_section == 0) {
            *out_section = section;
        }
    }
    return kqx_ok;
}

int32_t Qx_MfgNotif_AddAction(void*, const tQxSwbEvent* event) {
    if (s_buttons.count >= QX_MFG_NOTIF_MAX_BUTTONS) {
        return 0;
    }
    tQxMfgNotifButton* b = &s_buttons.buttons[s_buttons.count];
    if (b->action_count < QX_MFG_NOTIF_MAX_ACTIONS) {
        b->actions[b->action_count++] = tQxMfgNotifAction{event->id, 0, event->context};
    }
    return 0;
}

int32_t Qx_MfgNotif_AddButton(void*, const char* label) {
    if (s_buttons.count >= QX_MFG_NOTIF_MAX_BUTTONS) {
        return 0;
    }
    tQxMfgNotifButton* b = &s_buttons.buttons[s_buttons.count];
    if (b->action_count > 0) {
        const tQxMfgNotifAction& last = b->actions[b->action_count - 1];
        if (last.event_id == kSnoozeEvent && !Qx_Switchboard_SnoozeAvailable(last.argument)) {
            *b = tQxMfgNotifButton{};  // a snooze that cannot happen is no button
            return 0;
        }
    }
    snprintf(b->text, sizeof(b->text), "%s", label != nullptr ? label : "");
    ++s_buttons.count;
    return 0;
}

}  // namespace

eQxStatus Qx_MfgNotif_Open(uint32_t record_id) {
    uint32_t section_id = 0;
    if (prv_scheduler_section(record_id, &section_id) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to get notification common section");
        return kqx_not_found;
    }
    (void)Qxpub_Backlight_Poke();
    const tQxMfgNotifPopupOps* ops = s_ops.load();
    if (ops != nullptr && ops->set_pending_record != nullptr) {
        const eQxStatus locked = Qx_MfgSimXml_LockGuiContext(0, 1);
        if (locked != kqx_ok) {
            return locked;
        }
        ops->set_pending_record(record_id);
        Qx_MfgSimXml_UnlockGuiContext(0);
    }
    const eQxStatus status = Qx_Switchboard_Scheduler_DispatchSection(section_id);
    if (status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to dispatch the scheduler configuration event");
    }
    return status;
}

eQxStatus Qx_MfgNotif_ListButtons(uint32_t record_id) {
    s_buttons = tQxMfgNotifButtonTable{};
    uint32_t scheduler = 0;
    if (prv_scheduler_section(record_id, &scheduler) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "No scheduler configuration in the record");
        return kqx_not_found;
    }
    FILE* file = nullptr;
    uint32_t length = 0, owner = 0;
    eQxStatus status = Qx_Switchboard_DataAccess_GetSectionById(scheduler, &owner, &file, &length, kHolder);
    if (status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Cannot get section_id 0x%x, status = %d", static_cast<unsigned>(scheduler),
                    static_cast<int>(status));
        return kqx_error;
    }
    uint32_t popup = 0;
    status = prv_popup_section(file, length, &popup);
    (void)Qx_Switchboard_RecordStore_ReleaseReference(owner, kHolder);
    fclose(file);
    if (status != kqx_ok) {
        return status;
    }
    if (popup == 0) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to get notification common section id ");
        return kqx_error;
    }
    file = nullptr;
    status = Qx_Switchboard_DataAccess_GetSectionById(popup, &owner, &file, &length, kHolder);
    if (status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to get notification popup section");
        return status;
    }
    const tQxSwbEventHandler events = {&Qx_MfgNotif_AddAction, nullptr};
    const tQxSwbButtonHandlers handlers = {&Qx_MfgNotif_AddButton, &events, nullptr};
    if (!Qx_Switchboard_DecodeNotifTemplateButtons(file, length, &handlers)) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to decode notification popup template");
        status = kqx_error;
    }
    (void)Qx_Switchboard_RecordStore_ReleaseReference(owner, kHolder);
    fclose(file);
    return status;
}

static eQxStatus Qx_MfgCmd_notif_show(int32_t, char**) {
    tQxSwbRecordIter iter{};
    eQxStatus status = Qx_Switchboard_DataAccess_RecordIterInit(&iter, 0);
    if (status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to create record iterator");
        return Qx_Mftest_Result(status);
    }
    for (;;) {
        uint32_t record_id = 0;
        status = Qx_Switchboard_DataAccess_RecordIterNext(&iter, &record_id);
        if (status != kqx_ok) {
            break;
        }
        const eQxStatus shown = prv_show_record(record_id);
        if (shown != kqx_ok && shown != kqx_not_found) {
            (void)Qx_Switchboard_DataAccess_RecordIterDeinit(&iter);
            return Qx_Mftest_Result(shown);
        }
    }
    (void)Qx_Switchboard_DataAccess_RecordIterDeinit(&iter);
    if (status == kqx_msg_handled) {
        return Qx_Mftest_Pass();
    }
    Qx_DebugLog(kQxDebugLogLevel_Error, "Record enumeration failed");
    return Qx_Mftest_Result(status);
}

static eQxStatus Qx_MfgCmd_notif_open_notif(int32_t, char** words) {
    return Qx_Mftest_Result(Qx_MfgNotif_Open(prv_u32(words[1])));
}

static eQxStatus Qx_MfgCmd_notif_list_buttons(int32_t, char** words) {
    const eQxStatus status = Qx_MfgNotif_ListButtons(prv_u32(words[1]));
    if (status != kqx_ok) {
        return Qx_Mftest_Result(status);
    }
    for (uint32_t i = 0; i < s_buttons.count; ++i) {
        (void)Qx_Mftest_Data(2, "button", static_cast<uint32_t>(kqx_mftest_text), s_buttons.buttons[i].text, "id",
                             static_cast<uint32_t>(kqx_mftest_u32), static_cast<int>(i));
    }
    return Qx_Mftest_Pass();
}

static eQxStatus Qx_MfgCmd_notif_tap_button(int32_t, char** words) {
    const uint32_t record_id = prv_u32(words[1]);
    const uint32_t index = prv_u32(words[2]);
    eQxStatus status = Qx_MfgNotif_Open(record_id);
    if (status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to open notification");
        return Qx_Mftest_Result(status);
    }
    status = Qx_MfgNotif_ListButtons(record_id);
    if (status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to decode the list of buttons");
        return Qx_Mftest_Result(status);
    }
    if (index >= s_buttons.count) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Id button invalid");
        return Qx_Mftest_Result(kqx_error);
    }
    const tQxMfgNotifButton& button = s_buttons.buttons[index];
    status = kqx_ok;
    for (uint32_t i = 0; i < button.action_count; ++i) {
        status = Qx_Switchboard_Router_SendEvent(record_id, button.actions[i].event_id, button.actions[i].argument);
        if (status == kqx_not_found) {
            Qx_DebugLog(kQxDebugLogLevel_Debug, "No handler for event, skipping");
        } else if (status != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to dispatch event, err=%d", static_cast<int>(status));
            return Qx_Mftest_Result(status);
        }
    }
    return Qx_Mftest_Result(status);
}

const tQxMftestCmd qxsys_mfgNotifCmdTable[] = {
    {"show", "Show active notifications title and their record IDs", Qx_MfgCmd_notif_show, 0x00},
    {"open_notif", "Open an active notifications by record IDs <record_id>", Qx_MfgCmd_notif_open_notif, 0x22},
    {"list_buttons", "List buttons from notifications <record_id>", Qx_MfgCmd_notif_list_buttons, 0x22},
    {"tap_button", "Tap button from notifications <record_id> <id button> ", Qx_MfgCmd_notif_tap_button, 0x33},
    {nullptr, nullptr, nullptr, 0},
};

eQxStatus Qx_MfgMenu_notif(int32_t count, char** words) {
    return Qx_Mftest_RunSubMenu(qxsys_mfgNotifCmdTable, count, words);
}

// ---- popup_call ----

namespace {

typedef eQxStatus (*tCallEditFn)(const tQxMfgNotifPopupOps* ops, const tQxMfgCallPopupFields* call, char** words);

// Runs an edit on the live Call popup's state under the system application's
// console mutex, which its thread holds around every message.
eQxStatus prv_with_call(char** words, tCallEditFn edit) {
    const tQxMfgNotifPopupOps* ops = s_ops.load();
    const eQxStatus locked = Qx_MfgSimXml_LockGuiContext(0, 1);
    if (locked != kqx_ok) {
        return Qx_Mftest_Result(locked);
    }
    tQxMfgCallPopupFields call{};
    eQxStatus status = kqx_not_found_handle;
    if (ops == nullptr || ops->call_fields == nullptr || !ops->call_fields(&call)) {
        Qx_Mftest_FailWithDescription(4, kCallHint);
    } else {
        status = edit(ops, &call, words);
    }
    Qx_MfgSimXml_UnlockGuiContext(0);
    return status;
}

eQxStatus prv_fail(const char* text) {
    Qx_Mftest_FailWithDescription(4, text);
    return kqx_not_found_handle;
}

void prv_view_change(const tQxMfgNotifPopupOps* ops) {
    if (ops->call_request != nullptr) {
        ops->call_request(kViewChange);
    }
}

// "on" or "off" in any case: 1, 0; -1 for another word.
int prv_on_off(const char* word) {
    if (strcasecmp(word, "on") == 0) return 1;
    if (strcasecmp(word, "off") == 0) return 0;
    return -1;
}

void prv_copy(char* to, size_t size, const char* from) { snprintf(to, size, "%s", from); }

eQxStatus prv_no_timeout(const tQxMfgNotifPopupOps* ops, const tQxMfgCallPopupFields* call, char**) {
    if (*call->call_count == 0) {
        *call->call_count = 1;
    }
    if (ops->call_set_timeout != nullptr) {
        ops->call_set_timeout(0);
    }
    return Qx_Mftest_Pass();
}

eQxStatus prv_set_state(const tQxMfgNotifPopupOps* ops, const tQxMfgCallPopupFields* call, char** words) {
    const uint32_t state = prv_u32(words[1]);
    if (state > kLastState) {
        return prv_fail("Requested state not valid");
    }
    *call->state = state;
    prv_view_change(ops);
    (void)Qxpub_Backlight_Poke();
    return Qx_Mftest_Pass();
}

eQxStatus prv_multicall(const tQxMfgNotifPopupOps*, const tQxMfgCallPopupFields* call, char** words) {
    const uint32_t calls = prv_u32(words[1]);
    if (calls > 2) {
        return prv_fail("Use: `multicall with 0 / 1 / 2");
    }
    *call->call_count = calls;
    return Qx_Mftest_Pass();
}

eQxStatus prv_pause(const tQxMfgNotifPopupOps* ops, const tQxMfgCallPopupFields* call, char** words) {
    const int on = prv_on_off(words[1]);
    if (on < 0) {
        return prv_fail("Use: `pause on / off");
    }
    *call->on_hold = static_cast<uint8_t>(on);
    prv_view_change(ops);
    return Qx_Mftest_Pass();
}

eQxStatus prv_connecting(const tQxMfgNotifPopupOps* ops, const tQxMfgCallPopupFields* call, char** words) {
    const int on = prv_on_off(words[1]);
    if (on < 0) {
        return prv_fail("Use: `connecting on / off");
    }
    *call->answer_pending = static_cast<uint8_t>(on);
    prv_view_change(ops);
    return Qx_Mftest_Pass();
}

eQxStatus prv_battery(const tQxMfgNotifPopupOps*, const tQxMfgCallPopupFields* call, char** words) {
    const long level = strtol(words[1], nullptr, 0);
    if (level < 1 || level > 100) {
        return prv_fail("Battery percentage not in range. Use [1..100]");
    }
    *call->battery_level = static_cast<uint8_t>(level);
    *call->battery_overridden = 1;
    return Qx_Mftest_Pass();
}

// The active call: its number, and its start now when it has none, as a call
// the hands-free link reports active (the call timer counts from it).
eQxStatus prv_call_active(const tQxMfgNotifPopupOps*, const tQxMfgCallPopupFields* call, char** words) {
    prv_copy(call->active_number, QX_MFG_CALL_NUMBER_SIZE, words[1]);
    if (call->active_start != nullptr && *call->active_start == 0) {
        *call->active_start = Qx_Vos_GetRtcSeconds(nullptr);
    }
    return Qx_Mftest_Pass();
}

eQxStatus prv_call_held(const tQxMfgNotifPopupOps*, const tQxMfgCallPopupFields* call, char** words) {
    prv_copy(call->held_number, QX_MFG_CALL_NUMBER_SIZE, words[1]);
    return Qx_Mftest_Pass();
}

eQxStatus prv_call_end(const tQxMfgNotifPopupOps*, const tQxMfgCallPopupFields* call, char** words) {
    prv_copy(call->ended_text, QX_MFG_CALL_ENDED_SIZE, words[1]);
    return Qx_Mftest_Pass();
}

}  // namespace

static eQxStatus Qx_MfgCmd_popup_call_no_timeout(int32_t, char** words) { return prv_with_call(words, prv_no_timeout); }
static eQxStatus Qx_MfgCmd_popup_call_set_state(int32_t, char** words) { return prv_with_call(words, prv_set_state); }
static eQxStatus Qx_MfgCmd_popup_call_multicall(int32_t, char** words) { return prv_with_call(words, prv_multicall); }
static eQxStatus Qx_MfgCmd_popup_call_pause(int32_t, char** words) { return prv_with_call(words, prv_pause); }
static eQxStatus Qx_MfgCmd_popup_call_connecting(int32_t, char** words) { return prv_with_call(words, prv_connecting); }
static eQxStatus Qx_MfgCmd_popup_call_battery(int32_t, char** words) { return prv_with_call(words, prv_battery); }
static eQxStatus Qx_MfgCmd_popup_call_call_active(int32_t, char** words) {
    return prv_with_call(words, prv_call_active);
}
static eQxStatus Qx_MfgCmd_popup_call_call_held(int32_t, char** words) { return prv_with_call(words, prv_call_held); }
static eQxStatus Qx_MfgCmd_popup_call_call_end(int32_t, char** words) { return prv_with_call(words, prv_call_end); }

const tQxMftestCmd qxsys_mfgPopupCallCmdTable[] = {
    {"no_timeout", "Disables the default timeout of the popup", Qx_MfgCmd_popup_call_no_timeout, 0x00},
    {"set_state", "Sets the popup's UI state. Use: `set_state <x>`where is <x> is of type eQxPopupCallState.",
     Qx_MfgCmd_popup_call_set_state, 0x22},
    {"multicall", "Sets the nr of active calls. Use: `multicall 0 / 1 / 2`", Qx_MfgCmd_popup_call_multicall, 0x22},
    {"pause", "Sets the paused active call flag. Use: `pause on / off`", Qx_MfgCmd_popup_call_pause, 0x22},
    {"connecting", "Sets the call connecting flag. Use: `connecting on / off`", Qx_MfgCmd_popup_call_connecting, 0x22},
    {"battery", "Sets the battery lvl to be used in low bat screens. Use: `battery 1..100`",
     Qx_MfgCmd_popup_call_battery, 0x22},
    {"call_active", "Sets the active phone number. Use: `call_active <phone_number>`", Qx_MfgCmd_popup_call_call_active,
     0x22},
    {"call_held", "Sets the held call phone number. Use: `call_held <phone_number>`", Qx_MfgCmd_popup_call_call_held,
     0x22},
    {"call_end", "Sets the ended call phone number. Use: `call_end <phone_number>`", Qx_MfgCmd_popup_call_call_end,
     0x22},
    {nullptr, nullptr, nullptr, 0},
};

eQxStatus Qx_MfgMenu_popup_call(int32_t count, char** words) {
    return Qx_Mftest_RunSubMenu(qxsys_mfgPopupCallCmdTable, count, words);
}
