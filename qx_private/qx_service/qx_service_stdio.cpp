#include "qx_private/qx_service/qx_service_stdio.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "qx_private/qx_system/qx_debug_log.h"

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

// ---- the reader ----
//
// The poll thread raises the reader's bit only while there is something to
// take: a byte in the stream's buffer or on the descriptor, or the input's end.
// A console at rest is then never woken to find nothing. No wake is lost:
// readiness is looked at again on every tick for as long as it lasts, and a
// read that leaves bytes in the stream's buffer, where the descriptor no longer
// shows them, raises the bit again itself.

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

void Qx_ServiceStdio_Poll() {
    if (prv_byte_ready()) {
        Qx_ServiceStdio_Signal();
    }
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
    if (got == count && got > 0 && prv_stdin_buffered()) {
        Qx_ServiceStdio_Signal();
    }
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
static constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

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
