#pragma once
// The test console's threads: line input on "MftestRxDriver", output on "MftestTxDriver".
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// Body of "MftestRxDriver": stage 8, waits at most 60 s for the system, then reads console lines.
void Qx_Mftest_RunRxThread(void* arg);
// Body of "MftestTxDriver": drains the console output queue "MftstTx" to standard output.
void Qx_Mftest_RunTxThread(void* arg);
