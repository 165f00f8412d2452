#include "qx_private/qx_service/qx_service_location.h"

eQxStatus Qx_ServiceLocation_Init() { return kqx_ok; }
