#pragma once
// The GUI application context's accessors that the application libraries use.
// Until the application framework is in place the context holds only what they
// read: the settings handle the context opened when it was created.
#include <cstdint>

struct tQxGuiAppContext {
    int32_t settings_h;
};

// The context's settings handle; a null context ends the process.
int32_t Qx_Gui_App_GetSettingsHandle(const tQxGuiAppContext* context);
