#include "qx_private/qx_service/qx_service_stdio.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"

static constexpr char kQxSource[] = "qx_private/qx_service/qx_service_stdio";

// Registered once by the console before its reader starts; read by the poll thread.
static std::atomic<tQxVosEventFlags*> s_flags{nullptr};
static std::atomic<uint32_t> s_bit{0};

void Qx_ServiceStdio_SetInputFlag(tQxVosEventFlags* flags, uint32_t bit) {
    s_bit.store(0);
    s_flags.store(flags);
    s_bit.store(flags != nullptr ? bit : 0);
}

void Qx_ServiceStdio_ClearInputFlag() {
    s_bit.store(0);
    s_flags.store(nullptr);
}

void Qx_ServiceStdio_Signal() {
    uint32_t bit = s_bit.load();
    tQxVosEventFlags* flags = s_flags.load();
    if (bit == 0 || flags == nullptr) {
        return;
    }
    QX_CHECK_AT(Qx_Vos_EventFlagsSet(flags, bit, 1) == kqx_ok, kQxSource, 41);
}

// ---- the reader at rest ----
//
// With nothing typed, the poll thread wakes the console reader every 10 ms only
// for it to find nothing. Left to itself the host wakes the reader on another
// processor, one that is idle, so every tick costs two processors leaving their
// idle state and an interrupt between them, several times the work of the two
// wake-ups. After QX_STDIO_REST_READS empty reads in a row (a second of quiet)
// the reader and the poll thread are held on the reader's processor; the first
// byte read lets both go before the reader does anything with it, so commands
// never run held.
static constexpr uint32_t QX_STDIO_REST_READS = 100;

// The thread that calls Qx_ServiceStdio_Poll, learnt on its first call from the
// thread table (0 until then: a caller outside the table is never held).
static std::atomic<tQxVosThreadHandle> s_poller{0};
// Reads that found nothing since the last byte or the last try to hold.
static std::atomic<uint32_t> s_empty_reads{0};
// The reader held with the poll thread; 0 while neither is held.
static std::atomic<tQxVosThreadHandle> s_held_reader{0};

static void prv_let_go() {
    const tQxVosThreadHandle reader = s_held_reader.exchange(0);
    if (reader != 0) {
        (void)Qx_Vos_ThreadRelease(reader);
        (void)Qx_Vos_ThreadRelease(s_poller.load());
    }
}

static void prv_hold_together() {
    // Counting starts again, so a host that refuses is asked once a second, not
    // on every tick.
    s_empty_reads.store(0);
    const tQxVosThreadHandle poller = s_poller.load();
    const tQxVosThreadHandle reader = Qx_Vos_ThreadGetCurrent();
    const int32_t processor = Qx_Vos_CurrentProcessor();
    if (poller == 0 || reader == 0 || reader == poller || processor < 0) {
        return;
    }
    if (Qx_Vos_ThreadHoldOnProcessor(reader, processor) != kqx_ok) {
        return;
    }
    if (Qx_Vos_ThreadHoldOnProcessor(poller, processor) != kqx_ok) {
        (void)Qx_Vos_ThreadRelease(reader);
        return;
    }
    s_held_reader.store(reader);
}

static void prv_note_read(uint32_t got) {
    if (got > 0) {
        s_empty_reads.store(0);
        if (s_held_reader.load() != 0) {
            prv_let_go();
        }
    } else if (s_held_reader.load() == 0 && s_empty_reads.fetch_add(1) + 1 >= QX_STDIO_REST_READS) {
        prv_hold_together();
    }
}

void Qx_ServiceStdio_Poll() {
    if (s_poller.load(std::memory_order_relaxed) == 0) {
        s_poller.store(Qx_Vos_ThreadGetCurrent());
    }
    if (feof(stdin)) {
        return;
    }
    Qx_ServiceStdio_Signal();
}

// Bytes the C library has already taken from the descriptor but nobody has read.
static bool prv_stdin_buffered() {
#ifdef __GLIBC__
    return stdin->_IO_read_ptr < stdin->_IO_read_end;
#else
    return false;
#endif
}

// True when getc cannot block: a byte is buffered or waiting, or the input has
// ended (getc then answers EOF at once).
static bool prv_byte_ready() {
    if (feof(stdin)) {
        return false;
    }
    if (prv_stdin_buffered()) {
        return true;
    }
    struct pollfd pfd = {STDIN_FILENO, POLLIN, 0};
    if (poll(&pfd, 1, 0) <= 0) {
        return false;
    }
    return (pfd.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

uint32_t Qx_ServiceStdio_Read(uint8_t* buffer, uint32_t count) {
    if (buffer == nullptr) {
        return 0;
    }
    uint32_t got = 0;
    while (got < count && prv_byte_ready()) {
        int c = getc(stdin);
        if (c == EOF) {
            break;
        }
        buffer[got++] = static_cast<uint8_t>(c);
    }
    prv_note_read(got);
    return got;
}

uint32_t Qx_ServiceStdio_Write(const void* data, uint32_t length) {
    if (data == nullptr || length == 0) {
        return 0;
    }
    size_t written = fwrite(data, 1, length, stdout);
    fflush(stdout);
    return static_cast<uint32_t>(written);
}

// ---- terminal ----

// The terminal's own modes, saved once before they are changed.
static struct termios s_saved_modes;
static std::atomic<bool> s_terminal_set{false};
static std::atomic<bool> s_handlers_installed{false};

// Signals whose default action ends the process; each restores the terminal
// first. SIGINT is among them: Ctrl-C still ends the process.
static constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT,
                                         SIGSEGV, SIGBUS, SIGFPE, SIGILL};

static void prv_restore_and_end(int sig) {
    Qx_ServiceStdio_TerminalRestore();
    // The handler was reset to the default when it ran: raising again ends the
    // process by the same signal, so the parent still sees why.
    raise(sig);
}

static void prv_restore_at_exit() { Qx_ServiceStdio_TerminalRestore(); }

void Qx_ServiceStdio_TerminalInit() {
    if (s_terminal_set.load() || !isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &s_saved_modes) != 0) {
        return;
    }
    if (!s_handlers_installed.exchange(true)) {
        struct sigaction action = {};
        action.sa_handler = prv_restore_and_end;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        for (int sig : kEndingSignals) {
            sigaction(sig, &action, nullptr);
        }
        atexit(prv_restore_at_exit);
    }
    struct termios modes = s_saved_modes;
    // Bytes reach the line editor as typed: arrow keys are its history, not "^[[A".
    modes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL));
    // Ctrl-S and Ctrl-Q are bytes, not a freeze of all output.
    modes.c_iflag &= static_cast<tcflag_t>(~IXON);
    // A pasted Ctrl-\ is a byte, not a core dump; Ctrl-C (ISIG, VINTR) stays.
    modes.c_cc[VQUIT] = _POSIX_VDISABLE;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    s_terminal_set.store(true);
    if (tcsetattr(STDIN_FILENO, TCSANOW, &modes) != 0) {
        s_terminal_set.store(false);
        Qx_DebugLog(kQxDebugLogLevel_Error, "standard input: the terminal keeps its modes");
    }
}

void Qx_ServiceStdio_TerminalRestore() {
    if (s_terminal_set.exchange(false)) {
        tcsetattr(STDIN_FILENO, TCSANOW, &s_saved_modes);
    }
}

bool Qx_ServiceStdio_EchoesInput() { return s_terminal_set.load(); }
