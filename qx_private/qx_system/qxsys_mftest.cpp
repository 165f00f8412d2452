/*
 * Runs a line-based console on two threads that meet through a ready flag. The Tx thread creates
 * the output queue, the response semaphore and the input flags, raises the flag, then drains the
 * queue to standard output. The Rx thread waits for that flag and for the start-up stages, runs
 * the configured start-up commands, then loops over key hook, prompt, line editing and dispatch.
 * Start-up commands and typed lines share one line buffer, so both belong on the Rx thread.
 * Prompts go through the queue, while the terminal echo is written directly.
 */
#include "qx_private/qx_system/qxsys_mftest.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_platform_stubs_sim.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_service/qx_service_stdio.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_init_tracking.h"
#include "qx_private/qx_system/qxsys_mftest_cli.h"
#include "qx_private/qx_util/qxutil_version.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_flags.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_semaphore.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr char kQxSource[] = "qx_private/qx_system/qxsys_mftest";
static constexpr char kRootPrompt[] = "\r\nmfgtst $ ";
static constexpr char kProductWord[] = "Arvok";
static constexpr uint32_t QX_MFTEST_VERSION_SIZE = 18;
static constexpr uint32_t QX_MFTEST_BUILD_ID_SIZE = 64;
static constexpr uint32_t QX_MFTEST_STARTUP_ASSERT_TYPE = 78;

#ifndef QX_SOURCE_REVISION
#define QX_SOURCE_REVISION ""
#endif

// Set once by the Tx thread, read by any writer without a lock.
static std::atomic<bool> s_tx_ready{false};
// Checked in Qx_Mftest_Write before queueing, so muting affects neither text already queued nor
// the direct terminal echo.
static std::atomic<bool> s_muted{false};
static std::atomic<bool> s_echo{true};
// While a hook is set, input bytes go to it instead of the line editor, and the Tx thread discards
// queued text.
static std::atomic<tQxMftestKeyHookFn> s_key_hook{nullptr};
static std::atomic<uint32_t> s_startup_wait_ms{QX_MFTEST_STARTUP_WAIT_MS};
static std::atomic<tQxMftestReadyWaitFn> s_ready_wait{nullptr};
// A plain variable: the Tx thread writes it before raising s_tx_ready, so other threads must see
// that flag true before using it.
static tQxVosMsgQueueHandle s_out_queue = 0;
static tQxVosSemaphore s_wait_rsp;
static tQxVosEventFlags s_input_flags;
// Only the Rx thread touches the line buffer.
static char s_line[QX_MFTEST_LINE_BUFFER_SIZE];

char* Qx_Mftest_GetLineBuffer() { return s_line; }
void Qx_Mftest_SetOutputEnabled(bool enabled) { s_muted.store(!enabled); }
void Qx_Mftest_SetEcho(bool on) { s_echo.store(on); }
bool Qx_Mftest_GetEcho() { return s_echo.load(); }
void Qx_Mftest_SetStartupWaitMs(uint32_t ms) { s_startup_wait_ms.store(ms); }
void Qx_Mftest_SetReadyWait(tQxMftestReadyWaitFn wait) { s_ready_wait.store(wait); }

// ---- output ----

void Qx_Mftest_Write(uint32_t length, const void* bytes) {
    if (length == 0 || bytes == nullptr || !s_tx_ready.load() || s_muted.load()) {
        return;
    }
    const uint8_t* text = static_cast<const uint8_t*>(bytes);
    for (uint32_t done = 0; done < length;) {
        // Each message holds a 4-byte length and up to 44 bytes of text, 48 in all. A text of 100
        // bytes goes out as pieces of 44, 44 and 12. Only a piece is queued as a unit, so longer
        // texts from two threads can interleave.
        uint32_t piece = length - done < QX_MFTEST_OUT_TEXT ? length - done : QX_MFTEST_OUT_TEXT;
        uint8_t payload[QX_MFTEST_OUT_PAYLOAD] = {};
        memcpy(payload, &piece, sizeof(piece));
        memcpy(payload + sizeof(piece), text + done, piece);
        for (;;) {
            eQxStatus rc = Qx_Vos_MsgQueueSend(s_out_queue, kqx_msg_mftest_output, 0, 0, payload, sizeof(payload));
            if (rc == kqx_ok) {
                break;
            }
            QX_CHECK_AT(rc == kqx_queue_full, kQxSource, 77);
            // A full queue is retried until the Tx thread takes a message. Since that thread is
            // the one draining it, it must not call this function itself.
            Qx_Vos_Yield();
        }
        done += piece;
    }
}

void Qx_Mftest_PrintPrompt(const char* text) {
    if (text == nullptr) {
        text = "\r\n $";
    }
    Qx_Mftest_Write(static_cast<uint32_t>(strlen(text)), text);
}

void Qx_Mftest_WriteRaw(const void* bytes, uint32_t length, bool yield) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    while (length > 0) {
        // The service may accept fewer bytes than offered; the pointer and the remaining length
        // advance by what it took, and the loop offers the rest.
        uint32_t n = Qx_ServiceStdio_Write(p, length);
        p += n;
        length -= n;
        if (length > 0 && yield) {
            Qx_Vos_Yield();
        }
    }
}

bool Qx_Mftest_IsTxReady() { return s_tx_ready.load(); }

void Qx_Mftest_RunTxThread(void* arg) {
    (void)arg;
    // Stops a second Tx thread from replacing the queue and semaphore that others already use.
    QX_CHECK_AT(!s_tx_ready.load(), kQxSource, 105);
    s_out_queue = Qx_Vos_MsgQueueCreate("MftstTx", QX_MFTEST_OUT_DEPTH, QX_MFTEST_OUT_PAYLOAD);
    QX_CHECK_AT(s_out_queue > 0, kQxSource, 107);
    QX_CHECK_AT(Qx_Vos_SemaphoreCreate(&s_wait_rsp, "MfgWaitRsp", 0) == kqx_ok, kQxSource, 108);
    Qx_Mftest_InputInit();
    // Raised only after the queue, semaphore and input flags exist, because writers and the Rx
    // thread start using them as soon as they see it.
    s_tx_ready.store(true);
    for (;;) {
        uint8_t payload[QX_MFTEST_OUT_PAYLOAD] = {};
        uint16_t type = 0;
        uint16_t subtype = 0;
        uint32_t time = 0;
        uint32_t length = 0;
        eQxStatus rc =
            Qx_Vos_MsgQueueReceive(s_out_queue, -1, &type, &subtype, &time, payload, sizeof(payload), &length);
        QX_CHECK_AT(rc == kqx_ok, kQxSource, 117);
        // The message has already been received when the hook is checked, so its text is dropped
        // but the queue keeps moving and writers don't get stuck on a full one.
        if (s_key_hook.load() == nullptr) {
            uint32_t n = 0;
            memcpy(&n, payload, sizeof(n));
            // Keeps the write inside the payload whatever length the message carries.
            if (n > QX_MFTEST_OUT_TEXT) {
                n = QX_MFTEST_OUT_TEXT;
            }
            Qx_Mftest_WriteRaw(payload + sizeof(n), n, true);
        }
        Qx_Vos_ThreadIdleHook();
    }
}

// ---- input ----

void Qx_Mftest_InputInit() {
    QX_CHECK_AT(Qx_Vos_EventFlagsCreate(&s_input_flags, "Serial Cmd EFlag") == kqx_ok, kQxSource, 137);
    Qx_ServiceStdio_SetInputFlag(&s_input_flags, QX_MFTEST_INPUT_BIT);
}

// Waits for any of the six input bits and consumes those it returns. Without rc_out any status but
// ok is fatal; with it the caller judges the status, which a timed wait needs.
static uint32_t prv_wait_input(uint32_t timeout_ms, eQxStatus* rc_out) {
    uint32_t flags = 0;
    eQxStatus rc = Qx_Vos_EventFlagsWait(&s_input_flags, QX_MFTEST_INPUT_MASK, &flags, 0, 1, timeout_ms);
    if (rc_out != nullptr) {
        *rc_out = rc;
    } else {
        QX_CHECK_AT(rc == kqx_ok, kQxSource, 147);
    }
    return flags;
}

// Puts back bits that a wait consumed, so that the next wait returns at once instead of sleeping
// while input is still unread.
static void prv_reset_flags(uint32_t flags) {
    if (flags != 0) {
        QX_CHECK_AT(Qx_Vos_EventFlagsSet(&s_input_flags, flags, 1) == kqx_ok, kQxSource, 154);
    }
}

static constexpr uint8_t kEscapeByte = 27;

// A terminal the standard-input service has set up does not echo, so what the
// editor took in as text is echoed here, the way the terminal itself would have:
// the character, an erase for a backspace that removed one, a line end. Like the
// terminal's echo it is written at once, not queued, so it comes before whatever
// the line's command prints directly.
static void prv_terminal_echo(uint8_t byte, uint16_t before, uint16_t after, bool done) {
    if (done) {
        Qx_ServiceStdio_Write("\r\n", 2);
    } else if (byte == 8 || byte == 127) {
        // A backspace on an empty line leaves the cursor at 0 before and after, so nothing is
        // erased and the prompt stays intact.
        if (after < before) {
            Qx_ServiceStdio_Write("\b \b", 3);
        }
    } else if (byte >= 0x20 || byte == '\t') {
        Qx_ServiceStdio_Write(&byte, 1);
    }
}

void Qx_Mftest_ReadLine(uint32_t limit, char* buffer, const char* prompt, bool echo) {
    uint16_t cursor = 0;
    for (;;) {
        uint32_t flags = prv_wait_input(QX_VOS_WAIT_FOREVER, nullptr);
        if ((flags & QX_MFTEST_INPUT_BIT) == 0) {
            continue;
        }
        uint8_t byte = 0;
        // One wake-up can stand for many bytes, so input is read until none is left or a line is
        // complete. Bytes after the line end stay with the service for the next call.
        while (Qx_ServiceStdio_Read(&byte, 1) == 1) {
            const uint16_t before = cursor;
            // Taken before the editor sees the byte, since handling it can change the escape
            // state; a byte that belongs to an escape sequence must not be echoed as text.
            const bool key = byte == kEscapeByte || Qx_Mftest_EditorInEscape();
            const bool done = Qx_Mftest_EditLine(byte, limit, buffer, &cursor, prompt, echo);
            if (!key && Qx_ServiceStdio_EchoesInput()) {
                prv_terminal_echo(byte, before, cursor, done);
            }
            if (done) {
                Qx_Mftest_HistoryAdd(buffer);
                // More lines may already be waiting: the next read starts at once.
                prv_reset_flags(flags);
                return;
            }
        }
    }
}

// Returns as soon as something has been read, so the result can be less than count. A negative
// limit means no time limit.
uint32_t Qx_Mftest_ReadBytes(uint8_t* buffer, uint32_t count, int32_t time_limit_ms) {
    uint32_t start = Qx_Vos_GetTicksMs();
    uint32_t got = 0;
    uint32_t flags = 0;
    for (;;) {
        uint32_t wait = QX_VOS_WAIT_FOREVER;
        if (time_limit_ms >= 0) {
            uint32_t spent = Qx_Vos_GetTicksMs() - start;
            // The limit covers the whole call, not each wait: with a limit of 100 ms and 30 spent,
            // the next wait is 70, and with 120 spent it is 0. The unsigned subtraction stays
            // right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 gives 32.
            wait = spent >= static_cast<uint32_t>(time_limit_ms) ? 0 : static_cast<uint32_t>(time_limit_ms) - spent;
        }
        eQxStatus rc = kqx_ok;
        flags = prv_wait_input(wait, &rc);
        if (rc == kqx_timeout) {
            return 0;
        }
        QX_CHECK_AT(rc == kqx_ok, kQxSource, 190);
        if ((flags & QX_MFTEST_INPUT_BIT) != 0 && count != 0) {
            got = Qx_ServiceStdio_Read(buffer, count);
            if (got < count) {
                // A short read means the input ran dry, so the bit must not be put back below.
                flags &= ~QX_MFTEST_INPUT_BIT;
            }
        }
        if (got > 0) {
            break;
        }
    }
    // A caller taking single bytes comes back for the next one, and more may be waiting, so the
    // consumed bits are set again.
    if (count == 1) {
        prv_reset_flags(flags);
    }
    return got;
}

void Qx_Mftest_SetKeyHook(tQxMftestKeyHookFn hook) {
    tQxMftestKeyHookFn expected = nullptr;
    if (hook == nullptr) {
        s_key_hook.store(nullptr);
        return;
    }
    // Check and store are one atomic step, so of two threads installing a hook at the same time
    // only one succeeds and the other hits the assertion.
    QX_CHECK_AT(s_key_hook.compare_exchange_strong(expected, hook), kQxSource, 213);
}

void Qx_Mftest_ServeKeyHook() {
    // The hook is loaded once, so clearing it from elsewhere does not end this loop; only a true
    // return from the hook does.
    tQxMftestKeyHookFn hook = s_key_hook.load();
    if (hook == nullptr) {
        return;
    }
    for (;;) {
        uint8_t byte = 0;
        if (Qx_Mftest_ReadBytes(&byte, 1, -1) == 1 && hook(byte)) {
            break;
        }
    }
    s_key_hook.store(nullptr);
}

// The semaphore starts at 0 and is created by the Tx thread, so this pair is usable only once Tx
// is ready. A signal given before the wait is kept and lets the wait pass.
void Qx_Mftest_SignalResponse() { QX_CHECK_AT(Qx_Vos_SemaphoreGive(&s_wait_rsp) == kqx_ok, kQxSource, 229); }

void Qx_Mftest_WaitResponse() {
    QX_CHECK_AT(Qx_Vos_SemaphoreTake(&s_wait_rsp, QX_VOS_WAIT_FOREVER) == kqx_ok, kQxSource, 232);
}

// ---- Rx thread ----

static void prv_banner() {
    Qx_DebugLog(kQxDebugLogLevel_Always, "Houston, this is %s!!", kProductWord);
    Qx_DebugLog(kQxDebugLogLevel_Always, "Press ? anytime for help");
    char version[QX_MFTEST_VERSION_SIZE] = {};
    QX_CHECK_AT(Qxutil_Version_ToString(version, sizeof(version)), kQxSource, 242);
    Qx_DebugLog(kQxDebugLogLevel_Always, "Version: %s (%s %s): %s", version, __DATE__, __TIME__, QX_SOURCE_REVISION);
    char build_id[QX_MFTEST_BUILD_ID_SIZE] = {};
    Qxsys_GetBuildId(build_id, sizeof(build_id));
    // Guarantees a terminated string for the %s below, whatever was copied in.
    build_id[sizeof(build_id) - 1] = '\0';
    Qx_DebugLog(kQxDebugLogLevel_Always, "GNU_BUILD_ID: %s", build_id);
}

// Builds a command in the shared line buffer and dispatches it as if typed. The format must take
// exactly one argument: %s when text is given, %d when it is null. A command longer than the
// buffer is cut to 1123 characters.
static void prv_startup_line(const char* format, const char* text, int32_t number, bool announce) {
    if (text != nullptr) {
        snprintf(s_line, sizeof(s_line), format, text);
    } else {
        snprintf(s_line, sizeof(s_line), format, number);
    }
    if (announce) {
        Qx_Print_Format("%s: executing %s\n", "Qx_Mftest_RunRxThread", s_line);
        // Flushed so the announcement appears before anything the command itself writes.
        fflush(stdout);
    }
    Qx_Mftest_Dispatch(Qx_Mftest_GetRootTable(), sizeof(s_line), s_line);
}

// Guards s_startup, whose four fields must be replaced and copied as one set.
static tQxVosLazyMutex s_startup_mutex = {{}, {}, "MftestStartup"};
static tQxMftestStartup s_startup = {nullptr, nullptr, nullptr, 0};

void Qx_Mftest_SetStartup(const tQxMftestStartup* startup) {
    tQxVosLock lock(&s_startup_mutex);
    s_startup = startup != nullptr ? *startup : tQxMftestStartup{nullptr, nullptr, nullptr, 0};
}

// The order is fixed: locale, delay, alias script, script. With locale "fr", delay 200, alias
// script "a" and script "b", it dispatches "apps locale fr", "sleep 200", "script a" and "script
// b". The delay needs a script to take effect, yet it also comes before the alias script.
void Qx_Mftest_RunStartupCommands(const tQxMftestStartup* startup) {
    if (startup->locale != nullptr) {
        snprintf(s_line, sizeof(s_line), "apps locale %s", startup->locale);
        Qx_Print_Format("%s: setting locale using \"%s\"\n", "Qx_Mftest_RunRxThread", s_line);
        fflush(stdout);
        Qx_Mftest_Dispatch(Qx_Mftest_GetRootTable(), sizeof(s_line), s_line);
    }
    if (startup->script != nullptr && startup->script_delay_ms > 0) {
        prv_startup_line("sleep %d", nullptr, startup->script_delay_ms, false);
    }
    if (startup->alias_script != nullptr) {
        prv_startup_line("script %s", startup->alias_script, 0, true);
    }
    if (startup->script != nullptr) {
        prv_startup_line("script %s", startup->script, 0, true);
    }
}

void Qx_Mftest_RunRxThread(void* arg) {
    (void)arg;
    while (!s_tx_ready.load()) {
        Qx_Vos_Sleep(1);
    }
    // This thread's own stage is one of the nine awaited next, so it has to be marked first or the
    // wait could never succeed.
    QX_CHECK_AT(Qxsys_InitTracking_SetStage(kqx_init_stage_mftest) == kqx_ok, kQxSource, 287);
    uint32_t wait_ms = s_startup_wait_ms.load();
    eQxStatus rc = Qxsys_InitTracking_WaitAllTimeout(wait_ms);
    // A missing stage is fatal, unlike a failed ready wait below, so the reason is logged first.
    if (rc != kqx_ok) {
        ASSERT_Log(QX_MFTEST_STARTUP_ASSERT_TYPE, reinterpret_cast<uintptr_t>(&Qx_Mftest_RunRxThread), kQxSource, 291,
                   "Qx_Mftest_RunRxThread", "0");
        Qx_DebugLog(kQxDebugLogLevel_Always, "################");
        Qx_DebugLog(kQxDebugLogLevel_Always, "Houston, we have a problem");
        Qx_DebugLog(kQxDebugLogLevel_Always, "System thread initialization failed to complete in %dmS (status code %d)",
                    static_cast<int>(wait_ms), static_cast<int>(rc));
        Qx_DebugLog(kQxDebugLogLevel_Always, "################");
        QX_FATAL_AT(kQxSource, 299);
    }
    prv_banner();
    const tQxMftestReadyWaitFn ready_wait = s_ready_wait.load();
    if (ready_wait != nullptr) {
        // Gets the full limit again rather than what the stages left over, so with the default of
        // 60000 ms the two waits together can take up to 120 seconds.
        const eQxStatus ready = ready_wait(wait_ms);
        if (ready != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "The system did not come up in %u ms (status %d): commands may fail",
                        static_cast<unsigned>(wait_ms), static_cast<int>(ready));
        }
    }
    tQxMftestStartup startup;
    {
        tQxVosLock lock(&s_startup_mutex);
        // Copied under the lock and run after its release, so a long script doesn't hold up
        // Qx_Mftest_SetStartup. A later call to it has no effect on this run.
        startup = s_startup;
    }
    Qx_Mftest_RunStartupCommands(&startup);
    for (;;) {
        Qx_Vos_ThreadIdleHook();
        // Comes before the prompt, so a hook installed by the command just dispatched receives the
        // next input, and prompting resumes when it is done.
        Qx_Mftest_ServeKeyHook();
        Qx_Mftest_PrintPrompt(kRootPrompt);
        // The echo setting is read for each line, so a change made by a command applies from the
        // next one.
        Qx_Mftest_ReadLine(sizeof(s_line), s_line, kRootPrompt, s_echo.load());
        Qx_Mftest_Dispatch(Qx_Mftest_GetRootTable(), sizeof(s_line), s_line);
    }
}
