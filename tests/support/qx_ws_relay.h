#pragma once
// A real websocket peer for the tests: tests/support/qx_ws_relay.py, run with
// Debian's /usr/bin/python3 and python3-websockets on a free loopback port. The
// test sends it JSON commands and waits for its JSON event lines (see the
// script for both). The process is killed when the record goes away.
#include <sys/types.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/qx_test_wait.h"

class QxWsRelay {
public:
    QxWsRelay() = default;
    ~QxWsRelay();
    QxWsRelay(const QxWsRelay&) = delete;
    QxWsRelay& operator=(const QxWsRelay&) = delete;

    // Starts the relay; false when it did not report its port within 10 s.
    bool Start();
    // Runs tests/support/qx_ws_client.py instead: a client of url (sending an
    // Origin header when origin is given), with the same commands and events.
    bool StartClient(const std::string& url, const std::string& origin = "");
    int port() const { return port_; }
    std::string Url(const std::string& path = "/x") const;
    // Writes one command line (a JSON object).
    void Command(const std::string& json);
    // Has the relay send text to the open connection as one text message.
    void SendText(const std::string& text);
    // Waits for the next event line (after the ones already taken) for which
    // match holds, skipping the others; empty on timeout.
    std::string WaitFor(const std::function<bool(const std::string&)>& match, int timeout_ms = QX_TEST_WAIT_LIMIT_MS);
    // Sends a JSON-RPC request as text and waits for the peer's next message
    // that is not a request of its own (its answer); the answer's text, empty
    // on timeout.
    std::string Ask(const std::string& request, int timeout_ms = QX_TEST_WAIT_LIMIT_MS);
    // Waits for the next event whose "ev" is ev.
    std::string WaitEvent(const std::string& ev, int timeout_ms = QX_TEST_WAIT_LIMIT_MS);
    // The next event of any kind, or empty when none comes within timeout_ms.
    std::string Next(int timeout_ms);
    // Drops every event received so far.
    void Clear();

    // A member of an event line: strings unquoted, objects as text; empty when absent.
    static std::string Field(const std::string& line, const std::string& key);

private:
    bool Spawn(const char* script_name, const std::vector<std::string>& args);
    void ReadLoop();

    pid_t pid_ = -1;
    int to_child_ = -1;
    int from_child_ = -1;
    int port_ = 0;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable cond_;
    std::deque<std::string> lines_;
    bool ended_ = false;
};
