// Button routing: the point where frames hand over to it. Until the routing
// module is in, button events are not dispatched to windows.
#include "qx_private/qx_gui/qx_gui_wm_private.h"

void WM_ProcessButtonEvents() {}
