#include "products/common/src/qx_gui/qx_gui_system_app.h"

eQxStatus Qx_Gui_SystemApp_Launch() { return kqx_ok; }
