// The sensor readers of "sensor.update".
#include <cstring>

#include "products/common/src/vimo_stubs/qx_sim_control_protocol.h"

tQxSimCtlSensorReader Qx_SimControlProtocol_FindSensorReader(const char* sensor) {
    (void)sensor;
    return nullptr;
}
