#pragma once
// Lines this process sends to the host system log, kept in memory for the test
// to read. Compile tests/support/qx_test_syslog.cpp into the test and link it with
// -Wl,--wrap=syslog.
#include <functional>
#include <string>
#include <vector>

// Every line logged since the last call, oldest first.
std::vector<std::string> QxTestSyslog_Take();
// The lines logged while f runs. Standard error is moved off any terminal
// meanwhile, so sinks that prefer a terminal use the system log.
std::vector<std::string> QxTestSyslog_During(const std::function<void()>& f);
