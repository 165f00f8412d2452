#pragma once
// The system popups built so far and the helpers many popups share: class
// editing, the back-swipe handler, the volume icon, the binding of a popup to a
// notification record's PopupExpression section, the record-content fill of
// the notification popups, and the dictation module. Everything runs on the
// popup manager's owner thread unless said otherwise.
#include <pb.h>

#include <cstdint>

#include "qx_private/qx_gui/qx_gui_popup_mgr.h"
#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_switchboard/qx_switchboard_router.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "source/pelu/libpelu/event/pelu.h"

// ---- catalogue rows ----
extern const tQxPopupDescriptor g_qx_popup_template;       // 0, shortcut slots 50 and 59
extern const tQxPopupDescriptor g_qx_popup_system_dialog;  // 6
extern const tQxPopupDescriptor g_qx_popup_dictation;      // 24
extern const tQxPopupDescriptor g_qx_popup_mic_config;     // 28

// The UI library's own event codes as popup view callbacks receive them.
enum ePopupLibraryEvent : uint32_t {
    kqx_pelu_ev_signal = 4,
    kqx_pelu_ev_load = 8,
    kqx_pelu_ev_unload = 9,
    kqx_pelu_ev_reload = 10,
    kqx_pelu_ev_press = 13,
    kqx_pelu_ev_click = 19,
    kqx_pelu_ev_keypress = 28,
    kqx_pelu_ev_timer = 34,
    kqx_pelu_ev_enable = 36,
    kqx_pelu_ev_disable = 37,
    kqx_pelu_ev_custom = 44,
    kqx_pelu_ev_activate = 45,
    kqx_pelu_ev_select = 46,
    kqx_pelu_ev_unselect = 47,
};
constexpr int64_t kqx_pelu_back_key = 27;

// ---- utilities ----
constexpr uint32_t QX_POPUP_CLASS_BUFFER = 128;  // 127 bytes of class text and the NUL
// Removes the named classes (each occurrence that ends a word) and writes the
// attribute back; the write's status. An element without class text is
// reported (error 2) and left alone: 0.
int32_t Qxgui_PopupUtils_StripClasses(PELUview* view, PELUelementHandle element, const char* const* names,
                                      uint32_t count);
int32_t Qxgui_PopupUtils_SetClass(PELUview* view, PELUelementHandle element, const char* cls);
// Strips as above (names may be null with count 0), then appends cls after one space.
int32_t Qxgui_PopupUtils_StripAndSetClass(PELUview* view, PELUelementHandle element, const char* cls,
                                          const char* const* names, uint32_t count);
// The class editing on a text alone (what the three functions above write).
void Qxgui_PopupUtils_StripText(char* text, const char* const* names, uint32_t count);
// The handler of "swipe-back-handle", with the view-callback signature (owner
// the popup context): discard on activate; always 0.
int32_t Qxgui_PopupUtils_SwipeBackDiscards(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code,
                                           int64_t value, int64_t first, int64_t second);
// True for the document's root element (the library announces loads to it).
bool Qxgui_PopupUtils_IsRoot(PELUview* view, uint32_t element);
// The icon of a volume level in a set (1 the assistant's, any other the standard one).
const char* Qxgui_PopupUtils_VolumeIconPath(uint32_t set, uint32_t level);
// Sets the "image" descendant of element to the current volume's icon; the
// image write's status, 22 when the volume cannot be read.
int32_t Qxgui_PopupUtils_SetVolumeButtonIcon(PELUview* view, PELUelementHandle element, uint32_t set);

// The application in front, as popups ask about it: whether one runs, its
// index, the UUID of an index and the queue of a running application.
struct tQxPopupFrontAppOps {
    bool (*app_running)();
    uint8_t (*foreground_id)();
    eQxStatus (*uuid_of)(uint32_t index, uint8_t* uuid);
    eQxStatus (*queue_of)(uint32_t index, tQxVosMsgQueueHandle* queue);
};
// Null restores the popup manager's, the launcher's and the application manager's; for tests.
void Qxgui_PopupUtils_SetFrontAppOps(const tQxPopupFrontAppOps* ops);
// Whether an application runs in front.
bool Qxgui_PopupUtils_IsFrontAppRunning();
// Whether an application runs in front and it is the built-in application of that id.
bool Qxgui_PopupUtils_IsBuiltinAppInFront(uint32_t builtin_app_id);
// The queue of the application in front.
eQxStatus Qxgui_PopupUtils_GetFrontAppQueue(tQxVosMsgQueueHandle* queue);

// ---- record binding ----
enum eQxPopupSwbState : uint32_t {
    kqx_popup_swb_idle = 0,
    kqx_popup_swb_initialized = 1,
    kqx_popup_swb_shown = 2,
    kqx_popup_swb_deleted = 3,
};
// The first member of a record popup's private state.
struct tQxPopupSwitchboardCommon {
    uint32_t state;
    uint32_t record_id;
    uint32_t section_id;
    tQxSwbEventListRef show_events;
    tQxSwbEventListRef hide_events;
};
// 0; 14 unknown section, not type 34, or its record cannot be referenced; 7
// when the section cannot be opened.
eQxStatus Qx_PopupSwitchboardCommon_Initialize(tQxPopupSwitchboardCommon* common, uint32_t section_id);
eQxStatus Qx_PopupSwitchboardCommon_Shown(tQxPopupSwitchboardCommon* common, tQxPopupContext* context);
void Qx_PopupSwitchboardCommon_Dismissed(tQxPopupSwitchboardCommon* common);
// payload: u32 record id, 0 when several went. 5 when the bound record is gone.
eQxStatus Qx_PopupSwitchboardCommon_CheckIfDeleted(tQxPopupSwitchboardCommon* common, const void* payload);
// 0 with a reference held (the caller releases it), else discard requested and 5.
eQxStatus Qx_PopupSwitchboardCommon_TryReferenceRecord(tQxPopupSwitchboardCommon* common, tQxPopupContext* context);

// ---- notification content ----
constexpr uint32_t QX_POPUP_NOTIF_TEXT_BUFFER = 1001;
constexpr uint32_t QX_POPUP_TEXT_ELLIPSIS = 0x40;
constexpr uint32_t QX_POPUP_TEXT_LIMIT_CHARS = 0x20;
constexpr uint32_t QX_POPUP_TEXT_BUFFER_ATTR = 0x10;
struct tQxPopupNotifDecodeCtx {
    PELUview* view;
    PELUelementHandle parent;
    char* buffer;
    uint32_t size;
};
// The {context, element} argument of the text decode callbacks.
struct tQxPopupNotifTextArg {
    tQxPopupNotifDecodeCtx* ctx;
    PELUelementHandle element;
};
int32_t PopupNotifCommon_SetTextLimited(PELUview* view, PELUelementHandle element, uint32_t size, char* text,
                                        uint32_t flags);
bool PopupNotifCommon_decode_string_to_setwidgettext(pb_istream_t* stream, const pb_field_t* field, void** arg);
bool PopupNotifCommon_decode_string_to_setwidgettext_notrunc(pb_istream_t* stream, const pb_field_t* field, void** arg);
bool PopupNotifCommon_decode_string_to_setwidgettext_ifnull(pb_istream_t* stream, const pb_field_t* field, void** arg);
bool PopupNotifCommon_decode_string_to_textarea(pb_istream_t* stream, const pb_field_t* field, void** arg);
// Reads the string into the context buffer without writing it anywhere.
bool PopupNotifCommon_ReadString(pb_istream_t* stream, tQxPopupNotifDecodeCtx* ctx);
bool decodeUiData(pb_istream_t* stream, const pb_field_t* field, void** arg);
// The fill colour of an application icon id ("fill" order), -1 when the table has no row.
int32_t PopupNotifCommon_IconColour(uint32_t icon_id);
// The class of a nudge template (72 "default" with the title hidden).
const char* PopupNotifCommon_NudgeClass(uint32_t template_id);
// 0, or 22 when the section cannot be decoded.
int32_t PopupNotifPopulate(PELUview* view, PELUelementHandle popup, uint64_t* timestamp, uint32_t section_id);
// The action callback decodes field 6 (repeated action) with its argument.
typedef bool (*tQxPopupDecodeFn)(pb_istream_t* stream, const pb_field_t* field, void** arg);
int32_t PopupAlertPopulate(PELUview* view, PELUelementHandle popup, uint32_t section_id, tQxPopupDecodeFn actions,
                           void* actions_arg);
int32_t PopupNudgeTemplatePopulate(PELUview* view, PELUelementHandle popup, uint32_t section_id);
eQxStatus PopupNotifCommon_GetNudgeReqInfo(uint32_t record_id, uint8_t* nudge, uint32_t* pattern);
// Opens a section, decodes it with a field table into destination, gives
// everything back: the open's failure, 3 when it does not decode, or 0.
eQxStatus PopupNotifCommon_DecodeFieldsFromSectionStream(uint32_t section_id, uint32_t holder,
                                                         const pb_msgdesc_t* fields, void* destination);
// Dispatches the event list of a field of a section: the first failure or the dispatch's status.
eQxStatus PopupNotifCommon_DispatchSectionEvents(uint32_t section_id, uint32_t holder, uint16_t field_number);
void PopupNotifCommon_RefreshTimestamp(PELUview* view, PELUelementHandle element, uint64_t timestamp);

// ---- dictation ----
enum eQxDictationPopupState : uint32_t {
    kqx_dictation_connecting = 0,
    kqx_dictation_listening = 1,
    kqx_dictation_hearing = 2,
    kqx_dictation_processing = 3,
    kqx_dictation_error = 4,
    kqx_dictation_closing = 5,
};
constexpr uint32_t QX_DICTATION_TEXT_SIZE = 2048;
// What a requester gets when the popup closes.
struct tQxDictationResult {
    char* text;  // 2048 bytes, kept for the next dictation
    uint64_t length;
    uint32_t status;    // 0 text, 1 cancelled
    uint32_t end_kind;  // 0 none, 1 swipe back, 2 cancel key, 3 done tapped
};
// Non-zero refuses the result (it is then freed).
typedef int32_t (*tQxDictationResultFn)(void* requester, const tQxDictationResult* result);
// The data of a show request to the Dictation popup.
struct tQxDictationRequest {
    void* requester;
    tQxDictationResultFn callback;
    uint32_t locale;
    uint8_t show_errors;
    uint32_t accent;  // 0xAARRGGBB
};
eQxStatus Qxgui_PopupDictation_Init(tQxVosMsgQueueHandle client_queue);
void Qxgui_PopupDictation_Deinit();
eQxStatus Qxgui_PopupDictation_Acquire(uint32_t holder_bit, uint32_t locale);
eQxStatus Qxgui_PopupDictation_Release(uint32_t holder_bit);
eQxStatus Qxgui_PopupDictation_Request(void* requester, tQxDictationResultFn callback, uint32_t locale,
                                       uint8_t show_errors);
eQxStatus Qxgui_PopupDictation_RequestFromPopup(tQxPopupContext* popup, uint32_t locale, uint8_t show_errors,
                                                uint32_t accent);
eQxStatus Qxgui_PopupDictation_Update(const void* data);
eQxStatus Qxgui_PopupDictation_UpdateFromPopup(tQxPopupContext* popup);
uint32_t Qxgui_PopupDictation_LanguageIndex(uint32_t locale);
// The string id of a language index's name, 0 when it has none.
int32_t Qxgui_PopupDictation_LanguageNameId(uint32_t index);
// The error kind of a service error.
uint32_t Qxgui_PopupDictation_ErrorKind(uint32_t error);
// The last result delivered or kept (tests and the console).
const tQxDictationResult* Qxgui_PopupDictation_GetResult();
