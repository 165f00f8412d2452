// The record binding of the record popups over the notification records of a
// temporary root.
#include <gtest/gtest.h>

#include "products/common/src/qx_apps/popups/qx_popups_system.h"
#include "qx_private/qx_switchboard/qx_switchboard_record_store.h"
#include "qx_private/qx_switchboard/tests/qx_switchboard_fixture.h"

namespace {
}  // namespace
