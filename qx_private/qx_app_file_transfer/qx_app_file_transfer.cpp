#include "qx_private/qx_app_file_transfer/qx_app_file_transfer.h"

eQxStatus Qx_AppFileTransfer_Init() { return kqx_ok; }
