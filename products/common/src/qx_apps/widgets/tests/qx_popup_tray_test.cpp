#include "tests/support/qx_widget_test_env.h"
