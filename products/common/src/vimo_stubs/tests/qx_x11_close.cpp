// A person's click on the close button of a top-level window found by its
// title: what a window manager sends for it, the window's own delete request
// (a WM_PROTOCOLS client message naming WM_DELETE_WINDOW).
#include <X11/Xlib.h>

#include <cstdio>

#include "products/common/src/vimo_stubs/tests/qx_x11_find.h"

int main(int argc, char** argv) {
    Display* display = nullptr;
    Window window = 0;
    if (const int status = QxX11_OpenTitledWindow(argc, argv, 0, "", &display, &window); status != 0) {
        return status;
    }
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
    Atom* listed = nullptr;
    int count = 0;
    bool accepts = false;
    if (XGetWMProtocols(display, window, &listed, &count) != 0) {
        for (int i = 0; i < count; ++i) {
            accepts = accepts || listed[i] == delete_window;
        }
        XFree(listed);
    }
    if (!accepts) {
        fprintf(stderr, "the window takes no delete request\n");
        return 1;
    }
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(delete_window);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    printf("close sent\n");
    return 0;
}
