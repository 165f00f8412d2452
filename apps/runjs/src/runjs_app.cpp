#include "apps/runjs/src/runjs_app.h"

// No JavaScript engine is attached yet: the application ends at once.
int32_t Qxapp_RunJs_Main(int32_t argc, char** argv) {
    (void)argc;
    (void)argv;
    return 0;
}
