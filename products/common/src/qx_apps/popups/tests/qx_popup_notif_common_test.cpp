// The notification content fill on popup views.
#include <gtest/gtest.h>

#include "products/common/src/qx_apps/popups/qx_popups_system.h"

namespace {
}  // namespace
