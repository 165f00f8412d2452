#pragma once
// The timer port: two one-shot system timers on the application queue (kind 0
// the script timers, kind 1 the messaging module's), the wall clock in
// milliseconds, and the clock port's repeating wall-clock timer.
#include <cstdint>

void Qx_Plumoport_Timer_Create(uint32_t kind);
void Qx_Plumoport_Timer_Delete(uint32_t kind);
void Qx_Plumoport_Timer_Start(uint32_t ms, uint32_t kind);
uint64_t Qx_Plumoport_Timer_NowMs();
// Granularity 0 stops the clock; 1, 2 and 3 tick every second, minute or hour.
void Qx_Plumoport_Clock_Start(uint32_t granularity);
void Qx_Plumoport_Clock_Stop();
