#pragma once
// The "file-transfer" module (row "file-transfer"): the inbox of files the
// companion sent (its "newfile" event and nextFile), the outbox that stages data
// or files for the companion, and one FileTransfer object per staged file whose
// readyState follows the service's progress reports.
#include <cstdint>

#include "qx_libs/plumojs/src/engine/qx_js_engine.h"

// FileTransfer states, as readyState names them.
enum eQxJsFileTransferState : uint32_t {
    kqx_jsft_pending = 0,
    kqx_jsft_transferring = 1,
    kqx_jsft_transferred = 2,
    kqx_jsft_canceled = 3,
    kqx_jsft_error = 4,
};

constexpr uint32_t kQxJsFtNameMax = 64;

void Qx_JsAPI_FileTransfer_Init();
tQxJsValue Qx_JsAPI_FileTransfer_Get();
void Qx_JsAPI_FileTransfer_Deinit();
// A received file waits: "onnewfile" and "newfile" on the inbox, or remembered
// until the module is loaded.
void plumo_filetransfer_new_inbound();
// A progress report of a staged file, as a state above.
void plumo_filetransfer_state_changed(uint16_t file_id, uint32_t state);
// The state a progress report's status stands for (1 to 4; anything else is the
// error state, logged).
uint32_t plumo_filetransfer_state_of_status(uint32_t status);
// True for a valid outgoing file name; the reason of a refusal is logged.
bool plumo_filetransfer_name_valid(const char* name);
