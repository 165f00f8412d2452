#pragma once
// The JavaScript application runner, run on each application's own thread.
#include <cstdint>

// argv[0] is the application id as decimal text, argv[1..] its start arguments;
// returns when the application ends.
int32_t Qxapp_RunJs_Main(int32_t argc, char** argv);
// A JavaScript service's process entry (argv[0] the application id): 0 when it
// left when asked, 1 when it could not run.
int32_t Qxapp_RunJs_ServiceEntry(int32_t argc, char** argv);

struct tQxRunJsFramework;
// The GUI application framework as the host's framework table (start-up
// installs it with Qxapp_RunJs_SetFramework).
const tQxRunJsFramework* Qxapp_RunJs_GuiFramework();
