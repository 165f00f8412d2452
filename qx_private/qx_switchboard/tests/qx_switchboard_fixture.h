#pragma once
// A fresh notification-record subsystem on a temporary file-system root and a
// fake clock, with the service queue pumped by the test itself, a popup queue
// registered for event 48, and records written byte by byte in the wire format.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_switchboard/tests/qx_switchboard_wire.h"
#include "tests/support/qx_test_queue.h"

namespace swbtest {
constexpr int64_t kStart = 1700000000;  // seconds since 1970 at set-up
constexpr uint32_t kPhone = 0x80000000u;
constexpr uint32_t kLocal = 0x40000000u;

std::string Scheduler(uint32_t kind, const std::vector<std::string>& events, int64_t delay_ms = -1, int64_t posix = -1);
std::string Ttl(uint32_t kind, int64_t expiry = -1, int64_t priority = -1);
std::string RecordPath(uint32_t id);
std::string ReadFile(const std::string& virtual_path);
void SetMtime(uint32_t id, int64_t seconds);

// The notification records as start-up brings them up, on an empty record folder
// and a service queue of their own; StopRecords undoes it, so that each test's
// start-up is a first one.
void StartRecords();
void StopRecords();

class SwbTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Hands every queued service message to its handler until the queue is empty.
    void Pump();
    eQxStatus Store(uint32_t id, const std::string& bytes);
    int32_t RefCount(uint32_t id);
    // What reached the popup queue; like the popup catalogue, the test gives back
    // the reference each routed event carries.
    std::vector<QxTestMsg> PopupMessages();
    tQxVosMsgQueueHandle popup_queue_ = 0;
    uint32_t log_level_ = 0;
};
}  // namespace swbtest
