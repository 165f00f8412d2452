/*
 * Receives application manager notices on a queue and thread of its own, stores them under a
 * mutex, and answers those that expect a reply. Tests read copies of the stored list from their
 * own thread.
 */
#include "tests/support/fake_appmgr_listener.h"

#include <chrono>
#include <cstring>

#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qxsys_app_mgr_notify.h"

FakeAppmgrListener::FakeAppmgrListener(const char* queue_name, Hook hook) : hook_(std::move(hook)) {
    queue_ = Qx_Vos_MsgQueueCreate(queue_name, 16, QXSYS_APPMGR_NOTICE_SIZE);
    Qxsys_Appmgr_RegisterListener(queue_);
    thread_ = std::thread([this] { run(); });
}

FakeAppmgrListener::~FakeAppmgrListener() {
    // The order matters: unregister while the queue still exists, let the thread finish, and
    // delete the queue last because run() reads from it.
    Qxsys_Appmgr_UnregisterListener(queue_);
    stop_ = true;
    thread_.join();
    Qx_Vos_MsgQueueDelete(queue_);
}

void FakeAppmgrListener::run() {
    while (!stop_) {
        uint16_t type = 0;
        uint16_t subtype = 0;
        uint32_t time = 0;
        tQxAppmgrNotice payload = {};
        // The finite wait lets the loop notice stop_ even when no message comes.
        if (Qx_Vos_MsgQueueReceive(queue_, 50, &type, &subtype, &time, &payload, sizeof(payload), nullptr) != kqx_ok ||
            type != kqx_msg_appmgr) {
            continue;
        }
        FakeAppmgrNotice notice = {subtype, {}, payload.index, payload.app_type};
        std::memcpy(notice.uuid, payload.uuid, sizeof(notice.uuid));
        {
            // Recorded before the reply, so whoever continues on that reply already finds the
            // notice. The lock ends before the hook, which may therefore call notices().
            std::lock_guard<std::mutex> lock(mutex_);
            notices_.push_back(notice);
        }
        if (subtype == kqx_appmgr_event_install_pending || subtype == kqx_appmgr_event_removal_pending ||
            subtype == kqx_appmgr_event_apps_changed) {
            if (hook_) {
                hook_(subtype);
            }
            Qx_Vos_MsgQueueSend(Qxsys_Appmgr_GetReplyQueue(), kqx_msg_internal, subtype, 0, nullptr, 0);
        }
    }
}

std::vector<FakeAppmgrNotice> FakeAppmgrListener::notices() {
    std::lock_guard<std::mutex> lock(mutex_);
    return notices_;
}

std::vector<uint16_t> FakeAppmgrListener::codes() {
    std::vector<uint16_t> out;
    for (const FakeAppmgrNotice& n : notices()) {
        out.push_back(n.code);
    }
    return out;
}

std::vector<uint16_t> FakeAppmgrListener::codes_after(size_t n, int timeout_ms) {
    // Looks again after each 10 ms sleep; a timeout of 20 allows two sleeps, and 0 returns what is
    // there.
    for (int waited = 0; waited < timeout_ms && notices().size() < n; waited += 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return codes();
}

void FakeAppmgrListener::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    notices_.clear();
}
