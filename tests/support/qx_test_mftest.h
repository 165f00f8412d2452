#pragma once
// Console lines run in the test's own process, without the simulator around them.
#include <string>

#include "qx_private/qx_system/qxsys_mftest_cli.h"

// Runs one line through table as the console hands it over (in a buffer of the
// console's line limit) and gives back what it printed.
std::string QxTest_MftestLine(const tQxMftestCmd* table, const std::string& line);
