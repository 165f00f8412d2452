#pragma once
// The UI library's log sink: one line at a time to standard error when it is a
// terminal, otherwise to the host system log.
#include <cstdarg>

// Formats with pelu_vsnprintf into the shared 1024-byte line (longer lines are cut)
// under the sink's spin lock; nothing while the sink is disabled.
void pelu_log(const char* format, ...);
// Writes a ready-made line the same way, without the lock.
void pelu_log_text(const char* text);
// Sets the enable word; returns the previous one.
int pelu_set_log_enabled(int on);
// The host system log: the text is never taken as a format.
void pelu_host_log(const char* text);
void pelu_host_logv(const char* format, va_list args);
