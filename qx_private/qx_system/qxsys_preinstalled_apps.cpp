// The built-in applications: only the first application's id is known so far.
#include "qx_private/qx_system/qxsys_preinstalled_apps.h"

const tQxPreinstalledApp qx_preinstalled_app_table[QX_PREINSTALLED_ROWS] = {{111, {}}};
