#pragma once
// The console port: lines on the host log, error lines into the annotation log
// for applications that may write diagnostics, and copies to the developer
// bridge. The line and trace operations themselves are declared with the
// runtime's utilities (plumo_api_util.h).
#include <cstdint>

// Console kinds: 0 and 1 log, 2 info, 3 warning, 4 error.
constexpr uint32_t kQxConsoleLineSize = 128;

// Prints the text as it is on the host log.
void Qx_Plumoport_Console_Print(uint32_t kind, const char* text);
// The developer bridge's console kind of a console kind.
uint32_t Qx_Plumoport_Console_BridgeKind(uint32_t kind);
// Test hook: sees every line exactly as the host log gets it.
void Qx_Plumoport_Console_SetLineObserver(void (*observer)(uint32_t kind, const char* line));
