// An X-level capture of a top-level window found by its title: prints the
// window's size and the colour of its centre pixel as "W H R G B".
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>

#include "products/common/src/vimo_stubs/tests/qx_x11_find.h"

int main(int argc, char** argv) {
    Display* display = nullptr;
    Window window = 0;
    if (const int status = QxX11_OpenTitledWindow(argc, argv, 0, "", &display, &window); status != 0) {
        return status;
    }
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (image == nullptr) {
        fprintf(stderr, "capture failed\n");
        return 1;
    }
    const unsigned long pixel = XGetPixel(image, attributes.width / 2, attributes.height / 2);
    printf("%d %d %lu %lu %lu\n", attributes.width, attributes.height, (pixel & image->red_mask) >> 16,
           (pixel & image->green_mask) >> 8, pixel & image->blue_mask);
    XDestroyImage(image);
    XCloseDisplay(display);
    return 0;
}
