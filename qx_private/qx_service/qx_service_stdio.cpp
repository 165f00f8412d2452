#include "qx_private/qx_service/qx_service_stdio.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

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

void Qx_ServiceStdio_Poll() {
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
