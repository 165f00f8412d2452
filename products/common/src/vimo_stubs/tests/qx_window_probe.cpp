// Opens the simulator's window as the simulator does (visible unless
// "--headless"), shows one cleared frame and keeps presenting it until the
// given number of seconds has passed, so a test can look at the window from
// outside. Exit status: 0 shown, 3 the window could not be opened.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "products/common/src/vimo_stubs/qx_service_sim/qx_service_sdl.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"

int main(int argc, char** argv) {
    bool headless = false;
    double seconds = 5.0;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--headless") == 0) {
            headless = true;
        } else {
            seconds = atof(argv[i]);
        }
    }
    Qx_Vos_Init(nullptr);
    if (Qx_ServiceSdl_Init("Quorix Simulator", 336, 336, headless) != kqx_ok) {
        return 3;
    }
    printf("window shown\n");
    fflush(stdout);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // SDL turns SIGTERM into a quit request.
    while (std::chrono::steady_clock::now() < end && !SDL_QuitRequested()) {
        Qx_ServiceSdl_GlContextAcquire();
        Qx_ServiceSdl_GlFunctions.glClearColor(30 / 255.0f, 60 / 255.0f, 90 / 255.0f, 1.0f);
        Qx_ServiceSdl_GlFunctions.glClear(GL_COLOR_BUFFER_BIT);
        Qx_ServiceSdl_GlContextRelease();
        Qx_ServiceSdl_UpdateDisplay(nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return 0;
}
