// Until the console's application inspection commands wait on replies, the
// debug log is a small ring and the last reply is kept for whoever asks.
#include "products/common/src/vimo_stubs/test_commands/qxpubdnt_app.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {
std::mutex s_mutex;
tQxDntAppLogEntry s_log[QX_DNT_APP_LOG_ENTRIES];
uint32_t s_written = 0;
}  // namespace

eQxStatus Qxpubdnt_App_LogEvent(uint32_t kind, uint32_t subtype, const void* data, uint32_t length) {
    if (data == nullptr && length != 0) {
        return kqx_invalid_param;
    }
    std::lock_guard<std::mutex> lock(s_mutex);
    tQxDntAppLogEntry& entry = s_log[s_written % QX_DNT_APP_LOG_ENTRIES];
    entry = {};
    entry.kind = kind;
    entry.subtype = subtype;
    entry.length = std::min(length, QX_DNT_APP_LOG_DATA);
    if (entry.length != 0) {
        memcpy(entry.data, data, entry.length);
    }
    ++s_written;
    return kqx_ok;
}

uint32_t Qxpubdnt_App_LogCount() {
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_written;
}

eQxStatus Qxpubdnt_App_LogEntry(uint32_t back, tQxDntAppLogEntry* out) {
    std::lock_guard<std::mutex> lock(s_mutex);
    if (out == nullptr || back >= s_written || back >= QX_DNT_APP_LOG_ENTRIES) {
        return kqx_not_found;
    }
    *out = s_log[(s_written - 1 - back) % QX_DNT_APP_LOG_ENTRIES];
    return kqx_ok;
}

