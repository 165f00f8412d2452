#include "qx_private/qx_system/qxsys_notification.h"

eQxStatus Qxsys_Notif_Init() { return kqx_ok; }
