#include "products/common/src/vimo_stubs/qx_service_sensorhub_sim.h"

void Qx_ServiceSensorHub_Init() {}
