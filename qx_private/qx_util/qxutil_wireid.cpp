#include "qx_private/qx_util/qxutil_wireid.h"

#include "products/common/src/vimo_stubs/qx_fixed_status_stubs_sim.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_util/qxutil_string.h"

static constexpr char kQxSource[] = "qxutil_wireid.cpp";

eQxStatus Qxutil_WireId_Get(uint8_t* buf, size_t length) {
    QX_CHECK_AT(buf != nullptr && length >= QXUTIL_WIREID_SIZE, kQxSource, __LINE__);
    uint64_t id = Qx_Platform_GetWireId();
    for (size_t i = 0; i < QXUTIL_WIREID_SIZE; ++i) {
        buf[i] = static_cast<uint8_t>(id >> (8 * (QXUTIL_WIREID_SIZE - 1 - i)));
    }
    return kqx_ok;
}

bool Qxutil_WireId_ToHex(char* buf, size_t length) {
    QX_CHECK_AT(buf != nullptr && length >= QXUTIL_WIREID_HEX_SIZE, kQxSource, __LINE__);
    uint8_t id[QXUTIL_WIREID_SIZE];
    Qxutil_WireId_Get(id, sizeof(id));
    return Qxutil_String_BytesToHex(id, QXUTIL_WIREID_SIZE, buf, QXUTIL_WIREID_HEX_SIZE) == 0;
}
