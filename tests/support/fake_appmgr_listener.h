#pragma once
// Stands in for the system application as the application manager's listener:
// its own queue, registered with the manager, read on a thread of its own, every
// announcement recorded, and the announcements that wait (codes 2, 3 and 9)
// answered on the manager's reply queue after an optional hook has run.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

struct FakeAppmgrNotice {
    uint16_t code;
    uint8_t uuid[16];
    uint32_t index;
    uint32_t app_type;
};

class FakeAppmgrListener {
public:
    // Runs on the listener's thread before an answer is posted.
    using Hook = std::function<void(uint16_t code)>;

    explicit FakeAppmgrListener(const char* queue_name = "FakeAppLsn", Hook hook = nullptr);
    ~FakeAppmgrListener();  // unregisters and stops the thread

    tQxVosMsgQueueHandle queue() const { return queue_; }
    std::vector<FakeAppmgrNotice> notices();
    std::vector<uint16_t> codes();
    // The codes once at least n have arrived, or what came within timeout_ms.
    std::vector<uint16_t> codes_after(size_t n, int timeout_ms = 5000);
    void clear();

private:
    void run();

    tQxVosMsgQueueHandle queue_ = 0;
    Hook hook_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<FakeAppmgrNotice> notices_;
    std::thread thread_;
};
