#pragma once
// The UI library's error lines: "PELU: file:line: Error code ..." through the log sink.
#include <cstdint>

// Writes one error line for whichever of message, text and where are given and
// returns result; 22 without writing when file is null. The file is shown from
// just after the last '/' or '\' among its first eight characters.
int32_t pelu_report_error(const char* file, int32_t line, int32_t code, const char* message, const char* text,
                          const char* where, int32_t result);
