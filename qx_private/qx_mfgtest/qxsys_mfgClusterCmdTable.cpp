#include "qx_private/qx_mfgtest/qxsys_mfgClusterCmdTable.h"

#include <cstdlib>
#include <vector>

#include "qx_private/qx_system/qxsys_cluster_storage.h"
#include "qx_private/qx_system/qxsys_mftest_records.h"

static uint32_t prv_app(char** words) { return static_cast<uint32_t>(atoi(words[1])); }

eQxStatus Qx_MfgCmd_cluster_get(int32_t count, char** words) {
    (void)count;
    const uint32_t app = prv_app(words);
    std::vector<uint8_t> value;
    uint32_t length = 0;
    eQxStatus rc = kqx_ok;
    // A writer on another thread may grow the value between the size and the read.
    do {
        uint32_t size = 0;
        rc = Qxsys_ClusterStorage_GetKeySize(app, words[2], &size);
        if (rc != kqx_ok) {
            break;
        }
        if (size > value.size()) {
            value.resize(size);
            if (value.size() != size) {
                rc = kqx_no_resources;
                break;
            }
        }
        length = 0;
        rc = Qxsys_ClusterStorage_Get(app, words[2], value.data(), static_cast<uint32_t>(value.size()), &length);
    } while (rc == kqx_insufficient_space);
    if (rc != kqx_ok) {
        Qx_Mftest_Fail(static_cast<int32_t>(rc));
        return rc;
    }
    if (length == 0 || length > QX_MFTEST_ARRAY_MAX) {
        Qx_Mftest_Fail(0);
        return kqx_ok;
    }
    Qx_Mftest_DataResult(0, 1, "value", kqx_mftest_u8 | QX_MFTEST_HEX | QX_MFTEST_ARRAY, static_cast<uint64_t>(length),
                         value.data());
    return kqx_ok;
}

eQxStatus Qx_MfgCmd_cluster_size(int32_t count, char** words) {
    (void)count;
    uint32_t size = 0;
    const eQxStatus rc = Qxsys_ClusterStorage_GetKeySize(prv_app(words), words[2], &size);
    Qx_Mftest_DataResult(static_cast<int32_t>(rc), 1, "size", kqx_mftest_u32, size);
    return rc;
}

eQxStatus Qx_MfgCmd_cluster_remove(int32_t count, char** words) {
    (void)count;
    const eQxStatus rc = Qxsys_ClusterStorage_Remove(prv_app(words), words[2]);
    Qx_Mftest_Result(static_cast<int32_t>(rc));
    return rc;
}

eQxStatus Qx_MfgCmd_cluster_clear(int32_t count, char** words) {
    (void)count;
    const eQxStatus rc = Qxsys_ClusterStorage_Clear(prv_app(words));
    Qx_Mftest_Result(static_cast<int32_t>(rc));
    return rc;
}

eQxStatus Qx_MfgCmd_cluster_length(int32_t count, char** words) {
    (void)count;
    uint32_t keys = 0;
    const eQxStatus rc = Qxsys_ClusterStorage_Count(prv_app(words), &keys);
    Qx_Mftest_DataResult(static_cast<int32_t>(rc), 1, "length", kqx_mftest_u32, keys);
    return rc;
}

eQxStatus Qx_MfgCmd_cluster_key(int32_t count, char** words) {
    (void)count;
    char key[QX_MFG_CLUSTER_KEY_BUFFER] = {};
    const eQxStatus rc =
        Qxsys_ClusterStorage_GetKeyAt(prv_app(words), static_cast<uint32_t>(atoi(words[2])), key, sizeof(key));
    Qx_Mftest_DataResult(static_cast<int32_t>(rc), 1, "key", kqx_mftest_text, key);
    return rc;
}

const tQxMftestCmd qxsys_mfgClusterCmdTable[QX_MFG_CLUSTER_ROW_COUNT + 1] = {
    {"get", "Get a key from a given apps cluster <appID> <key>", Qx_MfgCmd_cluster_get, 0x33},
    {"size", "Get value size of a given key in a given apps cluster <appID> <key>", Qx_MfgCmd_cluster_size, 0x33},
    {"remove", "Remove key from a given apps cluster <appID> <key>", Qx_MfgCmd_cluster_remove, 0x33},
    {"clear", "Clear all keys from a given apps cluster <appID>", Qx_MfgCmd_cluster_clear, 0x22},
    {"length", "Check how many keys are in a given apps cluster <appID>", Qx_MfgCmd_cluster_length, 0x22},
    {"key", "Get a key name given an index in a given apps cluster <appID> <index>", Qx_MfgCmd_cluster_key, 0x33},
    {nullptr, nullptr, nullptr, 0},
};
