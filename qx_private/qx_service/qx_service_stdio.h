#pragma once
// The standard I/O service: tells the console reader that input is waiting.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// Called every 10 ms by "SerialPoll": sets the registered console input bit
// while standard input is not at its end.
void Qx_ServiceStdio_Poll();
