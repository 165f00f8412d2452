/*
 * Formats console messages and stack traces and hands them to the host log, the observers, the
 * annotation log and the developer bridge. Every printed line passes through one helper, which
 * writes the host log, tells the line observer and, for kind 4, may write an annotation. Log and
 * Trace then also go to the bridge, by a positioned hook when the host has one and by a plain
 * message otherwise; Print stops before the bridge. The two observers differ: the console observer
 * gets the bare text, the line observer the finished line.
 */
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_console.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_small.h"
#include "qx_private/qx_system/qx_debug_log.h"

static std::atomic<void (*)(uint32_t, const char*)> s_console_observer{nullptr};
static std::atomic<void (*)(uint32_t, const char*)> s_line_observer{nullptr};

static constexpr uint32_t kDiagnosticPermission = 14;

void Qx_Plumoport_Console_SetObserver(void (*observer)(uint32_t level, const char* text)) {
    s_console_observer = observer;
}

void Qx_Plumoport_Console_SetLineObserver(void (*observer)(uint32_t kind, const char* line)) {
    s_line_observer = observer;
}

// The bridge's scale is one lower, with both log kinds falling together: 4 gives 3, 2 gives 1, and
// 1 and 0 both give 0.
uint32_t Qx_Plumoport_Console_BridgeKind(uint32_t kind) {
    switch (kind) {
        case 4: return 3;
        case 3: return 2;
        case 2: return 1;
        default: return 0;
    }
}

static void prv_annotate_text(const char* text) {
    tQxPlumoAnnotation a = {};
    a.type = 5;
    a.subtype = 3;
    a.header[0] = 14;
    size_t n = strlen(text);
    // Text beyond the data field is cut. No terminator is copied, so the length field marks the
    // end.
    if (n > sizeof(a.data)) {
        n = sizeof(a.data);
    }
    memcpy(a.data, text, n);
    a.length = static_cast<uint8_t>(n);
    Qx_Plumoport_WriteAnnotation(&a);
}

// The host log and, for error lines, the annotation log.
static void prv_print_line(uint32_t kind, const char* line) {
    Qx_Print_String(line);
    auto observer = s_line_observer.load();
    if (observer != nullptr) {
        observer(kind, line);
    }
    // The context is tested first, so the permission is only asked about when there is an
    // application.
    if (kind == 4 && Qx_Plumoport_GetContext() != nullptr && Qx_Plumoport_HasPermission(kDiagnosticPermission)) {
        prv_annotate_text(line);
    }
}

static void prv_observe(uint32_t kind, const char* text) {
    auto observer = s_console_observer.load();
    if (observer != nullptr) {
        observer(kind, text);
    }
}

void Qx_Plumoport_Console_Print(uint32_t kind, const char* text) {
    if (text == nullptr) {
        return;
    }
    prv_print_line(kind, text);
    prv_observe(kind, text);
}

// A frame of code that has no source file (an evaluated expression) has no
// name: it is printed as "(null)", the text a missing source has everywhere.
static const char* prv_source_name(const char* name) { return name != nullptr ? name : "(null)"; }

void Qx_Plumoport_Console_Log(uint32_t level, const char* source, uint32_t line, uint32_t column, const char* text,
                              bool line_end) {
    if (text == nullptr) {
        return;
    }
    // Holds 127 characters and a terminator. A longer line is cut, its line end included, but the
    // console observer and the bridge still get the whole text.
    char buffer[kQxConsoleLineSize];
    int n = snprintf(buffer, sizeof(buffer), "%s:%u:%u> %s%s", prv_source_name(source), line + 1, column + 1, text,
                     line_end ? "\r\n" : "");
    if (n < 0) {
        return;
    }
    prv_print_line(level, buffer);
    prv_observe(level, text);
    const tQxPlumoportHostHooks* h = Qx_Plumoport_GetHostHooks();
    if (h == nullptr) {
        return;
    }
    uint32_t kind = Qx_Plumoport_Console_BridgeKind(level);
    // The bridge gets the positions as they came in, counted from 0, and the source may be null
    // here.
    if (h->send_console_at != nullptr) {
        h->send_console_at(kind, source, static_cast<int32_t>(line), static_cast<int32_t>(column), text);
    } else {
        Qx_Plumoport_SendHostConsoleMessage(kind, text);
    }
}

// Types 1 and 2 print as errors, so their lines can reach the annotation log; other types print as
// kind 0. Both the stack and the text may be null.
void Qx_Plumoport_Console_Trace(uint32_t type, const tPlumoStack* stack, const char* text, bool line_end) {
    uint32_t kind = (type == 1 || type == 2) ? 4 : 0;
    uint64_t count = stack != nullptr ? stack->frame_count : 0;
    char buffer[kQxConsoleLineSize];
    if (text != nullptr) {
        if (count > 0) {
            snprintf(buffer, sizeof(buffer), "%s:%u:%u> %s%s", prv_source_name(stack->names[0]), stack->lines[0] + 1,
                     stack->columns[0] + 1, text, line_end ? "\r\n" : "");
        } else {
            // Without frames there is no position, so the prefix is "(null):0:0> ", with zeros not
            // raised by one.
            snprintf(buffer, sizeof(buffer), "%s:%u:%u> %s%s", prv_source_name(nullptr), 0u, 0u, text,
                     line_end ? "\r\n" : "");
        }
        prv_print_line(kind, buffer);
        prv_observe(kind, text);
    }
    // Frames are printed even when there is no text, always with a line end, and the console
    // observer does not get them. Frame 0 appears here again after serving as the prefix.
    for (uint64_t i = 0; i < count; ++i) {
        snprintf(buffer, sizeof(buffer), "  at %s:%u:%u\r\n", prv_source_name(stack->names[i]), stack->lines[i] + 1,
                 stack->columns[i] + 1);
        prv_print_line(kind, buffer);
    }
    const tQxPlumoportHostHooks* h = Qx_Plumoport_GetHostHooks();
    if (h == nullptr) {
        return;
    }
    uint32_t bridge_kind = type == 2 ? 2 : (type == 1 ? 1 : 0);
    if (h->send_trace != nullptr) {
        // A missing stack is passed as count 0 with null arrays, and a missing text as an empty
        // string.
        h->send_trace(bridge_kind, text != nullptr ? text : "", count, stack != nullptr ? stack->names : nullptr,
                      stack != nullptr ? stack->lines : nullptr, stack != nullptr ? stack->columns : nullptr);
    } else if (text != nullptr) {
        Qx_Plumoport_SendHostConsoleMessage(3, text);
    }
}
