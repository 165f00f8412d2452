#include "qx_private/qx_util/qxutil_version.h"

#include <cstdio>

#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"

static constexpr char kQxSource[] = "qxutil_version.cpp";

static tQxVosLazyMutex s_version_mutex = {{}, {}, "UtilVersion"};
static bool s_override_set = false;
static tQxutilVersion s_override = {};

static tQxutilVersion prv_current() {
    tQxVosLock lock(&s_version_mutex);
    return s_override_set ? s_override : QXUTIL_VERSION_DEFAULT;
}

eQxStatus Qxutil_Version_Get(tQxutilVersion* out) {
    QX_CHECK_AT(out != nullptr, kQxSource, __LINE__);
    *out = prv_current();
    return kqx_ok;
}

eQxStatus Qxutil_Version_Set(const tQxutilVersion* version) {
    tQxVosLock lock(&s_version_mutex);
    s_override_set = version != nullptr;
    s_override = version != nullptr ? *version : tQxutilVersion{};
    return kqx_ok;
}

bool Qxutil_Version_ToString(char* buf, size_t size) {
    QX_CHECK_AT(buf != nullptr, kQxSource, __LINE__);
    tQxutilVersion v = prv_current();
    int n = snprintf(buf, size, "%hu.%hu.%hu", v.major, v.minor, v.patch);
    return n >= 0 && static_cast<size_t>(n) < size;
}

bool Qxutil_Version_ToStringFull(char* buf, size_t size) {
    QX_CHECK_AT(buf != nullptr, kQxSource, __LINE__);
    tQxutilVersion v = prv_current();
    int n = snprintf(buf, size, "%hhu.%hu.%hu.%hu", QXUTIL_VERSION_PRODUCT_CODE, v.major, v.minor, v.patch);
    return n >= 0 && static_cast<size_t>(n) < size;
}
