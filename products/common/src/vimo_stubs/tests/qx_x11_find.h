#pragma once
// The X test helpers' search for a top-level window by its title.
#include <X11/Xlib.h>

#include <cstring>

// The first window below window (itself included) titled title, or 0.
inline Window QxX11_FindWindow(Display* display, Window window, const char* title) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) != 0 && name != nullptr) {
        const bool match = strcmp(name, title) == 0;
        XFree(name);
        if (match) {
            return window;
        }
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count && found == 0; ++i) {
            found = QxX11_FindWindow(display, children[i], title);
        }
        if (children != nullptr) {
            XFree(children);
        }
    }
    return found;
}
