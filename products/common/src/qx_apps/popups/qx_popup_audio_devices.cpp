// "SourceControl" (where music comes from), "OutputControl" (where it plays)
// and "ManageDevicers" (paired and found Bluetooth audio devices). Each is a
// child popup: its opener learns whether it closed with the back key.
#include <cstdio>
#include <cstring>

#include "products/common/src/qx_apps/popups/qx_popup_music.h"
#include "products/common/src/qx_apps/popups/qx_popup_music_common.h"
#include "products/common/src/qx_apps/widgets/qx_tile_list_api.h"
#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_include/qx_msg_types.h"

using namespace qx_music_popups;

namespace {

// Each popup has a notice handler, a view path and a view callback that looks up an element's id
// in a handler table. In the two Bluetooth popups a forwarded message does not touch the view: the
// notice handler stores a connection or scan number and asks for a signal, and the view callback
// updates the rows when that signal arrives. Device rows are copies of a template made at preload,
// and the index in a row's id leads back to its device. On closing, the opener and the result go
// to ChildDiscard.
constexpr int32_t kTextConnecting = 0x2F825574;
constexpr const char* kConnection[] = {"connected", "connecting"};
constexpr const char* kLooks[] = {"halo", "harmon", "tunewave"};
// Numbers for the error reports of Qxgui_PopupAudio_AddSiblingsBefore, in the order copy failed,
// id failed, ns failed.
constexpr int32_t kManageLines[3] = {262, 268, 274};
constexpr int32_t kOutputLines[3] = {312, 318, 324};
constexpr uint8_t kManageDevicesId = 40;

void prv_source_look(PELUview* view, PELUelementHandle main) {
    // A look is applied only for source 1 with a local source of 2, 4 or 5. Otherwise, or when the
    // read fails, the element keeps the class it has.
    sQxMusicSource source{};
    if (Qxpub_Music_GetSource(&source) != kqx_ok || source.source != 1) {
        return;
    }
    const char* look = source.local_source == 2   ? "harmon"
                       : source.local_source == 5 ? "tunewave"
                       : source.local_source == 4 ? "halo"
                                                  : nullptr;
    if (look != nullptr) {
        (void)Qxgui_PopupUtils_StripAndSetClass(view, main, look, kLooks, 3);
    }
}

// A row has at most one of the two connection classes. The empty default removes both, which is
// the resting state, and a zero row is ignored.
void prv_strip_connection(PELUview* view, PELUelementHandle row, const char* cls = "") {
    if (row != 0) {
        (void)Qxgui_PopupUtils_StripAndSetClass(view, row, cls, kConnection, 2);
    }
}

// The forwarded Bluetooth subtypes that move a connection on.
void prv_forwarded(const tQxMusicForward* f, uint32_t* connection, uint32_t* scan) {
    // The view callbacks act on these numbers. Connection 2 means connected, while 4 and 5 end an
    // attempt or a connection. Scan 1 means searching, 2 results to read and 3 finished. Only the
    // newest value is held, so a second message before the signal replaces the first.
    if (f->channel != kqx_msg_bt) {
        return;
    }
    switch (f->subtype) {
        case 4: *connection = 2; break;
        case 5: *connection = 4; break;
        case 6: *connection = 5; break;
        case 12:
            // OutputControl passes a null scan because it has no search to show.
            if (scan != nullptr) *scan = 1;
            break;
        case 13:
            if (scan != nullptr) *scan = 2;
            break;
        case 14:
            if (scan != nullptr) *scan = 3;
            break;
        default: break;
    }
}

// Zeroing the handle makes a second release harmless and lets a nonzero handle mean "a row is
// being tracked". With a null view the handle is just forgotten.
void prv_release(PELUview* view, PELUelementHandle* handle) {
    if (*handle != 0) {
        if (view != nullptr) {
            (void)peluDeleteElementHandle(view, *handle);
        }
        *handle = 0;
    }
}

// The state field owns the created handle. The previous one is deleted first, so a field can be
// pointed at a new row without a separate release.
PELUelementHandle prv_keep(PELUview* view, PELUelementHandle* handle, PELUelementHandle row) {
    prv_release(view, handle);
    *handle = peluCreateElementHandle(view, row);
    return *handle;
}

// ---- SourceControl ----

tQxSourceControlState* prv_source_state(tQxPopupContext* c) {
    return static_cast<tQxSourceControlState*>(Qxgui_PopupMgr_GetPrivateData(c));
}

bool prv_fetch_source(tQxSourceControlState* s) {
    // Source 0 means not read yet. Once filled, the copy serves both source rows and keeps the
    // user's choice. Source 2 is stored with local source 0, the same form that prv_remote_source
    // writes.
    if (s->source.source != 0) {
        return true;
    }
    // Reading into a local leaves the state untouched on failure, so the next row to load tries
    // again.
    sQxMusicSource read{};
    if (Qxpub_Music_GetSource(&read) != kqx_ok) {
        return false;
    }
    if (read.source == 2) {
        read.local_source = 0;
    }
    s->source = read;
    return true;
}

int32_t prv_source_main(PELUview* view, PELUelementHandle element, tQxPopupContext*, uint32_t code, int64_t, int64_t,
                        int64_t) {
    if (code == kEvPreload) {
        prv_source_look(view, element);
    }
    return 0;
}

int32_t prv_local_source(PELUview* view, PELUelementHandle element, tQxPopupContext* context, uint32_t code, int64_t,
                         int64_t, int64_t second) {
    tQxSourceControlState* s = prv_source_state(context);
    if (IsLoadPhase2(code, second)) {
        // Whichever source row loads first does the fetch. If it fails, the toggle is left as the
        // view has it.
        if (prv_fetch_source(s)) {
            SetValue(view, element, s->source.source == 1 ? 1 : 0, 0);
        }
        SetChildText(view, element, "header", "Arvok");
    } else if (code == kqx_pelu_ev_select) {
        // The source becomes 1 whatever the call returns, in line with the toggle just selected.
        // After a failure the local source is cleared; after a success the source is read again to
        // learn which local source is in use.
        eQxStatus rc = Qxpub_Music_SetSource(1);
        s->source.source = 1;
        sQxMusicSource read{};
        if (rc != kqx_ok) {
            s->source.local_source = 0;
        } else if (Qxpub_Music_GetSource(&read) == kqx_ok) {
            s->source = read;
        }
    }
    return 0;
}

int32_t prv_remote_source(PELUview* view, PELUelementHandle element, tQxPopupContext* context, uint32_t code, int64_t,
                          int64_t, int64_t second) {
    tQxSourceControlState* s = prv_source_state(context);
    if (IsLoadPhase2(code, second)) {
        if (prv_fetch_source(s)) {
            SetValue(view, element, s->source.source == 2 ? 1 : 0, 0);
        }
    } else if (code == kqx_pelu_ev_select) {
        (void)Qxpub_Music_SetSource(2);
        s->source = {2, 0};
    }
    return 0;
}

int32_t prv_swipe_back_observer(PELUview*, PELUelementHandle, tQxPopupContext* context, uint32_t code, int64_t, int64_t,
                                int64_t) {
    tQxSourceControlState* s = prv_source_state(context);
    // An opener of 0 means there is no popup to tell. Otherwise the opener gets the source as it
    // stands after any selection made here.
    if (code == kEvBackward && s->opener != 0) {
        (void)Qxgui_Popups_Notify(context, static_cast<uint8_t>(s->opener), &s->source);
    }
    return 0;
}

// All three handler tables list their ids in alphabetical order; keep to it when adding a row. An
// id should have one row only, since a lookup gives back a single handler.
constexpr tHandlerRow kSourceRows[] = {
    {"local-source", &prv_local_source},
    {"main", &prv_source_main},
    {"remote-source", &prv_remote_source},
    {"swipe-back-handle", &SwipeBackRow},
    {"swipe-back-observer", &prv_swipe_back_observer},
};

uint32_t prv_source_notice(uint32_t op, tQxPopupContext* context, uint32_t channel, uint16_t, const void* data) {
    if (context == nullptr) {
        return kqx_popup_req_no_change;
    }
    tQxSourceControlState* s = prv_source_state(context);
    // This is the one popup here that also passes its source to ChildInsert; the others pass null.
    // A false result becomes a discard, so the popup does not stay open without having been set up
    // as a child.
    if (IsInsertion(op)) {
        return ChildInsert(context, channel, data, &s->opener, &s->result, &s->source) ? kqx_popup_req_no_change
                                                                                       : kqx_popup_req_discard;
    }
    if (op == kqx_popup_op_discard) {
        ChildDiscard(context, s->opener, &s->result);
    }
    return kqx_popup_req_no_change;
}

// The three views end the same way: their table, the back key, the default.
template <const tHandlerRow* Rows, size_t Count, typename State>
int32_t prv_child_callback(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code, int64_t value,
                           int64_t first, int64_t second) {
    auto* context = static_cast<tQxPopupContext*>(owner);
    if (!Qxgui_PopupMgr_IsPopupValid(context)) {
        return 0;
    }
    // The element's own handler comes first, and a nonzero result from it ends the event before
    // the cancel key or the default callback is considered.
    const tHandlerRow* row = FindRow(Rows, Count, Id(view, element));
    if (row != nullptr) {
        int32_t rc = row->handler(view, element, context, code, value, first, second);
        if (rc != 0) {
            return rc;
        }
    }
    if (IsCancelKey(code, value)) {
        // The result must be written before the discard is requested, because the notice handler
        // passes it to ChildDiscard when the discard comes. Returning here also keeps the key from
        // the default callback.
        static_cast<State*>(Qxgui_PopupMgr_GetPrivateData(context))->result = kChildResultBack;
        (void)Qxgui_PopupMgr_SetRequest(context, kqx_popup_req_discard);
        return 0;
    }
    return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
}

const char* prv_source_view_path(tQxPopupContext*) { return "./Resources/popups/popup_source_control.view"; }

// ---- OutputControl ----

tQxOutputControlState* prv_output_state(tQxPopupContext* c) {
    return static_cast<tQxOutputControlState*>(Qxgui_PopupMgr_GetPrivateData(c));
}

// The array must have room for QX_AUDIO_OUTPUTS_MAX entries. The count is 0 on failure and clamped
// to that maximum otherwise, so callers may ignore the result and loop up to the count without
// running past their array.
bool prv_outputs(tQxBtClassicDevice* devices, uint32_t* count) {
    *count = 0;
    if (Qxpub_AudioOutput_GetDevices(devices, count) != kqx_ok) {
        *count = 0;
        return false;
    }
    if (*count > QX_AUDIO_OUTPUTS_MAX) {
        *count = QX_AUDIO_OUTPUTS_MAX;
    }
    return true;
}

// A failed read gives an empty address. Callers test for that before comparing, so that a missing
// active device never matches a row.
tQxBtAddress prv_active_address() {
    tQxBtClassicDevice active{};
    return Qxpub_AudioOutput_GetActiveDevice(&active) == kqx_ok ? active.address : tQxBtAddress{};
}

int32_t prv_output_main(PELUview* view, PELUelementHandle element, tQxPopupContext* context, uint32_t code, int64_t,
                        int64_t, int64_t) {
    if (code == kEvPreload) {
        prv_source_look(view, element);
        // The rows are made at preload so that they exist when prv_output_list fills them in load
        // phase 2. They go in front of manage-devices, where that walk stops.
        Qxgui_PopupAudio_AddSiblingsBefore(view, Find(view, "manage-devices", element), QX_AUDIO_OUTPUTS_MAX,
                                           "output-item", "output-item[%d]", "paired", kOutputLines);
    } else if (code == kqx_pelu_ev_unload) {
        prv_release(view, &prv_output_state(context)->item);
    }
    return 0;
}

int32_t prv_output_list(PELUview* view, PELUelementHandle list, tQxPopupContext* context, uint32_t code, int64_t,
                        int64_t, int64_t second) {
    if (!IsLoadPhase2(code, second)) {
        return 0;
    }
    tQxOutputControlState* s = prv_output_state(context);
    tQxBtClassicDevice devices[QX_AUDIO_OUTPUTS_MAX]{};
    uint32_t count = 0;
    (void)prv_outputs(devices, &count);
    // The active and connecting addresses are read once before the walk, so all rows are judged
    // against the same snapshot.
    tQxBtAddress active = prv_active_address();
    tQxBtAddress connecting{};
    // If no connection is under way or its device cannot be read, the address is emptied and no
    // row shows as connecting.
    if (Qxpub_AudioOutput_IsConnecting() != 1 || Qxpub_AudioOutput_GetConnectingDevice(&connecting) != kqx_ok) {
        connecting = tQxBtAddress{};
    }
    int32_t position = 0;
    // The list aligns to its first row unless the walk finds the active device, whose row then
    // takes over.
    PELUelementHandle align = TileList_GetFirstItem(view, list, &position);
    uint32_t i = 0;
    for (PELUelementHandle row = align; row != 0; row = TileList_GetNextItem(view, list, row)) {
        const char* type = peluGetWidgetType(view, row);
        const char* id = Id(view, row);
        // Items of another type never advance i. Among them manage-devices ends the walk, and the
        // empty-list note is hidden as soon as there is a device.
        if (type == nullptr || std::strcmp(type, "tile-list-item") != 0) {
            if (std::strcmp(id, "manage-devices") == 0) {
                break;
            }
            if (std::strcmp(id, "no-devices-paired") == 0 && count > 0) {
                (void)TileList_HideItem(view, list, row, 0);
            }
            continue;
        }
        if (std::strcmp(id, "no-devices-paired") == 0) {
            if (count > 0) {
                (void)TileList_HideItem(view, list, row, 0);
            }
            continue;
        }
        // Only device rows are counted, so row i shows devices[i]. With a count of 2, rows 0 and 1
        // are filled and shown and the later ones hidden.
        if (i < count) {
            SetChildText(view, row, "header", devices[i].name);
            PELUelementHandle toggle = Find(view, "select", row);
            PELUelementHandle copy = Find(view, "copy", row);
            if (!Qx_BtClassicSim_IsEmptyAddress(&active) &&
                Qxpub_BtClassic_AddressEqual(&devices[i].address, &active)) {
                prv_strip_connection(view, row, "connected");
                SetValue(view, toggle, 1, 1);
                SetText(view, copy, "");
                // The active row is remembered so that a later signal or selection can clear its
                // mark without searching the list.
                prv_keep(view, &s->item, row);
                align = row;
            } else if (!Qx_BtClassicSim_IsEmptyAddress(&connecting) &&
                       Qxpub_BtClassic_AddressEqual(&devices[i].address, &connecting)) {
                prv_strip_connection(view, row, "connecting");
                SetValue(view, toggle, 1, 1);
                const char* text = appCommon_GetText(view, kTextConnecting);
                SetText(view, copy, text != nullptr ? text : "");
            } else {
                prv_strip_connection(view, row);
                SetValue(view, toggle, 0, 1);
                SetText(view, copy, "");
            }
            (void)TileList_ShowItem(view, list, row, 1, 0x70000);
        } else {
            (void)TileList_HideItem(view, list, row, 0x70000);
        }
        ++i;
    }
    // A reload refreshes the rows but does not align the list again, so only the first load moves
    // it.
    if (code == kqx_pelu_ev_load && align != 0) {
        (void)TileList_AlignItem(view, list, align, 1, 0x40000);
    }
    return 0;
}

int32_t prv_output_select(PELUview* view, PELUelementHandle element, tQxPopupContext* context, uint32_t code, int64_t,
                          int64_t, int64_t) {
    tQxOutputControlState* s = prv_output_state(context);
    if (code == kqx_pelu_ev_select) {
        PELUelementHandle row = AncestorOfType(view, element, "tile-list-item");
        uint32_t n = 0;
        tQxBtClassicDevice devices[QX_AUDIO_OUTPUTS_MAX]{};
        uint32_t count = 0;
        // The row's index picks the device from a list read anew at this moment. The list may have
        // become shorter since the rows were filled, hence the check of n against the count.
        if (row == 0 || !ParseIndexedId(Id(view, row), "output-item", &n) || !prv_outputs(devices, &count) ||
            n >= count) {
            return 0;
        }
        tQxBtAddress active = prv_active_address();
        // Selecting the device that is already active changes nothing, and no pairing is started
        // while another Bluetooth operation is reported busy.
        if ((!Qx_BtClassicSim_IsEmptyAddress(&active) && Qxpub_BtClassic_AddressEqual(&devices[n].address, &active)) ||
            Qxpub_BtClassic_IsBusy(1)) {
            return 0;
        }
        eQxStatus rc = Qxpub_BtClassic_Pair(&devices[n].address, 0);
        if (rc != kqx_ok && rc != kqx_pending) {
            return 0;
        }
        // This overwrites a 2, 4 or 5 left by an earlier device; otherwise the next signal would
        // apply that old outcome to the new row. The signal handling has no case for 1 or 3, so
        // the row stays "connecting" until a message arrives.
        s->connection = rc == kqx_ok ? 1 : 3;
        const char* text = appCommon_GetText(view, kTextConnecting);
        SetChildText(view, row, "copy", text != nullptr ? text : "");
        // There is a single tracked row, so the old one loses its class and its toggle before the
        // handle moves to the new one.
        if (s->item != 0) {
            prv_strip_connection(view, s->item);
            SetValue(view, Find(view, "select", s->item), 0, 1);
            prv_release(view, &s->item);
        }
        prv_strip_connection(view, row, "connecting");
        prv_keep(view, &s->item, row);
    } else if (code == kqx_pelu_ev_unselect) {
        // The row is cleaned up and released at once, so a later signal finds nothing to change.
        // Connection 3 also makes a second unselect do nothing.
        if (s->connection != 3 && Qxpub_BtClassic_Disconnect() == kqx_ok) {
            prv_strip_connection(view, peluGetParentElement(view, element, "*"));
            prv_release(view, &s->item);
            s->connection = 3;
        }
    }
    return 0;
}

int32_t prv_output_activate(PELUview* view, PELUelementHandle element, tQxPopupContext* context, uint32_t code, int64_t,
                            int64_t, int64_t) {
    if (code != kqx_pelu_ev_activate) {
        return 0;
    }
    // What an activation means is decided by the header around the element, and only
    // manage-devices opens a popup.
    PELUelementHandle header = AncestorOfType(view, element, "tile-list-header");
    if (header != 0 && std::strcmp(Id(view, header), "manage-devices") == 0) {
        (void)Qxgui_Popups_Show(context, kManageDevicesId, 0, 255, nullptr);
    }
    return 0;
}

constexpr tHandlerRow kOutputRows[] = {
    {"activate", &prv_output_activate}, {"list", &prv_output_list},           {"main", &prv_output_main},
    {"select", &prv_output_select},     {"swipe-back-handle", &SwipeBackRow},
};

// A notify request carrying a forwarded message: acknowledged, the state moved
// on, and a signal for the view. Null when the data is no such request.
const tQxMusicForward* prv_forward_of(uint32_t channel, uint16_t subtype, const void* data) {
    // The returned pointer leads into the caller's record and nothing is copied, so use it before
    // the notice returns.
    tQxPopupShowRecord* record = subtype == 3 ? ShowRecord(channel, data) : nullptr;
    if (record == nullptr || record->data == nullptr) {
        return nullptr;
    }
    record->result = 0;
    return static_cast<const tQxMusicForward*>(record->data);
}

uint32_t prv_output_notice(uint32_t op, tQxPopupContext* context, uint32_t channel, uint16_t subtype,
                           const void* data) {
    if (context == nullptr) {
        return kqx_popup_req_no_change;
    }
    tQxOutputControlState* s = prv_output_state(context);
    // This test comes before any test of op, so a forward is handled whichever op brought it. Only
    // the state changes here; the rows follow in prv_output_callback.
    if (const tQxMusicForward* f = prv_forward_of(channel, subtype, data)) {
        prv_forwarded(f, &s->connection, nullptr);
        return kqx_popup_req_signal;
    }
    if (op == kqx_popup_op_show && channel == kPopupChannel && subtype == 1) {
        if (tQxPopupShowRecord* r = ShowRecord(channel, data)) {
            r->result = 0;
        }
        return kqx_popup_req_no_change;
    }
    // The popup opened from this one reports how it closed. If that was the back key, this popup
    // closes too with the same result, so one press can unwind the chain. With another result it
    // stays open.
    if (op == kqx_popup_op_live_show && channel == kPopupChannel && subtype == 4) {
        tQxPopupShowRecord* r = ShowRecord(channel, data);
        if (r != nullptr && r->data != nullptr) {
            uint32_t result = 0;
            std::memcpy(&result, r->data, sizeof(result));
            if (result == kChildResultBack) {
                r->result = 0;
                s->result = kChildResultBack;
                return kqx_popup_req_discard;
            }
        }
        return kqx_popup_req_no_change;
    }
    if (IsInsertion(op)) {
        return ChildInsert(context, channel, data, &s->opener, &s->result, nullptr) ? kqx_popup_req_no_change
                                                                                    : kqx_popup_req_discard;
    }
    if (op == kqx_popup_op_discard) {
        ChildDiscard(context, s->opener, &s->result);
    }
    return kqx_popup_req_no_change;
}

int32_t prv_output_callback(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code, int64_t value,
                            int64_t first, int64_t second) {
    auto* context = static_cast<tQxPopupContext*>(owner);
    if (!Qxgui_PopupMgr_IsPopupValid(context)) {
        return 0;
    }
    tQxOutputControlState* s = prv_output_state(context);
    // This runs ahead of the handler table and needs a tracked row. After 4 or 5 the row is
    // released, so repeated signals do nothing. After 2 it stays tracked, and a repeated signal
    // only sets the same values again.
    if (code == kqx_pelu_ev_signal && s->connection != 0 && s->item != 0) {
        PELUelementHandle toggle = Find(view, "select", s->item);
        PELUelementHandle copy = Find(view, "copy", s->item);
        switch (s->connection) {
            case 5:
            case 4:
                prv_strip_connection(view, s->item);
                SetValue(view, toggle, 0, 1);
                // Connection 4 shares everything with 5 except this step, and leaves the row's
                // copy text as it is.
                if (s->connection == 5) {
                    SetText(view, copy, "");
                }
                prv_release(view, &s->item);
                break;
            case 2:
                prv_strip_connection(view, s->item, "connected");
                SetValue(view, toggle, 1, 1);
                SetText(view, copy, "");
                break;
            default: break;
        }
    }
    return prv_child_callback<kOutputRows, sizeof(kOutputRows) / sizeof(kOutputRows[0]), tQxOutputControlState>(
        view, element, owner, time, code, value, first, second);
}

const char* prv_output_view_path(tQxPopupContext*) { return "./Resources/popups/popup_output_control.view"; }

// ---- ManageDevicers ----

tQxManageDevicesState* prv_devices_state(tQxPopupContext* c) {
    return static_cast<tQxManageDevicesState*>(Qxgui_PopupMgr_GetPrivateData(c));
}

void prv_empty_found(tQxManageDevicesState* s) {
    // An entry is free or taken by its row value alone; the address is not what decides.
    for (tQxDeviceEntry& e : s->unpaired) {
        e = tQxDeviceEntry{{}, QX_DEVICES_EMPTY_ROW};
    }
}

// Row i and s->paired[i] are written together, and prv_yes_button relies on that when it turns a
// row's index into an address. Rows past the count are hidden and their entries emptied, so
// prv_result_walk no longer takes a forgotten device for a paired one. Pass align only for a first
// load, since it moves the list.
void prv_update_paired_items(PELUview* view, PELUelementHandle list, tQxPopupContext* context, bool align) {
    tQxManageDevicesState* s = prv_devices_state(context);
    tQxBtClassicDevice devices[QX_AUDIO_OUTPUTS_MAX]{};
    uint32_t count = 0;
    (void)prv_outputs(devices, &count);
    int32_t position = 0;
    PELUelementHandle first = TileList_GetFirstItem(view, list, &position);
    uint32_t i = 0;
    for (PELUelementHandle row = first; row != 0; row = TileList_GetNextItem(view, list, row)) {
        const char* id = Id(view, row);
        const char* type = peluGetWidgetType(view, row);
        if (std::strcmp(id, "unpaired-header") == 0) {
            break;
        }
        if (std::strcmp(id, "paired-no-devices") == 0) {
            if (count > 0) {
                (void)TileList_HideItem(view, list, row, 0);
            }
            continue;
        }
        // The bound on i keeps writes inside s->paired even if the view has more list items ahead
        // of the unpaired header.
        if (type == nullptr || std::strcmp(type, "tile-list-item") != 0 || i >= QX_DEVICES_PAIRED_ROWS) {
            continue;
        }
        if (i < count) {
            SetChildText(view, row, "header", devices[i].name);
            s->paired[i] = {devices[i].address, static_cast<uint8_t>(i)};
            (void)TileList_ShowItem(view, list, row, 1, 0x70000);
        } else {
            (void)TileList_HideItem(view, list, row, 0x70000);
            s->paired[i] = tQxDeviceEntry{{}, QX_DEVICES_EMPTY_ROW};
        }
        ++i;
    }
    if (align && first != 0) {
        (void)TileList_AlignItem(view, list, first, 1, 0x40000);
    }
}

bool prv_reads_as_address(const char* text, const tQxBtAddress* address) {
    unsigned v[6];
    // All six fields must parse. With a null address that alone is the answer, and text after the
    // sixth field is not looked at.
    if (std::sscanf(text, "%02x:%02x:%02x:%02x:%02x:%02x", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6) {
        return false;
    }
    if (address == nullptr) {
        return true;
    }
    for (int k = 0; k < 6; ++k) {
        if (v[k] != address->bytes[k]) {
            return false;
        }
    }
    return true;
}

void prv_result_walk(PELUview* view, PELUelementHandle list, tQxManageDevicesState* s) {
    // This is an upper limit. The walk also ends at the first index that gives no result.
    uint32_t n = 0;
    if (Qxpub_BtClassic_GetMaxScanResults(&n) != kqx_ok) {
        return;
    }
    for (uint32_t i = 0; i < n; ++i) {
        tQxBtScanResult result{};
        if (Qxpub_BtClassic_GetScanResult(i, &result) != kqx_ok) {
            return;
        }
        // A device already shown among the paired rows is not listed again. This depends on
        // prv_update_paired_items having filled s->paired, whose free entries are skipped.
        bool paired = false;
        for (const tQxDeviceEntry& e : s->paired) {
            paired =
                paired || (e.row != QX_DEVICES_EMPTY_ROW && Qxpub_BtClassic_AddressEqual(&e.address, &result.address));
        }
        if (paired) {
            continue;
        }
        // One entry per found device: a device seen before keeps its entry
        // and row; a new one takes the first free entry and that entry's row.
        int32_t k = -1;
        for (uint32_t j = 0; j < QX_DEVICES_FOUND_ROWS && k < 0; ++j) {
            if (s->unpaired[j].row != QX_DEVICES_EMPTY_ROW &&
                Qxpub_BtClassic_AddressEqual(&s->unpaired[j].address, &result.address)) {
                k = static_cast<int32_t>(j);
            }
        }
        if (k < 0) {
            for (uint32_t j = 0; j < QX_DEVICES_FOUND_ROWS && k < 0; ++j) {
                if (s->unpaired[j].row == QX_DEVICES_EMPTY_ROW) {
                    k = static_cast<int32_t>(j);
                }
            }
            // With no free entry left the walk ends. As an example, with entries 0 and 1 taken, a
            // new device gets entry 2 and the row unpaired-item[2]; when a later walk meets it
            // again it finds entry 2 and does not use up entry 3.
            if (k < 0) {
                return;
            }
            s->unpaired[k] = {result.address, static_cast<uint8_t>(k)};
        }
        char id[24];
        std::snprintf(id, sizeof(id), "unpaired-item[%d]", s->unpaired[k].row);
        int32_t position = 0;
        PELUelementHandle row = TileList_FindItemById(view, list, id, &position);
        if (row == 0) {
            continue;
        }
        PELUelementHandle header = Find(view, "header", row);
        char name[QX_BT_SCAN_NAME_SIZE + 1];
        // A scan name may fill its whole field without a terminator, so it is copied into a buffer
        // one byte longer and ended there.
        std::memcpy(name, result.name, QX_BT_SCAN_NAME_SIZE);
        name[QX_BT_SCAN_NAME_SIZE] = '\0';
        // A device without a name is shown by its address, 17 characters and a terminator.
        if (name[0] == '\0') {
            char text[18];
            Qxgui_PopupAudio_FormatAddress(&result.address, text);
            SetText(view, header, text);
        } else {
            // The buffer is zeroed and one byte longer than the size offered, so it always ends in
            // a zero and reads as empty when there is no header.
            char current[33] = {};
            if (header != 0) {
                (void)peluGetWidgetText(view, header, nullptr, nullptr, current, 32);
            }
            bool keep = prv_reads_as_address(name, &result.address) && current[0] != '\0' &&
                        !prv_reads_as_address(current, nullptr);
            if (!keep) {
                SetText(view, header, name);
            }
        }
        (void)TileList_ShowItem(view, list, row, 3, 0x30000);
    }
}

int32_t prv_devices_main(PELUview* view, PELUelementHandle element, tQxPopupContext* context, uint32_t code, int64_t,
                         int64_t, int64_t) {
    tQxManageDevicesState* s = prv_devices_state(context);
    if (code == kEvPreload) {
        prv_source_look(view, element);
        // Both tables must read as free before scan results arrive, or prv_result_walk would
        // compare devices with entries that nothing has filled. The scan is therefore started
        // last.
        prv_empty_found(s);
        for (tQxDeviceEntry& e : s->paired) {
            e = tQxDeviceEntry{{}, QX_DEVICES_EMPTY_ROW};
        }
        // The paired rows must stand before unpaired-header, because prv_update_paired_items stops
        // there.
        Qxgui_PopupAudio_AddSiblingsBefore(view, Find(view, "unpaired-header", element), QX_DEVICES_PAIRED_ROWS,
                                           "paired-item", "paired-item[%d]", "paired", kManageLines);
        Qxgui_PopupAudio_AddSiblingsBefore(view, Find(view, "search-again", element), QX_DEVICES_FOUND_ROWS,
                                           "unpaired-item", "unpaired-item[%d]", "unpaired", kManageLines);
        (void)Qxpub_BtClassic_StartScan(1);
    } else if (code == kqx_pelu_ev_unload) {
        prv_release(view, &s->pairing_item);
    }
    return 0;
}

int32_t prv_devices_list(PELUview* view, PELUelementHandle element, tQxPopupContext* context, uint32_t code, int64_t,
                         int64_t, int64_t second) {
    if (!IsLoadPhase2(code, second)) {
        return 0;
    }
    // The confirm flag splits the view in two. While it is 1 the device list is disabled and
    // prv_confirm enables the question; otherwise the two swap. Code that changes the flag also
    // asks for a refresh so that both are set again.
    if (prv_devices_state(context)->confirm != 1) {
        prv_update_paired_items(view, element, context, code == kqx_pelu_ev_load);
        SetState(view, element, kStateEnable, 1);
    } else {
        SetState(view, element, kStateDisable, 1);
    }
    return 0;
}

int32_t prv_confirm(PELUview* view, PELUelementHandle element, tQxPopupContext* context, uint32_t code, int64_t,
                    int64_t, int64_t second) {
    if (IsLoadPhase2(code, second)) {
        SetState(view, element, prv_devices_state(context)->confirm == 1 ? kStateEnable : kStateDisable, 1);
    }
    return 0;
}

int32_t prv_device_activate(PELUview* view, PELUelementHandle element, tQxPopupContext* context, uint32_t code, int64_t,
                            int64_t, int64_t) {
    if (code != kqx_pelu_ev_activate) {
        return 0;
    }
    tQxManageDevicesState* s = prv_devices_state(context);
    PELUelementHandle row = AncestorOfType(view, element, "tile-list-item");
    if (row == 0) {
        return 0;
    }
    // The activated element sits inside a row, and the id of that row decides between searching,
    // forgetting and pairing.
    const char* id = Id(view, row);
    uint32_t n = 0;
    if (std::strcmp(id, "search-again") == 0) {
        PELUelementHandle list = Find(view, "devices");
        // Hiding the rows is not enough: the entries are emptied as well, so that the new scan
        // hands out rows from 0 again instead of finding them held by earlier devices.
        for (uint32_t i = 0; i < QX_DEVICES_FOUND_ROWS; ++i) {
            char item[24];
            std::snprintf(item, sizeof(item), "unpaired-item[%u]", i);
            int32_t position = 0;
            PELUelementHandle r = TileList_FindItemById(view, list, item, &position);
            if (r != 0) {
                (void)TileList_HideItem(view, list, r, 0);
            }
        }
        prv_empty_found(s);
        (void)Qxpub_BtClassic_StartScan(1);
    } else if (ParseIndexedId(id, "paired-item", &n)) {
        // Nothing is unpaired yet. The row waits in forget_item while the question is up, and
        // prv_yes_button does the work.
        s->confirm = 1;
        prv_keep(view, &s->forget_item, row);
        (void)Qxgui_PopupMgr_SetRequest(context, kqx_popup_req_refresh);
    } else if (ParseIndexedId(id, "unpaired-item", &n) && n < QX_DEVICES_FOUND_ROWS) {
        if (Qxpub_BtClassic_IsBusy(1)) {
            return 0;
        }
        // Index n serves for both the row and the entry, because prv_result_walk stores an entry's
        // own index as its row. A pairing refused at once leaves the row unmarked.
        eQxStatus rc = Qxpub_BtClassic_Pair(&s->unpaired[n].address, 1);
        if (rc != kqx_ok && rc != kqx_pending) {
            return 0;
        }
        // Set before the row is tracked, so that a 2 or 5 from an earlier device is not applied to
        // this one on the next signal.
        s->connection = rc == kqx_ok ? 1 : 3;
        (void)peluAnimateWidget(view, element, kAnimHighlight, 1);
        prv_keep(view, &s->pairing_item, row);
    }
    return 0;
}

int32_t prv_no_button(PELUview*, PELUelementHandle, tQxPopupContext* context, uint32_t code, int64_t, int64_t,
                      int64_t) {
    tQxManageDevicesState* s = prv_devices_state(context);
    // The button acts only while the question is up; leaving it just brings the list back.
    if (code == kqx_pelu_ev_activate && s->confirm == 1) {
        s->confirm = 0;
        (void)Qxgui_PopupMgr_SetRequest(context, kqx_popup_req_refresh);
    }
    return 0;
}

int32_t prv_yes_button(PELUview* view, PELUelementHandle, tQxPopupContext* context, uint32_t code, int64_t, int64_t,
                       int64_t) {
    tQxManageDevicesState* s = prv_devices_state(context);
    if (code != kqx_pelu_ev_activate || s->confirm != 1) {
        return 0;
    }
    // Cleared before the work, so a second activation is turned away by the check above.
    s->confirm = 0;
    uint32_t n = 0;
    // The index is parsed from the id's text, so it is checked against the table size before use:
    // paired-item[2] leads to s->paired[2].
    if (s->forget_item == 0 || !ParseIndexedId(Id(view, s->forget_item), "paired-item", &n) ||
        n >= QX_DEVICES_PAIRED_ROWS) {
        return 0;
    }
    // The row is hidden only when unpairing succeeded.
    if (Qxpub_BtClassic_Unpair(&s->paired[n].address) == kqx_ok) {
        (void)TileList_HideItem(view, Find(view, "devices"), s->forget_item, 0);
    }
    prv_release(view, &s->forget_item);
    (void)Qxgui_PopupMgr_SetRequest(context, kqx_popup_req_refresh);
    return 0;
}

constexpr tHandlerRow kDevicesRows[] = {
    {"activate", &prv_device_activate}, {"confirm", &prv_confirm},     {"devices", &prv_devices_list},
    {"main", &prv_devices_main},        {"no-button", &prv_no_button}, {"swipe-back-handle", &SwipeBackRow},
    {"yes-button", &prv_yes_button},
};

uint32_t prv_devices_notice(uint32_t op, tQxPopupContext* context, uint32_t channel, uint16_t subtype,
                            const void* data) {
    if (context == nullptr) {
        return kqx_popup_req_no_change;
    }
    tQxManageDevicesState* s = prv_devices_state(context);
    // Unlike OutputControl, this popup takes the scan number as well, so the search messages reach
    // its rows.
    if (const tQxMusicForward* f = prv_forward_of(channel, subtype, data)) {
        prv_forwarded(f, &s->connection, &s->scan);
        return kqx_popup_req_signal;
    }
    if (op == kqx_popup_op_show && channel == kPopupChannel && subtype == 1) {
        if (tQxPopupShowRecord* r = ShowRecord(channel, data)) {
            r->result = 0;
        }
        return kqx_popup_req_no_change;
    }
    if (IsInsertion(op)) {
        return ChildInsert(context, channel, data, &s->opener, &s->result, nullptr) ? kqx_popup_req_no_change
                                                                                    : kqx_popup_req_discard;
    }
    if (op == kqx_popup_op_discard) {
        ChildDiscard(context, s->opener, &s->result);
    }
    return kqx_popup_req_no_change;
}

// The highlight was put on the activate element, while only the row's handle is kept, so the
// element is looked up again inside the row.
void prv_unhighlight_child(PELUview* view, PELUelementHandle row) {
    PELUelementHandle activate = Find(view, "activate", row);
    if (activate != 0) {
        (void)peluAnimateWidget(view, activate, kAnimUnhighlight, 1);
    }
}

int32_t prv_devices_callback(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code, int64_t value,
                             int64_t first, int64_t second) {
    auto* context = static_cast<tQxPopupContext*>(owner);
    if (!Qxgui_PopupMgr_IsPopupValid(context)) {
        return 0;
    }
    tQxManageDevicesState* s = prv_devices_state(context);
    // The cancel key is tested before the handler table here, so no element's handler sees it.
    if (IsCancelKey(code, value)) {
        s->result = kChildResultBack;
        (void)Qxgui_PopupMgr_SetRequest(context, kqx_popup_req_discard);
        return 0;
    }
    if (code == kqx_pelu_ev_signal) {
        PELUelementHandle list = Find(view, "devices");
        auto item = [&](const char* id) {
            int32_t position = 0;
            return TileList_FindItemById(view, list, id, &position);
        };
        // The scan number is reset after use, so a later signal about a connection does not repeat
        // the step. The connection number is not reset; releasing pairing_item has the same effect
        // for it.
        if (s->scan == 1) {
            PELUelementHandle searching = item("searching");
            (void)TileList_HideItem(view, list, item("search-again"), 0x30000);
            (void)TileList_ShowItem(view, list, searching, 2, 0x30000);
            if (searching != 0) {
                (void)peluAnimateWidget(view, searching, kAnimHighlight, 1);
            }
            (void)TileList_HideItem(view, list, item("unpaired-no-devices"), 0x30000);
            s->scan = 0;
        } else if (s->scan == 2) {
            prv_result_walk(view, list, s);
            s->scan = 0;
        } else if (s->scan == 3) {
            (void)TileList_ShowItem(view, list, item("search-again"), 2, 0x30000);
            (void)TileList_HideItem(view, list, item("searching"), 0x30000);
            // The note that nothing was found is shown only at the end of a search, when the
            // result count is 0 or cannot be read.
            uint32_t n = 0;
            if (Qxpub_BtClassic_GetMaxScanResults(&n) != kqx_ok || n == 0) {
                (void)TileList_ShowItem(view, list, item("unpaired-no-devices"), 2, 0);
            }
            s->scan = 0;
        }
        // After 5 the row loses its highlight but stays listed, so the device can be chosen again.
        // After 2 the device moves from the found rows to the paired ones.
        if (s->connection == 5 && s->pairing_item != 0) {
            prv_unhighlight_child(view, s->pairing_item);
            prv_release(view, &s->pairing_item);
        } else if (s->connection == 2 && s->pairing_item != 0) {
            prv_unhighlight_child(view, s->pairing_item);
            (void)TileList_HideItem(view, list, s->pairing_item, 0);
            // The row's id is still needed to free its entry, so pairing_item is released last.
            // Freeing entry n makes that row available to the next new device.
            uint32_t n = 0;
            if (ParseIndexedId(Id(view, s->pairing_item), "unpaired-item", &n) && n < QX_DEVICES_FOUND_ROWS) {
                s->unpaired[n] = tQxDeviceEntry{{}, QX_DEVICES_EMPTY_ROW};
            }
            prv_update_paired_items(view, list, context, false);
            prv_release(view, &s->pairing_item);
        }
    }
    const tHandlerRow* row = FindRow(kDevicesRows, sizeof(kDevicesRows) / sizeof(kDevicesRows[0]), Id(view, element));
    if (row != nullptr) {
        int32_t rc = row->handler(view, element, context, code, value, first, second);
        if (rc != 0) {
            return rc;
        }
    }
    return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
}

const char* prv_devices_view_path(tQxPopupContext*) { return "./Resources/popups/popup_manage_devices.view"; }

}  // namespace

// Putting each copy before the same sibling leaves the rows in index order, such as
// output-item[0], output-item[1] and so on up to the sibling. A missing sibling or template is
// reported for each wanted row and the loop goes on.
void Qxgui_PopupAudio_AddSiblingsBefore(PELUview* view, PELUelementHandle sibling, uint32_t count,
                                        const char* template_id, const char* id_format, const char* ns,
                                        const int32_t lines[3]) {
    PELUelementHandle parent = sibling != 0 ? peluGetParentElement(view, sibling, "*") : 0;
    for (uint32_t i = 0; i < count; ++i) {
        PELUelementHandle model = Find(view, template_id);
        PELUelementHandle copy = parent != 0 && model != 0 ? peluInsertBeforeElement(view, parent, sibling, model) : 0;
        if (copy == 0) {
            (void)glueReportError(22, "prv_add_new_sibling_before", lines[0]);
            continue;
        }
        char id[32];
        std::snprintf(id, sizeof(id), id_format, static_cast<int>(i));
        // A copy whose id cannot be set stays in the view but gets no ns.
        if (peluSetElementAttributeValue(view, copy, "id", id) != 0) {
            (void)glueReportError(22, "prv_add_new_sibling_before", lines[1]);
            continue;
        }
        if (peluSetElementAttributeValue(view, copy, "ns", ns) != 0) {
            (void)glueReportError(22, "prv_add_new_sibling_before", lines[2]);
        }
    }
}

// The bytes are written from last to first: 01 02 03 04 05 06 gives "06:05:04:03:02:01". The
// buffer needs all 18 bytes, 17 characters and the terminator.
void Qxgui_PopupAudio_FormatAddress(const tQxBtAddress* address, char text[18]) {
    const uint8_t* b = address->bytes;
    std::snprintf(text, 18, "%02hhx:%02hhx:%02hhx:%02hhx:%02hhx:%02hhx", b[5], b[4], b[3], b[2], b[1], b[0]);
}

// The 16 stands where AodClock gives sizeof its state, so it is the private data size and has to
// keep step with tQxSourceControlState. The callback is the shared template bound to this popup's
// table and state type.
const tQxPopupDescriptor g_qx_popup_source_control = {
    "SourceControl",
    &prv_source_notice,
    &prv_source_view_path,
    nullptr,
    11,
    16,
    1,
    &prv_child_callback<kSourceRows, sizeof(kSourceRows) / sizeof(kSourceRows[0]), tQxSourceControlState>};

// The 88 here, and the 144 in the next descriptor, are private data sizes in the same way and
// follow tQxOutputControlState and tQxManageDevicesState.
const tQxPopupDescriptor g_qx_popup_output_control = {
    "OutputControl", &prv_output_notice, &prv_output_view_path, nullptr, 11, 88, 1, &prv_output_callback};

const tQxPopupDescriptor g_qx_popup_manage_devices = {
    "ManageDevicers", &prv_devices_notice, &prv_devices_view_path, nullptr, 11, 144, 1, &prv_devices_callback};
