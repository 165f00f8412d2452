#pragma once
// The standard I/O service: the byte transport of the test console. It reads and
// writes the process's standard input and output, and tells the console reader
// through its event flags when input may be waiting.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_flags.h"

// Registers the console's event-flag group and the bit that means "input may be
// waiting"; a bit of 0 registers nothing.
void Qx_ServiceStdio_SetInputFlag(tQxVosEventFlags* flags, uint32_t bit);
void Qx_ServiceStdio_ClearInputFlag();
// Called every 10 ms by "SerialPoll": sets the registered bit while standard
// input has something to read (a byte, or its end not yet read), so a reader
// with nothing to take is not woken; never once it has reached its end.
void Qx_ServiceStdio_Poll();
// Sets the registered bit without looking at standard input.
void Qx_ServiceStdio_Signal();
// Reads up to count bytes, one at a time, as long as input is waiting: 0 at end
// of file or when nothing is waiting. Never blocks. A read that leaves bytes in
// the stream's buffer sets the registered bit again.
uint32_t Qx_ServiceStdio_Read(uint8_t* buffer, uint32_t count);
// Writes to standard output and flushes at once; the bytes written.
uint32_t Qx_ServiceStdio_Write(const void* data, uint32_t length);

// While standard input is a terminal: puts it in the mode the console's line
// editor needs (bytes as typed, no echo, no flow control, no quit key; Ctrl-C
// still ends the process) and gives the terminal its own modes back at every end
// of the process (normal exit, a fatal signal, a fatal assertion's abort).
// Nothing when standard input is no terminal.
void Qx_ServiceStdio_TerminalInit();
// Gives the terminal its modes back now; for ends that skip the exit handlers.
// Safe in a signal handler; a second call does nothing.
void Qx_ServiceStdio_TerminalRestore();
// True while the terminal's own echo is off: the console echoes what it reads.
bool Qx_ServiceStdio_EchoesInput();
