#include "qx_private/qx_service/qx_service_stdio.h"

void Qx_ServiceStdio_Poll() {}
