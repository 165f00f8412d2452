// A person's mouse drag on a top-level window found by its title, through the
// X server's test extension: the pointer goes to the window pixel (x0, y0),
// the left button goes down, the pointer moves in steps to (x1, y1) and the
// button comes up. The extension's library is loaded when run (it ships with
// the X utilities; no headers are needed for its two calls).
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "products/common/src/vimo_stubs/tests/qx_x11_find.h"

using FakeMotion = int (*)(Display*, int, int, int, unsigned long);
using FakeButton = int (*)(Display*, unsigned int, Bool, unsigned long);

int main(int argc, char** argv) {
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
    auto motion = xtst != nullptr ? reinterpret_cast<FakeMotion>(dlsym(xtst, "XTestFakeMotionEvent")) : nullptr;
    auto button = xtst != nullptr ? reinterpret_cast<FakeButton>(dlsym(xtst, "XTestFakeButtonEvent")) : nullptr;
    if (motion == nullptr || button == nullptr) {
        fprintf(stderr, "no X test extension library\n");
        return 2;
    }
    Display* display = nullptr;
    Window window = 0;
    if (const int status = QxX11_OpenTitledWindow(argc, argv, 4, " X0 Y0 X1 Y1", &display, &window); status != 0) {
        return status;
    }
    int left = 0, top = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &left, &top, &child);
    const int x0 = atoi(argv[2]), y0 = atoi(argv[3]), x1 = atoi(argv[4]), y1 = atoi(argv[5]);
    const int screen = DefaultScreen(display);
    constexpr int kSteps = 12;
    motion(display, screen, left + x0, top + y0, 0);
    XSync(display, False);
    usleep(50000);
    button(display, 1, True, 0);
    XSync(display, False);
    for (int i = 1; i <= kSteps; ++i) {
        usleep(16000);
        motion(display, screen, left + x0 + (x1 - x0) * i / kSteps, top + y0 + (y1 - y0) * i / kSteps, 0);
        XSync(display, False);
    }
    usleep(16000);
    button(display, 1, False, 0);
    XSync(display, False);
    printf("dragged %d,%d to %d,%d in the window at %d,%d\n", x0, y0, x1, y1, left, top);
    XCloseDisplay(display);
    return 0;
}
