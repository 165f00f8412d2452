// peerSocket.send of an object whose CBOR is 1000 bytes, called the way a script
// calls it, over the simulated phone link: the link takes one message at a time,
// so every timed direct send follows a flow-control period; the phone's side
// releases what it received between sends (not timed).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/qx_bench_folder.h"
#include "products/common/src/vimo_stubs/qx_app_comm_sim.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/qx_js_api_icomm.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"
#include "qx_private/qx_app_data/qx_app_data.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/qx_test_js_env.h"

using Clock = std::chrono::steady_clock;

static tQxJsValue prv_eval(const char* source) {
    return Qx_JsEngine_Eval(source, static_cast<uint32_t>(strlen(source)), "bench.js");
}

// The phone reads and releases what arrived; the number of messages.
static uint32_t prv_phone_drain(tQxVosMsgQueueHandle phone) {
    uint32_t count = 0;
    uint16_t type = 0, subtype = 0;
    uint32_t time = 0, length = 0;
    tQxAppCommDataMsg msg = {};
    while (Qx_Vos_MsgQueueReceive(phone, 0, &type, &subtype, &time, &msg, sizeof(msg), &length) == kqx_ok) {
        Qx_AppData_Release(msg.handle);
        ++count;
    }
    return count;
}

// The application's own notices (data sent, may send again), as the host hands them on.
static void prv_app_drain(tQxVosMsgQueueHandle queue) {
    uint16_t type = 0, subtype = 0;
    uint32_t time = 0, length = 0;
    uint8_t payload[QX_VOS_MSG_MAX_SIZE];
    while (Qx_Vos_MsgQueueReceive(queue, 0, &type, &subtype, &time, payload, sizeof(payload), &length) == kqx_ok) {
        if (type == kqx_msg_js_port && subtype == 0) {
            Qx_JsAPI_Messaging_OnDataSent();
        } else if (type == kqx_msg_appcomm && subtype == QX_APPCOMM_MAY_SEND) {
            Qx_JsAPI_Messaging_Flush();
        }
    }
}

static double prv_pct(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

int main() {
    std::string dir;
    if (!QxBench_EnterTempFolder("qx_js_messaging_bench", &dir)) {
        return 1;
    }
    // The phone's process reads the messages; the application runs on this thread.
    Qx_Vos_SetDefaultProcessId(QX_APPCOMM_PHONE_APP_ID);
    QxTestJsEnv_Init();
    Qx_AppData_Init();
    Qx_AppComm_Init();
    tQxVosMsgQueueHandle phone = Qx_Vos_MsgQueueCreate("phonebench", 32, 32);
    Qx_AppComm_RegisterPeerQueue(phone);
    const uint64_t open = 2;
    Qx_AppComm_SetSessionState(&open);
    tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueCreate("appqmsgbench", 32, 32);
    tQxJContextOptions options = {};
    options.api_version = {8, 2, 0, ""};
    options.app_queue = queue;
    options.main_script_path = strdup("./index.js");
    if (Qx_JContext_Create(&options) != kqx_ok) {
        printf("js messaging bench: no context\n");
        return 1;
    }
    // A map of 1 pair: 1 + 8 (key "payload") + 3 + 988 bytes of text = 1000 bytes.
    tQxJsValue socket = prv_eval("var ps = require('messaging').peerSocket; ps");
    tQxJsValue send = plumo_get_property(socket, plumo_magic_id_of("send"));
    tQxJsValue object = prv_eval("({payload: 'x'.repeat(988)})");

    constexpr int kDirect = 200;
    std::vector<double> direct_us;
    uint32_t received = 0;
    for (int i = 0; i < kDirect; ++i) {
        auto t0 = Clock::now();
        tQxJsValue r = Qx_JsEngine_Call(send, socket, &object, 1);
        direct_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        if (Qx_JsEngine_IsError(r)) {
            printf("js messaging bench: send failed\n");
            return 1;
        }
        Qx_JsEngine_Release(r);
        received += prv_phone_drain(phone);
        Qx_AppComm_Poll();  // one flow-control period: the link is free again
        prv_app_drain(queue);
    }

    // With a message in flight every send waits in the queue.
    constexpr int kQueued = 300;
    std::vector<double> queued_us;
    Qx_JsEngine_Release(Qx_JsEngine_Call(send, socket, &object, 1));
    for (int i = 0; i < kQueued; ++i) {
        auto t0 = Clock::now();
        Qx_JsEngine_Release(Qx_JsEngine_Call(send, socket, &object, 1));
        queued_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        if ((i % 50) == 49) {
            Qx_JsEngine_CollectGarbage();
        }
    }
    tQxJsValue amount = plumo_get_property(socket, plumo_magic_id_of("bufferedAmount"));
    printf(
        "js messaging send of a 1000-byte object, encode and hand-over to the link: p50 %.1f us, p99 %.1f us"
        " (%d sends, %u received)\n",
        prv_pct(direct_us, 0.5), prv_pct(direct_us, 0.99), kDirect, static_cast<unsigned>(received));
    printf(
        "js messaging send of a 1000-byte object while one is in flight, encode and queue: p50 %.1f us,"
        " p99 %.1f us (%.0f bytes buffered)\n",
        prv_pct(queued_us, 0.5), prv_pct(queued_us, 0.99), Qx_JsEngine_GetNumber(amount));
    Qx_JsEngine_Release(amount);
    Qx_JsEngine_Release(object);
    Qx_JsEngine_Release(send);
    Qx_JsEngine_Release(socket);
    Qx_JContext_Destroy();
    prv_phone_drain(phone);
    Qx_Vos_MsgQueueDelete(queue);
    Qx_Vos_MsgQueueDelete(phone);
    std::filesystem::remove_all(dir);
    return 0;
}
