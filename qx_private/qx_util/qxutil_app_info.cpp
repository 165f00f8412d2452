#include "qx_private/qx_util/qxutil_app_info.h"

#include <atomic>

#include "qx_private/qx_util/qx_uuid.h"

// Bytes 4 to 15 of every built-in application UUID.
static const uint8_t kBuiltInTail[12] = {0x00, 0x00, 0x40, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x5c, 0x0a, 0x93};

static std::atomic<tQxAppInfoUuidByIndexFn> s_uuid_by_index{nullptr};
static std::atomic<tQxAppInfoIndexByUuidFn> s_index_by_uuid{nullptr};

void Qxutil_AppInfo_SetDirectory(tQxAppInfoUuidByIndexFn uuid_by_index, tQxAppInfoIndexByUuidFn index_by_uuid) {
    s_uuid_by_index = uuid_by_index;
    s_index_by_uuid = index_by_uuid;
}

eQxStatus Qxutil_AppInfo_GetUuid(uint32_t index, uint8_t* out) {
    tQxAppInfoUuidByIndexFn lookup = s_uuid_by_index.load();
    return lookup != nullptr ? lookup(index, out) : kqx_not_found;
}

eQxStatus Qxutil_AppInfo_GetIndex(const uint8_t* uuid, uint8_t* index) {
    tQxAppInfoIndexByUuidFn lookup = s_index_by_uuid.load();
    return lookup != nullptr ? lookup(uuid, index) : kqx_not_found;
}

eQxStatus Qxutil_AppInfo_AppIdToUuid(uint32_t app_id, uint8_t* out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    out[0] = static_cast<uint8_t>(app_id >> 24);
    out[1] = static_cast<uint8_t>(app_id >> 16);
    out[2] = static_cast<uint8_t>(app_id >> 8);
    out[3] = static_cast<uint8_t>(app_id);
    for (size_t i = 0; i < sizeof(kBuiltInTail); ++i) {
        out[4 + i] = kBuiltInTail[i];
    }
    return kqx_ok;
}

eQxStatus Qxutil_AppInfo_UuidToAppId(const uint8_t* uuid, uint32_t* app_id) {
    if (uuid == nullptr || app_id == nullptr) {
        return kqx_invalid_param;
    }
    *app_id = (static_cast<uint32_t>(uuid[0]) << 24) | (static_cast<uint32_t>(uuid[1]) << 16) |
              (static_cast<uint32_t>(uuid[2]) << 8) | uuid[3];
    return kqx_ok;
}
